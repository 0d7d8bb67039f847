#pragma once

#include <juce_core/juce_core.h>

#include <clocale>
#include <string>

namespace zevra_test
{
    /** The locales the XML readers are compared under. juce::XmlDocument decides what is
        white space with iswspace, which follows the process's locale: a program starts in
        "C", and hosts that call setlocale (LC_ALL, "") leave a UTF-8 one set, in which the
        Unicode spaces count too. "C.UTF-8" is built into glibc, so it is always there. */
    inline constexpr const char* xmlComparisonLocales[] { "C", "C.UTF-8" };

    /** Sets every category of the process's locale for its lifetime and puts back the
        locale it found. isSet() is false when the C library does not know the name: the
        caller must fail then, not go on in the locale it was in. */
    class ScopedLocale
    {
    public:
        explicit ScopedLocale (const char* name)
        {
            if (const char* current = std::setlocale (LC_ALL, nullptr))
                previous = current;

            set = std::setlocale (LC_ALL, name) != nullptr;
        }

        ~ScopedLocale()
        {
            if (! previous.empty())
                std::setlocale (LC_ALL, previous.c_str());
        }

        bool isSet() const noexcept    { return set; }

    private:
        std::string previous;
        bool set = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedLocale)
    };
}
