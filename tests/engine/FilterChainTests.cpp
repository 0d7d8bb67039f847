#include "ChainRig.h"

using namespace engine_test;

namespace
{
    // Filters before or after a driven pedal give clearly different results: the
    // high-pass either thins the signal the pedal distorts or cleans up after it.
    ChainSettings placementSettings (bool post)
    {
        ChainSettings settings;
        settings.drive = 8.0f;
        settings.highPassHz = 2500.0f;
        settings.lowPassHz = 6000.0f;
        settings.filtersPostPedal = post;
        return settings;
    }

    juce::AudioBuffer<float> twoTones (int numSamples, double fs)
    {
        auto buffer = makeSine (2, numSamples, fs, 150.0, 0.4f);
        const auto high = makeSine (2, numSamples, fs, 3100.0, 0.2f);

        for (int c = 0; c < 2; ++c)
            buffer.addFrom (c, 0, high, c, 0, numSamples);

        return buffer;
    }

    /** Where the output sits between the pre-pedal chain's output p and the post-pedal
        chain's q: (x - p) / (q - p), at samples where the chains differ enough. */
    std::vector<double> blendPosition (const juce::AudioBuffer<float>& x, const juce::AudioBuffer<float>& p,
                                       const juce::AudioBuffer<float>& q, int channel)
    {
        std::vector<double> position ((size_t) x.getNumSamples(), -1.0);

        for (int i = 0; i < x.getNumSamples(); ++i)
        {
            const double d = (double) q.getSample (channel, i) - p.getSample (channel, i);

            if (std::abs (d) > 0.05)
                position[(size_t) i] = ((double) x.getSample (channel, i) - p.getSample (channel, i)) / d;
        }

        return position;
    }
}

// Switching the placement runs both chains and blends them over one smoother length:
// floor (fs * 0.03f) samples, 1322 at 44.1 kHz. Halfway, the output is the average.
TEST (FilterPlacement, CrossfadeLastsOneSmootherLengthAndPassesTheAverage)
{
    const struct { double fs; int length; } cases[] = { { 44100.0, 1322 }, { 48000.0, 1439 }, { 96000.0, 2879 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fs) + " Hz");
        const int n = c.length + 600;
        const auto input = twoTones (n, c.fs);

        ChainRig switching (c.fs, 512, placementSettings (false));
        ChainRig pre (c.fs, 512, placementSettings (false));
        ChainRig post (c.fs, 512, placementSettings (true));
        switching.settings.filtersPostPedal = true;

        const auto x = switching.render (input);
        const auto p = pre.render (input);
        const auto q = post.render (input);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto position = blendPosition (x, p, q, ch);
            int measured = 0;

            // A linear least-squares fit of the blend position against the sample index.
            double sx = 0, sy = 0, sxx = 0, sxy = 0;

            for (int i = 0; i < n; ++i)
            {
                if (position[(size_t) i] < -0.5)
                    continue;

                const double expected = std::min (1.0, (i + 1.0) / c.length);
                ASSERT_NEAR (position[(size_t) i], expected, 2.0e-4) << "sample " << i;

                if (i < c.length - 1)
                {
                    sx += i + 1; sy += position[(size_t) i];
                    sxx += (i + 1.0) * (i + 1.0); sxy += (i + 1.0) * position[(size_t) i];
                    ++measured;
                }
            }

            ASSERT_GT (measured, c.length / 4) << "the two chains hardly differ";
            const double slope = (measured * sxy - sx * sy) / (measured * sxx - sx * sx);
            EXPECT_NEAR (1.0 / slope, (double) c.length, 0.3);

            // From the end of the ramp on only the post-pedal chain is heard.
            EXPECT_LT (maxDifference (x, q, c.length - 1, n), 1.0e-6f);

            // Halfway through the ramp (a sample that exists for an even length) the output
            // is the average of both chains.
            if (c.length % 2 == 0)
            {
                const int mid = c.length / 2 - 1;
                const float average = 0.5f * (p.getSample (ch, mid) + q.getSample (ch, mid));
                EXPECT_NEAR (x.getSample (ch, mid), average, 1.0e-5f * (1.0f + std::abs (average)));
            }
        }
    }
}

// Toggling the placement twice within 30 ms: the chain that comes back starts from a
// clean state again, and the ramp turns back from where it was.
TEST (FilterPlacement, ReselectedChainStartsCleanAndTheRampTurnsBack)
{
    const double fs = 44100.0;
    const int n = 4000, toPost = 300, backToPre = 600;
    const auto input = twoTones (n, fs);

    ChainRig toggling (fs, 512, placementSettings (false));
    auto x = input;
    juce::AudioBuffer<float> a (x.getArrayOfWritePointers(), 2, 0, toPost);
    juce::AudioBuffer<float> b (x.getArrayOfWritePointers(), 2, toPost, backToPre - toPost);
    juce::AudioBuffer<float> c (x.getArrayOfWritePointers(), 2, backToPre, n - backToPre);
    toggling.process (a);
    toggling.settings.filtersPostPedal = true;
    toggling.process (b);
    toggling.settings.filtersPostPedal = false;
    toggling.process (c);

    // References: each chain started from silence at the moment it was (re)selected.
    auto delayedInput = [&input] (int from)
    {
        auto buffer = input;

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), from);

        return buffer;
    };

    ChainRig freshPre (fs, 512, placementSettings (false));
    ChainRig freshPost (fs, 512, placementSettings (true));
    ChainRig continuousPre (fs, 512, placementSettings (false));
    const auto p = freshPre.render (delayedInput (backToPre));
    const auto q = freshPost.render (delayedInput (toPost));
    const auto pOld = continuousPre.render (input);

    const double turnPoint = (backToPre - toPost) / 1322.0;

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto position = blendPosition (x, p, q, ch);
        int measured = 0;

        for (int i = backToPre; i < backToPre + 1322; ++i)
        {
            if (position[(size_t) i] < -0.5)
                continue;

            ++measured;
            const double expected = turnPoint * (1.0 - (i - backToPre + 1) / 1322.0);
            ASSERT_NEAR (position[(size_t) i], expected, 2.0e-4) << "sample " << i;
        }

        EXPECT_GT (measured, 200);
    }

    // After the ramp the output is the freshly reset pre-pedal chain, not the one that
    // kept its state from before the first switch.
    EXPECT_LT (maxDifference (x, p, backToPre + 1322, n), 1.0e-6f);
    EXPECT_GT (maxDifference (x, pOld, backToPre + 1322, n), 1.0e-3f);
}

// Outside a crossfade a cut-off is recomputed only when it moved by more than 0.05 Hz:
// a move of 0.04 Hz leaves the output bit-identical, one of 0.06 Hz does not.
TEST (FilterPlacement, CutoffMovesOfAtMostFiveHundredthsOfAHertzAreIgnored)
{
    const auto input = makeNoise (2, 6000, 0.2f, 9);

    for (const bool highPass : { true, false })
    {
        auto cutoff = [highPass] (ChainSettings& s) -> float& { return highPass ? s.highPassHz : s.lowPassHz; };
        ChainSettings base;
        cutoff (base) = 1000.0f;

        ChainRig reference (44100.0, 512, base);
        const auto ref = reference.render (input);

        for (const auto& [move, changes] : { std::pair { 0.04f, false }, std::pair { 0.06f, true } })
        {
            SCOPED_TRACE (juce::String (highPass ? "high-pass" : "low-pass") + " moved by " + juce::String (move));
            ChainRig moved (44100.0, 512, base);
            cutoff (moved.settings) += move;
            const auto out = moved.render (input);

            if (changes)
                EXPECT_GT (maxDifference (out, ref), 0.0f);
            else
                EXPECT_EQ (maxDifference (out, ref), 0.0f);
        }
    }
}

// Every cut-off passes one limit: 10..20000 Hz, then at most 0.49 fs, so the filters
// stay stable at any rate.
TEST (FilterPlacement, CutoffsStayWithinTenHertzAndJustBelowNyquist)
{
    const struct { float hz, sampleRate, expected; } cases[] = {
        { 1000.0f, 44100.0f, 1000.0f }, { 5.0f, 44100.0f, 10.0f }, { 30000.0f, 96000.0f, 20000.0f },
        { 20000.0f, 8000.0f, 3920.0f }, { 20000.0f, 44100.0f, 20000.0f }, { 20000.0f, 40000.0f, 19600.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (FilterChains::clampCutoff (c.hz, c.sampleRate), c.expected) << c.hz << " Hz at " << c.sampleRate;
}
