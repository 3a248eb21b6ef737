#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cstddef>

// Two channels from twice the rate down to the rate: the half-band polyphase allpass
// low-pass that juce::dsp::Oversampling (factor 2, polyphase IIR, maximum quality) runs on its
// way down, with its coefficients and its order of operations, so the samples are the same.
//
// Of each pair of input samples the first runs through the direct chain of three first-order
// allpasses, the second through the delayed chain; the output is half the sum of the direct
// chain's output and the delayed chain's output one pair earlier. The two channels' two chains
// are the four lanes of one step: { left direct, left delayed, right direct, right delayed }.
struct HalfBandDownsampler
{
    static constexpr int stagesPerPath = 3;
    static constexpr int numLanes = 4;

    // The oversampler's down-sampling design: transition width 0.06, stopband -75 dB.
    static constexpr float transitionWidth = 0.06f;
    static constexpr float stopbandDb = -75.0f;

    // Four floats in one register (SSE, NEON), through the compiler's vector extension.
    using Lanes = float __attribute__((vector_size(16)));

    std::array<Lanes, stagesPerPath> coefficients {};
    std::array<Lanes, stagesPerPath> states {};
    float delayLeft = 0.0f, delayRight = 0.0f;

    // The coefficients of the design, as the oversampler takes them. Allocates (the design
    // does): call it off the audio thread.
    void prepare()
    {
        const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (
            transitionWidth, stopbandDb);

        // The delayed path starts with the plain delay of one pair, which is not an allpass stage.
        jassert (design.directPath.size() == stagesPerPath && design.delayedPath.size() == stagesPerPath + 1);
        for (int n = 0; n < stagesPerPath; ++n)
        {
            const float direct = design.directPath.getObjectPointer (n)->coefficients[0];
            const float delayed = design.delayedPath.getObjectPointer (n + 1)->coefficients[0];
            coefficients[(std::size_t) n] = Lanes { direct, delayed, direct, delayed };
        }
        reset();
    }

    void reset() noexcept
    {
        for (auto& s : states)
            s = Lanes {};
        delayLeft = delayRight = 0.0f;
    }

    // numSamples output samples per channel from 2·numSamples input samples per channel.
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                  int numSamples) noexcept
    {
        auto s = states;
        const auto a = coefficients;
        float dl = delayLeft, dr = delayRight;

        for (int i = 0; i < numSamples; ++i)
        {
            Lanes v { inLeft[2 * i], inLeft[2 * i + 1], inRight[2 * i], inRight[2 * i + 1] };
            for (std::size_t n = 0; n < (std::size_t) stagesPerPath; ++n)
            {
                const Lanes output = a[n] * v + s[n];
                s[n] = v - a[n] * output;
                v = output;
            }
            outLeft[i] = (dl + v[0]) * 0.5f;
            outRight[i] = (dr + v[2]) * 0.5f;
            dl = v[1];
            dr = v[3];
        }

        // As the oversampler does after each call: states within 1e-8 of zero become zero.
       #if JUCE_DSP_ENABLE_SNAP_TO_ZERO
        for (auto& stage : s)
        {
            for (int lane = 0; lane < numLanes; ++lane)
            {
                float x = stage[lane];
                juce::dsp::util::snapToZero (x);
                stage[lane] = x;
            }
        }
       #endif

        states = s;
        delayLeft = dl;
        delayRight = dr;
    }
};
