#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

// The equal-power crossfade of the voice: 5 ms at the rate it runs at. The drive stage and the
// filter fade this way between their curves and models, the engine between chain orders and sub
// routings.
struct Crossfade
{
    static constexpr double seconds = 0.005;
    static constexpr double fallbackSampleRate = 44100.0;

    // The length in samples at a rate (rounded half up, at least one sample). A rate that is not
    // a positive finite number is taken as 44100 Hz.
    static int lengthFor (double sampleRate) noexcept
    {
        if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
            sampleRate = fallbackSampleRate;
        const double samples = std::min (std::trunc (sampleRate * seconds + 0.5), 1.0e9);
        return std::max (1, static_cast<int> (samples));
    }

    struct Gains
    {
        float outgoing, incoming;
    };

    // The gains of one step with `remaining` steps of `length` left before it (remaining counts
    // down from length to 1): the outgoing sound falls from 1 as a cosine, the incoming one
    // rises from 0 as a sine.
    static Gains gains (int remaining, int length) noexcept
    {
        const float t = (1.0f - static_cast<float> (remaining) / static_cast<float> (std::max (1, length)))
                        * (std::numbers::pi_v<float> * 0.5f);
        return { std::cos (t), std::sin (t) };
    }
};
