#pragma once

#include <cmath>
#include <numbers>

// A one-pole DC blocker: y = (x - x[n-1] + y[n-1]) * coefficient, with the
// coefficient exp(-2 pi fc / fs). The voice uses one pair on the oversampled
// mix (30 Hz) and one pair on the output (10 Hz).
struct DcBlocker
{
    double sampleRate = 44100.0;
    float cutoffHz = 10.0f;
    float coefficient = 0.995f;
    float x1 = 0.0f; // previous input
    float y1 = 0.0f; // previous output

    // A rate not above 0 gives a coefficient of 0, which mutes the block.
    void prepare (double rate, float cutoff) noexcept
    {
        sampleRate = rate;
        cutoffHz = cutoff;
        coefficient = rate > 0.0
                        ? static_cast<float> (std::exp (-2.0 * std::numbers::pi * static_cast<double> (cutoff) / rate))
                        : 0.0f;
        reset();
    }

    void reset() noexcept
    {
        x1 = 0.0f;
        y1 = 0.0f;
    }

    float process (float x) noexcept
    {
        const float y = (x - x1 + y1) * coefficient;
        x1 = x;
        y1 = y;
        return y;
    }
};
