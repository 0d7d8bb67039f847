/*
 * Checks the parameter-reading helpers against a table of raw values: readClampedParameter answers
 * the fallback for a null pointer or a non-finite value and clamps everything else (the fallback
 * included) to minimum..maximum, while readChoiceIndex rounds half away from zero and clamps to
 * 0..the largest index. A separate test covers finiteOr, which keeps only finite values.
 */
#include <gtest/gtest.h>

#include "plugin/Parameters.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();

    enum class Rule { clamped, index };

    // Each row feeds one helper, and the rule picks which; for index rows the fallback and minimum
    // stay 0 and are not passed.
    struct RawCase
    {
        const char* what;
        Rule rule;
        bool hasPointer;
        float raw;
        float fallback;       // clamped rule only
        float minimum, maximum; // for the index rule, maximum is the largest index
        float expected;
    };

    // Rows with hasPointer false put 0 in raw, which the helper never reads. The huge rows use
    // 1.0e30f, far beyond int's range, yet still expect the largest index or 0.
    const RawCase rawCases[] = {
        { "null pointer gives the fallback",       Rule::clamped, false, 0.0f,  5.0f, 0.0f, 10.0f, 5.0f },
        { "NaN gives the fallback",                Rule::clamped, true,  notANumber,   5.0f, 0.0f, 10.0f, 5.0f },
        { "+infinity gives the fallback",          Rule::clamped, true,  infinity,   5.0f, 0.0f, 10.0f, 5.0f },
        { "-infinity gives the fallback",          Rule::clamped, true,  -infinity,  5.0f, 0.0f, 10.0f, 5.0f },
        { "above the range gives the maximum",     Rule::clamped, true,  12.0f, 5.0f, 0.0f, 10.0f, 10.0f },
        { "below the range gives the minimum",     Rule::clamped, true,  -3.0f, 5.0f, 0.0f, 10.0f, 0.0f },
        { "inside the range is kept",              Rule::clamped, true,  7.25f, 5.0f, 0.0f, 10.0f, 7.25f },
        { "an out-of-range fallback is clamped",   Rule::clamped, false, 0.0f, 20000.0f, 10.0f, 3920.0f, 3920.0f },

        { "null pointer reads 0",                  Rule::index, false, 0.0f,   0, 0, 2, 0 },
        { "NaN reads 0",                           Rule::index, true,  notANumber,    0, 0, 2, 0 },
        { "+infinity reads 0",                     Rule::index, true,  infinity,    0, 0, 2, 0 },
        { "-infinity reads 0",                     Rule::index, true,  -infinity,   0, 0, 2, 0 },
        { "2.5 rounds to 3, clamped to 2",         Rule::index, true,  2.5f,   0, 0, 2, 2 },
        { "1.5 rounds half away from zero",        Rule::index, true,  1.5f,   0, 0, 2, 2 },
        { "1.49 rounds down",                      Rule::index, true,  1.49f,  0, 0, 2, 1 },
        { "-0.4 rounds to 0",                      Rule::index, true,  -0.4f,  0, 0, 2, 0 },
        { "-0.6 rounds to -1, clamped to 0",       Rule::index, true,  -0.6f,  0, 0, 2, 0 },
        { "huge positive saturates",               Rule::index, true,  1.0e30f, 0, 0, 2, 2 },
        { "huge negative saturates",               Rule::index, true,  -1.0e30f, 0, 0, 1, 0 },
        { "a bool at 1 reads 1",                   Rule::index, true,  1.0f,   0, 0, 1, 1 },
    };
}

TEST (RawValueRule, TableOfCases)
{
    for (const auto& c : rawCases)
    {
        // All rows share one test, so the row's description labels any failure.
        SCOPED_TRACE (c.what);
        // Rows with a pointer read the raw value through this atomic; the others pass nullptr.
        std::atomic<float> raw { c.raw };
        const std::atomic<float>* pointer = c.hasPointer ? &raw : nullptr;

        // The index rule gets maximum as an int: 2.0f becomes 2.
        if (c.rule == Rule::clamped)
            EXPECT_EQ (readClampedParameter (pointer, c.fallback, c.minimum, c.maximum), c.expected);
        else
            EXPECT_EQ (readChoiceIndex (pointer, (int) c.maximum), (int) c.expected);
    }
}

TEST (RawValueRule, FiniteOrKeepsOnlyFiniteValues)
{
    // A finite value is kept even when negative; NaN and both infinities give the second argument.
    EXPECT_EQ (finiteOr (-2.5f, 7.0f), -2.5f);
    EXPECT_EQ (finiteOr (notANumber, 7.0f), 7.0f);
    EXPECT_EQ (finiteOr (infinity, 7.0f), 7.0f);
    EXPECT_EQ (finiteOr (-infinity, 7.0f), 7.0f);
}
