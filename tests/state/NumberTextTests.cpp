// The numbers in everything the plug-in stores are the same text whatever locale the
// host has made the global C++ locale: the text JUCE writes in the "C" locale, which
// reads back as the values written.

#include "state/StateFixture.h"

#include "common/ScopedLocale.h"
#include "state/NumberText.h"
#include "state/PresetManager.h"

#include <cfloat>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
    // Compares bit patterns rather than values, so 0.0 and -0.0 count as different and a value
    // must come back exactly as stored.
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof (float)) == 0;
    }

    // Copies the first sizeof (Number) bytes of one 64-bit draw, as they lie in memory, into a
    // Number, so any bit pattern can come out: subnormals, infinities and NaNs included.
    template <typename Number>
    Number fromBits (std::mt19937_64& random)
    {
        // Makes sure one draw covers every byte of the Number.
        static_assert (sizeof (Number) <= sizeof (std::uint64_t));
        const auto bits = random();
        Number number;
        std::memcpy (&number, &bits, sizeof (Number));
        return number;
    }

    /** Doubles at and around every point where JUCE's text changes shape: the ends of
        the fixed-point decades, whole numbers, zeros of both signs, the extremes. */
    std::vector<double> edgeValues()
    {
        // Powers of ten from 1e-8 to 1e8, the points around which the text changes between forms.
        constexpr double decades[] { 1.0e-8, 1.0e-7, 1.0e-6, 1.0e-5, 1.0e-4, 1.0e-3, 1.0e-2, 1.0e-1, 1.0,
                                     1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5, 1.0e6, 1.0e7, 1.0e8 };
        constexpr double infinity = std::numeric_limits<double>::infinity();

        // Fixed values: both zeros, both infinities, the double and float limits, the largest
        // exact int, a double just past 2^53, and fractions with no finite binary form.
        std::vector<double> values { 0.0, -0.0, infinity, -infinity, DBL_MIN, DBL_MAX, DBL_TRUE_MIN, FLT_MIN, FLT_MAX,
                                     1.0e21, 1.0e100, 1.0e-100, 1.0e300, 1.0e-300, 2147483647.0, 9007199254740993.0,
                                     20000.0, 999999.0, 1000001.0, 123456.789, 0.5, 0.25, 0.1, 1.0 / 3.0 };

        // Each decade gives 6 multiples, each as a double and rounded through float, each with its
        // two neighbours, in both signs: 6 × 2 × 3 × 2 = 72 values, 1224 over the 17 decades.
        for (const auto decade : decades)
            for (const auto multiple : { 1.0, 1.5, 2.5, 5.0, 9.5, 9.999999999999 })
                for (const auto value : { decade * multiple, (double) (float) (decade * multiple) })
                    for (const auto nearby : { value, std::nextafter (value, 0.0), std::nextafter (value, infinity) })
                        for (const auto sign : { 1.0, -1.0 })
                            values.push_back (sign * nearby);

        // Adds the 4001 whole numbers from -2000 to 2000, each written with a trailing ".0".
        for (int i = -2000; i <= 2000; ++i)
            values.push_back ((double) i);

        return values;
    }

    /** The values the parameter tree holds, floats widened to double: every step of a
        stepped range as the range lands on it, and a sweep of the continuous ranges,
        with the ends, defaults and centres. */
    std::vector<double> parameterValues()
    {
        std::vector<double> values;

        // Walks the plug-in's parameter table, one entry per parameter.
        for (const auto& spec : kParameterTable)
        {
            const auto range = makeParameterRange (spec);

            // The step is pushed too, even when it is 0 for a continuous range.
            for (const auto value : { spec.minimum, spec.maximum, spec.defaultValue, spec.centre, spec.step })
                values.push_back ((double) value);

            if (spec.step > 0.0f)
            {
                // The number of steps across the range, rounded, so float error cannot drop the
                // last one; minimum 0, maximum 10 and step 0.5 give 20 steps and 21 values.
                const auto steps = juce::roundToInt ((spec.maximum - spec.minimum) / spec.step);

                for (int i = 0; i <= steps; ++i)
                {
                    // Each step value is kept in three forms: after a trip through the normalised
                    // range, snapped to the range, and computed exactly in double, as these can
                    // differ in their last bits.
                    const auto value = spec.minimum + (float) i * spec.step;
                    values.push_back ((double) range.convertFrom0to1 (range.convertTo0to1 (value)));
                    values.push_back ((double) range.snapToLegalValue (value));
                    values.push_back ((double) spec.minimum + (double) i * (double) spec.step);
                }
            }
            else
            {
                // Continuous ranges are sampled at 20001 evenly spaced normalised positions,
                // including both ends.
                constexpr int points = 20000;

                for (int i = 0; i <= points; ++i)
                    values.push_back ((double) range.convertFrom0to1 ((float) i / (float) points));
            }
        }

        return values;
    }

    /** Random doubles and floats of every magnitude, and random values in each decade. */
    std::vector<double> randomValues()
    {
        // A fixed seed gives the same values on every run, so a reported mismatch can be
        // reproduced.
        constexpr unsigned seed = 20260214;
        std::mt19937_64 random (seed);
        std::uniform_real_distribution<double> exponent (-9.0, 9.0);
        std::vector<double> values;

        // Each of the 30000 rounds adds a random double and a random float, with NaN draws
        // dropped, then a signed power of ten and the same rounded through float: at most 120000
        // values.
        for (int i = 0; i < 30000; ++i)
        {
            if (const auto d = fromBits<double> (random); ! std::isnan (d))
                values.push_back (d);

            if (const auto f = fromBits<float> (random); ! std::isnan (f))
                values.push_back ((double) f);

            const auto sign = random() % 2 == 0 ? 1.0 : -1.0;
            // The exponent is uniform in [-9, 9), spreading the values evenly over the decades the
            // fixed-point text covers.
            const auto scaled = sign * std::pow (10.0, exponent (random));
            values.push_back (scaled);
            values.push_back ((double) (float) scaled);
        }

        return values;
    }

    /** Where two written blocks part, with the text around it. The binary XML header
        holds the text's length, so it is skipped to show where the texts part. */
    std::string firstDifference (const juce::MemoryBlock& expected, const juce::MemoryBlock& actual)
    {
        const auto textOf = [] (const juce::MemoryBlock& block)
        {
            const auto* bytes = (const char*) block.getData();
            // A block of more than nine bytes starting with the binary XML magic is a chunk or a
            // blob; anything else, such as a preset file, is compared as plain text.
            const auto hasHeader = block.getSize() > 9 && std::memcmp (bytes, "VC2!", 4) == 0;
            // Skips the eight bytes of magic and length and drops the final zero byte
            // copyXmlToBinary writes after the text.
            return hasHeader ? juce::String::fromUTF8 (bytes + 8, (int) block.getSize() - 9)
                             : juce::String::fromUTF8 (bytes, (int) block.getSize());
        };

        const auto a = textOf (expected), b = textOf (actual);
        // i ends at the first character where the texts differ, or at the end of a.
        int i = 0;

        while (i < a.length() && a[i] == b[i])
            ++i;

        // Shows up to 40 characters on either side of that point; substring clamps its range to
        // the ends of each text.
        return "at character " + std::to_string (i) + ": \"" + a.substring (i - 40, i + 40).toStdString() + "\" became \""
             + b.substring (i - 40, i + 40).toStdString() + "\"";
    }
}

//==============================================================================
TEST (NumberText, PropertyTextIsJucesTextInTheCLocale)
{
    // Under the "C" locale, juce::var's own text is the form propertyText must reproduce exactly.
    const zevra_test::ScopedGlobalLocale scopedLocale ("C");
    ASSERT_TRUE (scopedLocale.isSet()) << "the C locale could not be set";

    const struct
    {
        const char* kind;
        std::vector<double> values;
    } groups[] {
        { "edge values", edgeValues() },
        { "parameter values", parameterValues() },
        { "random values", randomValues() },
    };

    for (const auto& group : groups)
    {
        SCOPED_TRACE (group.kind);
        // Every mismatch is counted, but only the first 20 are printed, to keep the output short.
        int mismatches = 0;

        for (const auto value : group.values)
        {
            const auto expected = juce::var (value).toString();
            const auto actual = NumberText::propertyText (value);

            // The value is printed as hexadecimal floating point with 13 digits, which shows all
            // 52 fraction bits whatever the locale.
            if (actual != expected && ++mismatches <= 20)
                ADD_FAILURE() << NumberText::formatted (value, std::chars_format::hex, 13) << ": JUCE writes \""
                              << expected << "\", propertyText \"" << actual << "\"";
        }

        EXPECT_EQ (mismatches, 0) << "of " << group.values.size() << " values";
    }
}

TEST (NumberText, CreateXmlIsJucesXmlInTheCLocaleInEveryLocale)
{
    // The properties cover an int, a string that only looks like a number, a double, a bool, a
    // 64-bit int and binary data, so only real numbers may have their text changed.
    juce::ValueTree tree ("ZEVRAParamsV1");
    tree.setProperty ("version", 3, nullptr);
    tree.setProperty ("note", "1.5, not a number", nullptr);
    tree.setProperty ("level", -20000.0, nullptr);
    tree.setProperty ("on", true, nullptr);
    tree.setProperty ("big", (juce::int64) 1 << 40, nullptr);

    const char bytes[] { 1, 2, 3, 4 };
    tree.setProperty ("data", juce::var (juce::MemoryBlock (bytes, sizeof (bytes))), nullptr);

    // PARAM children of the root carry double values, one whole and one small enough to need many
    // decimals.
    for (const auto& [id, value] : { std::pair { "zevraDrive", 5.5 }, { "lpfHz", 20000.0 }, { "tiny", 1.0e-7 } })
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);

    // A PARAM one level further down, with its attributes in reverse order, checks that depth and
    // attribute order are kept.
    juce::ValueTree deeper ("GROUP");
    deeper.appendChild (juce::ValueTree ("PARAM", { { "value", 1234.5678 }, { "id", "later" } }), nullptr);
    tree.appendChild (deeper, nullptr);

    juce::String expected;

    {
        const zevra_test::ScopedGlobalLocale scopedLocale ("C");
        ASSERT_TRUE (scopedLocale.isSet()) << "the C locale could not be set";
        // The expected text is JUCE's own createXml under "C", taken before any other locale is
        // set.
        expected = tree.createXml()->toString();
    }

    // Checks that the expected text really has decimal points, which it would not if "C" had not
    // taken effect.
    ASSERT_TRUE (expected.contains ("value=\"5.5\"") && expected.contains ("level=\"-20000.0\""));

    for (const auto* locale : zevra_test::numberTextLocales)
    {
        juce::String written;

        {
            const zevra_test::ScopedGlobalLocale scopedLocale (locale);
            ASSERT_TRUE (scopedLocale.isSet()) << "the C library does not know the locale " << locale
                                               << " (scripts/setup-deps.sh generates it)";
            // Each locale's text must match the "C" text exactly, character for character.
            written = NumberText::createXml (tree)->toString();
        }

        EXPECT_EQ (written, expected) << "under " << locale;
    }

    // An invalid tree gives no element at all.
    EXPECT_EQ (NumberText::createXml (juce::ValueTree()), nullptr);
}

//==============================================================================
/** A processor with values whose text a decimal-comma locale would change, stored in
    each form the plug-in stores its parameters in. */
class StoredNumbersUnderGlobalLocale : public StateFixture
{
protected:
    struct Setting
    {
        const char* id;
        float value;
    };

    // Each value's comment says how a decimal-comma locale would misread its text.
    static constexpr Setting settings[] {
        { "zevraDrive",      5.5f },      // "5,5" would read as 5
        { "lpfHz",           20000.0f },  // a whole number: "20.000,0" would read as 20
        { "hpfHz",           180.17f },   // off the grid of a skewed range
        { "inputGain",       -4.48f },
        { "msDelayForPhase", 0.01f },     // written with 18 decimals
        { "globalMix",       33.33f },
    };

    /** One way the plug-in stores its parameters: what it writes, and how a fresh
        processor (in the same home folder) takes it back. */
    struct StoredForm
    {
        // name labels the failure messages; write produces the stored bytes from a processor; read
        // feeds them to another processor and reports whether it took them.
        const char* name;
        std::function<juce::MemoryBlock (PedalsZevraAudioProcessor&)> write;
        std::function<bool (PedalsZevraAudioProcessor&, const juce::MemoryBlock&)> read;
    };

    // The preset file goes in the processor's user preset folder; it is written and read again in
    // each pass.
    static juce::File presetFile (PedalsZevraAudioProcessor& p)
    {
        return p.getPresetManager()->userDir.getChildFile ("Locale.kiv");
    }

    static std::vector<StoredForm> storedForms()
    {
        return {
            { "slot blob",
              [] (PedalsZevraAudioProcessor& p)
              {
                  juce::MemoryBlock blob;
                  // The blob is the processor's live state, which applyStateBlob takes back.
                  p.captureLiveState (blob);
                  return blob;
              },
              [] (PedalsZevraAudioProcessor& p, const juce::MemoryBlock& blob) { return p.applyStateBlob (blob); } },
            { "preset file",
              [] (PedalsZevraAudioProcessor& p)
              {
                  juce::MemoryBlock text;

                  // A failed save leaves the block empty, which the check that something was
                  // written then reports.
                  if (p.getPresetManager()->savePreset (presetFile (p)))
                      presetFile (p).loadFileAsData (text);

                  return text;
              },
              [] (PedalsZevraAudioProcessor& p, const juce::MemoryBlock& text)
              {
                  // Writes the bytes into the fresh processor's own preset file, then loads it; a
                  // failure of either gives false.
                  return presetFile (p).replaceWithData (text.getData(), text.getSize())
                      && p.getPresetManager()->loadPreset (presetFile (p));
              } },
            { "host chunk",
              [] (PedalsZevraAudioProcessor& p) { return chunkOf (p); },
              [] (PedalsZevraAudioProcessor& p, const juce::MemoryBlock& chunk)
              {
                  // restore reports nothing, so this form is always read, and only the values read
                  // back show whether it worked.
                  restore (p, chunk);
                  return true;
              } },
        };
    }
};

TEST_F (StoredNumbersUnderGlobalLocale, AreTheBytesOfTheCLocaleAndReadBackAsWritten)
{
    std::vector<float> expected;

    for (const auto& setting : settings)
    {
        // expected holds what the parameter holds after set, snapped or rounded, not the literal
        // in settings.
        set (setting.id, setting.value);
        expected.push_back (get (setting.id));
    }

    for (const auto& form : storedForms())
    {
        SCOPED_TRACE (form.name);
        // Every pass's bytes are compared with those of the first locale in numberTextLocales.
        std::vector<juce::MemoryBlock> written;

        for (const auto* locale : zevra_test::numberTextLocales)
        {
            SCOPED_TRACE (locale);
            std::vector<float> readBack;
            bool wasRead = false;

            {
                // Written and read back under the locale; checked outside it, where the
                // failure messages print numbers with a decimal point.
                const zevra_test::ScopedGlobalLocale scopedLocale (locale);
                ASSERT_TRUE (scopedLocale.isSet()) << "the C library does not know the locale " << locale
                                                   << " (scripts/setup-deps.sh generates it)";

                // The same processor writes under each locale, so its bytes can only differ
                // through the locale.
                written.push_back (form.write (*processor));
                // A fresh processor for each locale, so nothing read in one pass carries into the
                // next.
                auto fresh = makeProcessor();
                wasRead = form.read (*fresh, written.back());

                for (const auto& setting : settings)
                    readBack.push_back (get (*fresh, setting.id));
            }

            // The checks run after the locale scope has ended, so the failure messages print
            // numbers with a decimal point.
            ASSERT_FALSE (written.back().isEmpty()) << "nothing was written";
            EXPECT_TRUE (written.back() == written.front())
                << "written under " << locale << " differs from the C locale's " << firstDifference (written.front(), written.back());
            EXPECT_TRUE (wasRead) << "the reader refused it";

            // Each value must come back with the exact bits it was written with, not merely as an
            // equal float.
            for (size_t i = 0; i < std::size (settings); ++i)
                EXPECT_TRUE (sameBits (readBack[i], expected[i]))
                    << settings[i].id << ": " << expected[i] << " came back as " << readBack[i];
        }
    }
}
