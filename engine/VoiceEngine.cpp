// The voice: set-up, notes, the entry point of rendering and the output stage.

#include "engine/VoiceEngine.h"
#include "engine/VoiceEngineDetail.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace voicedetail;

VoiceEngine::VoiceEngine (juce::AudioProcessorValueTreeState& state)
    : parameters (state),
      oversampling (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
    // The wave gains and the phase filter's stage ratios are built here, so that the audio
    // thread never builds them.
    waveshapeGains();
    VoiceFilter::stageRatiosForSpanOf4();
}

int VoiceEngine::latencySamples() const noexcept
{
    return static_cast<int> (oversampling.getLatencyInSamples());
}

juce::ADSR& VoiceEngine::envelope (int index) noexcept
{
    switch (index)
    {
        case 0: case 1: case 2: case 3: return oscillators[(size_t) index].dcwEnvelope;
        case ampEnvelopeIndex: return ampEnvelope;
        case 5:  return filterEnvelope;
        case 6:  return dcw1ModEnvelope;
        default: return dcw2ModEnvelope;
    }
}

void VoiceEngine::prepare (double newSampleRate, int maximumBlockSize)
{
    const double r = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : 44100.0;
    const double oversampledRate = 2.0 * r;
    sampleRate = r;

    constexpr std::uint64_t driftSeeds[4] { 0xA1A1A1A1u, 0xA2A2A2A2u, 0xB1B1B1B1u, 0xB2B2B2B2u };
    for (size_t i = 0; i < oscillators.size(); ++i)
    {
        oscillators[i].prepare (oversampledRate);
        oscillators[i].driftState = driftSeeds[i];
    }
    subLeft.prepare (oversampledRate);
    subRight.prepare (oversampledRate);

    const int fadeLength = Crossfade::lengthFor (oversampledRate);
    for (auto& pair : stagePairs)
    {
        pair.drive.prepare (oversampledRate);
        pair.filter.prepare (oversampledRate);
    }
    drivePositionLength = fadeLength;
    drivePositionCounter = 0;
    subRoutingLength = fadeLength;
    subRoutingCounter = 0;

    noise.prepare (r, Bits4 { 0xA1B2C3D4u, 0xD4C3B2A1u, 0u, 0u }); // lanes 2 and 3 unused, silent

    pairSyncPartners (oscillators);

    mixBlockerLeft.prepare (oversampledRate, 30.0f);
    mixBlockerRight.prepare (oversampledRate, 30.0f);
    outputBlockerLeft.prepare (r, 10.0f);
    outputBlockerRight.prepare (r, 10.0f);

    ampEnvelope.setSampleRate (r);
    filterEnvelope.setSampleRate (r);
    dcw1ModEnvelope.setSampleRate (r);
    dcw2ModEnvelope.setSampleRate (r);

    // A prepare in the middle of a note ends it: every envelope starts idle, with its rates
    // worked out again for the new rate, and no note is held.
    for (int i = 0; i < (int) envelopeControls.size(); ++i)
        envelopeControls[(size_t) i].reset (envelope (i));
    currentNote = -1;

    lfo.prepare (r);

    const int capacity = std::max (maximumBlockSize, 64);
    oversampling.initProcessing ((size_t) capacity);
    oversampling.reset();
    downsampler.prepare();

    ampGains.resize ((size_t) capacity);
    postNoiseGains.resize ((size_t) capacity);
    noiseDraws.resize (3 * (size_t) capacity);
    chainInputLeft.resize (2 * (size_t) capacity);
    chainInputRight.resize (2 * (size_t) capacity);
    declickLength = std::max (1, static_cast<int> (std::trunc (r * 0.003 + 0.5)));
    declickCounter = 0;
    outgoing.length = 2 * declickLength;
    outgoing.counter = 0;
    if (workBuffer.getNumChannels() != 2 || workBuffer.getNumSamples() != capacity)
        workBuffer.setSize (2, capacity);

    // The voice is made at the doubled rate, straight into the oversampler's own buffer: its
    // upsampling filters would only ever filter silence, so they run once here, on silence, to
    // hand out that buffer, and never again. Only the way down filters.
    workBuffer.clear();
    oversampled = oversampling.processSamplesUp (juce::dsp::AudioBlock<float> (workBuffer));
    renderCapacity = capacity;

    cacheParameters();
    eventHappened (Event::prepare);

    const int rampSteps = static_cast<int> (std::floor (r * 0.005));
    for (auto& s : smoothers)
        s.reset (rampSteps);
    cutoffSmoother.reset (rampSteps);

    readBlockParameters();
    readModSlots();
    snapSmoothers();

    const float rate = smoother (Smooth::lfo1Rate).getCurrentValue();
    updateLfoRate (rate, rate, smoother (Smooth::lfo1Phase).getCurrentValue());

    // Every state of the voice starts afresh here, so the right side starts as the left.
    copyLeftSideToRight();
    sidesMatch = true;
}

void VoiceEngine::snapSmoothers() noexcept
{
    for (auto& s : smoothers)
        s.setCurrentAndTargetValue (s.getTargetValue());
    cutoffSmoother.setCurrentAndTargetValue (cutoffSmoother.getTargetValue());
}

// The one place that forgets what an event makes stale (see Event).
void VoiceEngine::eventHappened (Event event) noexcept
{
    held.valid = false;
    if (event == Event::prepare)
    {
        memo = Memos {};
        seenValuesValid = false;
    }
}

void VoiceEngine::resetPhases() noexcept
{
    oscillators[0].phase = 0.0f;
    oscillators[1].phase = 0.0f;

    // A negative offset counts back from the end of the cycle.
    const float turns = (raw (Param::osc2PhaseOffset) + osc2PhaseModulation) / 360.0f;
    float phase = turns - std::floor (turns);
    if (! (phase >= 0.0f && phase < 1.0f))
        phase = 0.0f;
    oscillators[2].phase = phase;
    oscillators[3].phase = phase;

    subLeft.resetPhase();
    subRight.resetPhase();
    lfo.setPhase (0.0f);
}

void VoiceEngine::startRetriggerFade() noexcept
{
    outgoing.oscillators = oscillators;
    pairSyncPartners (outgoing.oscillators);
    outgoing.subLeft = subLeft;
    outgoing.subRight = subRight;
    outgoing.counter = outgoing.length;
}

void VoiceEngine::noteOn (int note, float newVelocity, bool legato) noexcept
{
    eventHappened (Event::note);
    const bool wasActive = ampEnvelope.isActive();
    currentNote = note;

    targetNote = static_cast<float> (std::clamp (note + octaveShift(), 0, 127));
    if (! wasActive)
        glidedNote = targetNote; // no glide from silence

    velocity = clampf (newVelocity, 0.0f, 1.0f);
    keyValue = targetNote / 127.0f;

    snapModes();

    velocityDriveScale = (velocity - 1.0f) * clampf (raw (Param::velToDrive), 0.0f, 1.0f) + 1.0f;
    velocityFilterEnvScale = (velocity - 1.0f) * clampf (raw (Param::velToFilterEnv), 0.0f, 1.0f) + 1.0f;

    updateGlide();

    if (! legato)
    {
        const int phaseMode = choice (raw (Param::phaseMode));
        if (phaseMode == 2 || (phaseMode == 1 && ! wasActive))
        {
            if (wasActive)
                startRetriggerFade();
            resetPhases();
        }

        if (choice (raw (Param::lfo1Retrig)) == 1)
            lfo.setPhase (0.0f);
    }

    if (! wasActive)
    {
        // No ramps from values that went stale while the voice was silent; fade the start in.
        readBlockParameters();
        snapSmoothers();
        declickCounter = declickLength;
    }

    if (! legato)
        for (int i = 0; i < (int) envelopeControls.size(); ++i)
            envelopeControls[(size_t) i].noteOn (envelope (i));
}

void VoiceEngine::noteOff() noexcept
{
    eventHappened (Event::note);
    for (int i = 0; i < (int) envelopeControls.size(); ++i)
        envelopeControls[(size_t) i].noteOff (envelope (i));
    currentNote = -1;
}

// The entry point. render() cuts the host's stretch into blocks; renderBlock() reads a block's
// settings (beginBlock) and takes one of three paths (VoicePaths.cpp), all giving the same samples:
//  - steady (renderSteadySamples) when nothing the control stage reads moves in the block (no
//    smoother ramp, glide, LFO or DCW envelope in the matrix, fade of the drive position or of a
//    retrigger): the first sample's controls hold, or the last block's when nothing has happened
//    since (`continues`); the oscillators run a stretch ahead, the chain after the mix.
//  - moving stretches (renderMovingSamples) when the controls move but neither the drive position
//    nor the filter model fades: the control stage runs a stretch ahead, then the oscillators,
//    the mix and the chain over it, each sample with its own controls.
//  - sample by sample (renderSampleBySample) otherwise: per sample the control stage, then two
//    oversampled steps of oscillators, mix and chain.
// Each runs mirrored (one side computed for both: BlockSettings::mirrored) or plain.
void VoiceEngine::render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (buffer.getNumChannels() <= 0 || startSample < 0 || renderCapacity <= 0)
        return;

    int remaining = std::min (numSamples, buffer.getNumSamples() - startSample);

    // The work buffers and the oversampler hold renderCapacity samples: a longer stretch is
    // rendered in passes, each with its own per-block step, as if the host had split it.
    while (remaining > 0 && ampEnvelope.isActive())
    {
        const int n = std::min (remaining, renderCapacity);
        renderBlock (buffer, startSample, n);
        startSample += n;
        remaining -= n;
    }
}

void VoiceEngine::renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const BlockSettings block = beginBlock();

    // The oversampled work area: the oversampler's own buffer, brought back down at the end.
    auto upsampled = oversampled.getSubBlock (0, 2 * (size_t) numSamples);
    upsampled.clear();
    float* const upLeft = upsampled.getChannelPointer (0);
    float* const upRight = upsampled.getChannelPointer (1);

    // Steady and moving blocks leave drive and filter for later (see DeferredChain).
    chain.deferring = false;
    chain.mirrored = block.mirrored;
    chain.from = chain.to = 0;
    chain.left = upLeft;
    chain.right = upRight;

    // The samples rendered: the call ends early at the sample where the amplitude envelope falls
    // idle, so that nothing runs on to the end of the call, wherever the host's block ends.
    const int rendered = samplesWhileActive (numSamples);

    // Both generators draw, whether or not their noise is heard, three times per sample.
    noise.fill (noiseDraws.data(), 3 * rendered);

    StepSettings step {};
    if (block.steady)
        renderSteadySamples (block, rendered, upLeft, upRight, step);
    else if (batchMovingControls && ! retriggerFading() && chainSettingsMoveOnlyByControls())
        renderMovingSamples (block, rendered, upLeft, upRight);
    else
        renderSampleBySample (block, rendered, upLeft, upRight);
    jassert (rendered == numSamples || ! ampEnvelope.isActive());

    runDeferredChain();
    chain.deferring = false;

    if (block.mirrored)
        copyLeftSideToRight();
    else
        sidesMatch = false;

    holdControls (block.steady, step);

    downsampler.process (upLeft, upRight, workBuffer.getWritePointer (0), workBuffer.getWritePointer (1), rendered);
    writeOutput (buffer, startSample, rendered);
}

// The samples of a block of numSamples up to and including the one at which the amplitude
// envelope falls idle, or numSamples when it stays active. Only a release ends in idle: while
// the envelope releases, a copy of it runs ahead to find the sample.
int VoiceEngine::samplesWhileActive (int numSamples) const noexcept
{
    // A release retimed to nothing at the block's start has ended it.
    if (! ampEnvelope.isActive())
        return 0;
    if (! envelopeControls[(size_t) ampEnvelopeIndex].releasing)
        return numSamples;

    auto probe = ampEnvelope;
    for (int j = 0; j < numSamples; ++j)
    {
        probe.getNextSample();
        if (! probe.isActive())
            return j + 1;
    }
    return numSamples;
}

// The amplitude with the declick, the post-chain noise and the output DC blockers, added into
// the host buffer; then the once-per-block smoothing of the filter envelope's settings.
void VoiceEngine::writeOutput (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    const float* workLeft = workBuffer.getReadPointer (0);
    const float* workRight = workBuffer.getReadPointer (1);
    const bool stereo = buffer.getNumChannels() >= 2;
    float* outLeft = buffer.getWritePointer (0, startSample);
    float* outRight = stereo ? buffer.getWritePointer (1, startSample) : nullptr;

    for (int j = 0; j < numSamples; ++j)
    {
        float a = ampGains[(size_t) j];
        if (declickCounter > 0)
        {
            const float v = 1.0f - static_cast<float> (declickCounter) / static_cast<float> (declickLength);
            a *= (3.0f - 2.0f * v) * v * v;
            --declickCounter;
        }

        const float postGain = postNoiseGains[(size_t) j];
        const auto postNoise = noiseDraws[3 * (size_t) j];
        const float left = outputBlockerLeft.process ((postNoise[0] * postGain + workLeft[j]) * a);
        const float right = outputBlockerRight.process ((postNoise[1] * postGain + workRight[j]) * a);

        if (stereo)
        {
            outLeft[j] += left;
            outRight[j] += right;
        }
        else
        {
            outLeft[j] += (left + right) * 0.7071068f;
        }
    }

    smoother (Smooth::filterAttack).skip (numSamples);
    smoother (Smooth::filterDecay).skip (numSamples);
    smoother (Smooth::filterSustain).skip (numSamples);
    smoother (Smooth::filterRelease).skip (numSamples);
}
