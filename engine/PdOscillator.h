#pragma once

// Phase-distortion oscillator.
//
// One phase accumulator that plays one of the nine waves of engine/Waveshapes.h, with the DCW
// amount swept by an envelope of its own, a slow random pitch drift, a band-limited pulse for the
// "pwm" wave and hard sync to a partner oscillator. The engine holds four of them by value and
// runs them at twice its sample rate. No virtual operations, no allocation.
//
// Two behaviours worth knowing:
//  - The phase is kept in [0, 1) both ways: a negative frequency (a Hz detune below a low note,
//    pitch modulated down) makes the phase run backwards, and it wraps from 0 up to just below 1.
//    A downward wrap is not reported as a wrap (no `wrapped`, no sync event for a partner).
//  - The pending hard-sync correction applied on the sample after a sync render is the PolyBLEP
//    term that belongs to that sample's own position after the reset (almost always 0, as the
//    sample lies a whole step or more past the reset). Evaluating polyBlep one step further on,
//    outside its range, would put a spike of up to 4 x step into every master cycle.

#include "engine/InlineMath.h"
#include "engine/Lanes.h"
#include "engine/Waveshapes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

//==============================================================================
struct PdOscillator
{
    double sampleRate = 44100.0;              // the oscillator's own rate (the engine gives twice its rate)
    float invSampleRate = 1.0f / 44100.0f;    // 1/sampleRate, 0 when the rate is not positive
    float phase = 0.0f;                       // position in the cycle, [0, 1)
    float increment = 0.0f;                   // phase advance per sample, recomputed at every render
    float frequency = 0.0f;                   // Hz, written by the engine every base-rate sample
    float dcwDepth = 1.0f;                    // 0..1, scales the DCW envelope
    float gain = 1.0f;                        // the wave's entry of waveshapeGains(), written with wave
    int wave = 0;                             // 0..8, a wave of pdWaveshape
    juce::ADSR dcwEnvelope;                   // the oscillator's own DCW envelope, run at sampleRate
    std::uint64_t driftState = 24301;         // state of the 48-bit linear congruential drift generator
    float driftSmoothed = 0.0f;               // the low-passed drift value, about -1..1
    float driftCoefficient = 0.0f;            // one-pole coefficient of the drift smoothing
    float driftGain = 1.0f;                   // makes up for the noise the smoothing takes away
    float driftAmount = 0.0f;                 // 0..1, 1 = up to +-15 cents
    float pulseWidth = 0.5f;                  // high fraction of the "pwm" pulse (engine keeps 0.05..0.95)
    PdOscillator* syncMaster = nullptr;       // partner whose wraps reset this one; not owned
    bool syncEnabled = false;                 // hard sync on
    bool wrapped = false;                     // the last render passed the end of the cycle (upwards)
    float wrapFraction = 0.0f;                // when wrapped: fraction of that step before the wrap, else 0
    float pendingSyncStep = 0.0f;             // second half of a hard-sync correction; 0 when none
    float lastDcw = 0.0f;                     // the DCW used by the last render
    WaveshapeSlopes slopes {};                // of wave at slopesDcw, kept while both hold still
    int slopesWave = -1;                      // the wave slopes belongs to; -1 = none yet
    float slopesDcw = 0.0f;                   // the DCW slopes belongs to

    static constexpr float ratio = 16.0f;     // top resonance multiple of the "res" waves

    void prepare(double rate) noexcept
    {
        sampleRate = rate;
        invSampleRate = rate > 0.0 ? 1.0f / static_cast<float>(rate) : 0.0f;
        phase = 0.0f;
        increment = 0.0f;
        driftSmoothed = 0.0f;
        if (rate > 0.0) // juce::ADSR asserts on a rate that is not positive
            dcwEnvelope.setSampleRate(rate);
        setDriftSmoothing(rate > 0.0 ? lanes::clamp(1.8849558f * invSampleRate, 0.0f, 1.0f) : 0.0f); // 2*pi*0.3 Hz
        wrapped = false;
        wrapFraction = 0.0f;
    }

    // The one-pole coefficient of the drift smoothing, and the gain that brings the smoothed
    // noise back to the spread of the raw noise (-1..1): a one-pole with coefficient c passes
    // c / (2 - c) of white noise's power, so at 0.3 Hz it would leave the drift at a few
    // thousandths, far below a cent.
    void setDriftSmoothing(float coefficient) noexcept
    {
        driftCoefficient = coefficient;
        driftGain = coefficient > 0.0f ? std::sqrt((2.0f - coefficient) / coefficient) : 1.0f;
    }

    float render() noexcept { return renderStep(nextIncrement()); }

    // The phase increment of the next step: the frequency over the rate, scaled by the drift
    // when there is one (which draws the drift generator's next number).
    float nextIncrement() noexcept
    {
        if (driftAmount > 0.0f)
            return driftedIncrement(driftAmount, static_cast<float>(driftBits(driftState)), driftSmoothed,
                                    driftGain, driftCoefficient, frequency, invSampleRate);
        return frequency * invSampleRate;
    }

    // One step at the increment nextIncrement() gives (or one worked out ahead the same way).
    float renderStep(float stepIncrement) noexcept
    {
        const Step step = advance(stepIncrement);
        return withWave(wave, [&](auto waveConstant) noexcept
        {
            constexpr int w = decltype(waveConstant)::value;
            const WaveshapeSlopes kept = slopesWorthKeeping<w> ? currentSlopes(w, step.dcw) : WaveshapeSlopes {};
            return valueOf<w>(step.phase, stepSlopes<w, float>(&step.dcw, slopesWorthKeeping<w> ? &kept : nullptr, ratio),
                              step.increment, step.pulseWidth, gain, step.correction);
        });
    }

    // What the value of a step needs besides the wave: worked out by the serial part of the step.
    struct Step
    {
        float phase;       // where the wave is read, after any sync reset
        float dcw;         // the step's DCW
        float increment;   // the step's phase advance
        float pulseWidth;  // the "pwm" pulse's high fraction
        float correction;  // the hard-sync PolyBLEP correction to add to the value; -0 when none
    };

    // The steps of a stretch recorded one after the other, so that their values can be worked out
    // afterwards four at a time.
    struct StepRecord
    {
        static constexpr int capacity = 128;
        std::array<float, capacity> phase {}, dcw {}, increment {}, pulseWidth {}, correction {};
    };

    // One step as renderStep makes it, its value left out and what the value needs written into
    // record at i instead.
    // mayResync: resyncsOrCorrects() held at the start of the stretch (or is taken to).
    template <bool mayResync = true>
    void recordStep(float stepIncrement, StepRecord& record, int i) noexcept
    {
        const Step step = advance<mayResync>(stepIncrement);
        const auto k = static_cast<std::size_t>(i);
        record.phase[k] = step.phase;
        record.dcw[k] = step.dcw;
        record.increment[k] = step.increment;
        record.pulseWidth[k] = step.pulseWidth;
        record.correction[k] = step.correction;
    }

    // Whether a step can reset the phase or carry a sync correction: with hard sync on to a
    // partner, or a correction pending. Without, neither ever comes (a run of steps can leave the
    // checks out).
    bool resyncsOrCorrects() const noexcept
    {
        return (syncEnabled && syncMaster != nullptr) || ! juce::exactlyEqual(pendingSyncStep, 0.0f);
    }

    // The values of the first `count` recorded steps into out, the values renderStep would have
    // given: four steps at a time as the lanes of Lanes (Lanes4 or PlainLanes4), the rest one by
    // one, with the wave dispatched once.
    template <typename Lanes>
    void recordedValues(const StepRecord& r, int count, float* out) noexcept
    {
        withWave(wave, [&](auto waveConstant) noexcept
        {
            constexpr int w = decltype(waveConstant)::value;
            waveValuesOfRun<w, Lanes>(r.dcw.data(), count, ratio, out, [this](float dcw) noexcept { return currentSlopes(w, dcw); },
                                      [&](int i, auto lanesOrFloat, auto slopesOfSteps) noexcept
            {
                using T = decltype(lanesOrFloat);
                const auto k = static_cast<std::size_t>(i);
                return valueOf<w>(lanes::load<T>(&r.phase[k]), slopesOfSteps, lanes::load<T>(&r.increment[k]),
                                  lanes::load<T>(&r.pulseWidth[k]), gain, lanes::load<T>(&r.correction[k]));
            });
            return 0.0f;
        });
    }

    // The drift generator's next 32 bits (a 48-bit linear congruential generator).
    static std::uint32_t driftBits(std::uint64_t& state) noexcept
    {
        state = (state * 0x5DEECE66DULL + 11ULL) & ((std::uint64_t(1) << 48) - 1);
        return static_cast<std::uint32_t>(state >> 16);
    }

    // One drift step from the generator's next 32 bits (as a float): the noise in -1..1 (just
    // below 1 at most), its smoothing, the drift (the smoothed value held to -1..1, up to 15
    // cents either way), and the increment at the frequency under the drift amount. T is float,
    // Lanes4 or PlainLanes4 (engine/Lanes.h), lane by lane the same arithmetic.
    template <typename T>
    static T driftedIncrement(float amount, T bits, T& smoothed, T gain, T coefficient, T frequency, T invRate) noexcept
    {
        constexpr float topNoise = 0.99999988f;
        T u = bits * 2.3283064365386963e-10f; // 2^-32
        u = lanes::select(u > topNoise, lanes::splat<T>(topNoise), u);
        smoothed = smoothed + ((2.0f * u - 1.0f) * gain - smoothed) * coefficient;
        const T drift = lanes::clamp(smoothed, -1.0f, 1.0f);
        return inlinemath::exp2Small(amount * drift * 15.0f / 1200.0f) * frequency * invRate;
    }

private:
    // The serial part of a step: the increment, hard sync, the DCW, the sync corrections' state
    // and the advance. Gives what the step's value needs.
    template <bool mayResync = true>
    Step advance(float stepIncrement) noexcept
    {
        // 1. Increment.
        increment = stepIncrement;

        // Where this sample lies after the last phase reset, if the previous render was a sync
        // render: the phase before any reset of this render, plus 1 when it wrapped since.
        const float phaseBefore = phase;
        const bool wrappedBefore = wrapped;

        // 2. Hard sync.
        bool syncRender = false;
        float step = 0.0f;
        if (mayResync && syncEnabled && syncMaster != nullptr && syncMaster->wrapped)
        {
            const float before = naiveShape(phase);
            phase = wrapPhase(lanes::clamp(syncMaster->wrapFraction, 0.0f, 1.0f) * increment);
            const float after = naiveShape(phase);
            step = after - before;
            syncRender = true;
        }

        // 3. DCW, falling linearly with pitch: 0 from an increment of 1/60 upwards. The lower of
        // amount and cap held to 0..1 is the lower of the two held each (a NaN amount gives the
        // cap, a NaN cap NaN, signed zeros alike), with one clamp instead of two.
        const float amount = dcwEnvelope.getNextSample() * dcwDepth;
        const float cap = 1.0f - 60.0f * increment;
        lastDcw = lanes::clamp(amount < cap ? amount : cap, 0.0f, 1.0f);

        // 4. Hard-sync correction, added to the value after the gain (not scaled by it). Adding
        // -0 leaves every value as it is, +0 and -0 included, so it stands for "none".
        float correction = -0.0f;
        if (syncRender && std::fabs(step) > 0.000000001f)
        {
            correction = polyBlep(phase, increment) * step;
            pendingSyncStep = -step;
        }
        else if (mayResync && ! juce::exactlyEqual(pendingSyncStep, 0.0f))
        {
            // The correction that belongs to this sample's own position after the reset, for the
            // step (-pendingSyncStep) made there: only the post-step half of the PolyBLEP, and
            // only within one step of the reset; 0 beyond (the usual case).
            const float t = phaseBefore + (wrappedBefore ? 1.0f : 0.0f);
            if (t < increment)
                correction = -(polyBlep(t, increment) * pendingSyncStep);
            pendingSyncStep = 0.0f;
        }

        const Step result { phase, lastDcw, increment, pulseWidth, correction };

        // 5. Advance, wrapping into [0, 1) both ways; only an upward wrap is reported.
        phase += increment;
        if (phase >= 1.0f)
        {
            wrapped = true;
            wrapFraction = increment > 0.0f ? lanes::clamp(1.0f - (phase - 1.0f) / increment, 0.0f, 1.0f) : 0.0f;
            phase = wrapPhase(phase);
        }
        else
        {
            wrapped = false;
            wrapFraction = 0.0f;
            if (phase < 0.0f)
                phase = wrapPhase(phase);
        }
        return result;
    }

    // A step's value, of wave w (a compile-time constant), T float or lanes: the wave (or the
    // "pwm" pulse) times the gain, plus the sync correction.
    template <int w, typename T>
    static T valueOf(T phase, WaveSlopesOf<T> slopes, T stepIncrement, T width, float waveGain, T correction) noexcept
    {
        T value {};
        if constexpr (w == 8)
            value = pulseValue(phase, width, stepIncrement);
        else
            value = waveValue<w>(phase, slopes);
        return value * waveGain + correction;
    }

    // The band-limited "pwm" pulse at phase p, of high fraction `width`, at the increment dt.
    // Each edge is a step of 2, which is the step polyBlep corrects.
    template <typename T>
    static T pulseValue(T p, T width, T dt) noexcept
    {
        T q = p - width;
        q = lanes::select(q < 0.0f, q + 1.0f, q);
        return lanes::select(p < width, lanes::splat<T>(1.0f), lanes::splat<T>(-1.0f)) - (1.0f - 2.0f * width)
               + polyBlep(p, dt) - polyBlep(q, dt);
    }

    // The fractional part, kept strictly below 1 (a tiny negative phase would otherwise round
    // up to exactly 1 in single precision).
    static float wrapPhase(float p) noexcept
    {
        if (p >= 0.0f && p < 1.0f)
            return p;
        const float f = p - std::floor(p);
        return f < 1.0f ? f : 0.0f;
    }

    // The shape used for the hard-sync step, without PolyBLEP terms and gain.
    float naiveShape(float p) noexcept
    {
        if (wave == 8)
            return p < pulseWidth ? 1.0f : -1.0f;
        return pdWaveshape(wave, p, currentSlopes(wave));
    }

    // The slopes of wave w (the oscillator's wave) at lastDcw, worked out again only when either
    // has changed.
    WaveshapeSlopes currentSlopes(int w) noexcept { return currentSlopes(w, lastDcw); }

    WaveshapeSlopes currentSlopes(int w, float dcw) noexcept
    {
        if (w != slopesWave || ! juce::exactlyEqual(dcw, slopesDcw))
        {
            slopes = waveshapeSlopes(w, dcw, ratio);
            slopesWave = w;
            slopesDcw = dcw;
        }
        return slopes;
    }
};

//==============================================================================
// The drift of four oscillators worked out ahead together, lane k for oscillator k: step by step
// the increment each one's nextIncrement() would give, with the same draws, smoothing and
// rounding, for steps at which the four have one drift amount (and the generator moves only at
// steps with drift, as there). Each generator stays serial, but the four interleave, and the
// rest runs on lanes. Lanes: Lanes4 or PlainLanes4 (engine/Lanes.h), which give the same values.
template <typename Lanes>
struct PdDriftLanes
{
    std::array<std::uint64_t, 4> states {};
    Lanes smoothed {}, gain {}, coefficient {}, invRate {};

    explicit PdDriftLanes(const std::array<PdOscillator, 4>& oscillators) noexcept
    {
        for (std::size_t k = 0; k < 4; ++k)
        {
            const auto& osc = oscillators[k];
            states[k] = osc.driftState;
            smoothed[k] = osc.driftSmoothed;
            gain[k] = osc.driftGain;
            coefficient[k] = osc.driftCoefficient;
            invRate[k] = osc.invSampleRate;
        }
    }

    // The increments of the next step, at a drift amount shared by the four and each one's
    // frequency.
    Lanes next(float amount, Lanes frequency) noexcept
    {
        if (! (amount > 0.0f))
            return frequency * invRate;
        const Lanes bits { static_cast<float>(PdOscillator::driftBits(states[0])), static_cast<float>(PdOscillator::driftBits(states[1])),
                           static_cast<float>(PdOscillator::driftBits(states[2])), static_cast<float>(PdOscillator::driftBits(states[3])) };
        return PdOscillator::driftedIncrement(amount, bits, smoothed, gain, coefficient, frequency, invRate);
    }

    // The drift state back into the oscillators that ran the steps: all four, or with leftOnly
    // 0 and 2 (whose partners stood still).
    void store(std::array<PdOscillator, 4>& oscillators, bool leftOnly) const noexcept
    {
        for (std::size_t k = 0; k < 4; k += leftOnly ? 2 : 1)
        {
            oscillators[k].driftState = states[k];
            oscillators[k].driftSmoothed = smoothed[k];
        }
    }
};
