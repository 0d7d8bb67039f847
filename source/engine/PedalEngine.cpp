#include "engine/PedalEngine.h"

PedalEngine::PedalEngine() = default;
PedalEngine::~PedalEngine() = default;

void PedalEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    processSpec = spec;
}

void PedalEngine::reset() {}
void PedalEngine::process (const juce::dsp::ProcessContextReplacing<float>&) {}
void PedalEngine::updateDriveCoefficients (float) {}
void PedalEngine::resetFirstModeFilters() {}
void PedalEngine::resetSecondModeFilters() {}
