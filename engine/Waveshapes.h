#pragma once

// Phase-distortion waveshapes.
//
// The free functions that every sound of the synthesiser starts from:
//   pdWaveshape    - the value of one of the nine waves at a phase and a DCW amount;
//   withWave       - a call with the wave as a compile-time constant, for the oscillators;
//   waveshapeGains - the table of nine gains that brings every wave to the loudness of the saw;
//   polyBlep       - the PolyBLEP correction used by the oscillator for its pulse and hard sync.
//
// Waves, in the order of the wave choice list of osc1Wave, osc2Wave and subWave:
//   0 "saw", 1 "square", 2 "pulse", 3 "sinepulse", 4 "halfsine",
//   5 "ressaw", 6 "restriangle", 7 "restrapezoid", 8 "pwm".
//
// All arithmetic is single precision but for the fourth root of the "square" (see
// engine/InlineMath.h, which also gives the cosines). pdWaveshape and polyBlep are pure; the gain
// table is a function-local static, built once under C++'s thread-safe static initialisation,
// and only read afterwards. The engine calls waveshapeGains() from its constructor so that the table is
// never first built on the audio thread.

#include "engine/InlineMath.h"

#include <array>
#include <cmath>
#include <type_traits>

// The part of a wave's shape that depends on its DCW amount but not on the phase: the slopes of
// the distorted phase (found with divisions), or the resonance multiple. An oscillator whose DCW
// holds still works them out once and reuses them sample after sample.
struct WaveshapeSlopes
{
    float a = 0.0f;
    float b = 0.0f;
};

// The slopes of wave `wave` (0..8) at the phase distortion `dcw` (clamped to 0..1) and the top
// resonance multiple `ratio` of the three "res" waves.
inline WaveshapeSlopes waveshapeSlopes(int wave, float dcw, float ratio) noexcept
{
    // clamp(dcw, 0, 1); written so that a NaN amount acts as 0.
    const float F = dcw > 0.0f ? (dcw < 1.0f ? dcw : 1.0f) : 0.0f;
    auto clampf = [](float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); };

    switch (wave)
    {
        case 0: // "saw": the phase runs at slope 1 + a until it meets the line of slope 1 + b
        {
            const float k = clampf(0.5f - 0.5f * F, 0.01f, 0.5f);
            return { (0.5f - k) / (1.0f - k), (0.5f - k) / k };
        }
        case 1: // "square"
        {
            const float q = clampf(inlinemath::fourthRoot(F), 0.0f, 0.999f);
            return { q / (1.0f - q), 0.0f };
        }
        case 2: // "pulse"
        {
            const float t = clampf(F, 0.0f, 0.99f);
            return { t / (1.0f - t), 0.0f };
        }
        case 3: // "sinepulse"
        {
            const float v = clampf(0.5f - 0.49f * F, 0.01f, 0.5f);
            return { (0.5f - v) / (1.0f - v), (0.5f - v) / v };
        }
        case 4: // "halfsine": the width of its second half
            return { clampf(0.5f - 0.5f * F, 0.01f, 0.5f), 0.0f };
        case 5: // "ressaw", "restriangle", "restrapezoid": the resonance multiple
        case 6:
        case 7:
        {
            const float multiple = (ratio - 1.0f) * F + 1.0f;
            return { multiple > 1.0f ? multiple : 1.0f, 0.0f };
        }
        default:
            return {};
    }
}

// The value of wave `wave` (0..8) at `phase` (a fraction of one cycle, [0, 1)) with the slopes
// that waveshapeSlopes gave for the same wave. Gives a value in [-1, 1]; a wave outside 0..8
// gives 0. The cosines are taken without the library's range check (for a phase in [0, 1) the
// angles stay within 16 turns; a phase of NaN gives NaN), and the "res" waves take theirs of the
// resonance angle as it is: a whole number of turns more changes no bit of the value.
inline float pdWaveshape(int wave, float phase, WaveshapeSlopes slopes) noexcept
{
    const float p = phase;
    const float G = 1.0f - p;

    auto minf = [](float a, float b) noexcept { return b < a ? b : a; };

    switch (wave)
    {
        case 0: // "saw"
            return inlinemath::cosTurnsInRange(p + minf(slopes.a * G, slopes.b * p));
        case 1: // "square"
        {
            const float D = inlinemath::fractionalPart(2.0f * p + 1.0f);
            const float x = D - minf(slopes.a * (1.0f - D), D) + (p >= 0.5f ? 1.0f : 0.0f);
            return inlinemath::cosTurnsInRange(0.5f * x);
        }
        case 2: // "pulse"
            return inlinemath::cosTurnsInRange(p - minf(slopes.a * G, p));
        case 3: // "sinepulse"
        {
            const float x = p + minf(slopes.a * G, slopes.b * p);
            return inlinemath::cosTurnsInRange(2.0f * x);
        }
        case 4: // "halfsine"
        {
            if (p < 0.5f)
                return inlinemath::cosTurnsInRange(p);
            const float w = minf((p - 0.5f) * 0.5f / slopes.a + 0.5f, 1.0f);
            return inlinemath::cosTurnsInRange(w);
        }
        case 5: // "ressaw"
            return 1.0f - (0.5f - 0.5f * inlinemath::cosTurnsInRange(slopes.a * p)) * 2.0f * G;
        case 6: // "restriangle"
        {
            const float T = p < 0.5f ? 2.0f * p : 2.0f - 2.0f * p;
            return T * (0.5f * inlinemath::cosTurnsInRange(slopes.a * p) + 0.5f) * 2.0f - 1.0f;
        }
        case 7: // "restrapezoid"
            return inlinemath::sinTurnsInRange(slopes.a * p) * minf(2.0f * G, 1.0f);
        case 8: // "pwm" (a plain square here; the oscillator draws its own band-limited pulse)
            return p < 0.5f ? 1.0f : -1.0f;
        default:
            return 0.0f;
    }
}

// Calls `function` with the wave as a compile-time constant, std::integral_constant<int, wave>,
// and gives what it returns; 0 for a wave outside 0..8. An oscillator that calls pdWaveshape and
// waveshapeSlopes with that constant is left with the one wave's arithmetic, dispatched once.
template <typename Function>
inline float withWave(int wave, Function&& function) noexcept
{
    switch (wave)
    {
        case 0: return function(std::integral_constant<int, 0> {});
        case 1: return function(std::integral_constant<int, 1> {});
        case 2: return function(std::integral_constant<int, 2> {});
        case 3: return function(std::integral_constant<int, 3> {});
        case 4: return function(std::integral_constant<int, 4> {});
        case 5: return function(std::integral_constant<int, 5> {});
        case 6: return function(std::integral_constant<int, 6> {});
        case 7: return function(std::integral_constant<int, 7> {});
        case 8: return function(std::integral_constant<int, 8> {});
        default: return 0.0f;
    }
}

// The value of wave `wave` (0..8) at `phase` (a fraction of one cycle, [0, 1)) with the phase
// distortion `dcw` (clamped to 0..1) and the top resonance multiple `ratio` of the three "res"
// waves (every caller passes 16). Gives a value in [-1, 1]; a wave outside 0..8 gives 0.
inline float pdWaveshape(int wave, float phase, float dcw, float ratio) noexcept
{
    return pdWaveshape(wave, phase, waveshapeSlopes(wave, dcw, ratio));
}

// The nine gains (index = wave) that bring every wave, fully distorted (DCW 1, ratio 16), to the
// root-mean-square level of the saw at DCW 1. The first call builds the table; later calls return
// the same table. Callers index it with a wave in 0..8 only.
inline const float* waveshapeGains() noexcept
{
    static const std::array<float, 9> gains = []() noexcept
    {
        constexpr int count = 4096;

        auto rootMeanSquare = [](auto&& shape) noexcept
        {
            double sum = 0.0;
            for (int k = 0; k < count; ++k)
            {
                const float s = shape(static_cast<float>(k) / static_cast<float>(count));
                sum += static_cast<double>(s) * static_cast<double>(s);
            }
            return std::sqrt(static_cast<float>(sum / count));
        };

        // Reference: the saw at DCW 1.
        const float reference = rootMeanSquare([](float p) noexcept
        {
            const float a = 0.49f / 0.99f * (1.0f - p);
            const float b = 0.49f / 0.01f * p;
            return inlinemath::cosTurns(p + (b < a ? b : a));
        });

        std::array<float, 9> table {};
        for (int wave = 0; wave < 9; ++wave)
        {
            const float r = rootMeanSquare([wave](float p) noexcept { return pdWaveshape(wave, p, 1.0f, 16.0f); });
            table[static_cast<std::size_t>(wave)] = r > 0.000001f ? reference / r : 1.0f;
        }
        return table;
    }();

    return gains.data();
}

// The PolyBLEP correction at phase t for a step at phase 0 when the phase advances by dt per
// sample: from -1 at the step to 0 one sample after it (t < dt), from 0 to 1 over the sample
// before it (t > 1 - dt), 0 elsewhere and whenever dt <= 0.
inline float polyBlep(float t, float dt) noexcept
{
    if (dt <= 0.0f)
        return 0.0f;

    if (t < dt)
    {
        const float x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }

    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }

    return 0.0f;
}
