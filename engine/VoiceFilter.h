#pragma once

#include "engine/Crossfade.h"
#include "engine/InlineMath.h"
#include "engine/Lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <numbers>

// The voice's filter: four models with state of their own (0 "ladder",
// 1 "diode", 2 "state", 3 "phase"; any other model passes the signal through),
// coefficients set from one cutoff, a resonance per model and an equal-power
// crossfade from the previous model when the model changes.
//
// The three low-pass models are four cascaded trapezoidal one-pole stages with
// a saturating feedback; "phase" is six first-order allpasses with feedback,
// mixed with its input. Runs at the oversampled rate; single precision.
//
// Coefficients: setCutoff() recomputes every model at its own rate. A caller
// that runs several filters at one rate can instead compute the coefficient
// sets once with lowPassCoefficients() / phaseCoefficients() (only those that
// needsLowPassCoefficients() / needsPhaseCoefficients() ask for) and hand them
// to each filter; the output is identical.
//
// The state is of type T: a float for one side, or StereoLanes (engine/Lanes.h) for both sides of
// the voice at once, lane by lane the same arithmetic as the float filter's (both sides share
// model, cutoff and resonance). A lane whose output is not finite clears that lane alone.
// The coefficients, shared by a filter of one side and one of both sides.
struct VoiceFilterDesign
{
    static constexpr int numAllpassStages = 6;
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr float quarterPi = std::numbers::pi_v<float> / 4.0f;

    struct LowPassCoefficients
    {
        float g = 0.0f;
        float highPassCoefficient = 0.0f;
        float stageGain = 0.0f;     // g/(1 + g)
        float estimateScale = 1.0f; // 1/(1 + g)
    };

    struct PhaseCoefficients
    {
        float cutoff = 1000.0f;
        std::array<float, numAllpassStages> allpass {};
    };

    // Low-pass coefficients for a cutoff in Hz, clamped to 20 .. 0.45·fs.
    static LowPassCoefficients lowPassCoefficients(float cutoffHz, double sampleRate) noexcept
    {
        const float fs = static_cast<float>(sampleRate);
        const float c = clampCutoff(cutoffHz, fs);
        LowPassCoefficients result;
        result.g = inlinemath::tan(std::numbers::pi_v<float> * c / fs);
        result.highPassCoefficient = std::clamp(2.0f * std::numbers::pi_v<float> * 30.0f / fs, 0.0f, 1.0f);
        result.stageGain = result.g / (1.0f + result.g);
        result.estimateScale = 1.0f / (1.0f + result.g);
        return result;
    }

    // Allpass coefficients for a cutoff in Hz: six frequencies from c/2 to 2c
    // in equal ratios, each clamped to 20 .. 0.45·fs (see clampStageFrequencies).
    static PhaseCoefficients phaseCoefficients(float cutoffHz, double sampleRate) noexcept
    {
        const float fs = static_cast<float>(sampleRate);
        const float c = clampCutoff(cutoffHz, fs);
        const float lowest = c / 2.0f;

        // The ratios span 2c / max(1, lowest): exactly 4 whenever lowest >= 1 Hz, which every
        // cutoff the clamp lets through at a usual rate gives; its powers are then a table.
        const StageLanes ratios = lowest >= 1.0f ? usualStages().lanes
                                                 : stageLanes(stageRatios(2.0f * c / std::max(1.0f, lowest)));

        // Stage i's coefficient (1 − tan x)/(1 + tan x) at x = π·f/fs is tan(π/4 − x): for x in
        // 0 .. 0.45·π the angle π/4 − x lies within ±π/4, where tan is its series alone.
        const float radiansPerHz = std::numbers::pi_v<float> / fs;
        const Lanes4 aLow = inlinemath::tanQuarterRange(quarterPi - radiansPerHz * clampStageFrequencies(lowest * ratios.low, fs));
        const Lanes4 aHigh = inlinemath::tanQuarterRange(quarterPi - radiansPerHz * clampStageFrequencies(lowest * ratios.high, fs));

        PhaseCoefficients result;
        result.cutoff = c;
        for (std::size_t i = 0; i < result.allpass.size(); ++i)
            result.allpass[i] = i < 4 ? aLow[i] : aHigh[i - 4];
        return result;
    }

    // The frequency ratio of allpass stage i to the lowest one.
    static float stageRatio(float span, int i) noexcept
    {
        return std::pow(span, 0.2f * static_cast<float>(i));
    }

    static const std::array<float, numAllpassStages>& stageRatiosForSpanOf4() noexcept
    {
        return usualStages().ratios;
    }

private:
    // Six per-stage values as the lanes of two four-lane vectors (the last two lanes repeat stage 0).
    struct StageLanes
    {
        Lanes4 low {}, high {};
    };

    static StageLanes stageLanes(const std::array<float, numAllpassStages>& v) noexcept
    {
        StageLanes s;
        for (std::size_t i = 0; i < 4; ++i)
        {
            s.low[i] = v[i];
            s.high[i] = v[i + 4 < v.size() ? i + 4 : 0];
        }
        return s;
    }

    static std::array<float, numAllpassStages> stageRatios(float span) noexcept
    {
        std::array<float, numAllpassStages> r {};
        for (int i = 0; i < numAllpassStages; ++i)
            r[static_cast<std::size_t>(i)] = stageRatio(span, i);
        return r;
    }

    struct UsualStages
    {
        std::array<float, numAllpassStages> ratios;
        StageLanes lanes;
    };

    // The stage ratios for a span of 4, built on first use (the engine does so before the audio
    // thread runs).
    static const UsualStages& usualStages() noexcept
    {
        static const UsualStages stages = []() noexcept
        {
            // Read at run time, so that the table holds what stageRatio() gives, not a
            // compile-time power that may round differently.
            volatile float four = 4.0f;
            const auto r = stageRatios(four);
            return UsualStages { r, stageLanes(r) };
        }();
        return stages;
    }

    // Clamp written so that NaN lands on 20 Hz.
    static float clampCutoff(float f, float fs) noexcept
    {
        const float upper = 0.45f * fs;
        return f > upper ? upper : (f > 20.0f ? f : 20.0f);
    }

    // The stage frequencies' clamp, lane by lane: up to 20 Hz, then down to 0.45·fs (so at rates
    // below 44.4 Hz, where that range is empty, the top wins). T is float or Lanes4.
    template <typename T>
    static T clampStageFrequencies(T f, float fs) noexcept
    {
        const T upper = T {} + 0.45f * fs;
        const T bottom = T {} + 20.0f;
        const T above = f > bottom ? f : bottom;
        return above < upper ? above : upper;
    }

    static PlainLanes4 clampStageFrequencies(PlainLanes4 f, float fs) noexcept
    {
        for (auto& lane : f.lane)
            lane = clampStageFrequencies<float>(lane, fs);
        return f;
    }

};

//==============================================================================
template <typename T>
struct BasicVoiceFilter : VoiceFilterDesign
{
    struct LowPassModel
    {
        double sampleRate = defaultSampleRate;
        float g = 0.0f;              // tan(π·fc/fs)
        float stageGain = 0.0f;      // g/(1 + g), each one-pole's
        float estimateScale = 1.0f;  // 1/(1 + g), the feedback estimate's
        float k = 0.0f; // resonance feedback
        T s1 {}, s2 {}, s3 {}, s4 {};
    };

    struct DiodeModel
    {
        double sampleRate = defaultSampleRate;
        float g = 0.0f;              // tan(π·fc/fs)
        float stageGain = 0.0f;      // g/(1 + g), each one-pole's
        float estimateScale = 1.0f;  // 1/(1 + g), the feedback estimate's
        float k = 0.0f;
        T s1 {}, s2 {}, s3 {}, s4 {};
        T highPassState {};
        float highPassCoefficient = 0.0f; // one-pole at 30 Hz
    };

    struct PhaseModel
    {
        double sampleRate = defaultSampleRate;
        float cutoff = 1000.0f; // Hz
        float k = 0.0f;
        T feedbackState {};
        std::array<float, numAllpassStages> allpassCoefficients {};
        std::array<T, numAllpassStages> allpassStates {};
    };

    int model = 0;
    int previousModel = 0;
    LowPassModel ladder;
    DiodeModel diode;
    LowPassModel state;
    PhaseModel phase;
    int crossfadeLength = 1;
    int crossfadeCounter = 0;

    //==========================================================================
    // sampleRate is the rate process() is called at (the engine's doubled
    // rate); one that is not a positive finite number is taken as 44100 Hz.
    // Clears every state and any running crossfade; keeps the coefficients
    // until the next setCutoff().
    void prepare(double sampleRate) noexcept
    {
        if (! (sampleRate > 0.0) || ! std::isfinite(sampleRate))
            sampleRate = defaultSampleRate;

        ladder.sampleRate = sampleRate;
        diode.sampleRate = sampleRate;
        state.sampleRate = sampleRate;
        phase.sampleRate = sampleRate;

        clearLowPass(ladder, true);
        clearDiode(true);
        clearLowPass(state, true);
        clearPhase(true);

        crossfadeLength = Crossfade::lengthFor(sampleRate);
        crossfadeCounter = 0;
    }

    //==========================================================================
    void setLowPassCoefficients(const LowPassCoefficients& c) noexcept
    {
        setGain(ladder, c);
        setGain(diode, c);
        diode.highPassCoefficient = c.highPassCoefficient;
        setGain(state, c);
    }

    void setPhaseCoefficients(const PhaseCoefficients& c) noexcept
    {
        phase.cutoff = c.cutoff;
        phase.allpassCoefficients = c.allpass;
    }

    // Recomputes the coefficients of all four models, each at its own rate.
    void setCutoff(float cutoffHz) noexcept
    {
        const LowPassCoefficients atLadderRate = lowPassCoefficients(cutoffHz, ladder.sampleRate);
        setGain(ladder, atLadderRate);

        // The models normally share one rate; the same rate gives bit-identical
        // coefficients, so they are computed once.
        const std::equal_to<double> sameRate;
        const LowPassCoefficients atDiodeRate = sameRate(diode.sampleRate, ladder.sampleRate)
                                                    ? atLadderRate
                                                    : lowPassCoefficients(cutoffHz, diode.sampleRate);
        setGain(diode, atDiodeRate);
        diode.highPassCoefficient = atDiodeRate.highPassCoefficient;

        setGain(state, sameRate(state.sampleRate, ladder.sampleRate) ? atLadderRate
                                                                     : lowPassCoefficients(cutoffHz, state.sampleRate));

        setPhaseCoefficients(phaseCoefficients(cutoffHz, phase.sampleRate));
    }

    // Whether the next process() call reads these coefficient sets.
    bool needsLowPassCoefficients() const noexcept
    {
        return isLowPassModel(model) || (crossfadeCounter > 0 && isLowPassModel(previousModel));
    }

    bool needsPhaseCoefficients() const noexcept
    {
        return model == 3 || (crossfadeCounter > 0 && previousModel == 3);
    }

    // Resonance 0..1 (clamped) to each model's feedback amount.
    void setResonance(float resonance) noexcept
    {
        const float r = resonance > 1.0f ? 1.0f : (resonance > 0.0f ? resonance : 0.0f);
        ladder.k = 3.95f * r;
        diode.k = 4.2f * r;
        state.k = 0.95f * r;
        phase.k = 0.95f * r;
    }

    //==========================================================================
    // Switches to a new model with a crossfade from the current one. A change
    // while a crossfade runs restarts it from the model that was fading in.
    void changeModel(int newModel) noexcept
    {
        if (newModel == model)
            return;
        previousModel = model;
        model = newModel;
        crossfadeCounter = crossfadeLength;
    }

    // Switches to a model at once, ending any running crossfade (note-on).
    void snapModel(int newModel) noexcept
    {
        model = newModel;
        previousModel = newModel;
        crossfadeCounter = 0;
    }

    //==========================================================================
    T process(T x) noexcept
    {
        if (crossfadeCounter <= 0)
            return processModel(model, x);
        return processCrossfading(x);
    }

    // One sample through one model, advancing only that model's state. A model
    // whose output is not finite (non-finite input, corrupted state) clears
    // its state and gives 0 for that sample (lane by lane).
    [[gnu::always_inline]] T processModel(int which, T x) noexcept
    {
        switch (which)
        {
            case 0:  return processLadder(x);
            case 1:  return processDiode(x);
            case 2:  return processState(x);
            case 3:  return processPhase(x);
            default: return x;
        }
    }

    // Every state's lane `from` copied into lane `to` (both sides of the voice playing alike).
    void copyLane(std::size_t from, std::size_t to) noexcept
    {
        forEachState([from, to](T& s) noexcept { lanes::setLane(s, to, lanes::lane(s, from)); });
    }

private:
    static bool isLowPassModel(int m) noexcept { return m >= 0 && m <= 2; }

    // The rare case out of line, so that the usual one stays small enough to inline.
    [[gnu::noinline]] T processCrossfading(T x) noexcept
    {
        const int c = crossfadeCounter;
        const T newer = processModel(model, x);
        const T older = processModel(previousModel, x);
        crossfadeCounter = c - 1;
        const auto fade = Crossfade::gains(c, crossfadeLength);
        return fade.outgoing * older + fade.incoming * newer;
    }

    template <typename Model>
    static void setGain(Model& m, const LowPassCoefficients& c) noexcept
    {
        m.g = c.g;
        m.stageGain = c.stageGain;
        m.estimateScale = c.estimateScale;
    }

    template <typename Function>
    void forEachState(Function&& f) noexcept
    {
        for (auto* m : { &ladder, &state })
            for (T* s : { &m->s1, &m->s2, &m->s3, &m->s4 })
                f(*s);
        for (T* s : { &diode.s1, &diode.s2, &diode.s3, &diode.s4, &diode.highPassState, &phase.feedbackState })
            f(*s);
        for (T& s : phase.allpassStates)
            f(s);
    }

    // y where it is finite; elsewhere 0, after clear(lanes) has cleared the model's state there.
    template <typename Clear>
    [[gnu::always_inline]] T finiteOrCleared(T y, Clear&& clear) noexcept
    {
        const auto bad = lanes::notFinite(y);
        if (! lanes::eitherSide(bad)) [[likely]]
            return y;
        clear(bad);
        return lanes::select(bad, lanes::splat<T>(0.0f), y);
    }

    // Whether the saturated feedback of a state S reaches the output at feedback amount k: without
    // resonance k·tanh(S) is 0 (the saturation is left out), unless S is not a number, which
    // must still reach the output's check. The feedback, or 0 where it does not count.
    static T countedFeedback(float k, T S) noexcept
    {
        if (k > 0.0f || k < 0.0f)
            return inlinemath::tanh(S);
        const auto notANumber = lanes::notANumber(S);
        if (! lanes::eitherSide(notANumber))
            return lanes::splat<T>(0.0f);
        return lanes::select(notANumber, inlinemath::tanh(S), lanes::splat<T>(0.0f));
    }

    // Trapezoidal one-pole low-pass, G = g/(1 + g).
    static T onePole(T v, T& s, float G) noexcept
    {
        const T u = (v - s) * G;
        const T y = u + s;
        s = y + u;
        return y;
    }

    // The part of the fourth stage's output that the current input does not
    // reach: the feedback estimate of the low-pass models.
    template <typename Model>
    static T stateEstimate(const Model& m, float G) noexcept
    {
        return (G * G * G * m.s1 + G * G * m.s2 + G * m.s3 + m.s4) * m.estimateScale;
    }

    template <typename Model>
    static T runStages(Model& m, T v, float G) noexcept
    {
        v = onePole(v, m.s1, G);
        v = onePole(v, m.s2, G);
        v = onePole(v, m.s3, G);
        return onePole(v, m.s4, G);
    }

    // The states of a model cleared in the lanes `where` holds (true: all).
    template <typename Model, typename Mask>
    static void clearLowPass(Model& m, Mask where) noexcept
    {
        for (T* s : { &m.s1, &m.s2, &m.s3, &m.s4 })
            lanes::zeroWhere(where, *s);
    }

    template <typename Mask>
    void clearDiode(Mask where) noexcept
    {
        clearLowPass(diode, where);
        lanes::zeroWhere(where, diode.highPassState);
    }

    template <typename Mask>
    void clearPhase(Mask where) noexcept
    {
        lanes::zeroWhere(where, phase.feedbackState);
        for (T& z : phase.allpassStates)
            lanes::zeroWhere(where, z);
    }

    // Without resonance (k exactly 0) the input of the ladder and the diode is x itself, and
    // the state estimate is left out: it would only carry a state that is not a number to the
    // output's check, and such a state reaches the output through the stages as well. Any other
    // k takes the saturated feedback (for a k that is not a number the input is NaN either way).
    static bool withoutFeedback(float k) noexcept { return std::equal_to<float>()(k, 0.0f); }

    T processLadder(T x) noexcept
    {
        LowPassModel& m = ladder;
        const float G = m.stageGain;
        T v = x;
        if (! withoutFeedback(m.k))
        {
            const T S = stateEstimate(m, G);
            v = (1.0f + 0.5f * m.k) * x - m.k * inlinemath::tanh(S);
        }
        return finiteOrCleared(runStages(m, v, G), [&m](auto lanes) noexcept { clearLowPass(m, lanes); });
    }

    T processDiode(T x) noexcept
    {
        DiodeModel& m = diode;
        const float G = m.stageGain;
        T v = x;
        if (! withoutFeedback(m.k))
        {
            const T S = stateEstimate(m, G);
            const T fb = lanes::select(S >= lanes::splat<T>(0.0f), inlinemath::tanh(S), 0.85f * inlinemath::tanh(S / 0.85f));
            v = x - m.k * fb;
        }
        const T y4 = runStages(m, v, G);
        m.highPassState = m.highPassState + (y4 - m.highPassState) * m.highPassCoefficient;
        return finiteOrCleared(0.95f * (y4 - 0.6f * m.highPassState), [this](auto lanes) noexcept { clearDiode(lanes); });
    }

    T processState(T x) noexcept
    {
        LowPassModel& m = state;
        const float G = m.stageGain;
        const T y = 0.85f * runStages(m, x - m.k * countedFeedback(m.k, m.s4), G);
        return finiteOrCleared(y, [&m](auto lanes) noexcept { clearLowPass(m, lanes); });
    }

    T processPhase(T x) noexcept
    {
        PhaseModel& m = phase;
        T v = x - m.k * m.feedbackState;
        for (std::size_t i = 0; i < m.allpassStates.size(); ++i)
        {
            const float a = m.allpassCoefficients[i];
            T& z = m.allpassStates[i];
            const T y = z - a * v;
            z = a * y + v;
            v = y;
        }
        m.feedbackState = v;
        return finiteOrCleared(0.5f * (v + x), [this](auto lanes) noexcept { clearPhase(lanes); });
    }
};

using VoiceFilter = BasicVoiceFilter<float>;
using StereoVoiceFilter = BasicVoiceFilter<StereoLanes>;
