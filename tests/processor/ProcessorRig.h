#pragma once

#include <gtest/gtest.h>

#include "common/TestSignals.h"
#include "plugin/PluginProcessor.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace engine_test
{
    using ParameterList = std::vector<std::pair<const char*, float>>;

    /** Every parameter at its default, so a test does not depend on whatever preset the
        preset folder happens to hold. */
    inline ParameterList defaultParameters()
    {
        ParameterList list;

        for (const auto& spec : kParameterTable)
            list.emplace_back (spec.id, spec.defaultValue);

        return list;
    }

    /** A processor driven the way a host drives it: rate and block size first, then
        prepareToPlay, then blocks of audio. */
    class Rig
    {
    public:
        explicit Rig (double sampleRateIn = 44100.0, int maxBlockIn = 512, const ParameterList& settings = {},
                      bool settled = true)
            : sampleRate (sampleRateIn), maxBlock (maxBlockIn)
        {
            processor = std::make_unique<PedalsZevraAudioProcessor>();
            processor->handleUpdateNowIfNeeded();

            for (const auto& [id, value] : defaultParameters())
                set (id, value);

            for (const auto& [id, value] : settings)
                set (id, value);

            if (settled)
                prepareSettled();
            else
                prepareOnce();
        }

        /** Sets a parameter to a real (not normalised) value, as the host or editor would. */
        void set (const char* id, float value)
        {
            auto* parameter = processor->apvts.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        /** Prepares twice: a fresh gain stage fades in from silence after the first
            preparation, the second one starts every ramp where it ends. */
        void prepareSettled()
        {
            prepareOnce();
            processor->prepareToPlay (sampleRate, maxBlock);
        }

        /** Prepares the way a host does the first time: the wet gains start from silence. */
        void prepareOnce()
        {
            processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
            processor->prepareToPlay (sampleRate, maxBlock);
        }

        /** Processes buffer in place, in host blocks of blockSize samples. */
        void process (juce::AudioBuffer<float>& buffer, int blockSize = 512)
        {
            juce::MidiBuffer midi;

            for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            {
                const int len = std::min (blockSize, buffer.getNumSamples() - start);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, len);
                processor->processBlock (view, midi);
            }
        }

        juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize = 512)
        {
            juce::AudioBuffer<float> output (input);
            process (output, blockSize);
            return output;
        }

        PedalsZevraAudioProcessor* operator->() const { return processor.get(); }

        double sampleRate;
        int maxBlock;
        std::unique_ptr<PedalsZevraAudioProcessor> processor;
    };
}
