// The voice's three render paths (see render() in VoiceEngine.cpp) and the mix, drive and filter
// they run at every oversampled step.

#include "engine/VoiceEngine.h"
#include "engine/VoiceEngineDetail.h"

#include <algorithm>
#include <utility>

using namespace voicedetail;

namespace
{
// The sub's weights into the chain (h) and after it (q) for a routing.
inline void subRoutingWeights (int routing, float& intoChain, float& afterChain) noexcept
{
    intoChain = routing == 0 ? 1.0f : 0.0f;
    afterChain = routing == 1 ? 1.0f : 0.0f;
}

inline StereoLanes driveStep (StereoDriveStage& stage, StereoLanes x, float outputGain, float wet) noexcept
{
    return x + (stage.process (x) * outputGain - x) * wet;
}

inline StereoLanes filterStep (StereoVoiceFilter& filter, StereoLanes x, float wet) noexcept
{
    return x + (filter.process (x) - x) * wet;
}

// Both sides (lane 0 left, 1 right) through drive then filter for position 0 ("pre filter"),
// filter then drive for any other; the two sides' stages run as the lanes of one.
inline StereoLanes runChain (StereoDriveStage& drive, StereoVoiceFilter& filter, int position, StereoLanes x,
                             float driveOutputGain, float driveWet, float filterWet) noexcept
{
    if (position == 0)
        return filterStep (filter, driveStep (drive, x, driveOutputGain, driveWet), filterWet);

    return driveStep (drive, filterStep (filter, x, filterWet), driveOutputGain, driveWet);
}
} // namespace

// One step's oscillator values out of the stretch's buffers.
template <bool mirrored>
VoiceEngine::OscillatorValues VoiceEngine::stretchValues (int i) const noexcept
{
    OscillatorValues v;
    for (size_t k = 0; k < Value::count; ++k)
        v[k] = mirrored && k % 2 == 1 ? v[k - 1] : stretch.values[k][(size_t) i];
    return v;
}

// The rest of one oversampled step: the oscillators' values with the noise into the mix, the
// sub's routing, then drive and filter.
template <bool mirrored>
void VoiceEngine::mixAndChain (const StepSettings& settings, const OscillatorValues& osc, int index, float& left, float& right) noexcept
{
    const float o1L = osc[Value::osc1Left], o1R = osc[Value::osc1Right];
    const float o2L = osc[Value::osc2Left], o2R = osc[Value::osc2Right];
    const float subL = osc[Value::subLeft] * settings.levelSub;
    const float subR = mirrored ? subL : osc[Value::subRight] * settings.levelSub;

    // The step's noise into the mix: the base-rate sample's draws are its noise after the chain,
    // then its two steps'.
    const auto n = (size_t) index;
    const auto draw = noiseDraws[n + n / 2 + 1];
    const float noiseL = draw[0];
    const float noiseR = draw[1];

    const float mixL = mixBlockerLeft.process (noiseL * settings.preNoise
                                               + (settings.ring ? (o1L * settings.level1) * (o2L * settings.level2)
                                                                : o1L * settings.level1 + o2L * settings.level2));
    const float mixR = mirrored ? mixL
                                : mixBlockerRight.process (noiseR * settings.preNoise
                                                           + (settings.ring ? (o1R * settings.level1) * (o2R * settings.level2)
                                                                            : o1R * settings.level1 + o2R * settings.level2));

    float intoChain, afterChain;
    subRoutingWeights (subRouting, intoChain, afterChain);
    if (subRoutingCounter > 0)
    {
        const int c = subRoutingCounter;
        float previousInto, previousAfter;
        subRoutingWeights (previousSubRouting, previousInto, previousAfter);
        const auto fade = Crossfade::gains (c, subRoutingLength);
        intoChain = previousInto * fade.outgoing + intoChain * fade.incoming;
        afterChain = previousAfter * fade.outgoing + afterChain * fade.incoming;
        subRoutingCounter = c - 1;
    }

    const float xL = intoChain * subL + mixL;
    const float xR = intoChain * subR + mixR;
    if (chain.deferring)
    {
        const auto i = (size_t) chain.to++;
        chainInputLeft[i] = xL;
        chainInputRight[i] = xR;
        left = afterChain * subL;
        right = afterChain * subR;
        return;
    }

    const float outputGain = settings.driveOutputGain, driveWet = settings.driveWet, filterWet = settings.filterWet;

    const StereoLanes x { xL, xR };
    StereoLanes y;
    if (drivePositionCounter < 1)
    {
        auto& pair = stagePairs[0];
        y = runChain (pair.drive, pair.filter, drivePosition, x, outputGain, driveWet, filterWet);
    }
    else
    {
        // The old order through the first pair, the new one through the second.
        const int c = drivePositionCounter;
        auto& older = stagePairs[0];
        auto& newer = stagePairs[1];
        const auto fade = Crossfade::gains (c, drivePositionLength);
        const StereoLanes oldY = runChain (older.drive, older.filter, previousDrivePosition, x, outputGain, driveWet, filterWet);
        const StereoLanes newY = runChain (newer.drive, newer.filter, drivePosition, x, outputGain, driveWet, filterWet);
        y = fade.incoming * newY + fade.outgoing * oldY;

        drivePositionCounter = c - 1;
        if (c == 1)
        {
            // The stages that carried the new order carry on as the first pair.
            std::swap (stagePairs[0], stagePairs[1]);
            previousDrivePosition = drivePosition;
        }
    }

    left = afterChain * subL + y[0];
    right = afterChain * subR + (mirrored ? y[0] : y[1]);
}

// One oversampled step of the samples left for later through drive and filter, both sides.
void VoiceEngine::runChainStep (StagePair& pair, int i, const StepSettings& settings) noexcept
{
    const StereoLanes x { chainInputLeft[(size_t) i], chainInputRight[(size_t) i] };
    const StereoLanes y = runChain (pair.drive, pair.filter, drivePosition, x, settings.driveOutputGain, settings.driveWet,
                                    settings.filterWet);
    chain.left[i] += y[0];
    chain.right[i] += chain.mirrored ? y[0] : y[1];
}

// Every filter in use takes the controls.
void VoiceEngine::giveFilterControls (const FilterControls& c) noexcept
{
    for (int p = 0; p < pairsInUse(); ++p)
    {
        auto& filter = stagePairs[(size_t) p].filter;
        if (c.lowPass)
            filter.setLowPassCoefficients (c.lowPassCoefficients);
        if (c.phase)
            filter.setPhaseCoefficients (c.phaseCoefficients);
        filter.setResonance (c.resonance);
    }
}

void VoiceEngine::giveChainControls (const ChainControls& c) noexcept
{
    for (int p = 0; p < pairsInUse(); ++p)
        stagePairs[(size_t) p].drive.inputGain = c.driveInputGain;
    giveFilterControls (c.filter);
}

void VoiceEngine::giveControls (const SampleControls& c) noexcept
{
    giveOscillatorControls (c.oscillators);
    giveChainControls (c.chain);
}

// A block whose controls move while a fade of the chain runs, or any block of a retrigger fade:
// per base-rate sample the control
// stage, then two oversampled steps of oscillators, mix and chain.
void VoiceEngine::renderSampleBySample (const BlockSettings& block, int length, float* upLeft, float* upRight) noexcept
{
    for (int j = 0; j < length; ++j)
    {
        const SampleControls controls = controlStep (block, j);
        giveControls (controls);

        for (int index = 2 * j; index < 2 * j + 2; ++index)
        {
            if (block.mirrored)
                mixAndChain<true> (controls.step, renderOscillatorStep<true>(), index, upLeft[index], upRight[index]);
            else
                mixAndChain<false> (controls.step, renderOscillatorStep<false>(), index, upLeft[index], upRight[index]);
        }
    }
}

// Whether the chain reads nothing but what the control stage hands it: no drive-position fade
// and no filter model fade, whose counters would change which coefficients the control stage
// works out from one sample to the next.
bool VoiceEngine::chainSettingsMoveOnlyByControls() const noexcept
{
    const auto& pair = stagePairs[0];
    return drivePositionCounter < 1 && pair.filter.crossfadeCounter <= 0;
}

// A block whose controls move, in stretches: the control stage of every sample of the stretch
// first (with no fade running it reads nothing the oscillators or the chain write), then the
// oscillators, each taking its controls sample by sample, then mix, then drive and filter with
// each sample's controls. Each object sees the same sequence of controls and inputs as sample
// by sample.
void VoiceEngine::renderMovingSamples (const BlockSettings& block, int length, float* upLeft, float* upRight) noexcept
{
    auto& controls = stretch.controls;
    chain.deferring = true;

    for (int start = 0; start < length; start += Stretch::samples)
    {
        const int samples = std::min (length - start, Stretch::samples);
        for (int j = 0; j < samples; ++j)
            controls[(size_t) j] = controlStep (block, start + j);

        renderOscillatorStretch (block.mirrored, samples, controls.data());

        for (int index = 2 * start; index < 2 * (start + samples); ++index)
        {
            const auto& step = controls[(size_t) (index / 2 - start)].step;
            if (block.mirrored)
                mixAndChain<true> (step, stretchValues<true> (index - 2 * start), index, upLeft[index], upRight[index]);
            else
                mixAndChain<false> (step, stretchValues<false> (index - 2 * start), index, upLeft[index], upRight[index]);
        }

        runMovingChain (samples);
    }
}

// Drive and filter over the stretch's oversampled samples left for later, each base-rate
// sample's two steps with the controls the control stage worked out for it. Flattened, as the
// oscillators' stretch is, so that the stages' steps sit in the loop.
[[gnu::flatten]] void VoiceEngine::runMovingChain (int samples) noexcept
{
    auto& pair = stagePairs[0];
    for (int j = 0; j < samples; ++j)
    {
        const auto& c = stretch.controls[(size_t) j];
        giveChainControls (c.chain);
        for (int i = chain.from + 2 * j; i < chain.from + 2 * j + 2; ++i)
            runChainStep (pair, i, c.step);
    }
    chain.from += 2 * samples;
    jassert (chain.from == chain.to);
}

// A block whose controls hold (see controlsStayPut): the controls of the first sample stand,
// so the oscillators run a stretch ahead of the control stage, mix and chain. step is the
// first sample's controls.
void VoiceEngine::renderSteadySamples (const BlockSettings& block, int length, float* upLeft, float* upRight,
                                       StepSettings& step) noexcept
{
    if (block.continues)
    {
        step = held.step;
        steadyControlStep (step, 0);
    }
    else
    {
        const auto controls = controlStep (block, 0);
        giveControls (controls);
        step = controls.step;
    }
    chain.settings = step;
    chain.deferring = true;

    for (int start = 0; start < length; start += Stretch::samples)
    {
        const int end = std::min (length, start + Stretch::samples);
        renderOscillatorStretch (block.mirrored, end - start, nullptr);

        for (int j = start; j < end; ++j)
        {
            if (j > 0)
                steadyControlStep (step, j);

            for (int index = 2 * j; index < 2 * j + 2; ++index)
            {
                if (block.mirrored)
                    mixAndChain<true> (step, stretchValues<true> (index - 2 * start), index, upLeft[index], upRight[index]);
                else
                    mixAndChain<false> (step, stretchValues<false> (index - 2 * start), index, upLeft[index], upRight[index]);
            }
        }
    }
}

// Drive and filter over the oversampled samples left for later, with the settings they were
// made with (those of the first pair: a steady block has no drive-position fade). Flattened.
[[gnu::flatten]] void VoiceEngine::runDeferredChain() noexcept
{
    auto& pair = stagePairs[0];
    for (int i = chain.from; i < chain.to; ++i)
        runChainStep (pair, i, chain.settings);
    chain.from = chain.to;
}
