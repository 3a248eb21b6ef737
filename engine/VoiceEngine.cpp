#include "engine/VoiceEngine.h"

#include "processor/ParameterIds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace
{
// Clamp written so that NaN lands on the lower bound.
inline float clampf (float v, float lo, float hi) noexcept
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

// A raw choice or switch value as an index. The readers keep raw values finite and in range, so
// a plain truncation is safe.
inline int choice (float raw) noexcept
{
    return static_cast<int> (raw);
}

inline float dbToGain (float db, float silenceAtOrBelow) noexcept
{
    return db > silenceAtOrBelow ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

struct ParameterInfo
{
    const char* id;
    float missing; // what the engine reads when the tree has no such parameter
};

namespace pid = vorlaps::pid;

// In the order of VoiceEngine::Param.
constexpr ParameterInfo parameterInfo[] {
    { pid::osc1Wave, 0.0f }, { pid::osc1DcwDepth, 0.0f },
    { pid::osc1DcwAttack, 0.0f }, { pid::osc1DcwDecay, 0.0f }, { pid::osc1DcwSustain, 0.0f }, { pid::osc1DcwRelease, 0.0f },
    { pid::osc1Level, 0.0f }, // 0 dB: a level that is missing plays at unity gain
    { pid::osc1PulseWidth, 0.05f }, { pid::syncOsc1, 0.0f },
    { pid::osc2Wave, 0.0f }, { pid::osc2DcwDepth, 0.0f },
    { pid::osc2DcwAttack, 0.0f }, { pid::osc2DcwDecay, 0.0f }, { pid::osc2DcwSustain, 0.0f }, { pid::osc2DcwRelease, 0.0f },
    { pid::osc2Level, 0.0f }, { pid::osc2Detune, 0.0f }, { pid::osc2DetuneHz, 0.0f }, { pid::detuneMode, 0.0f },
    { pid::osc2PhaseOffset, 0.0f }, { pid::osc2PulseWidth, 0.05f }, { pid::syncOsc2, 0.0f },
    { pid::oscDrift, 0.0f },
    { pid::subMode, 0.0f }, { pid::subWave, 0.0f }, { pid::subDcwDepth, 0.0f }, { pid::subLevel, 0.0f }, { pid::subRouting, 0.0f },
    { pid::noiseLevel, 0.0f }, { pid::noiseColour, 0.0f }, { pid::noiseRouting, 0.0f },
    { pid::mode, 0.0f },
    { pid::driveEnabled, 0.0f }, { pid::drive, 0.0f }, { pid::velToDrive, 0.0f }, { pid::driveGain, 0.0f },
    { pid::driveAutoMakeup, 0.0f }, { pid::driveMode, 0.0f }, { pid::drivePosition, 0.0f },
    { pid::filterEnabled, 0.0f }, { pid::filterCutoff, 20.0f }, { pid::filterReso, 0.0f }, { pid::filterEnvAmount, 0.0f },
    { pid::velToFilterEnv, 0.0f }, { pid::filterModel, 0.0f },
    { pid::filterAttack, 0.005f }, { pid::filterDecay, 0.5f }, { pid::filterSustain, 0.6f }, { pid::filterRelease, 0.3f },
    { pid::ampAttack, 0.0f }, { pid::ampDecay, 0.0f }, { pid::ampSustain, 0.0f }, { pid::ampRelease, 0.0f },
    { pid::glideTime, 0.0f }, { pid::phaseMode, 0.0f }, { pid::stereoMode, 0.0f }, { pid::octave, 0.0f }, { pid::outputGain, 0.0f },
    { pid::lfo1Rate, 0.05f }, { pid::lfo1Depth, 0.0f }, { pid::lfo1Shape, 0.0f }, { pid::lfo1Sync, 0.0f },
    { pid::lfo1Phase, 0.0f }, { pid::lfo1Retrig, 0.0f },
    { pid::modSource[0], 0.0f }, { pid::modDest[0], 0.0f }, { pid::modAmount[0], 0.0f }, { pid::matrixCurve[0], 0.0f },
    { pid::modSource[1], 0.0f }, { pid::modDest[1], 0.0f }, { pid::modAmount[1], 0.0f }, { pid::matrixCurve[1], 0.0f },
    { pid::modSource[2], 0.0f }, { pid::modDest[2], 0.0f }, { pid::modAmount[2], 0.0f }, { pid::matrixCurve[2], 0.0f },
    { pid::modSource[3], 0.0f }, { pid::modDest[3], 0.0f }, { pid::modAmount[3], 0.0f }, { pid::matrixCurve[3], 0.0f },
};

static_assert (std::size (parameterInfo) == static_cast<size_t> (VoiceEngine::Param::count));

// The modulation destinations and the scale of each one's term (index = destination).
enum Destination : int
{
    destCutoff = 1, destDrive, destAmp, destOsc1Dcw, destOsc2Dcw, destSubLevel, destPitch,
    destOsc1Level, destOsc2Level, destOsc2Detune, destOsc2DetuneHz, destOsc2Phase, destSubDcw,
    destResonance, destFilterEnv, destDrift, destLfoRate, destLfoDepth, destOutput, destNoiseLevel,
    destOsc1Pw, destOsc2Pw, numDestinations
};

static_assert (numDestinations == VoiceEngine::numModDestinations);

// The modulation sources that move within a block by themselves (the others are constant, or
// follow a smoother).
constexpr bool sourceMovesBySample (int source) noexcept
{
    return source == 5 /* lfo 1 */ || source == 6 /* dcw env 1 */ || source == 7 /* dcw env 2 */;
}

constexpr float destinationScale[numDestinations] {
    0.0f,
    48.0f,  // cutoff, semitones
    24.0f,  // drive, dB
    0.0f,   // amp: multiplies instead
    1.0f,   // osc1 dcw
    1.0f,   // osc2 dcw
    60.0f,  // sub level, dB
    48.0f,  // pitch, semitones
    60.0f,  // osc1 level, dB
    60.0f,  // osc2 level, dB
    100.0f, // osc2 detune, cents
    20.0f,  // osc2 detune hz
    180.0f, // osc2 phase, degrees
    1.0f,   // sub dcw
    1.0f,   // resonance
    48.0f,  // filter env, semitones
    1.0f,   // drift
    20.0f,  // lfo1 rate, Hz
    1.0f,   // lfo1 depth
    60.0f,  // output, dB
    60.0f,  // noise level, dB
    0.45f,  // osc1 pw
    0.45f,  // osc2 pw
};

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

// The factor of a level modulation of m dB: exactly 1 for no modulation, silence at -90 dB.
template <typename MemoType>
inline float levelFactor (MemoType& memo, float m) noexcept
{
    if (juce::exactlyEqual (m, 0.0f))
        return 1.0f;
    return memo.get (m, [] (float db) noexcept { return dbToGain (db, -90.0f); });
}
} // namespace

//==============================================================================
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

//==============================================================================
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
    memo = Memos {};
    seenValuesValid = false;
    held.valid = false;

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

void VoiceEngine::cacheParameters()
{
    for (size_t i = 0; i < readers.size(); ++i)
    {
        const auto& info = parameterInfo[i];
        ParameterReader reader;
        reader.missing = info.missing;

        if (auto* parameter = parameters.getParameter (info.id))
        {
            const auto& range = parameter->getNormalisableRange();
            reader.value = parameters.getRawParameterValue (info.id);
            reader.lowest = range.start;
            reader.highest = range.end;
            reader.fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
        }

        readers[i] = reader;
        missingValues[i].store (info.missing, std::memory_order_relaxed);
        storedValues[i] = reader.value != nullptr ? reader.value : &missingValues[i];
    }

    if (auto* rate = parameters.getParameter (vorlaps::pid::lfo1Rate))
        lfoRateRange = rate->getNormalisableRange();
}

void VoiceEngine::snapSmoothers() noexcept
{
    for (auto& s : smoothers)
        s.setCurrentAndTargetValue (s.getTargetValue());
    cutoffSmoother.setCurrentAndTargetValue (cutoffSmoother.getTargetValue());
}

//==============================================================================
void VoiceEngine::readBlockParameters() noexcept
{
    readParameterTargets();
    readInputTargets();
}

void VoiceEngine::readParameterTargets() noexcept
{
    auto level = [] (float floorDb) noexcept
    {
        return [floorDb] (float db) noexcept { return dbToGain (db, floorDb); };
    };

    smoother (Smooth::osc1Level).setTargetValue (memo.osc1Level.get (raw (Param::osc1Level), level (-90.0f)));
    smoother (Smooth::osc2Level).setTargetValue (memo.osc2Level.get (raw (Param::osc2Level), level (-90.0f)));
    smoother (Smooth::outputGain).setTargetValue (memo.outputGain.get (raw (Param::outputGain), level (-90.0f)));
    smoother (Smooth::driveGain).setTargetValue (memo.driveGain.get (raw (Param::driveGain), level (-90.0f)));
    smoother (Smooth::subLevel).setTargetValue (memo.subLevel.get (raw (Param::subLevel), level (-110.0f)));
    smoother (Smooth::noiseLevel).setTargetValue (memo.noiseLevel.get (raw (Param::noiseLevel), level (-90.0f)));

    smoother (Smooth::drive).setTargetValue (raw (Param::drive));
    smoother (Smooth::osc2Detune).setTargetValue (raw (Param::osc2Detune));
    smoother (Smooth::osc2DetuneHz).setTargetValue (raw (Param::osc2DetuneHz));
    smoother (Smooth::filterEnvAmount).setTargetValue (raw (Param::filterEnvAmount));

    smoother (Smooth::osc1DcwDepth).setTargetValue (clampf (raw (Param::osc1DcwDepth), 0.0f, 1.0f));
    smoother (Smooth::osc2DcwDepth).setTargetValue (clampf (raw (Param::osc2DcwDepth), 0.0f, 1.0f));
    smoother (Smooth::oscDrift).setTargetValue (clampf (raw (Param::oscDrift), 0.0f, 1.0f));
    smoother (Smooth::subDcwDepth).setTargetValue (clampf (raw (Param::subDcwDepth), 0.0f, 1.0f));
    smoother (Smooth::filterReso).setTargetValue (clampf (raw (Param::filterReso), 0.0f, 1.0f));
    smoother (Smooth::lfo1Depth).setTargetValue (clampf (raw (Param::lfo1Depth), 0.0f, 1.0f));
    smoother (Smooth::noiseRouting).setTargetValue (clampf (raw (Param::noiseRouting), 0.0f, 1.0f));

    cutoffSmoother.setTargetValue (clampf (raw (Param::filterCutoff), 20.0f, 20000.0f));

    smoother (Smooth::lfo1Rate).setTargetValue (clampf (raw (Param::lfo1Rate), 0.05f, 20.0f));
    smoother (Smooth::lfo1Phase).setTargetValue (clampf (raw (Param::lfo1Phase), -180.0f, 180.0f));
    smoother (Smooth::osc1PulseWidth).setTargetValue (clampf (raw (Param::osc1PulseWidth), 0.05f, 0.95f));
    smoother (Smooth::osc2PulseWidth).setTargetValue (clampf (raw (Param::osc2PulseWidth), 0.05f, 0.95f));

    smoother (Smooth::driveEnabled).setTargetValue (raw (Param::driveEnabled) > 0.5f ? 1.0f : 0.0f);
    smoother (Smooth::filterEnabled).setTargetValue (raw (Param::filterEnabled) > 0.5f ? 1.0f : 0.0f);

    smoother (Smooth::filterAttack).setTargetValue (clampf (raw (Param::filterAttack), 0.0f, 4.0f));
    smoother (Smooth::filterDecay).setTargetValue (clampf (raw (Param::filterDecay), 0.0f, 4.0f));
    smoother (Smooth::filterSustain).setTargetValue (clampf (raw (Param::filterSustain), 0.0f, 1.0f));
    smoother (Smooth::filterRelease).setTargetValue (clampf (raw (Param::filterRelease), 0.0f, 4.0f));
}

// The processor's inputs, kept to what it can send (anything not finite counts as 0; the bend is
// held to a generous four octaves either way), so that no input can push a frequency past what a
// float holds.
void VoiceEngine::readInputTargets() noexcept
{
    smoother (Smooth::modWheel).setTargetValue (clampf (modWheel.load (std::memory_order_relaxed), 0.0f, 1.0f));
    smoother (Smooth::aftertouch).setTargetValue (clampf (aftertouch.load (std::memory_order_relaxed), 0.0f, 1.0f));
    smoother (Smooth::pitchBend).setTargetValue (std::isfinite (pitchBend) ? clampf (pitchBend, -48.0f, 48.0f) : 0.0f);
}

void VoiceEngine::beginHostBlock() noexcept
{
    inHostBlock = true;
    parametersReadInHostBlock = false;
}

// Whether the parameters have changed since the last block read them. Within a host's block only
// its first render reads them (an idle block reads nothing).
bool VoiceEngine::readParameters() noexcept
{
    if (inHostBlock && std::exchange (parametersReadInHostBlock, true))
        return false;
    return takeParameterSnapshot();
}

bool VoiceEngine::takeParameterSnapshot() noexcept
{
    // Most blocks find every stored value as it was: one pass over the bits settles it.
    bool moved = ! seenValuesValid;
    for (size_t i = 0; i < storedValues.size(); ++i)
        moved |= std::bit_cast<std::uint32_t> (storedValues[i]->load (std::memory_order_relaxed)) != seenBits[i];

    if (! moved)
        return false;

    // Equal bits give equal values; values also stay equal when only bits moved (a clamped
    // value moving further out of range, another NaN).
    bool changed = ! seenValuesValid;
    for (size_t i = 0; i < readers.size(); ++i)
    {
        const float stored = storedValues[i]->load (std::memory_order_relaxed);
        seenBits[i] = std::bit_cast<std::uint32_t> (stored);
        const float v = readers[i].value == nullptr ? readers[i].missing : readers[i].sanitise (stored);
        if (! juce::exactlyEqual (v, seenValues[i]))
        {
            seenValues[i] = v;
            changed = true;
        }
    }
    seenValuesValid = true;
    return changed;
}

void VoiceEngine::readModSlots() noexcept
{
    for (size_t n = 0; n < modSlots.size(); ++n)
    {
        const int first = static_cast<int> (Param::mod1Source) + 4 * (int) n;
        auto& slot = modSlots[n];
        slot.source = choice (raw (static_cast<Param> (first)));
        slot.destination = choice (raw (static_cast<Param> (first + 1)));
        slot.amount = clampf (raw (static_cast<Param> (first + 2)), -1.0f, 1.0f);
        slot.curve = choice (raw (static_cast<Param> (first + 3)));
    }
}

void VoiceEngine::applyEnvelopeSettings() noexcept
{
    const juce::ADSR::Parameters dcw1 { raw (Param::osc1DcwAttack), raw (Param::osc1DcwDecay),
                                        raw (Param::osc1DcwSustain), raw (Param::osc1DcwRelease) };
    const juce::ADSR::Parameters dcw2 { raw (Param::osc2DcwAttack), raw (Param::osc2DcwDecay),
                                        raw (Param::osc2DcwSustain), raw (Param::osc2DcwRelease) };
    const juce::ADSR::Parameters amp { raw (Param::ampAttack), raw (Param::ampDecay),
                                       raw (Param::ampSustain), raw (Param::ampRelease) };

    const juce::ADSR::Parameters* settings[8] { &dcw1, &dcw1, &dcw2, &dcw2, &amp, nullptr, &dcw1, &dcw2 };
    for (int i = 0; i < 8; ++i)
        if (settings[i] != nullptr)
            envelopeControls[(size_t) i].setParameters (envelope (i), *settings[i]);

    setFilterEnvelopeParameters();
}

// The filter envelope follows its smoothers, which move once per block.
void VoiceEngine::setFilterEnvelopeParameters() noexcept
{
    const juce::ADSR::Parameters filter { smoother (Smooth::filterAttack).getCurrentValue(),
                                          smoother (Smooth::filterDecay).getCurrentValue(),
                                          smoother (Smooth::filterSustain).getCurrentValue(),
                                          smoother (Smooth::filterRelease).getCurrentValue() };
    envelopeControls[5].setParameters (filterEnvelope, filter);
}

void VoiceEngine::setOscillatorWaves() noexcept
{
    const float* gains = waveshapeGains();
    auto setWave = [gains] (PdOscillator& osc, int wave) noexcept
    {
        osc.wave = wave;
        osc.gain = (wave >= 0 && wave <= 8) ? gains[wave] : 1.0f;
    };

    const int wave1 = choice (raw (Param::osc1Wave));
    const int wave2 = choice (raw (Param::osc2Wave));
    setWave (oscillators[0], wave1);
    setWave (oscillators[1], wave1);
    setWave (oscillators[2], wave2);
    setWave (oscillators[3], wave2);

    subLeft.mode = subRight.mode = choice (raw (Param::subMode));
    subLeft.wave = subRight.wave = choice (raw (Param::subWave));
}

void VoiceEngine::setStageModes (bool snap) noexcept
{
    const int driveMode = choice (raw (Param::driveMode));
    const int filterModel = choice (raw (Param::filterModel));

    for (auto& pair : stagePairs)
    {
        if (snap)
        {
            pair.drive.snapMode (driveMode);
            pair.filter.snapModel (filterModel);
        }
        else
        {
            pair.drive.changeMode (driveMode);
            pair.filter.changeModel (filterModel);
        }
    }

    noise.colour = choice (raw (Param::noiseColour));

    const int position = choice (raw (Param::drivePosition));
    const int routing = choice (raw (Param::subRouting));

    if (snap)
    {
        drivePosition = previousDrivePosition = position;
        drivePositionCounter = 0;
        subRouting = previousSubRouting = routing;
        subRoutingCounter = 0;
        return;
    }

    if (position != drivePosition)
    {
        previousDrivePosition = drivePosition;
        drivePosition = position;
        drivePositionCounter = drivePositionLength;
    }

    if (routing != subRouting)
    {
        previousSubRouting = subRouting;
        subRouting = routing;
        subRoutingCounter = subRoutingLength;
    }
}

void VoiceEngine::updateModes() noexcept
{
    setOscillatorWaves();
    setStageModes (false);
}

void VoiceEngine::snapModes() noexcept
{
    setOscillatorWaves();
    applyEnvelopeSettings();

    const bool sync1 = raw (Param::syncOsc1) > 0.5f;
    const bool sync2 = raw (Param::syncOsc2) > 0.5f;
    oscillators[0].syncEnabled = oscillators[1].syncEnabled = sync1;
    oscillators[2].syncEnabled = oscillators[3].syncEnabled = sync2;

    setStageModes (true);
}

void VoiceEngine::updateGlide() noexcept
{
    const float t = raw (Param::glideTime);
    glideCoefficient = t > 0.0f ? 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * std::min (t, 2.0f)))
                                : 1.0f;
}

int VoiceEngine::octaveShift() const noexcept
{
    return (choice (raw (Param::octave)) - 2) * 12;
}

void VoiceEngine::updateLfoRate (float freeRate, float rawRate, float phaseDegrees) noexcept
{
    // The same inputs as last time would set the LFO to what it already is.
    const std::array<float, 5> inputs { freeRate, rawRate, phaseDegrees, raw (Param::lfo1Shape), raw (Param::lfo1Sync) };
    if (std::equal (inputs.begin(), inputs.end(), memo.lfoRateInputs.begin(),
                    [] (float a, float b) noexcept { return juce::exactlyEqual (a, b); }))
        return;
    memo.lfoRateInputs = inputs;

    const float position = memo.lfoRatePosition.get (rawRate, [this] (float v) noexcept
                                                     { return lfoRateRange.convertTo0to1 (v); });
    lfo.updateRate (freeRate, position, phaseDegrees, inputs[3], inputs[4]);
}

//==============================================================================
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
    held.valid = false;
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
    held.valid = false;
    for (int i = 0; i < (int) envelopeControls.size(); ++i)
        envelopeControls[(size_t) i].noteOff (envelope (i));
    currentNote = -1;
}

//==============================================================================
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

bool VoiceEngine::sidesWillGetTheSameInputs (bool mono, bool hzDetune) const noexcept
{
    auto steadyAt = [this] (Smooth which, float value) noexcept
    {
        const auto& s = smoothers[(size_t) which];
        return ! s.isSmoothing() && juce::exactlyEqual (s.getTargetValue(), value);
    };

    auto modulated = [this] (int destination) noexcept
    {
        for (const auto& slot : modSlots)
            if (slot.source != 0 && slot.destination == destination && ! juce::exactlyEqual (slot.amount, 0.0f))
                return true;
        return false;
    };

    // Drift draws different numbers for each oscillator.
    if (! steadyAt (Smooth::oscDrift, 0.0f) || modulated (destDrift))
        return false;

    // Each side has its own noise.
    if (! (steadyAt (Smooth::noiseLevel, 0.0f) || steadyAt (Smooth::noiseRouting, 1.0f)))
        return false;

    // "wide" detunes oscillator 2 right the other way.
    if (! mono)
    {
        if (hzDetune && (! steadyAt (Smooth::osc2DetuneHz, 0.0f) || modulated (destOsc2DetuneHz)))
            return false;
        if (! hzDetune && (! steadyAt (Smooth::osc2Detune, 0.0f) || modulated (destOsc2Detune)))
            return false;
    }

    return true;
}

// Each oscillator 1 is the sync partner of the oscillator 2 of its side.
void VoiceEngine::pairSyncPartners (std::array<PdOscillator, 4>& oscs) noexcept
{
    oscs[0].syncMaster = &oscs[2];
    oscs[2].syncMaster = &oscs[0];
    oscs[1].syncMaster = &oscs[3];
    oscs[3].syncMaster = &oscs[1];
}

void VoiceEngine::copyLeftOscillatorsToRight (std::array<PdOscillator, 4>& oscs, SubOscillator& left,
                                              SubOscillator& right) noexcept
{
    // Whole blocks, so that no state can be missed; only what makes each oscillator itself stays:
    // its drift generator (which stands still while the sides share) and its sync partner.
    for (size_t r : { size_t { 1 }, size_t { 3 } })
    {
        auto& to = oscs[r];
        const auto driftState = to.driftState;
        const auto driftSmoothed = to.driftSmoothed;
        auto* const master = to.syncMaster;
        to = oscs[r - 1];
        to.driftState = driftState;
        to.driftSmoothed = driftSmoothed;
        to.syncMaster = master;
    }
    right = left;
}

void VoiceEngine::copyLeftSideToRight() noexcept
{
    copyLeftOscillatorsToRight (oscillators, subLeft, subRight);
    if (retriggerFading())
        copyLeftOscillatorsToRight (outgoing.oscillators, outgoing.subLeft, outgoing.subRight);
    mixBlockerRight = mixBlockerLeft;
    for (auto& pair : stagePairs)
    {
        pair.drive.copyLane (0, 1);
        pair.filter.copyLane (0, 1);
    }
}

//==============================================================================
// One oversampled step of the oscillators, in the order oscillator 1 left, 1 right, 2 left,
// 2 right: oscillator 2 sees a wrap of its sync partner in the same step. Flattened, as the
// stretch's loops are.
template <bool mirrored>
VoiceEngine::OscillatorValues VoiceEngine::stepOscillators (std::array<PdOscillator, 4>& oscs, SubOscillator& left,
                                                            SubOscillator& right) noexcept
{
    OscillatorValues v;
    v.osc1Left = oscs[0].render();
    v.osc1Right = mirrored ? v.osc1Left : oscs[1].render();
    v.osc2Left = oscs[2].render();
    v.osc2Right = mirrored ? v.osc2Left : oscs[3].render();
    v.subLeft = left.render();
    v.subRight = mirrored ? v.subLeft : right.render();
    return v;
}

template <bool mirrored>
[[gnu::flatten]] VoiceEngine::OscillatorValues VoiceEngine::renderOscillatorStep() noexcept
{
    const auto v = stepOscillators<mirrored> (oscillators, subLeft, subRight);
    return retriggerFading() ? fadeFromOutgoing<mirrored> (v) : v;
}

// One step of the retrigger fade: the outgoing oscillators' values fading into the reset ones'.
template <bool mirrored>
VoiceEngine::OscillatorValues VoiceEngine::fadeFromOutgoing (const OscillatorValues& incoming) noexcept
{
    const auto old = stepOscillators<mirrored> (outgoing.oscillators, outgoing.subLeft, outgoing.subRight);
    const float in = 1.0f - static_cast<float> (outgoing.counter) / static_cast<float> (outgoing.length);
    --outgoing.counter;

    auto fade = [in] (float from, float to) noexcept { return from + (to - from) * in; };
    OscillatorValues v;
    v.osc1Left = fade (old.osc1Left, incoming.osc1Left);
    v.osc1Right = fade (old.osc1Right, incoming.osc1Right);
    v.osc2Left = fade (old.osc2Left, incoming.osc2Left);
    v.osc2Right = fade (old.osc2Right, incoming.osc2Right);
    v.subLeft = fade (old.subLeft, incoming.subLeft);
    v.subRight = fade (old.subRight, incoming.subRight);
    return v;
}

// Oscillators 1 and 2 and the sub of one side (0 left, 1 right) for a stretch of base-rate
// samples, two oversampled steps each, 1 before 2 at every step so that hard sync reads the
// partner's wrap of the same step. With `moving`, each sample's controls are handed over
// before its steps, as the control stage would; without, the controls they have hold. With
// `drifting`, each step takes its increment from those worked out ahead (see
// driftIncrementsAhead). The steps run serially first (sync, DCW, phase), recording what each
// value needs; the values follow, four steps at a time on lanes, the wave dispatched once.
// Flattened, so that the oscillators' steps (their DCW envelopes too) sit in the loop bodies;
// the buffers never alias an oscillator's state.
template <bool moving, bool drifting>
[[gnu::flatten]] void VoiceEngine::renderSideStretch (PdOscillator& osc1, PdOscillator& osc2, SubOscillator& sub,
                                                      const SampleControls* controls, const Lanes4* increments,
                                                      int side, StepRecords& records, float* __restrict out1,
                                                      float* __restrict out2, float* __restrict outSub, int samples) noexcept
{
    // An oscillator without sync and without a pending correction gets neither in the stretch
    // (the controls handed over leave sync alone), so its steps leave those checks out.
    auto record = [&] (PdOscillator& osc, bool mayResync, float increment, PdOscillator::StepRecord& to, int i) noexcept
    {
        if (mayResync)
            osc.recordStep<true> (increment, to, i);
        else
            osc.recordStep<false> (increment, to, i);
    };
    const bool resync1 = osc1.resyncsOrCorrects();
    const bool resync2 = osc2.resyncsOrCorrects();

    for (int j = 0; j < samples; ++j)
    {
        if constexpr (moving)
            giveSideControls (osc1, osc2, sub, controls[j].oscillators, side);

        for (int i = 2 * j; i < 2 * j + 2; ++i)
        {
            if constexpr (drifting)
            {
                record (osc1, resync1, increments[i][(size_t) side], records.osc1, i);
                record (osc2, resync2, increments[i][2 + (size_t) side], records.osc2, i);
            }
            else
            {
                record (osc1, resync1, osc1.nextIncrement(), records.osc1, i);
                record (osc2, resync2, osc2.nextIncrement(), records.osc2, i);
            }
        }
    }

    for (int j = 0; j < samples; ++j)
    {
        if constexpr (moving)
        {
            sub.setOscillatorFrequency (controls[j].oscillators.subFrequency);
            sub.dcw = controls[j].oscillators.subDcw;
        }
        sub.recordStep (records.sub, 2 * j);
        sub.recordStep (records.sub, 2 * j + 1);
    }

    osc1.recordedValues<Lanes4> (records.osc1, 2 * samples, out1);
    osc2.recordedValues<Lanes4> (records.osc2, 2 * samples, out2);
    sub.recordedValues<Lanes4> (records.sub, 2 * samples, outSub);
}

// Whether the oscillators drift during a stretch; if so, the four oscillators' increments for
// each of its steps go into the stretch's buffer, worked out all at once on lanes as their own
// steps would (the four share each sample's drift amount). A mirrored stretch runs only the
// left side, so the right side's drift stands still.
bool VoiceEngine::driftIncrementsAhead (bool mirrored, int samples, const SampleControls* controls) noexcept
{
    auto amountAt = [&] (int j) noexcept
    {
        return controls != nullptr ? controls[j].oscillators.drift : oscillators[0].driftAmount;
    };
    bool drifting = false;
    for (int j = 0; j < (controls != nullptr ? samples : 1); ++j)
        drifting = drifting || amountAt (j) > 0.0f;
    if (! drifting)
        return false;

    jassert (std::all_of (oscillators.begin(), oscillators.end(), [this] (const PdOscillator& osc) noexcept
                          { return juce::exactlyEqual (osc.driftAmount, oscillators[0].driftAmount); }));
    PdDriftLanes<Lanes4> drift (oscillators);
    const auto& osc = oscillators;
    Lanes4 frequency { osc[0].frequency, osc[1].frequency, osc[2].frequency, osc[3].frequency };
    for (int j = 0; j < samples; ++j)
    {
        if (controls != nullptr)
        {
            const auto& f = controls[j].oscillators.frequency;
            frequency = Lanes4 { f[0], f[1], f[2], f[3] };
        }
        const float amount = amountAt (j);
        stretch.increments[(size_t) (2 * j)] = drift.next (amount, frequency);
        stretch.increments[(size_t) (2 * j + 1)] = drift.next (amount, frequency);
    }
    drift.store (oscillators, mirrored);
    return true;
}

// The oscillators of a stretch of base-rate samples, into the stretch's buffers: each object
// runs the same sequence of steps as renderOscillatorStep would, in a tight loop of its own.
// controls: each sample's controls, or null when the controls they have hold.
void VoiceEngine::renderOscillatorStretch (bool mirrored, int samples, const SampleControls* controls) noexcept
{
    auto& s = stretch;
    const bool drifting = driftIncrementsAhead (mirrored, samples, controls);
    for (int side = 0; side < (mirrored ? 1 : 2); ++side)
    {
        auto& osc1 = oscillators[(size_t) side];
        auto& osc2 = oscillators[2 + (size_t) side];
        auto& sub = side == 0 ? subLeft : subRight;
        auto* const out1 = (side == 0 ? s.osc1Left : s.osc1Right).data();
        auto* const out2 = (side == 0 ? s.osc2Left : s.osc2Right).data();
        auto* const outSub = (side == 0 ? s.subLeft : s.subRight).data();
        const auto* const increments = s.increments.data();
        if (controls != nullptr && drifting)
            renderSideStretch<true, true> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
        else if (controls != nullptr)
            renderSideStretch<true, false> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
        else if (drifting)
            renderSideStretch<false, true> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
        else
            renderSideStretch<false, false> (osc1, osc2, sub, controls, increments, side, s.records, out1, out2, outSub, samples);
    }
}

// One step's oscillator values out of the stretch's buffers.
template <bool mirrored>
VoiceEngine::OscillatorValues VoiceEngine::stretchValues (int i) const noexcept
{
    const auto& s = stretch;
    const auto k = (size_t) i;
    OscillatorValues v;
    v.osc1Left = s.osc1Left[k];
    v.osc2Left = s.osc2Left[k];
    v.subLeft = s.subLeft[k];
    v.osc1Right = mirrored ? v.osc1Left : s.osc1Right[k];
    v.osc2Right = mirrored ? v.osc2Left : s.osc2Right[k];
    v.subRight = mirrored ? v.subLeft : s.subRight[k];
    return v;
}

// The rest of one oversampled step: the oscillators' values with the noise into the mix, the
// sub's routing, then drive and filter.
template <bool mirrored>
void VoiceEngine::mixAndChain (const StepSettings& settings, const OscillatorValues& osc, int index, float& left, float& right) noexcept
{
    const float o1L = osc.osc1Left, o1R = osc.osc1Right, o2L = osc.osc2Left, o2R = osc.osc2Right;
    const float subL = osc.subLeft * settings.levelSub;
    const float subR = mirrored ? subL : osc.subRight * settings.levelSub;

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

// One oversampled step of the samples left for later through drive and filter, both sides.
void VoiceEngine::runChainStep (StagePair& pair, int i, const StepSettings& settings) noexcept
{
    const StereoLanes x { chainInputLeft[(size_t) i], chainInputRight[(size_t) i] };
    const StereoLanes y = runChain (pair.drive, pair.filter, drivePosition, x, settings.driveOutputGain, settings.driveWet,
                                    settings.filterWet);
    chain.left[i] += y[0];
    chain.right[i] += chain.mirrored ? y[0] : y[1];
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

// Drive and filter over the oversampled samples left for later, with the settings they were
// made with (those of the first pair: a steady block has no drive-position fade). Flattened.
[[gnu::flatten]] void VoiceEngine::runDeferredChain() noexcept
{
    auto& pair = stagePairs[0];
    for (int i = chain.from; i < chain.to; ++i)
        runChainStep (pair, i, chain.settings);
    chain.from = chain.to;
}

VoiceEngine::BlockSettings VoiceEngine::beginBlock() noexcept
{
    // When no parameter has changed since the last block, reading them again, the modes and the
    // envelope settings would change nothing.
    const bool parametersChanged = readParameters();
    if (parametersChanged)
    {
        readParameterTargets();
        readModSlots();
        applyEnvelopeSettings();
    }
    else
    {
        setFilterEnvelopeParameters();
    }
    readInputTargets();

    if (currentNote >= 0)
    {
        targetNote = static_cast<float> (std::clamp (currentNote + octaveShift(), 0, 127));
        keyValue = targetNote / 127.0f;
        if (parametersChanged)
            updateGlide();
    }

    if (parametersChanged)
        updateModes();

    lfo.setTempo (tempoBpm);
    {
        const float rate = smoother (Smooth::lfo1Rate).getCurrentValue();
        updateLfoRate (rate, rate, smoother (Smooth::lfo1Phase).getCurrentValue());
    }

    BlockSettings block;
    block.ring = choice (raw (Param::mode)) == 1;
    block.hzDetune = choice (raw (Param::detuneMode)) != 0;
    block.mono = choice (raw (Param::stereoMode)) == 1;
    block.autoMakeup = raw (Param::driveAutoMakeup) > 0.5f;

    // The slots that take part: a source, a destination and an amount.
    for (const auto& slot : modSlots)
        if (slot.source != 0 && slot.destination != 0 && ! juce::exactlyEqual (slot.amount, 0.0f))
            block.slots[block.numActive++] = { slot.source, slot.destination, slot.amount, slot.curve == 1 };

    block.lfoRateMoves = ! reuseSteadyControls || smoother (Smooth::lfo1Rate).isSmoothing()
                         || smoother (Smooth::lfo1Phase).isSmoothing();
    for (int k = 0; k < block.numActive; ++k)
        block.lfoRateMoves = block.lfoRateMoves || block.slots[k].destination == destLfoRate;

    // One side serves both when they are identical and stay so for the block.
    block.mirrored = shareIdenticalSides && sidesMatch && sidesWillGetTheSameInputs (block.mono, block.hzDetune);

    block.steady = ! retriggerFading() && controlsStayPut (block);
    block.continues = block.steady && ! parametersChanged && heldControlsStand();

    // Only the destinations in use are ever written; the rest stay 0. A block that continues
    // keeps the sums its held controls came from.
    if (! block.continues)
        modulation.sums.fill (0.0f);
    return block;
}

// Whether the controls held by the last block stand for this one: they were held, and no
// controller has moved since (a note clears them).
bool VoiceEngine::heldControlsStand() noexcept
{
    return held.valid
           && juce::exactlyEqual (smoother (Smooth::modWheel).getCurrentValue(), held.wheel)
           && juce::exactlyEqual (smoother (Smooth::aftertouch).getCurrentValue(), held.touch)
           && juce::exactlyEqual (smoother (Smooth::pitchBend).getCurrentValue(), held.bend);
}

void VoiceEngine::holdControls (bool steady, const StepSettings& step) noexcept
{
    held.valid = steady;
    if (! steady)
        return;
    held.step = step;
    held.wheel = smoother (Smooth::modWheel).getCurrentValue();
    held.touch = smoother (Smooth::aftertouch).getCurrentValue();
    held.bend = smoother (Smooth::pitchBend).getCurrentValue();
}

// Whether the control stage would work out the same values at every sample of this block.
// Smoother targets, the note, the modes and the slots change only between blocks.
bool VoiceEngine::controlsStayPut (const BlockSettings& block) const noexcept
{
    if (! reuseSteadyControls || drivePositionCounter >= 1)
        return false;

    for (int k = 0; k < block.numActive; ++k)
        if (sourceMovesBySample (block.slots[k].source))
            return false;

    if (! juce::exactlyEqual (nextGlidedNote(), glidedNote))
        return false;

    // The filter envelope's settings are smoothed once per block, outside the control stage.
    for (int i = 0; i < (int) Smooth::count; ++i)
    {
        const auto which = static_cast<Smooth> (i);
        const bool perBlock = which == Smooth::filterAttack || which == Smooth::filterDecay
                              || which == Smooth::filterSustain || which == Smooth::filterRelease;
        if (! perBlock && smoothers[(size_t) i].isSmoothing())
            return false;
    }
    return ! cutoffSmoother.isSmoothing();
}

VoiceEngine::SampleControls VoiceEngine::controlStep (const BlockSettings& block, int j) noexcept
{
    glidedNote = nextGlidedNote();

    const float filterEnv = filterEnvelope.getNextSample();
    runModulation (block, j);
    const auto& sums = modulation.sums;
    osc2PhaseModulation = sums[destOsc2Phase];

    SampleControls controls;
    controls.oscillators = oscillatorControls (block);

    StepSettings& step = controls.step;
    step.ring = block.ring;

    // Levels.
    step.level1 = smoother (Smooth::osc1Level).getNextValue() * levelFactor (memo.osc1LevelMod, sums[destOsc1Level]);
    step.level2 = smoother (Smooth::osc2Level).getNextValue() * levelFactor (memo.osc2LevelMod, sums[destOsc2Level]);
    step.levelSub = smoother (Smooth::subLevel).getNextValue() * levelFactor (memo.subLevelMod, sums[destSubLevel]);

    controls.chain.driveInputGain = driveControls (block, step);
    controls.chain.filter = filterControls (filterEnv);

    step.outputGain = smoother (Smooth::outputGain).getNextValue() * levelFactor (memo.outputMod, sums[destOutput]);
    lfoRateModulation = sums[destLfoRate];
    lfoDepthModulation = sums[destLfoDepth];

    // Noise: what goes after the chain is drawn at the base rate.
    const float noiseRouting = clampf (smoother (Smooth::noiseRouting).getNextValue(), 0.0f, 1.0f);
    const float noiseGain = smoother (Smooth::noiseLevel).getNextValue() * levelFactor (memo.noiseLevelMod, sums[destNoiseLevel]);
    step.preNoise = (1.0f - noiseRouting) * noiseGain;
    step.postNoise = noiseRouting * noiseGain;

    writeSampleGains (step, j);
    return controls;
}

// The control stage of a block whose controls hold (see controlsStayPut): the settings of the
// first sample stand, and only what moves by itself runs, in the order of controlStep. No slot
// reads the LFO or the DCW envelopes, so they only step on, and the smoothers stand still.
void VoiceEngine::steadyControlStep (const StepSettings& step, int j) noexcept
{
    const float filterEnv = filterEnvelope.getNextSample();
    dcw1ModEnvelope.getNextSample();
    dcw2ModEnvelope.getNextSample();

    // The first sample may have changed the LFO's rate modulation, and a block's start sets the
    // rate without it; from the second sample on, its rate's inputs stay as they are.
    if (j <= 1)
        setLfoRate();
    lfo.advance();

    // The filter envelope still moves the cutoff unless its semitones stay as they are; the
    // samples made so far go through the chain at the cutoff they were made with.
    if (! juce::exactlyEqual (cutoffSemitones (filterEnv), filterSemitones))
    {
        runDeferredChain();
        giveFilterControls (filterControls (filterEnv));
    }

    writeSampleGains (step, j);
}

// The amplitude and the post-chain noise gain of one base-rate sample.
void VoiceEngine::writeSampleGains (const StepSettings& step, int j) noexcept
{
    const float ampEnv = ampEnvelope.getNextSample();
    ampGains[(size_t) j] = step.outputGain * ampEnv * modulation.ampFactor;
    postNoiseGains[(size_t) j] = step.postNoise;
}

// The sources of one base-rate sample, one step forward.
VoiceEngine::ModulationSources VoiceEngine::advanceSources (const BlockSettings& block, int j) noexcept
{
    ModulationSources s;
    s.wheel = smoother (Smooth::modWheel).getNextValue();
    s.touch = smoother (Smooth::aftertouch).getNextValue();
    s.dcw1Env = dcw1ModEnvelope.getNextSample();
    s.dcw2Env = dcw2ModEnvelope.getNextSample();

    // The rate's inputs stand from the second sample on unless a smoother or a slot moves them
    // (see steadyControlStep).
    if (block.lfoRateMoves || j <= 1)
        setLfoRate();
    s.lfoDepth = smoother (Smooth::lfo1Depth).getNextValue();
    s.lfoValue = lfo.next();
    return s;
}

// The LFO's rate and phase offset of one base-rate sample, with the matrix's rate term.
void VoiceEngine::setLfoRate() noexcept
{
    const float lfoRate = smoother (Smooth::lfo1Rate).getNextValue();
    const float lfoPhase = smoother (Smooth::lfo1Phase).getNextValue();
    updateLfoRate (clampf (lfoRate + lfoRateModulation, 0.001f, 200.0f), lfoRate, lfoPhase);
}

// The sources of one base-rate sample, and the modulation matrix over them.
void VoiceEngine::runModulation (const BlockSettings& block, int j) noexcept
{
    const auto s = advanceSources (block, j);

    modulation.ampFactor = 1.0f;
    if (block.numActive == 0)
        return;

    auto& sums = modulation.sums;
    const float sources[8] { 0.0f, velocity, keyValue, s.wheel, s.touch,
                             s.lfoValue * clampf (s.lfoDepth + lfoDepthModulation, 0.0f, 1.0f),
                             s.dcw1Env, s.dcw2Env };

    for (int k = 0; k < block.numActive; ++k)
        if (block.slots[k].destination > 0 && block.slots[k].destination < numDestinations)
            sums[(size_t) block.slots[k].destination] = 0.0f;

    for (int k = 0; k < block.numActive; ++k)
    {
        const auto& slot = block.slots[k];
        float x = (slot.source > 0 && slot.source < 8) ? sources[slot.source] : 0.0f;
        if (slot.exponential)
            x = x * std::abs (x);

        if (slot.destination == destAmp)
        {
            const float a = std::abs (slot.amount);
            modulation.ampFactor *= (1.0f - a) + a * (slot.amount >= 0.0f ? x : 1.0f - x);
        }
        else if (slot.destination > 0 && slot.destination < numDestinations)
        {
            sums[(size_t) slot.destination] += destinationScale[slot.destination] * (slot.amount * x);
        }
    }
}

// Pitch, detune and the per-oscillator settings of one base-rate sample.
VoiceEngine::OscillatorControls VoiceEngine::oscillatorControls (const BlockSettings& block) noexcept
{
    const auto& sums = modulation.sums;

    const float bend = smoother (Smooth::pitchBend).getNextValue();
    const float pitch = sums[destPitch] + bend;
    const float noteHz = memo.noteHz.get (glidedNote, [] (float note) noexcept
                                          { return 440.0f * std::exp2 ((note - 69.0f) / 12.0f); });
    const float f = juce::exactlyEqual (pitch, 0.0f)
                        ? noteHz
                        : noteHz * memo.pitchFactor.get (pitch, [] (float p) noexcept { return std::exp2 (p / 12.0f); });

    // Oscillator frequencies.
    const float cents = smoother (Smooth::osc2Detune).getNextValue();
    const float detuneHz = smoother (Smooth::osc2DetuneHz).getNextValue();
    float up, down;
    if (block.hzDetune)
    {
        const float d = detuneHz + sums[destOsc2DetuneHz];
        up = f + d;
        down = f - d;
    }
    else
    {
        const float k = memo.centsFactor.get (cents + sums[destOsc2Detune], [] (float c) noexcept
                                              { return std::exp2 (c / 1200.0f); });
        up = f * k;
        down = f / k;
    }
    OscillatorControls c;
    c.frequency = { f, f, up, block.mono ? up : down };
    c.subFrequency = f;

    // Per-oscillator settings.
    c.dcwDepth1 = clampf (smoother (Smooth::osc1DcwDepth).getNextValue() + sums[destOsc1Dcw], 0.0f, 1.0f);
    c.dcwDepth2 = clampf (smoother (Smooth::osc2DcwDepth).getNextValue() + sums[destOsc2Dcw], 0.0f, 1.0f);
    c.drift = clampf (smoother (Smooth::oscDrift).getNextValue() + sums[destDrift], 0.0f, 1.0f);
    c.subDcw = clampf (smoother (Smooth::subDcwDepth).getNextValue() + sums[destSubDcw], 0.0f, 1.0f);
    c.pulseWidth1 = clampf (smoother (Smooth::osc1PulseWidth).getNextValue() + sums[destOsc1Pw], 0.05f, 0.95f);
    c.pulseWidth2 = clampf (smoother (Smooth::osc2PulseWidth).getNextValue() + sums[destOsc2Pw], 0.05f, 0.95f);
    return c;
}

// One side's oscillators 1 and 2 and sub (side 0 left, 1 right) take a sample's controls.
void VoiceEngine::giveSideControls (PdOscillator& osc1, PdOscillator& osc2, SubOscillator& sub,
                                    const OscillatorControls& c, int side) noexcept
{
    osc1.frequency = c.frequency[(size_t) side];
    osc1.dcwDepth = c.dcwDepth1;
    osc1.pulseWidth = c.pulseWidth1;
    osc1.driftAmount = c.drift;
    osc2.frequency = c.frequency[2 + (size_t) side];
    osc2.dcwDepth = c.dcwDepth2;
    osc2.pulseWidth = c.pulseWidth2;
    osc2.driftAmount = c.drift;
    sub.setOscillatorFrequency (c.subFrequency);
    sub.dcw = c.subDcw;
}

void VoiceEngine::giveOscillatorControls (const OscillatorControls& c) noexcept
{
    giveSideControls (oscillators[0], oscillators[2], subLeft, c, 0);
    giveSideControls (oscillators[1], oscillators[3], subRight, c, 1);
}

// The drive amount, its makeup and output gain; gives the drive stages' input gain.
float VoiceEngine::driveControls (const BlockSettings& block, StepSettings& step) noexcept
{
    const float driveDb = smoother (Smooth::drive).getNextValue() * velocityDriveScale + modulation.sums[destDrive];
    const float inputGain = memo.driveInputGain.get (driveDb, [] (float db) noexcept
                                                     { return DriveStage::inputGainForDrive (db); });
    float makeup = 1.0f;
    if (block.autoMakeup && driveDb > 0.01f)
    {
        const int curve = stagePairs[0].drive.mode;
        if (curve != memo.makeupMode)
        {
            memo.makeupMode = curve;
            memo.makeup = Memo {};
        }
        makeup = memo.makeup.get (driveDb, [curve] (float db) noexcept
                                  { return DriveStage::autoMakeupGain (curve, db, true); });
    }
    step.driveOutputGain = smoother (Smooth::driveGain).getNextValue() * makeup;
    step.driveWet = clampf (smoother (Smooth::driveEnabled).getNextValue(), 0.0f, 1.0f);
    step.filterWet = clampf (smoother (Smooth::filterEnabled).getNextValue(), 0.0f, 1.0f);
    return inputGain;
}

// The cutoff and resonance of one base-rate sample. The coefficients are worked out once for
// all filters, only for the models that are about to run, and only when the cutoff has moved.
VoiceEngine::FilterControls VoiceEngine::filterControls (float filterEnv) noexcept
{
    const auto& sums = modulation.sums;
    const float cutoffBase = cutoffSmoother.getNextValue();
    const float semitones = cutoffSemitones (filterEnv);
    filterSemitones = semitones;
    const float cutoff = clampf (cutoffBase * memo.cutoffFactor.get (semitones, [] (float st) noexcept
                                                                     { return inlinemath::exp2 (st / 12.0f); }),
                                 20.0f, 20000.0f);

    const double oversampledRate = 2.0 * sampleRate;
    const bool fading = drivePositionCounter >= 1;
    auto& first = stagePairs[0];
    auto& second = stagePairs[1];

    FilterControls c;
    c.lowPass = first.filter.needsLowPassCoefficients() || (fading && second.filter.needsLowPassCoefficients());
    c.phase = first.filter.needsPhaseCoefficients() || (fading && second.filter.needsPhaseCoefficients());

    if (c.lowPass)
    {
        if (! juce::exactlyEqual (cutoff, memo.lowPassCutoff))
        {
            memo.lowPass = VoiceFilter::lowPassCoefficients (cutoff, oversampledRate);
            memo.lowPassCutoff = cutoff;
        }
        c.lowPassCoefficients = memo.lowPass;
    }

    if (c.phase)
    {
        if (! juce::exactlyEqual (cutoff, memo.phaseCutoff))
        {
            memo.phase = VoiceFilter::phaseCoefficients (cutoff, oversampledRate);
            memo.phaseCutoff = cutoff;
        }
        c.phaseCoefficients = memo.phase;
    }

    c.resonance = clampf (smoother (Smooth::filterReso).getNextValue() + sums[destResonance], 0.0f, 1.0f);
    return c;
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

void VoiceEngine::giveControls (const SampleControls& c) noexcept
{
    giveOscillatorControls (c.oscillators);
    giveChainControls (c.chain);
}

void VoiceEngine::giveChainControls (const ChainControls& c) noexcept
{
    for (int p = 0; p < pairsInUse(); ++p)
        stagePairs[(size_t) p].drive.inputGain = c.driveInputGain;
    giveFilterControls (c.filter);
}

// The filter envelope's and the matrix's offset of the cutoff, in semitones.
float VoiceEngine::cutoffSemitones (float filterEnv) noexcept
{
    const auto& sums = modulation.sums;
    const float envAmount = smoother (Smooth::filterEnvAmount).getNextValue();
    return (envAmount * velocityFilterEnvScale + sums[destFilterEnv]) * filterEnv + sums[destCutoff];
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
