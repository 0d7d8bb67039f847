#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The maker's pages that the info panel opens. */
namespace WebPages
{
    /** The addresses the build defines. */
    extern const char* const manualAddress;
    extern const char* const websiteAddress;

    /** Opens an address in the system's default browser. Every page the editor opens
        goes through this one function, so tests can put a recorder in its place.
    */
    extern std::function<void (const juce::URL&)> openInBrowser;
}
