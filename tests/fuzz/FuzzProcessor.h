#pragma once

#include "engine/PluginProcessor.h"

#include <cstdlib>
#include <memory>

/** One processor for the whole fuzzing run, created with JUCE initialised and with
    HOME pointing at a scratch folder, so the preset folders never touch a real one. */
inline PedalsZevraAudioProcessor& fuzzProcessor()
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static const auto home = []
    {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getNonexistentChildFile ("zevra-fuzz-home", {}, false);
        dir.createDirectory();
        setenv ("HOME", dir.getFullPathName().toRawUTF8(), 1);
        return dir;
    }();
    static auto processor = [] { auto p = std::make_unique<PedalsZevraAudioProcessor>(); p->prepareToPlay (48000.0, 64); return p; }();

    juce::ignoreUnused (home);
    return *processor;
}
