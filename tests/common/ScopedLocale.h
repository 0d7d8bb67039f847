#pragma once

#include <juce_core/juce_core.h>

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

namespace zevra_test
{
    /** The locales the XML readers are compared under. juce::XmlDocument decides what is
        white space with iswspace, which follows the process's locale: a program starts in
        "C", and hosts that call setlocale (LC_ALL, "") leave a UTF-8 one set, in which the
        Unicode spaces count too. "C.UTF-8" is built into glibc, so it is always there. */
    inline constexpr const char* xmlComparisonLocales[] { "C", "C.UTF-8" };

    /** A locale that writes numbers with a decimal comma: what a plug-in finds on a German
        desktop once a GTK or Qt host has called setlocale (LC_ALL, ""). printf then writes
        0.5 as "0,5", and so do C++ streams once it is also the global C++ locale. Unlike
        "C.UTF-8" it has to be generated (scripts/setup-deps.sh does it); a test that needs
        it fails without it. */
    inline constexpr const char* decimalCommaLocale = "de_DE.UTF-8";

    /** The locales that numbers written as text must read back under. */
    inline constexpr const char* numberTextLocales[] { "C", decimalCommaLocale };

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

    /** Makes a locale the global C++ locale for its lifetime, which also sets every
        category of the C library's, as a host that calls std::locale::global does; puts
        back both locales it found. isSet() is false when the locale is not known. */
    class ScopedGlobalLocale
    {
    public:
        explicit ScopedGlobalLocale (const char* name)
            : cLibraryLocale (name)
        {
            try
            {
                previous = std::locale::global (std::locale (name));
                set = cLibraryLocale.isSet();
            }
            catch (const std::runtime_error&)
            {
                set = false;
            }
        }

        ~ScopedGlobalLocale()
        {
            // This sets the C library's locale to the previous C++ one ("C" as a rule);
            // cLibraryLocale then puts back the one the C library had.
            std::locale::global (previous);
        }

        bool isSet() const noexcept    { return set; }

    private:
        ScopedLocale cLibraryLocale;
        std::locale previous;
        bool set = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedGlobalLocale)
    };
}
