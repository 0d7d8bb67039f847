/*
 * Tests how a pedal engine builds and reuses its filter coefficients, and that processing stays
 * free of heap allocation. Global new and delete are replaced with versions that count while a
 * flag is on, so one test can prove that many process calls allocate nothing. The other tests take
 * snapshots of the presence, shelf and bright coefficient arrays, or watch
 * lastDriveForCoefficients across 32-sample calls. Between them they check several things: each
 * filter bank shares one coefficients object that is updated in place, frequency responses at both
 * ends of drive, that drive changes under 0.01 skip rebuilds, and that voicing 0 alone never
 * rebuilds.
 */
#include <gtest/gtest.h>

#include "pedal/PedalTestRig.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

using namespace pedal_test;

//==============================================================================
// Counts heap allocations made by this program while a test has switched the
// counter on; process must make none.
namespace
{
    // Relaxed atomics suffice here: the count is read only after counting is switched off on the
    // same thread.
    std::atomic<bool> countingAllocations { false };
    std::atomic<int> allocationsSeen { 0 };

    // Every replaced operator new funnels through here, so one flag covers both the scalar and the
    // array form.
    void* countedAllocation (std::size_t size)
    {
        if (countingAllocations.load (std::memory_order_relaxed))
            allocationsSeen.fetch_add (1, std::memory_order_relaxed);

        // A zero-size request takes one byte, so each new returns a distinct, non-null pointer.
        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        // Throws rather than returning null, as the throwing operator new must.
        throw std::bad_alloc();
    }
}

// These replacements apply to the whole test program, GoogleTest included, which is why counting
// stays behind the flag.
void* operator new (std::size_t size)              { return countedAllocation (size); }
void* operator new[] (std::size_t size)            { return countedAllocation (size); }
// Every delete form frees with std::free to pair with the malloc above, and deletes are never
// counted.
void operator delete (void* memory) noexcept       { std::free (memory); }
void operator delete[] (void* memory) noexcept     { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept   { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

namespace
{
    // Copies the values, so a later in-place update cannot alter a snapshot already taken.
    std::vector<float> coefficientsOf (const juce::dsp::IIR::Coefficients<float>::Ptr& c)
    {
        return { c->coefficients.begin(), c->coefficients.end() };
    }

    struct DriveDependentSnapshot
    {
        std::vector<float> presence, shelf, bright;

        explicit DriveDependentSnapshot (const PedalEngine& e)
            : presence (coefficientsOf (e.presenceCoefficients)),
              shelf (coefficientsOf (e.shelfCoefficients)),
              bright (coefficientsOf (e.brightCoefficients))
        {}

        // Compares exact floats, so equal snapshots mean bit-identical arrays.
        bool operator== (const DriveDependentSnapshot& other) const
        {
            return presence == other.presence && shelf == other.shelf && bright == other.bright;
        }
    };

    /** Runs 32-sample calls (the processor's sub-block while a smoother ramps) and counts rebuilds. */
    int countRebuilds (PedalEngine& engine, int calls)
    {
        auto signal = noise (32 * calls, 0.3f);
        int rebuilds = 0;

        for (int call = 0; call < calls; ++call)
        {
            // A rebuild counts only when lastDriveForCoefficients changes value; a rebuild to the
            // same drive would go unseen.
            const auto before = engine.lastDriveForCoefficients;
            processMono (engine, signal.data() + 32 * call, 32, 32);
            rebuilds += engine.lastDriveForCoefficients != before ? 1 : 0;
        }

        return rebuilds;
    }
}

//==============================================================================
TEST (PedalCoefficients, EachBankSharesOneObjectThatUpdatesInPlace)
{
    PedalEngine engine;
    // With the trailing 2, each bank below is expected to hold two filters.
    prepareEngine (engine, 44100.0, 1, 2.0f, 2);

    // The raw coefficient pointers are taken before the drive update, so the loop at the end can
    // prove the same objects are still in use.
    const std::pair<const std::vector<juce::dsp::IIR::Filter<float>>*, juce::dsp::IIR::Coefficients<float>*> banks[] = {
        { &engine.hpFilters, engine.hpCoefficients.get() },
        { &engine.lowPeakFilters, engine.lowPeakCoefficients.get() },
        { &engine.presenceFilters, engine.presenceCoefficients.get() },
        { &engine.shelfFilters, engine.shelfCoefficients.get() },
        { &engine.midFilters, engine.midCoefficients.get() },
        { &engine.brightFilters, engine.brightCoefficients.get() }
    };

    for (const auto& [filters, coefficients] : banks)
    {
        ASSERT_NE (coefficients, nullptr);
        ASSERT_EQ (filters->size(), 2u);
        for (const auto& filter : *filters)
            EXPECT_EQ (filter.coefficients.get(), coefficients);
    }

    const DriveDependentSnapshot atTwo (engine);
    // Moving drive from 2 to 9 must change the values while every filter keeps its pointer, which
    // shows the update writes into the existing objects.
    engine.updateDriveCoefficients (9.0f);

    EXPECT_FALSE (DriveDependentSnapshot (engine) == atTwo);
    EXPECT_EQ (engine.lastDriveForCoefficients, 9.0f);
    for (const auto& [filters, coefficients] : banks)
        for (const auto& filter : *filters)
            EXPECT_EQ (filter.coefficients.get(), coefficients);
}

TEST (PedalCoefficients, DriveDependentSetsFollowTheDriveFraction)
{
    // At drive 10 (f = 1) the bright peak is +5 dB at 5 kHz and the shelf
    // +6 dB towards DC; at drive 0 the presence peak and the shelf are flat.
    PedalEngine engine;
    prepareEngine (engine, 48000.0, 1, 10.0f);

    EXPECT_NEAR (juce::Decibels::gainToDecibels (engine.brightCoefficients->getMagnitudeForFrequency (5000.0, 48000.0)), 5.0, 1.0e-3);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (engine.presenceCoefficients->getMagnitudeForFrequency (5000.0, 48000.0)), 3.0, 1.0e-3);
    // 1 Hz stands in for DC on the shelf, with a looser tolerance.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (engine.shelfCoefficients->getMagnitudeForFrequency (1.0, 48000.0)), 6.0, 1.0e-2);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (engine.midCoefficients->getMagnitudeForFrequency (1500.0, 48000.0)), 2.0, 1.0e-3);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (engine.lowPeakCoefficients->getMagnitudeForFrequency (45.0, 48000.0)), 5.0, 1.0e-3);
    EXPECT_NEAR (engine.hpCoefficients->getMagnitudeForFrequency (15.0, 48000.0), 1.0, 1.0e-3);   // Q 1 at the corner

    engine.updateDriveCoefficients (0.0f);
    EXPECT_NEAR (engine.presenceCoefficients->getMagnitudeForFrequency (5000.0, 48000.0), 1.0, 1.0e-5);
    EXPECT_NEAR (engine.shelfCoefficients->getMagnitudeForFrequency (1.0, 48000.0), 1.0, 1.0e-5);
    // Unlike presence and shelf, the bright peak keeps +2 dB at drive 0.
    EXPECT_NEAR (juce::Decibels::gainToDecibels (engine.brightCoefficients->getMagnitudeForFrequency (5000.0, 48000.0)), 2.0, 1.0e-3);
}

TEST (PedalCoefficients, SmallDriveChangesNeverRebuild)
{
    PedalEngine engine;
    prepareEngine (engine, 44100.0, 1, 5.0f);
    const DriveDependentSnapshot atFive (engine);

    // A step of 0.005 is under the 0.01 threshold, so the smoother reaches 5.005 while the
    // coefficient sets stay made for 5.
    engine.drive = 5.005f;
    EXPECT_EQ (countRebuilds (engine, 100), 0);
    EXPECT_EQ (engine.lastDriveForCoefficients, 5.0f);
    EXPECT_TRUE (DriveDependentSnapshot (engine) == atFive);
    EXPECT_NEAR (engine.driveSmoother.getCurrentValue(), 5.005f, 1.0e-6f);
}

TEST (PedalCoefficients, GlideRebuildsOncePerCallWhileMoreThanAHundredthAway)
{
    // 5 -> 6 over 1323 steps in calls of 32: the drive at the start of call j is
    // 5 + 32 (j - 1) / 1323. Call 1 starts on the old value; calls 2 to 42 are
    // each 0.024 further on; call 43 starts on 6, only 11/1323 (< 0.01) past the
    // last rebuild, so the sets stay made for 5 + 1312/1323.
    PedalEngine engine;
    prepareEngine (engine, 44100.0, 1, 5.0f);

    engine.drive = 6.0f;
    // The ramp at 44100 Hz lasts floor(44100 × 0.03) = 1323 steps. Each call advances 32 of them,
    // about 0.024 of drive.
    EXPECT_EQ (countRebuilds (engine, 1), 0);
    EXPECT_EQ (countRebuilds (engine, 41), 41);
    EXPECT_EQ (countRebuilds (engine, 20), 0);
    EXPECT_NEAR (engine.lastDriveForCoefficients, 5.0f + 1312.0f / 1323.0f, 1.0e-4f);
    // 62 calls of 32 samples make 1984 samples, well past the 1323-step ramp, so the smoother has
    // settled.
    EXPECT_EQ (engine.driveSmoother.getCurrentValue(), 6.0f);
}

TEST (PedalCoefficients, FirstVoicingAloneNeverRebuilds)
{
    PedalEngine engine;
    // With voicing 0 only, the drive-dependent sets are not needed, so the glide to 6 leaves them
    // made for 5.
    prepareEngine (engine, 44100.0, 0, 5.0f);

    engine.drive = 6.0f;
    EXPECT_EQ (countRebuilds (engine, 60), 0);
    EXPECT_EQ (engine.lastDriveForCoefficients, 5.0f);

    // A fade towards voicing 1 needs them again.
    engine.requestedMode = 1;
    // After 60 × 32 = 1920 samples the drive has settled at 6, so the single rebuild uses 6.
    EXPECT_EQ (countRebuilds (engine, 1), 1);
    EXPECT_EQ (engine.lastDriveForCoefficients, 6.0f);
}

//==============================================================================
TEST (PedalRealTime, ProcessAllocatesNothing)
{
    PedalEngine engine;
    prepareEngine (engine, 48000.0, 0, 2.0f, 2);

    // Different seeds give each channel its own noise.
    auto left = noise (128, 0.8f, 21), right = noise (128, 0.8f, 22);
    float* channels[] = { left.data(), right.data() };
    juce::dsp::AudioBlock<float> block (channels, 2, 128);
    // The block and context are built before counting starts, so their setup is not counted.
    const juce::dsp::ProcessContextReplacing<float> context (block);

    allocationsSeen = 0;
    // Resets the count, then switches counting on for the process calls only.
    countingAllocations = true;

    for (int call = 0; call < 400; ++call)
    {
        // Steady, a drive glide with rebuilds, fades, an overtaken fade, a reset.
        if (call == 20)   engine.drive = 9.0f;
        if (call == 40)   engine.requestedMode = 1;
        // Coming five 128-sample calls (640 samples) into a 1440-step fade at 48 kHz, this request
        // overtakes the fade before its midpoint of 720.
        if (call == 45)   engine.requestedMode = 0;
        if (call == 52)   engine.requestedMode = 1;
        // reset in the middle of the run must allocate nothing either.
        if (call == 200)  engine.reset();
        if (call == 300)  engine.drive = 0.5f;

        // Each call rewrites the same buffers in place, so output feeds the next call. Only
        // allocations are checked here.
        engine.process (context);
    }

    // Counting is switched off before the assertion, so GoogleTest's own allocations stay out of
    // the count.
    countingAllocations = false;
    EXPECT_EQ (allocationsSeen.load(), 0);
}
