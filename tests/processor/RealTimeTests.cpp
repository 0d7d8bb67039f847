// processBlock must not allocate. This file replaces the global allocation functions for
// the whole test program with counting ones; they count only on the thread that armed
// them and only while armed, so other tests and other threads are unaffected.
//
// operator new and delete are always counted. JUCE's own buffers (HeapBlock) use malloc
// directly, so outside sanitizer builds the malloc family is counted too; a sanitizer
// runtime owns malloc, and there only operator new and delete are seen.

#include "ProcessorRig.h"
#include "common/MessageLoop.h"

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ZEVRA_COUNT_MALLOC 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define ZEVRA_COUNT_MALLOC 0
 #endif
#endif

#ifndef ZEVRA_COUNT_MALLOC
 #define ZEVRA_COUNT_MALLOC 1
#endif

namespace
{
    // Plain thread_local words: zero-initialised, no constructor, safe inside malloc.
    thread_local bool armed = false;
    thread_local long allocations = 0;
    thread_local long deallocations = 0;

    inline void countAllocation() noexcept   { if (armed) ++allocations; }
    inline void countDeallocation() noexcept { if (armed) ++deallocations; }
}

#if ZEVRA_COUNT_MALLOC
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)                    { countAllocation(); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)      { countAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* p, size_t size)          { countAllocation(); return __libc_realloc (p, size); }
    void* memalign (size_t alignment, size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) { countAllocation(); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }

    void free (void* p)
    {
        if (p != nullptr)
            countDeallocation();

        __libc_free (p);
    }
}
#endif

namespace
{
    void* allocate (std::size_t size)
    {
        countAllocation();

        if (auto* p = std::malloc (size > 0 ? size : 1))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        countAllocation();
        const auto a = std::max ((std::size_t) alignment, sizeof (void*));
        void* p = nullptr;

        if (posix_memalign (&p, a, size > 0 ? size : 1) != 0)
            throw std::bad_alloc();

        return p;
    }

    void release (void* p) noexcept
    {
        if (p != nullptr)
            countDeallocation();

        std::free (p);
    }
}

void* operator new (std::size_t size)                                              { return allocate (size); }
void* operator new[] (std::size_t size)                                            { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept              { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept            { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a)                          { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                        { return allocateAligned (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { try { return allocateAligned (size, a); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { try { return allocateAligned (size, a); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept                                            { release (p); }
void operator delete[] (void* p) noexcept                                          { release (p); }
void operator delete (void* p, std::size_t) noexcept                               { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                             { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                     { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                   { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                          { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                        { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept             { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept           { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept   { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

using namespace engine_test;

namespace
{
    struct ArmedScope
    {
        ArmedScope()  { allocations = deallocations = 0; armed = true; }
        ~ArmedScope() { armed = false; }
    };

    struct Scenario
    {
        const char* name;
        ParameterList prepared;   // settings at preparation
        ParameterList changed;    // settings changed just before the measured blocks
        bool loading = false;
    };

    /** Processes numBlocks blocks of noise with the counter armed; host blocks are
        prepared outside the armed region. */
    std::pair<long, long> countDuringBlocks (Rig& rig, int channels, int blockSize, int numBlocks)
    {
        auto audio = makeNoise (channels, blockSize * numBlocks, 0.8f, 3);
        std::vector<juce::AudioBuffer<float>> views;
        views.reserve ((size_t) numBlocks);

        for (int b = 0; b < numBlocks; ++b)
            views.emplace_back (audio.getArrayOfWritePointers(), channels, b * blockSize, blockSize);

        juce::MidiBuffer midi;
        long allocated = 0, freed = 0;

        {
            ArmedScope scope;

            for (auto& view : views)
                rig->processBlock (view, midi);

            allocated = allocations;
            freed = deallocations;
        }

        return { allocated, freed };
    }
}

TEST (RealTime, CounterSeesAllocationsOnThisThread)
{
    long counted = 0;

    {
        ArmedScope scope;
        auto* p = new int (3);
        delete p;
        juce::HeapBlock<float> block (64);
        counted = allocations;
    }

    EXPECT_GE (counted, ZEVRA_COUNT_MALLOC ? 2 : 1);
}

// Every path through processBlock, at several rates, block sizes and channel counts:
// nothing is allocated or freed once the processor is prepared and the meters run.
TEST (RealTime, ProcessBlockNeverAllocates)
{
    const Scenario scenarios[] = {
        { "steady, default settings", {}, {} },
        { "every smoother ramping", {}, { { "globalMix", 40.0f }, { "bypassOn", 1.0f }, { "hpfHz", 900.0f },
                                          { "lpfHz", 3000.0f }, { "msDelayForPhase", 4.0f }, { "inputGain", -6.0f },
                                          { "outputGain", 6.0f }, { "zevraLevel", 3.0f }, { "zevraDrive", 9.0f },
                                          { "wetPolarity", 1.0f } } },
        { "placement crossfade", {}, { { "filterButton", 1.0f } } },
        { "voicing crossfade", {}, { { "zevraSwitch", 1.0f } } },
        { "voicing 1 with drive moving", { { "zevraSwitch", 1.0f } }, { { "zevraDrive", 1.0f } } },
        { "limiter Safe, linked", { { "limiterButton", 1.0f }, { "outputGain", 20.0f } }, {} },
        { "limiter Aggro, dual mono", { { "limiterButton", 2.0f }, { "channelMode", 1.0f }, { "outputGain", 20.0f } }, {} },
        { "limiter switched on with a channel-mode change", { { "outputGain", 20.0f } },
          { { "limiterButton", 2.0f }, { "channelMode", 1.0f } } },
        { "loading a state", {}, {}, true },
    };

    const struct { double fs; int maxBlock, hostBlock, channels; } formats[] = {
        { 44100.0, 512, 512, 2 }, { 48000.0, 512, 512, 2 }, { 96000.0, 1024, 1024, 2 },
        { 192000.0, 64, 64, 2 }, { 44100.0, 512, 333, 1 }, { 48000.0, 256, 256, 3 },
    };

    for (const auto& format : formats)
    {
        for (const auto& scenario : scenarios)
        {
            SCOPED_TRACE (juce::String (scenario.name) + " at " + juce::String (format.fs) + " Hz, "
                          + juce::String (format.channels) + " channels, blocks of " + juce::String (format.hostBlock));
            Rig rig (format.fs, format.maxBlock, scenario.prepared);

            // One audible block first: it switches the meters on, which posts one message to
            // the message thread. Nothing dispatches it here, so the meters stay on.
            countDuringBlocks (rig, format.channels, format.hostBlock, 1);
            ASSERT_TRUE (rig->metersActive.load());

            for (const auto& [id, value] : scenario.changed)
                rig.set (id, value);

            rig->isLoadingState.store (scenario.loading);

            const int blocks = (int) std::ceil (0.08 * format.fs / format.hostBlock);   // beyond every 30 ms ramp
            const auto [allocated, freed] = countDuringBlocks (rig, format.channels, format.hostBlock, blocks);
            EXPECT_EQ (allocated, 0);
            EXPECT_EQ (freed, 0);
        }
    }
}

namespace
{
    struct AutomationCase
    {
        const char* name;
        std::vector<const char*> ids;   // automated in every block, in this order
        int liveSlot;
    };

    const char* const everyParameter[] = { "bypassOn", "inputGain", "outputGain", "zevraDrive", "zevraSwitch",
                                           "zevraLevel", "limiterButton", "channelMode", "hpfHz", "lpfHz",
                                           "filterButton", "wetPolarity", "msDelayForPhase", "globalMix" };

    /** The normalised value automation gives a parameter in block b: it moves every block and
        comes back to where it started every other block, so the dirty bits set and clear. */
    float automatedValue (int block, int parameterIndex)
    {
        const float away = 0.15f + 0.07f * (float) ((block / 2 + parameterIndex) % 10);
        return block % 2 == 0 ? away : 0.5f;
    }
}

// Hosts deliver automation on the audio thread: the wrapper sets each parameter there, and
// the dirty tracking runs inside that call: the key comparison, the mask update and the
// change flag. The first mask change posts the asynchronous update (before the counted
// blocks); while it waits for the message thread, every later trigger is one atomic
// exchange. The cost of a post itself is measured separately below.
TEST (RealTime, AutomatedParameterChangesNeverAllocate)
{
    const std::vector<const char*> all (std::begin (everyParameter), std::end (everyParameter));

    const AutomationCase cases[] = {
        { "one tracked parameter, slot A", { "zevraDrive" }, 0 },
        { "one tracked parameter, slot B", { "hpfHz" }, 1 },
        { "bypass only (untracked), slot A", { "bypassOn" }, 0 },
        { "two tracked parameters, slot B", { "inputGain", "globalMix" }, 1 },
        { "every parameter, slot A", all, 0 },
        { "every parameter, slot B", all, 1 },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        Rig rig;

        for (auto* id : everyParameter)
            rig->apvts.getParameter (id)->setValueNotifyingHost (0.5f);

        if (testCase.liveSlot == 1)
            rig->selectSlotB();

        rig->captureBaselineFromLive (testCase.liveSlot);
        ASSERT_EQ (rig->isSlotALive(), testCase.liveSlot == 0);

        std::vector<juce::RangedAudioParameter*> automated;

        for (auto* id : testCase.ids)
            automated.push_back (rig->apvts.getParameter (id));

        const int blockSize = 256, numBlocks = 24;
        auto audio = makeNoise (2, blockSize, 0.5f, 5);
        juce::MidiBuffer midi;
        long allocated = 0, freed = 0;
        int maskChanges = 0;

        for (int block = -2; block < numBlocks; ++block)
        {
            const auto maskBefore = rig->getSlotDirtyMask (testCase.liveSlot);

            {
                // The first two blocks settle whatever is made once (the meters' first post).
                ArmedScope scope;

                for (size_t i = 0; i < automated.size(); ++i)
                    automated[i]->setValueNotifyingHost (automatedValue (block, (int) i));

                rig->processBlock (audio, midi);

                if (block >= 0)
                {
                    allocated += allocations;
                    freed += deallocations;
                }
            }

            maskChanges += rig->getSlotDirtyMask (testCase.liveSlot) != maskBefore ? 1 : 0;
        }

        EXPECT_EQ (allocated, 0);
        EXPECT_EQ (freed, 0);

        const bool tracked = testCase.ids.size() > 1 || juce::String (testCase.ids.front()) != "bypassOn";
        EXPECT_EQ (maskChanges > 0, tracked);
    }
}

// What JUCE 7.0.5's asynchronous update costs the thread that triggers it, on Linux: a
// trigger while an update is pending is one atomic exchange; a trigger that posts takes the
// message queue's mutex, writes one byte to its socket and, because the queue frees its
// storage whenever the message thread empties it, allocates that storage anew (freed later
// on the message thread). So a tracked parameter whose dirty bit flips in every block, with
// a message thread that keeps up, costs one allocation per block; nothing else does.
//
// The queue is shared: JUCE's timer thread posts into it whenever one of the process's
// timers is due, and its message can land between the loop's last dispatch and a counted
// post, which then finds storage in place and allocates nothing. So a round that allocated
// nothing is run again: the test counts rounds until `posts` of them found the queue empty,
// and any round that allocates more than one block, or frees anything, fails it.
TEST (RealTime, AsyncUpdatePostCostsOneAllocationWhenTheQueueIsEmpty)
{
    Rig rig;
    rig->captureBaselineFromLive (0);
    auto* drive = rig->apvts.getParameter ("zevraDrive");
    zevra_test::runMessageLoopFor (5);

    // Under a sanitizer the runtime owns malloc and only operator new is counted: a post
    // costs nothing counted, and every round counts.
    const long costOfAPostOnAnEmptyQueue = ZEVRA_COUNT_MALLOC ? 1 : 0;
    const int posts = 16;
    const int maxRounds = 100 * posts;   // a timer's message comes first only now and then
    int postsOnAnEmptyQueue = 0, rounds = 0;

    for (; rounds < maxRounds && postsOnAnEmptyQueue < posts; ++rounds)
    {
        long allocated = 0, freed = 0;

        {
            ArmedScope scope;
            drive->setValueNotifyingHost (rounds % 2 == 0 ? 0.9f : 0.5f);   // flips the bit: one post
            drive->setValueNotifyingHost (rounds % 2 == 0 ? 0.5f : 0.9f);   // flips it back: pending, no post
            allocated = allocations;
            freed = deallocations;
        }

        ASSERT_LE (allocated, costOfAPostOnAnEmptyQueue) << "round " << rounds;
        ASSERT_EQ (freed, 0) << "round " << rounds;

        if (allocated == costOfAPostOnAnEmptyQueue)
            ++postsOnAnEmptyQueue;

        zevra_test::runMessageLoopFor (1);
    }

    EXPECT_EQ (postsOnAnEmptyQueue, posts) << "after " << rounds << " rounds";
}
