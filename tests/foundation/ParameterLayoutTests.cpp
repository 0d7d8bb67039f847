#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"

TEST (ParameterLayout, HasFourteenParameters)
{
    PedalsZevraAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 14);
}
