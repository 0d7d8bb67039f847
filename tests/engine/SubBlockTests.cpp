#include "ChainRig.h"

using namespace engine_test;

//==============================================================================
// A call is split into sub-blocks of 32 samples while a smoother ramps and 128 at rest,
// never longer than the prepared block.
TEST (SubBlocks, LengthRule)
{
    const struct { bool ramping; int prepared, samples, expected; } cases[] = {
        { false, 512, 1000, 128 },   // 7 x 128 + 104
        { true, 512, 1000, 32 },     // 31 x 32 + 8
        { false, 16, 1000, 16 },
        { true, 16, 16, 16 },
        { false, 64, 64, 64 },
        { false, 0, 50, 50 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (chooseSubBlockLength (c.ramping, c.prepared, c.samples), c.expected)
            << c.ramping << " " << c.prepared << " " << c.samples;
}

// Seen in the audio: the phase delay is a block-rate value, constant within a sub-block.
// Ramping from 0 to 6 ms, a host block of 1000 samples is delayed in 31 steps of 32
// samples and a last one of 8; each step holds the ramp's value one sample into it.
TEST (SubBlocks, BlockRateDelayStepsOncePerSubBlockWhileRamping)
{
    const struct { int maxBlock, hostBlock, subBlock; } cases[] = { { 512, 1000, 32 }, { 16, 16, 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("prepared for " + juce::String (c.maxBlock) + " samples");
        const auto input = makeNoise (1, 1400, 0.3f, 5);

        // Drive 0 keeps the pedal out of saturation, so the wet signal stays noise-like
        // and no stretch of it can be matched at a wrong delay.
        ChainSettings cleanPedal;
        cleanPedal.drive = 0.0f;
        ChainRig ramping (44100.0, c.maxBlock, cleanPedal);
        ChainRig reference (44100.0, c.maxBlock, cleanPedal);
        ramping.settings.phaseDelayMs = 6.0f;
        const auto out = ramping.render (input, c.hostBlock);
        const auto wet = reference.render (input, c.hostBlock);

        // Sub-block starts: every subBlock samples, restarting at each host block.
        std::vector<int> starts;

        for (int block = 0; block < 1400; block += c.hostBlock)
            for (int s = block; s < std::min (1400, block + c.hostBlock); s += c.subBlock)
                starts.push_back (s);

        starts.push_back (1400);

        for (size_t j = 0; j + 1 < starts.size() && starts[j] < 1300; ++j)
        {
            const int s = starts[j], e = starts[j + 1];
            const auto fit = fitConstantDelay (wet.getReadPointer (0), out.getReadPointer (0), s, e, 265);
            const double expected = 264.6 * std::min (1.0, (s + 1) / 1322.0);
            ASSERT_NEAR (fit.delay, expected, 2.0e-3) << "sub-block at " << s << ".." << e;
            ASSERT_LT (fit.rmsError, 1.0e-6);

            // One constant delay cannot explain samples on both sides of a boundary.
            if (j > 0)
            {
                EXPECT_GT (fitConstantDelay (wet.getReadPointer (0), out.getReadPointer (0), s - 4, s + 4, 265).rmsError, 1.0e-4)
                    << "boundary at " << s;
            }
        }

        if (c.hostBlock == 1000)
        {
            EXPECT_EQ (starts[31], 992);   // 31 sub-blocks of 32 ...
            EXPECT_EQ (starts[32], 1000);  // ... and one of 8
        }
    }
}
