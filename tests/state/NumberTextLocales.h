#pragma once

#include <gtest/gtest.h>

#include "common/ScopedLocale.h"

#include <functional>
#include <string>

namespace zevra_test
{
    /** Runs the check under each locale stored numbers must not care about, set the two
        ways a host sets one: through the C library alone (setlocale, as GTK and Qt hosts
        do), where printf writes a decimal comma, and as the global C++ locale, which C++
        streams and with them juce::String follow as well. */
    inline void forEachNumberTextLocale (const std::function<void()>& check)
    {
        for (const auto* locale : numberTextLocales)
        {
            {
                const ScopedLocale scopedLocale (locale);
                ASSERT_TRUE (scopedLocale.isSet()) << "the C library does not know the locale " << locale
                                                   << " (scripts/setup-deps.sh generates it)";
                SCOPED_TRACE (std::string ("setlocale (LC_ALL, \"") + locale + "\")");
                check();
            }

            {
                const ScopedGlobalLocale scopedLocale (locale);
                ASSERT_TRUE (scopedLocale.isSet()) << "the C library does not know the locale " << locale
                                                   << " (scripts/setup-deps.sh generates it)";
                SCOPED_TRACE (std::string ("std::locale::global (\"") + locale + "\")");
                check();
            }
        }
    }
}
