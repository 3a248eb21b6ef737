// The voice's parameters and per-block settings: reading the parameters into smoothers, slots,
// envelopes and modes, and what a block shares (BlockSettings).

#include "engine/VoiceEngine.h"
#include "engine/VoiceEngineDetail.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

using namespace voicedetail;

namespace
{
// Pairs each parameter id with the value the engine reads when the tree has no such parameter.
// cacheParameters reads entry i for reader i, so the table's order must follow VoiceEngine::Param
// entry for entry.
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

// This checks only the count. A swapped pair of entries would still compile, so keep new entries
// in the same place as in VoiceEngine::Param.
static_assert (std::size (parameterInfo) == static_cast<size_t> (VoiceEngine::Param::count));

// The slots' parameters close the layout, slot by slot: source, destination, amount, curve.
constexpr int firstSlotParam = static_cast<int> (VoiceEngine::Param::mod1Source);
// The distance from slot 1's source to slot 2's source. With the table's four entries per slot
// (source, destination, amount, curve), this is 4.
constexpr int paramsPerSlot = static_cast<int> (VoiceEngine::Param::mod2Source) - firstSlotParam;
// The slots must be the last parameters. With 4 slots of 4 entries, firstSlotParam + 16 must land
// exactly on Param::count, so nothing may follow them.
static_assert (firstSlotParam + pid::numModSlots * paramsPerSlot == static_cast<int> (VoiceEngine::Param::count));
} // namespace

// Builds one reader per parameter and points storedValues[i] at something that can always be
// loaded. That is the tree's raw value when the parameter exists, or else missingValues[i], which
// is set to the table's missing value. This lets takeParameterSnapshot load every entry the same
// way, with no null checks.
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
            // The default comes from the parameter's normalised default, mapped back into its own
            // range.
            reader.fallback = parameter->convertFrom0to1 (parameter->getDefaultValue());
        }

        readers[i] = reader;
        // This is stored before storedValues is pointed at it, so a missing parameter never reads
        // an unset value.
        missingValues[i].store (info.missing, std::memory_order_relaxed);
        storedValues[i] = reader.value != nullptr ? reader.value : &missingValues[i];
    }

    // updateLfoRate uses this range to turn the unmodulated rate into a 0..1 position. If the tree
    // has no such parameter, the range keeps what it held before.
    if (auto* rate = parameters.getParameter (vorlaps::pid::lfo1Rate))
        lfoRateRange = rate->getNormalisableRange();
}

void VoiceEngine::readBlockParameters() noexcept
{
    readParameterTargets();
    readInputTargets();
}

// Sets the smoothers' targets from the block's parameter values. The smoothers then step toward
// them one base-rate sample at a time in the control stage. Levels arrive in dB and are turned
// into gains here.
void VoiceEngine::readParameterTargets() noexcept
{
    // Returns a dB-to-gain converter with the given floor, handed to the memo together with the
    // raw dB value.
    auto level = [] (float floorDb) noexcept
    {
        return [floorDb] (float db) noexcept { return dbToGain (db, floorDb); };
    };

    smoother (Smooth::osc1Level).setTargetValue (memo.osc1Level.get (raw (Param::osc1Level), level (-90.0f)));
    smoother (Smooth::osc2Level).setTargetValue (memo.osc2Level.get (raw (Param::osc2Level), level (-90.0f)));
    smoother (Smooth::outputGain).setTargetValue (memo.outputGain.get (raw (Param::outputGain), level (-90.0f)));
    smoother (Smooth::driveGain).setTargetValue (memo.driveGain.get (raw (Param::driveGain), level (-90.0f)));
    // The sub level uses a lower floor (-110 dB) than the other levels (-90 dB).
    smoother (Smooth::subLevel).setTargetValue (memo.subLevel.get (raw (Param::subLevel), level (-110.0f)));
    smoother (Smooth::noiseLevel).setTargetValue (memo.noiseLevel.get (raw (Param::noiseLevel), level (-90.0f)));

    // These targets are not clamped here. Drive is later scaled by velocityDriveScale in
    // driveControls, and the others have matrix sums added to them in oscillatorControls and
    // cutoffSemitones.
    smoother (Smooth::drive).setTargetValue (raw (Param::drive));
    smoother (Smooth::osc2Detune).setTargetValue (raw (Param::osc2Detune));
    smoother (Smooth::osc2DetuneHz).setTargetValue (raw (Param::osc2DetuneHz));
    smoother (Smooth::filterEnvAmount).setTargetValue (raw (Param::filterEnvAmount));

    // These depths and amounts are held to 0..1 here. The control stage adds the matrix sums and
    // clamps them again.
    smoother (Smooth::osc1DcwDepth).setTargetValue (clampf (raw (Param::osc1DcwDepth), 0.0f, 1.0f));
    smoother (Smooth::osc2DcwDepth).setTargetValue (clampf (raw (Param::osc2DcwDepth), 0.0f, 1.0f));
    smoother (Smooth::oscDrift).setTargetValue (clampf (raw (Param::oscDrift), 0.0f, 1.0f));
    smoother (Smooth::subDcwDepth).setTargetValue (clampf (raw (Param::subDcwDepth), 0.0f, 1.0f));
    smoother (Smooth::filterReso).setTargetValue (clampf (raw (Param::filterReso), 0.0f, 1.0f));
    smoother (Smooth::lfo1Depth).setTargetValue (clampf (raw (Param::lfo1Depth), 0.0f, 1.0f));
    smoother (Smooth::noiseRouting).setTargetValue (clampf (raw (Param::noiseRouting), 0.0f, 1.0f));

    // The same 20..20000 Hz range that filterControls clamps the final, modulated cutoff to.
    cutoffSmoother.setTargetValue (clampf (raw (Param::filterCutoff), 20.0f, 20000.0f));

    // The base rate is held to 0.05..20 Hz. The matrix's rate term may take the sum out to
    // setLfoRate's 0.001..200 Hz.
    smoother (Smooth::lfo1Rate).setTargetValue (clampf (raw (Param::lfo1Rate), 0.05f, 20.0f));
    smoother (Smooth::lfo1Phase).setTargetValue (clampf (raw (Param::lfo1Phase), -180.0f, 180.0f));
    smoother (Smooth::osc1PulseWidth).setTargetValue (clampf (raw (Param::osc1PulseWidth), 0.05f, 0.95f));
    smoother (Smooth::osc2PulseWidth).setTargetValue (clampf (raw (Param::osc2PulseWidth), 0.05f, 0.95f));

    // The on/off switches become targets of exactly 0 or 1, so their smoothers fade driveWet and
    // filterWet between the dry and the processed signal.
    smoother (Smooth::driveEnabled).setTargetValue (raw (Param::driveEnabled) > 0.5f ? 1.0f : 0.0f);
    smoother (Smooth::filterEnabled).setTargetValue (raw (Param::filterEnabled) > 0.5f ? 1.0f : 0.0f);

    // These are read with getCurrentValue in setFilterEnvelopeParameters and skipped by
    // controlsStayPut. Times are held to 0..4 and sustain to 0..1.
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
    // For example, a bend of 60 becomes 48, and NaN becomes 0.
    smoother (Smooth::pitchBend).setTargetValue (std::isfinite (pitchBend) ? clampf (pitchBend, -48.0f, 48.0f) : 0.0f);
}

// Opens a host block. Only the first readParameters call inside it takes a snapshot.
void VoiceEngine::beginHostBlock() noexcept
{
    inHostBlock = true;
    parametersReadInHostBlock = false;
}

// Whether the parameters have changed since the last block read them. Within a host's block only
// its first render reads them (an idle block reads nothing).
bool VoiceEngine::readParameters() noexcept
{
    // std::exchange returns the old flag and sets it. The first call in a host block sees false
    // and takes the snapshot, and later calls return false. Outside a host block, every call takes
    // one.
    if (inHostBlock && std::exchange (parametersReadInHostBlock, true))
        return false;
    return takeParameterSnapshot();
}

// Returns whether any sanitised parameter value differs from the last one seen. The first call
// always returns true, because seenValuesValid starts the comparison as changed.
bool VoiceEngine::takeParameterSnapshot() noexcept
{
    // Most blocks find every stored value as it was: one pass over the bits settles it.
    bool moved = ! seenValuesValid;
    // This cheap pass compares raw bit patterns only. It loads every entry, including missing
    // ones, through storedValues.
    for (size_t i = 0; i < storedValues.size(); ++i)
        moved |= std::bit_cast<std::uint32_t> (storedValues[i]->load (std::memory_order_relaxed)) != seenBits[i];

    if (! moved)
        return false;

    // Equal bits give equal values; values also stay equal when only bits moved (a clamped
    // value moving further out of range, another NaN).
    bool changed = ! seenValuesValid;
    // Only reached when some bits moved. It records the new bits and compares the sanitised
    // values, which decide the result.
    for (size_t i = 0; i < readers.size(); ++i)
    {
        const float stored = storedValues[i]->load (std::memory_order_relaxed);
        seenBits[i] = std::bit_cast<std::uint32_t> (stored);
        // A missing parameter always reads its table value, and sanitise never sees it.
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

// Slot n's four parameters start at firstSlotParam + paramsPerSlot * n. For example, slot 2 reads
// its source, destination, amount and curve at offsets 8, 9, 10 and 11 past the first slot's
// source.
void VoiceEngine::readModSlots() noexcept
{
    for (size_t n = 0; n < modSlots.size(); ++n)
    {
        const int first = firstSlotParam + paramsPerSlot * (int) n;
        auto& slot = modSlots[n];
        slot.source = choice (raw (static_cast<Param> (first)));
        slot.destination = choice (raw (static_cast<Param> (first + 1)));
        // Amounts are held to -1..1. runModulation relies on |amount| at most 1 for the amp
        // factor's mix.
        slot.amount = clampf (raw (static_cast<Param> (first + 2)), -1.0f, 1.0f);
        slot.curve = choice (raw (static_cast<Param> (first + 3)));
    }
}

// Gives each envelope at index i the ADSR settings its entry points to. Indices 0, 1 and 6 share
// the dcw1 settings, 2, 3 and 7 share dcw2, and 4 uses amp.
void VoiceEngine::applyEnvelopeSettings() noexcept
{
    const juce::ADSR::Parameters dcw1 { raw (Param::osc1DcwAttack), raw (Param::osc1DcwDecay),
                                        raw (Param::osc1DcwSustain), raw (Param::osc1DcwRelease) };
    const juce::ADSR::Parameters dcw2 { raw (Param::osc2DcwAttack), raw (Param::osc2DcwDecay),
                                        raw (Param::osc2DcwSustain), raw (Param::osc2DcwRelease) };
    const juce::ADSR::Parameters amp { raw (Param::ampAttack), raw (Param::ampDecay),
                                       raw (Param::ampSustain), raw (Param::ampRelease) };

    // Index 5 is null because that envelope takes its settings from the filter smoothers (see
    // setFilterEnvelopeParameters), not from the raw parameters.
    const juce::ADSR::Parameters* settings[8] { &dcw1, &dcw1, &dcw2, &dcw2, &amp, nullptr, &dcw1, &dcw2 };
    for (int i = 0; i < 8; ++i)
        if (settings[i] != nullptr)
            envelopeControls[(size_t) i].setParameters (envelope (i), *settings[i]);

    // This runs last, so the filter envelope's settings are refreshed whenever the others are.
    setFilterEnvelopeParameters();
}

// The filter envelope follows its smoothers, which move once per block.
void VoiceEngine::setFilterEnvelopeParameters() noexcept
{
    // getCurrentValue does not step the smoothers, so calling this more than once per block leaves
    // them where they are.
    const juce::ADSR::Parameters filter { smoother (Smooth::filterAttack).getCurrentValue(),
                                          smoother (Smooth::filterDecay).getCurrentValue(),
                                          smoother (Smooth::filterSustain).getCurrentValue(),
                                          smoother (Smooth::filterRelease).getCurrentValue() };
    // Index 5 is the entry left null in applyEnvelopeSettings.
    envelopeControls[5].setParameters (filterEnvelope, filter);
}

// Both sides of each oscillator get the same wave, and the sub's two sides get the same mode and
// wave.
void VoiceEngine::setOscillatorWaves() noexcept
{
    const float* gains = waveshapeGains();
    auto setWave = [gains] (PdOscillator& osc, int wave) noexcept
    {
        osc.wave = wave;
        // Waves 0..8 take their gain from the table, and any other wave number plays at gain 1.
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

// With snap, the modes, the drive position and the sub routing jump, and no crossfade counter
// runs. Without it, a changed position or routing starts a counter. While drivePositionCounter is
// at least 1, filterControls also works out the second stage pair's coefficients, and
// controlsStayPut refuses steady blocks.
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

    // The counter restarts only on an actual change, so the same position in a later block leaves
    // a running fade alone.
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

// The per-block mode update. Unlike snapModes, it leaves sync and the non-filter envelope settings
// as they are.
void VoiceEngine::updateModes() noexcept
{
    setOscillatorWaves();
    setStageModes (false);
}

void VoiceEngine::snapModes() noexcept
{
    setOscillatorWaves();
    applyEnvelopeSettings();

    // Sync is read only here, in snapModes, so updateModes leaves a changed sync setting until the
    // next snap.
    const bool sync1 = raw (Param::syncOsc1) > 0.5f;
    const bool sync2 = raw (Param::syncOsc2) > 0.5f;
    oscillators[0].syncEnabled = oscillators[1].syncEnabled = sync1;
    oscillators[2].syncEnabled = oscillators[3].syncEnabled = sync2;

    setStageModes (true);
}

// The per-sample factor of a one-pole glide. At 48000 Hz and 0.1 s it is 1 - exp(-1/4800), about
// 0.000208. A time of 0 or less gives 1, a jump, and times above 2 s count as 2 s.
void VoiceEngine::updateGlide() noexcept
{
    const float t = raw (Param::glideTime);
    glideCoefficient = t > 0.0f ? 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * std::min (t, 2.0f)))
                                : 1.0f;
}

int VoiceEngine::octaveShift() const noexcept
{
    // Choice 2 is no shift. Choice 0 gives -24 semitones, and choice 4 gives +24.
    return (choice (raw (Param::octave)) - 2) * 12;
}

// freeRate carries the matrix term, while rawRate is the smoothed rate alone. Only rawRate becomes
// the normalised position passed to the LFO beside the free rate.
void VoiceEngine::updateLfoRate (float freeRate, float rawRate, float phaseDegrees) noexcept
{
    // The same inputs as last time would set the LFO to what it already is.
    const std::array<float, 5> inputs { freeRate, rawRate, phaseDegrees, raw (Param::lfo1Shape), raw (Param::lfo1Sync) };
    // NaN inputs never compare equal, so they always pass through to the LFO.
    if (std::equal (inputs.begin(), inputs.end(), memo.lfoRateInputs.begin(),
                    [] (float a, float b) noexcept { return juce::exactlyEqual (a, b); }))
        return;
    memo.lfoRateInputs = inputs;

    const float position = memo.lfoRatePosition.get (rawRate, [this] (float v) noexcept
                                                     { return lfoRateRange.convertTo0to1 (v); });
    lfo.updateRate (freeRate, position, phaseDegrees, inputs[3], inputs[4]);
}

// The order matters. Parameters are read before the note, glide and modes use them, and the
// held-control check and the steady decision come last, after every smoother target is set.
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
        // The filter envelope follows its smoothers even in blocks where no parameter changed.
        setFilterEnvelopeParameters();
    }
    // Wheel, aftertouch and bend are not parameters, so the snapshot cannot see them and they are
    // read every block.
    readInputTargets();

    if (currentNote >= 0)
    {
        // For example, note 60 with octave choice 3 becomes 72, giving keyValue = 72/127, about
        // 0.567. Notes outside 0..127 are clamped.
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
        // The block starts the LFO at the unmodulated rate (free rate equal to raw rate). From the
        // first sample on, setLfoRate adds the matrix term.
        updateLfoRate (rate, rate, smoother (Smooth::lfo1Phase).getCurrentValue());
    }

    BlockSettings block;
    // Mode choice 1 means ring. Any nonzero detune mode means detune in Hz, and stereo choice 1
    // means mono.
    block.ring = choice (raw (Param::mode)) == 1;
    block.hzDetune = choice (raw (Param::detuneMode)) != 0;
    block.mono = choice (raw (Param::stereoMode)) == 1;
    block.autoMakeup = raw (Param::driveAutoMakeup) > 0.5f;

    // The slots that take part: a source, a destination and an amount.
    for (const auto& slot : modSlots)
        if (slot.source != 0 && slot.destination != 0 && ! juce::exactlyEqual (slot.amount, 0.0f))
            block.slots[block.numActive++] = { slot.source, slot.destination, slot.amount, slot.curve == 1 };

    // While this is set, advanceSources re-sets the LFO rate at every sample instead of only at
    // samples 0 and 1.
    block.lfoRateMoves = ! reuseSteadyControls || smoother (Smooth::lfo1Rate).isSmoothing()
                         || smoother (Smooth::lfo1Phase).isSmoothing();
    for (int k = 0; k < block.numActive; ++k)
        block.lfoRateMoves = block.lfoRateMoves || block.slots[k].destination == modDestLfo1Rate;

    // One side serves both when they are identical and stay so for the block.
    block.mirrored = shareIdenticalSides && sidesMatch && sidesWillGetTheSameInputs (block.mono, block.hzDetune);

    // Any parameter change, or a controller that moved since the held block, counts as an input
    // move.
    if (parametersChanged || controllersMovedSinceHeld())
        eventHappened (Event::blockInputsMoved);
    // A block continues only if the previous block stored its controls through holdControls(true).
    block.steady = ! retriggerFading() && controlsStayPut (block);
    block.continues = block.steady && held.valid;

    // Only the destinations in use are ever written; the rest stay 0. A block that continues
    // keeps the sums its held controls came from.
    if (! block.continues)
        modulation.sums.fill (0.0f);
    return block;
}

// False whenever something would give the left and right oscillators different inputs during the
// block. steadyAt requires a smoother to be at rest on exactly the given value. modulated checks
// every active slot in modSlots, not only the block's slots.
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
    if (! steadyAt (Smooth::oscDrift, 0.0f) || modulated (modDestDrift))
        return false;

    // Each side has its own noise.
    if (! (steadyAt (Smooth::noiseLevel, 0.0f) || steadyAt (Smooth::noiseRouting, 1.0f)))
        return false;

    // "wide" detunes oscillator 2 right the other way.
    if (! mono)
    {
        // With zero Hz detune, up and down both equal f, so oscillator 2 right plays what
        // oscillator 2 left does.
        if (hzDetune && (! steadyAt (Smooth::osc2DetuneHz, 0.0f) || modulated (modDestOsc2DetuneHz)))
            return false;
        // With zero cents, the factor k is 1 and up equals down.
        if (! hzDetune && (! steadyAt (Smooth::osc2Detune, 0.0f) || modulated (modDestOsc2Detune)))
            return false;
    }

    return true;
}

// Whether a controller has moved since the last block held its controls.
bool VoiceEngine::controllersMovedSinceHeld() noexcept
{
    // Compared with the values holdControls stored for the last steady block.
    return ! juce::exactlyEqual (smoother (Smooth::modWheel).getCurrentValue(), held.wheel)
           || ! juce::exactlyEqual (smoother (Smooth::aftertouch).getCurrentValue(), held.touch)
           || ! juce::exactlyEqual (smoother (Smooth::pitchBend).getCurrentValue(), held.bend);
}

// Keeps the step settings and controller values of a steady block so the next block can continue
// from them. A block that is not steady clears held.valid.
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
    // A running drive-position crossfade changes the filter coefficients needed from sample to
    // sample.
    if (! reuseSteadyControls || drivePositionCounter >= 1)
        return false;

    for (int k = 0; k < block.numActive; ++k)
        if (sourceMovesBySample (block.slots[k].source))
            return false;

    // A glide still under way moves the pitch at every sample.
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
    // The cutoff has its own smoother, outside the Smooth array.
    return ! cutoffSmoother.isSmoothing();
}
