// The voice's control stage: the modulation sources and matrix of each base-rate sample, and the
// oscillators', drive's and filter's controls worked out from them.

#include "engine/VoiceEngine.h"
#include "engine/VoiceEngineDetail.h"

#include <cmath>
#include <iterator>

using namespace voicedetail;

namespace
{
// The term of each ModDestination per unit of amount times source, in its order.
constexpr float destinationScale[] {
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
static_assert (std::size (destinationScale) == numModDestinations, "one scale per ModDestination, in its order");

// The factor of a level modulation of m dB: exactly 1 for no modulation, silence at -90 dB.
template <typename MemoType>
inline float levelFactor (MemoType& memo, float m) noexcept
{
    if (juce::exactlyEqual (m, 0.0f))
        return 1.0f;
    return memo.get (m, [] (float db) noexcept { return dbToGain (db, -90.0f); });
}
} // namespace

VoiceEngine::SampleControls VoiceEngine::controlStep (const BlockSettings& block, int j) noexcept
{
    glidedNote = nextGlidedNote();

    const float filterEnv = filterEnvelope.getNextSample();
    runModulation (block, j);
    const auto& sums = modulation.sums;
    osc2PhaseModulation = sums[modDestOsc2Phase];

    SampleControls controls;
    controls.oscillators = oscillatorControls (block);

    StepSettings& step = controls.step;
    step.ring = block.ring;

    // Levels.
    step.level1 = smoother (Smooth::osc1Level).getNextValue() * levelFactor (memo.osc1LevelMod, sums[modDestOsc1Level]);
    step.level2 = smoother (Smooth::osc2Level).getNextValue() * levelFactor (memo.osc2LevelMod, sums[modDestOsc2Level]);
    step.levelSub = smoother (Smooth::subLevel).getNextValue() * levelFactor (memo.subLevelMod, sums[modDestSubLevel]);

    controls.chain.driveInputGain = driveControls (block, step);
    controls.chain.filter = filterControls (filterEnv);

    step.outputGain = smoother (Smooth::outputGain).getNextValue() * levelFactor (memo.outputMod, sums[modDestOutput]);
    lfoRateModulation = sums[modDestLfo1Rate];
    lfoDepthModulation = sums[modDestLfo1Depth];

    // Noise: what goes after the chain is drawn at the base rate.
    const float noiseRouting = clampf (smoother (Smooth::noiseRouting).getNextValue(), 0.0f, 1.0f);
    const float noiseGain = smoother (Smooth::noiseLevel).getNextValue() * levelFactor (memo.noiseLevelMod, sums[modDestNoiseLevel]);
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
    const float sources[numModSources] { 0.0f, velocity, keyValue, s.wheel, s.touch,
                                         s.lfoValue * clampf (s.lfoDepth + lfoDepthModulation, 0.0f, 1.0f),
                                         s.dcw1Env, s.dcw2Env };

    for (int k = 0; k < block.numActive; ++k)
        if (block.slots[k].destination > modDestOff && block.slots[k].destination < numModDestinations)
            sums[(size_t) block.slots[k].destination] = 0.0f;

    for (int k = 0; k < block.numActive; ++k)
    {
        const auto& slot = block.slots[k];
        float x = (slot.source > modSourceOff && slot.source < numModSources) ? sources[slot.source] : 0.0f;
        if (slot.exponential)
            x = x * std::abs (x);

        if (slot.destination == modDestAmp)
        {
            const float a = std::abs (slot.amount);
            modulation.ampFactor *= (1.0f - a) + a * (slot.amount >= 0.0f ? x : 1.0f - x);
        }
        else if (slot.destination > modDestOff && slot.destination < numModDestinations)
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
    const float pitch = sums[modDestPitch] + bend;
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
        const float d = detuneHz + sums[modDestOsc2DetuneHz];
        up = f + d;
        down = f - d;
    }
    else
    {
        const float k = memo.centsFactor.get (cents + sums[modDestOsc2Detune], [] (float c) noexcept
                                              { return std::exp2 (c / 1200.0f); });
        up = f * k;
        down = f / k;
    }
    OscillatorControls c;
    c.frequency = { f, f, up, block.mono ? up : down };
    c.subFrequency = f;

    // Per-oscillator settings.
    c.dcwDepth1 = clampf (smoother (Smooth::osc1DcwDepth).getNextValue() + sums[modDestOsc1Dcw], 0.0f, 1.0f);
    c.dcwDepth2 = clampf (smoother (Smooth::osc2DcwDepth).getNextValue() + sums[modDestOsc2Dcw], 0.0f, 1.0f);
    c.drift = clampf (smoother (Smooth::oscDrift).getNextValue() + sums[modDestDrift], 0.0f, 1.0f);
    c.subDcw = clampf (smoother (Smooth::subDcwDepth).getNextValue() + sums[modDestSubDcw], 0.0f, 1.0f);
    c.pulseWidth1 = clampf (smoother (Smooth::osc1PulseWidth).getNextValue() + sums[modDestOsc1Pw], 0.05f, 0.95f);
    c.pulseWidth2 = clampf (smoother (Smooth::osc2PulseWidth).getNextValue() + sums[modDestOsc2Pw], 0.05f, 0.95f);
    return c;
}

// The drive amount, its makeup and output gain; gives the drive stages' input gain.
float VoiceEngine::driveControls (const BlockSettings& block, StepSettings& step) noexcept
{
    const float driveDb = smoother (Smooth::drive).getNextValue() * velocityDriveScale + modulation.sums[modDestDrive];
    const float inputGain = memo.driveInputGain.get (driveDb, [] (float db) noexcept
                                                     { return DriveStage::inputGainForDrive (db); });
    float makeup = 1.0f;
    if (block.autoMakeup && driveDb > 0.01f)
    {
        const int curve = stagePairs[0].drive.mode;
        makeup = memo.makeup.get (curve, driveDb, [curve] (float db) noexcept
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

    c.resonance = clampf (smoother (Smooth::filterReso).getNextValue() + sums[modDestResonance], 0.0f, 1.0f);
    return c;
}

// The filter envelope's and the matrix's offset of the cutoff, in semitones.
float VoiceEngine::cutoffSemitones (float filterEnv) noexcept
{
    const auto& sums = modulation.sums;
    const float envAmount = smoother (Smooth::filterEnvAmount).getNextValue();
    return (envAmount * velocityFilterEnvScale + sums[modDestFilterEnv]) * filterEnv + sums[modDestCutoff];
}
