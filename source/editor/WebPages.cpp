#include "editor/WebPages.h"

namespace WebPages
{
    const char* const manualAddress = ZEVRA_MANUAL_URL;
    const char* const websiteAddress = ZEVRA_WEBSITE_URL;

    // A browser that fails to start is not reported: there is nothing the user could do
    // about it from inside the plug-in.
    std::function<void (const juce::URL&)> openInBrowser = [] (const juce::URL& url)
    {
        url.launchInDefaultBrowser();
    };
}
