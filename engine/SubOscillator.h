#pragma once

#include "InlineMath.h"
#include "Waveshapes.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

    // The value at the current phase, then one step forward.
    float render() noexcept
    {
        const float value = mode != 0 ? waveValue() : inlinemath::sinTurns (phase);
        phase += increment;
        if (phase >= 1.0f)
            phase -= std::floor (phase);
        return value;
    }

private:
    // The phase-distortion wave at the phase, with one dispatch on the wave. The "res" waves'
    // resonance multiple costs less to work out than to look up, so only the other waves keep
    // their slopes.
    float waveValue() noexcept
    {
        return withWave (wave, [this] (auto waveConstant) noexcept
        {
            constexpr int w = decltype (waveConstant)::value;
            if constexpr (w >= 5 && w <= 7)
                return pdWaveshape (w, phase, waveshapeSlopes (w, dcw, 16.0f));
            else
                return pdWaveshape (w, phase, currentSlopes (w));
        });
    }

    // The slopes of wave w (the sub's wave) at dcw, worked out again only when either has changed.
    WaveshapeSlopes currentSlopes (int w) noexcept
    {
        if (w != slopesWave || std::bit_cast<std::uint32_t> (dcw) != std::bit_cast<std::uint32_t> (slopesDcw))
        {
            slopes = waveshapeSlopes (w, dcw, 16.0f);
            slopesWave = w;
            slopesDcw = dcw;
        }
        return slopes;
    }
};
