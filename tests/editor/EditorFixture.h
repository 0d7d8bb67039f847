#pragma once

#include <gtest/gtest.h>

#include "editor/EditorCallOuts.h"
#include "editor/PluginEditor.h"
#include "plugin/PluginProcessor.h"
#include "presets/PresetTestSupport.h"
#include "ui_kit/KitClock.h"

#include <memory>
#include <thread>
#include <vector>

namespace zevra_test
{
    /** The preset paths of the editor's list, in list order. */
    inline std::vector<juce::String> presetPathsOf (const std::vector<PresetEntry>& entries)
    {
        std::vector<juce::String> paths;

        for (const auto& entry : entries)
            paths.push_back (entry.path);

        return paths;
    }

    inline bool takesClicks (const juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self;
    }

    /** A processor with its editor, no window: the editor's timer is ticked by hand
        and every kit animation reads the hand-driven kit clock.
    */
    class EditorFixture : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor = std::make_unique<PedalsZevraAudioProcessor>();
            processor->handleUpdateNowIfNeeded();
            openEditor();
        }

        void TearDown() override
        {
            editor.reset();
            processor.reset();
        }

        void openEditor()
        {
            editor = std::make_unique<PedalsZevraAudioProcessorEditor> (*processor);
        }

        /** Delivers pending change messages, then runs one refresh tick. */
        void tick()
        {
            processor->handleUpdateNowIfNeeded();
            editor->timerCallback();
        }

        juce::RangedAudioParameter& parameter (const char* id)
        {
            auto* p = processor->getValueTreeState().getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        /** Sets a parameter from another thread, as host automation does. */
        void setFromOtherThread (const char* id, float normalisedValue)
        {
            auto& p = parameter (id);
            std::thread automation ([&p, normalisedValue] { p.setValueNotifyingHost (normalisedValue); });
            automation.join();
        }

        // Each test has its own presets folder, holding the factory presets: what one
        // test saves or deletes is gone for the next, and the presets are there whatever
        // HOME the process's first processor installed them into.
        presets_test::ScopedHomeWithFactoryPresets home;
        ScopedKitClockOverride clock { 1000 };
        // No window here ever has the focus: the browser and the state menus stay open
        // as in a focused host window, however long the machine keeps a test waiting.
        ScopedEditorCallOutsInTheForeground callOutsInTheForeground;
        std::unique_ptr<PedalsZevraAudioProcessor> processor;
        std::unique_ptr<PedalsZevraAudioProcessorEditor> editor;
    };
}
