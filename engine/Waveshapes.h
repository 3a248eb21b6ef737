#pragma once

// Phase-distortion waveshapes.
//
// The free functions that every sound of the synthesiser starts from:
//   pdWaveshape    - the value of one of the nine waves at a phase and a DCW amount;
//   waveValue,     - the same with the wave a compile-time constant, for a float or lane by lane
//   waveSlopes       for four steps at once (Lanes4, PlainLanes4 of engine/Lanes.h), the one
//                    code behind pdWaveshape and the oscillators;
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
#include "engine/Lanes.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

// The part of a wave's shape that depends on its DCW amount but not on the phase: the slopes of
// the distorted phase (found with divisions), or the resonance multiple. An oscillator whose DCW
// holds still works them out once and reuses them sample after sample. T is float, or Lanes4 or
// PlainLanes4 (engine/Lanes.h) for four steps at once.
template <typename T>
struct WaveSlopesOf
{
    T a {};
    T b {};
};

using WaveshapeSlopes = WaveSlopesOf<float>;

namespace waveshape_detail
{
template <typename T>
inline T minOf(T a, T b) noexcept { return lanes::select(b < a, b, a); }

template <typename T>
inline T fourthRootOf(T x) noexcept
{
    for (std::size_t k = 0; k < (std::is_same_v<T, float> ? 1 : 4); ++k)
        lanes::setLane(x, k, inlinemath::fourthRoot(lanes::lane(x, k)));
    return x;
}
} // namespace waveshape_detail

// The slopes of wave w (0..8, a compile-time constant) at the phase distortion `dcw` (clamped to
// 0..1) and the top resonance multiple `ratio` of the three "res" waves, lane by lane for lanes.
template <int w, typename T>
inline WaveSlopesOf<T> waveSlopes(T dcw, float ratio) noexcept
{
    using namespace waveshape_detail;
    using lanes::select;
    using lanes::splat;
    // clamp(dcw, 0, 1); written so that a NaN amount acts as 0.
    const T F = select(dcw > 0.0f, select(dcw < 1.0f, dcw, splat<T>(1.0f)), splat<T>(0.0f));

    if constexpr (w == 0) // "saw": the phase runs at slope 1 + a until it meets the line of slope 1 + b
    {
        const T k = lanes::clamp(0.5f - 0.5f * F, 0.01f, 0.5f);
        return { (0.5f - k) / (1.0f - k), (0.5f - k) / k };
    }
    else if constexpr (w == 1) // "square"
    {
        const T q = lanes::clamp(fourthRootOf(F), 0.0f, 0.999f);
        return { q / (1.0f - q), T {} };
    }
    else if constexpr (w == 2) // "pulse"
    {
        const T t = lanes::clamp(F, 0.0f, 0.99f);
        return { t / (1.0f - t), T {} };
    }
    else if constexpr (w == 3) // "sinepulse"
    {
        const T v = lanes::clamp(0.5f - 0.49f * F, 0.01f, 0.5f);
        return { (0.5f - v) / (1.0f - v), (0.5f - v) / v };
    }
    else if constexpr (w == 4) // "halfsine": the width of its second half
        return { lanes::clamp(0.5f - 0.5f * F, 0.01f, 0.5f), T {} };
    else if constexpr (w >= 5 && w <= 7) // "ressaw", "restriangle", "restrapezoid": the resonance multiple
    {
        const T multiple = (ratio - 1.0f) * F + 1.0f;
        return { select(multiple > 1.0f, multiple, splat<T>(1.0f)), T {} };
    }
    else
        return {};
}

// Whether an oscillator keeps the slopes of wave w while its DCW holds still: the "res" waves'
// resonance multiple costs less to work out than to look up, and "pwm" has none.
template <int w>
inline constexpr bool slopesWorthKeeping = w >= 0 && w < 5;

// The slopes of wave w for the step (or, for lanes, the four steps) whose DCW stands at dcw:
// `kept` when the oscillator has them at hand (the DCW of every step of a run the same), else
// worked out lane by lane.
template <int w, typename T>
inline WaveSlopesOf<T> stepSlopes(const float* dcw, const WaveshapeSlopes* kept, float ratio) noexcept
{
    if constexpr (w < 0 || w > 7)
        return {};
    else if (kept != nullptr)
        return { lanes::splat<T>(kept->a), lanes::splat<T>(kept->b) };
    else
        return waveSlopes<w>(lanes::load<T>(dcw), ratio);
}

// The values of a run of `count` steps of wave w into out, four at a time as the lanes of Lanes
// and the rest one by one (see lanes::fourAtATime): value(i, lanes or a float, slopes) gives
// those of step i (and the three after it), handed the slopes of wave w at the steps' DCW
// (dcw[i], ...). When every step has the same DCW and the wave's slopes are worth keeping, they
// come from keptSlopes(dcw[0]), once for the run.
template <int w, typename Lanes, typename KeptSlopes, typename Value>
inline void waveValuesOfRun(const float* dcw, int count, float ratio, float* out, KeptSlopes&& keptSlopes, Value&& value) noexcept
{
    if (count <= 0)
        return;
    const bool keep = slopesWorthKeeping<w> && lanes::allSameBits(dcw, count);
    const WaveshapeSlopes kept = keep ? keptSlopes(dcw[0]) : WaveshapeSlopes {};
    lanes::fourAtATime<Lanes>(count, out, [&](int i, auto lanesOrFloat) noexcept
    {
        using T = decltype(lanesOrFloat);
        return value(i, lanesOrFloat, stepSlopes<w, T>(dcw + i, keep ? &kept : nullptr, ratio));
    });
}

// The value of wave w (0..8, a compile-time constant) at `phase` (a fraction of one cycle,
// [0, 1)) with the slopes that waveSlopes gave for the same wave, lane by lane for lanes: every
// lane the arithmetic of a float, with a select where a float would branch. Gives a value in
// [-1, 1]; a wave outside 0..8 gives 0. The cosines are taken without the library's range check
// (for a phase in [0, 1) the angles stay within 16 turns; a phase of NaN gives NaN), and the
// "res" waves take theirs of the resonance angle as it is: a whole number of turns more changes
// no bit of the value.
template <int w, typename T>
inline T waveValue(T phase, WaveSlopesOf<T> slopes) noexcept
{
    using namespace waveshape_detail;
    using inlinemath::cosTurnsInRange;
    using lanes::select;
    using lanes::splat;
    const T p = phase;
    const T G = 1.0f - p;

    if constexpr (w == 0) // "saw"
        return cosTurnsInRange(p + minOf(slopes.a * G, slopes.b * p));
    else if constexpr (w == 1) // "square"
    {
        const T D = inlinemath::fractionalPart(2.0f * p + 1.0f);
        const T x = D - minOf(slopes.a * (1.0f - D), D) + select(p >= 0.5f, splat<T>(1.0f), splat<T>(0.0f));
        return cosTurnsInRange(0.5f * x);
    }
    else if constexpr (w == 2) // "pulse"
        return cosTurnsInRange(p - minOf(slopes.a * G, p));
    else if constexpr (w == 3) // "sinepulse"
    {
        const T x = p + minOf(slopes.a * G, slopes.b * p);
        return cosTurnsInRange(2.0f * x);
    }
    else if constexpr (w == 4) // "halfsine"
    {
        const T second = minOf((p - 0.5f) * 0.5f / slopes.a + 0.5f, splat<T>(1.0f));
        return cosTurnsInRange(select(p < 0.5f, p, second));
    }
    else if constexpr (w == 5) // "ressaw"
        return 1.0f - (0.5f - 0.5f * cosTurnsInRange(slopes.a * p)) * 2.0f * G;
    else if constexpr (w == 6) // "restriangle"
    {
        const T triangle = select(p < 0.5f, 2.0f * p, 2.0f - 2.0f * p);
        return triangle * (0.5f * cosTurnsInRange(slopes.a * p) + 0.5f) * 2.0f - 1.0f;
    }
    else if constexpr (w == 7) // "restrapezoid"
        return inlinemath::sinTurnsInRange(slopes.a * p) * minOf(2.0f * G, splat<T>(1.0f));
    else if constexpr (w == 8) // "pwm" (a plain square here; the oscillator draws its own band-limited pulse)
        return select(p < 0.5f, splat<T>(1.0f), splat<T>(-1.0f));
    else
        return T {};
}

// Calls `function` with the wave as a compile-time constant, std::integral_constant<int, wave>,
// and gives what it returns; a wave outside 0..8 calls it with -1, for which the waves above give
// 0 and no slopes. An oscillator that calls waveValue and waveSlopes with that constant is left
// with the one wave's arithmetic, dispatched once.
template <typename Function>
inline decltype(auto) withWave(int wave, Function&& function) noexcept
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
        default: return function(std::integral_constant<int, -1> {});
    }
}

// The slopes of wave `wave` (0..8) at the phase distortion `dcw` (clamped to 0..1) and the top
// resonance multiple `ratio` of the three "res" waves; all zero for a wave outside 0..8.
inline WaveshapeSlopes waveshapeSlopes(int wave, float dcw, float ratio) noexcept
{
    return withWave(wave, [&](auto waveConstant) noexcept { return waveSlopes<decltype(waveConstant)::value>(dcw, ratio); });
}

// The value of wave `wave` (0..8) at `phase` with the slopes that waveshapeSlopes gave for the
// same wave (see waveValue).
inline float pdWaveshape(int wave, float phase, WaveshapeSlopes slopes) noexcept
{
    return withWave(wave, [&](auto waveConstant) noexcept { return waveValue<decltype(waveConstant)::value>(phase, slopes); });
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
// before it (t > 1 - dt), 0 elsewhere and whenever dt <= 0. T is float, Lanes4 or PlainLanes4;
// both pieces are worked out and the one that applies selected, so lanes need no branch.
template <typename T>
inline T polyBlep(T t, T dt) noexcept
{
    using lanes::select;
    using lanes::splat;
    const T x = t / dt;
    const T y = (t - 1.0f) / dt;
    const T afterStep = 2.0f * x - x * x - 1.0f;
    const T beforeStep = y * y + 2.0f * y + 1.0f;
    const T inside = select(t < dt, afterStep, select(t > 1.0f - dt, beforeStep, splat<T>(0.0f)));
    return select(dt <= 0.0f, splat<T>(0.0f), inside);
}
