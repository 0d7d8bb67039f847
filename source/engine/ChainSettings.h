#pragma once

/**
    Everything the signal chain needs from the parameters for one block, read once
    per block by the owner. Values arrive already clamped to their parameter ranges;
    the chain applies only the limits that depend on the sample rate (cut-offs below
    Nyquist, the longest phase delay).

    The defaults are the parameters' defaults.
*/
struct ChainSettings
{
    float inputGainDb = 0.0f;       // -30..30
    float outputGainDb = 0.0f;      // -30..30
    float levelDb = 0.0f;           // -24..24, the pedal's level

    float drive = 5.0f;             // 0..10
    int pedalMode = 0;              // 0 "ZEVRA", 1 "DERIVUR"

    int limiterMode = 0;            // 0 off, 1 "Safe", 2 "Aggro"
    bool dualMono = false;          // stereo blocks limited per channel

    float highPassHz = 10.0f;       // 10..20000
    float lowPassHz = 20000.0f;     // 10..20000
    bool filtersPostPedal = false;  // the filters after the pedal instead of before it

    bool polarityInverted = false;  // the wet signal flipped
    float phaseDelayMs = 0.0f;      // 0..6, delays the wet signal

    float wetShare = 1.0f;          // 0..1, the global mix
    bool bypassed = false;          // output is the dry input
};
