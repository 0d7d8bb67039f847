#pragma once

#include <gtest/gtest.h>

#include "plugin/PluginProcessor.h"

#include <memory>

/** A fresh processor whose construction-time asynchronous update has already run,
    so a test starts from a quiet message queue and a stopped timer. */
class ProcessorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<PedalsZevraAudioProcessor>();
        processor->handleUpdateNowIfNeeded();
    }

    void TearDown() override
    {
        processor.reset();
    }

    std::unique_ptr<PedalsZevraAudioProcessor> processor;
};
