#pragma once

/**
    The meter scale and ballistics shared by the processor's input and output meters.

    Positions run from 0 to 1 on a scale of two straight lines, -80 dB -> 0 to -24 dB -> 0.5
    and -24 dB -> 0.5 to 0 dB -> 1, blended smoothly between -30 dB and -18 dB.
*/

/** Maps a level in decibels onto the meter scale (0..1). */
float dbToMeterPosition (float decibels) noexcept;

/** Maps a linear level onto the meter scale; anything at or below -80 dB, or a position
    below 0.0005, shows as 0. */
float levelToMeterPosition (float level) noexcept;

/** Instant attack, 0.1 s release: feeds one block's peak into a meter level and refreshes
    its position. A non-finite or negative peak counts as silence. */
void updateMeterBallistics (float& level, float& position, float peak, double sampleRate, int numSamples) noexcept;
