#pragma once

#include <juce_dsp/juce_dsp.h>

#include <numbers>

// Four cosines at once in one SIMD register (SSE, NEON): cos(2π·t) of four values in turns, for
// the voice's four oscillators. The argument is reduced exactly to a quarter turn either side of
// a zero and the sine there comes from its series up to the 13th power, so the result is within a
// few 1e-7 of std::cos (2π·t) for the turns the oscillators use (|t| below a few hundred).
namespace lanes
{
using Floats = juce::dsp::SIMDRegister<float>;
static_assert (Floats::SIMDNumElements == 4, "four lanes per register");

inline void cosineOfTurns (const float (&turns)[4], float (&result)[4]) noexcept
{
    alignas (16) float in[4] { turns[0], turns[1], turns[2], turns[3] };
    const Floats t = Floats::fromRawArray (in);

    // cos(2π·t) = cos(2π·r) for r = |t − trunc(t)| in [0, 1), = sin(2π·w) for
    // w = |r − 1/2| − 1/4 in [−1/4, 1/4].
    const Floats r = Floats::abs (t - Floats::truncate (t));
    const Floats w = Floats::abs (r - Floats::expand (0.5f)) - Floats::expand (0.25f);
    const Floats x = w * Floats::expand (2.0f * std::numbers::pi_v<float>);
    const Floats x2 = x * x;

    Floats s = Floats::expand (1.0f / 6227020800.0f);
    s = s * x2 - Floats::expand (1.0f / 39916800.0f);
    s = s * x2 + Floats::expand (1.0f / 362880.0f);
    s = s * x2 - Floats::expand (1.0f / 5040.0f);
    s = s * x2 + Floats::expand (1.0f / 120.0f);
    s = s * x2 - Floats::expand (1.0f / 6.0f);
    s = (s * x2 + Floats::expand (1.0f)) * x;

    alignas (16) float out[4];
    s.copyToRawArray (out);
    for (int i = 0; i < 4; ++i)
        result[i] = out[i];
}
} // namespace lanes
