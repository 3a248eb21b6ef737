#pragma once

#include "InlineMath.h"
#include "Lanes.h"
#include "Waveshapes.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// The sub oscillator: one octave below oscillator 1, either a plain sine or one
// of the phase-distortion waves. No wave gain and no envelope of its own; the
// voice scales its output by the sub level. Runs at the oversampled rate.
struct SubOscillator
{
    double sampleRate = 44100.0;
    float invSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f;      // cycles, 0..1
    float increment = 0.0f;  // cycles per sample
    int mode = 0;            // 0 sine, otherwise phase distortion
    int wave = 0;            // a waveshape index, used when mode is not 0
    float dcw = 0.0f;        // 0..1
    WaveshapeSlopes slopes {};  // of wave at slopesDcw, kept while both hold still
    int slopesWave = -1;        // the wave slopes belongs to; -1 = none yet
    float slopesDcw = 0.0f;     // the dcw slopes belongs to

    // rate: the oversampled rate. A rate not above 0 leaves the sub standing still.
    void prepare (double rate) noexcept
    {
        sampleRate = rate;
        invSampleRate = rate > 0.0 ? static_cast<float> (1.0 / rate) : 0.0f;
        phase = 0.0f;
        increment = 0.0f;
    }

    // osc1Hz: oscillator 1's frequency before detune; the sub plays half of it.
    void setOscillatorFrequency (float osc1Hz) noexcept
    {
        increment = 0.5f * osc1Hz * invSampleRate;
    }

    void resetPhase() noexcept { phase = 0.0f; }

private:
    // Not a wave of the list: the plain sine of mode 0, dispatched as withWave dispatches the waves.
    static constexpr int sine = 9;

    template <typename Function>
    decltype (auto) withSubWave (Function&& function) const noexcept
    {
        return mode != 0 ? withWave (wave, function) : function (std::integral_constant<int, sine> {});
    }

public:
    // The value at the current phase, then one step forward.
    float render() noexcept
    {
        const float at = advance();
        return withSubWave ([&] (auto waveConstant) noexcept
        {
            constexpr int w = decltype (waveConstant)::value;
            const WaveshapeSlopes kept = slopesWorthKeeping<w> ? currentSlopes (w, dcw) : WaveshapeSlopes {};
            return valueOf<w> (at, stepSlopes<w, float> (&dcw, slopesWorthKeeping<w> ? &kept : nullptr, 16.0f));
        });
    }

    // The steps of a stretch recorded one after the other, so that their values can be worked out
    // afterwards four at a time.
    struct StepRecord
    {
        static constexpr int capacity = 128;
        std::array<float, capacity> phase {}, dcw {};
    };

    // One step as render makes it, its value left out and its phase and dcw written into record at i.
    void recordStep (StepRecord& record, int i) noexcept
    {
        const auto k = static_cast<std::size_t> (i);
        record.phase[k] = advance();
        record.dcw[k] = dcw;
    }

    // The values of the first `count` recorded steps into out, the values render would have given:
    // four steps at a time as the lanes of Lanes (Lanes4 or PlainLanes4), the rest one by one, with
    // the wave dispatched once.
    template <typename Lanes>
    void recordedValues (const StepRecord& r, int count, float* out) noexcept
    {
        withSubWave ([&] (auto waveConstant) noexcept
        {
            constexpr int w = decltype (waveConstant)::value;
            waveValuesOfRun<w, Lanes> (r.dcw.data(), count, 16.0f, out, [this] (float d) noexcept { return currentSlopes (w, d); },
                                       [&] (int i, auto lanesOrFloat, auto slopesOfSteps) noexcept
            {
                using T = decltype (lanesOrFloat);
                return valueOf<w> (lanes::load<T> (&r.phase[static_cast<std::size_t> (i)]), slopesOfSteps);
            });
            return 0.0f;
        });
    }

private:
    // The phase before the step; the step itself.
    float advance() noexcept
    {
        const float at = phase;
        phase += increment;
        if (phase >= 1.0f)
            phase -= std::floor (phase);
        return at;
    }

    // The value at phase p of wave w (or the sine), T float or lanes.
    template <int w, typename T>
    static T valueOf (T p, WaveSlopesOf<T> slopes) noexcept
    {
        if constexpr (w == sine)
            return inlinemath::sinTurns (p);
        else
            return waveValue<w> (p, slopes);
    }

    // The slopes of wave w (the sub's wave) at d, worked out again only when either has changed.
    WaveshapeSlopes currentSlopes (int w, float d) noexcept
    {
        if (w != slopesWave || std::bit_cast<std::uint32_t> (d) != std::bit_cast<std::uint32_t> (slopesDcw))
        {
            slopes = waveshapeSlopes (w, d, 16.0f);
            slopesWave = w;
            slopesDcw = d;
        }
        return slopes;
    }
};
