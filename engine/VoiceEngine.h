#pragma once

#include "engine/Crossfade.h"
#include "engine/DcBlocker.h"
#include "engine/DriveStage.h"
#include "engine/EnvelopeControl.h"
#include "engine/HalfBandDownsampler.h"
#include "engine/Lfo.h"
#include "engine/Memo.h"
#include "engine/ModRouting.h"
#include "engine/NoiseSource.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterReader.h"
#include "engine/PdOscillator.h"
#include "engine/SubOscillator.h"
#include "engine/VoiceFilter.h"
#include "engine/Waveshapes.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <limits>
#include <vector>

// The monophonic voice.
//
// Four phase-distortion oscillators (oscillator 1 and 2, left and right), two sub oscillators,
// noise, mix or ring modulation, and drive and filter in either order run at twice the sample
// rate inside JUCE's oversampler. Envelopes, the LFO, the modulation matrix, the smoothing of
// parameters, the post-filter noise, the amplitude and the output DC blocking run at the base
// rate.
//
// The code, by stage: VoiceEngine.cpp set-up, notes, the entry point of rendering (with a map of
// its render paths) and the output; VoiceParameters.cpp the parameters and per-block settings;
// VoiceModulation.cpp the control stage (modulation sources and matrix, the controls of the
// oscillators, drive and filter); VoiceOscillators.cpp the oscillators' steps and stretches;
// VoicePaths.cpp the three render paths with the mix and chain they run.
//
// Everything here runs on the audio thread. prepare() sizes every buffer; render(), noteOn() and
// noteOff() never allocate or lock. Parameters are read through raw-value pointers cached in
// prepare(), once per block (a few once per sample), never looked up by id while rendering.
struct VoiceEngine
{
    explicit VoiceEngine (juce::AudioProcessorValueTreeState& state);

    void prepare (double newSampleRate, int maximumBlockSize);

    // The oversampler's latency, truncated to whole samples.
    int latencySamples() const noexcept;

    // Adds numSamples samples of the voice into the buffer from startSample on. Does nothing
    // (and moves no state) while the amplitude envelope is idle or the buffer has no channels,
    // and stops at the sample where the envelope falls idle, so that the sound does not depend on
    // where the host's blocks end. A stretch longer than prepare's maximum block size is rendered
    // in several passes.
    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // The host's block: the parameters are read once, by its first render, and every render
    // until its end takes that reading, however many pieces its events split it into. A render
    // outside a host's block reads them itself.
    void beginHostBlock() noexcept;
    void endHostBlock() noexcept { inHostBlock = false; }

    void noteOn (int note, float newVelocity, bool legato) noexcept;
    void noteOff() noexcept;

    //==============================================================================
    // The parameters the engine reads, in layout order.
    enum class Param : int
    {
        osc1Wave, osc1DcwDepth, osc1DcwAttack, osc1DcwDecay, osc1DcwSustain, osc1DcwRelease,
        osc1Level, osc1PulseWidth, syncOsc1,
        osc2Wave, osc2DcwDepth, osc2DcwAttack, osc2DcwDecay, osc2DcwSustain, osc2DcwRelease,
        osc2Level, osc2Detune, osc2DetuneHz, detuneMode, osc2PhaseOffset, osc2PulseWidth, syncOsc2,
        oscDrift,
        subMode, subWave, subDcwDepth, subLevel, subRouting,
        noiseLevel, noiseColour, noiseRouting,
        mode,
        driveEnabled, drive, velToDrive, driveGain, driveAutoMakeup, driveMode, drivePosition,
        filterEnabled, filterCutoff, filterReso, filterEnvAmount, velToFilterEnv, filterModel,
        filterAttack, filterDecay, filterSustain, filterRelease,
        ampAttack, ampDecay, ampSustain, ampRelease,
        glideTime, phaseMode, stereoMode, octave, outputGain,
        lfo1Rate, lfo1Depth, lfo1Shape, lfo1Sync, lfo1Phase, lfo1Retrig,
        mod1Source, mod1Dest, mod1Amount, matrix1Curve,
        mod2Source, mod2Dest, mod2Amount, matrix2Curve,
        mod3Source, mod3Dest, mod3Amount, matrix3Curve,
        mod4Source, mod4Dest, mod4Amount, matrix4Curve,
        count
    };

    // The linear smoothers, in the order they are declared.
    enum class Smooth : int
    {
        osc1Level, osc2Level, subLevel, drive, osc2Detune, osc2DetuneHz,
        osc1DcwDepth, osc2DcwDepth, oscDrift, subDcwDepth,
        filterReso, filterEnvAmount, outputGain, modWheel, aftertouch, pitchBend,
        lfo1Rate, lfo1Depth, lfo1Phase, noiseLevel, noiseRouting,
        osc1PulseWidth, osc2PulseWidth, driveGain,
        driveEnabled, filterEnabled,
        filterAttack, filterDecay, filterSustain, filterRelease,
        count
    };

    struct ModSlot
    {
        int source = modSourceOff;     // ModSource
        int destination = modDestOff;  // ModDestination
        float amount = 0.0f;  // -1..1
        int curve = 0;        // 0 "lin", 1 "exp"
    };

    // The drive stage and the filter of both sides; the voice holds two such pairs so that a change
    // of the drive position can crossfade between the two chain orders.
    struct StagePair
    {
        StereoDriveStage drive;   // lane 0 left, 1 right
        StereoVoiceFilter filter; // likewise
    };

    //==============================================================================
    juce::AudioProcessorValueTreeState& parameters;

    // Oscillator 1 left, 1 right, 2 left, 2 right.
    std::array<PdOscillator, 4> oscillators;
    SubOscillator subLeft, subRight;
    DcBlocker mixBlockerLeft, mixBlockerRight, outputBlockerLeft, outputBlockerRight;
    NoiseLanes noise; // lane 0 the left side's generator, lane 1 the right side's
    // [0] is the pair in use; [1] carries the new chain order while the drive position fades.
    std::array<StagePair, 2> stagePairs;

    juce::ADSR ampEnvelope, filterEnvelope, dcw1ModEnvelope, dcw2ModEnvelope;
    Lfo lfo;

    // The oversampler hands out the buffer at the doubled rate and reports the latency; the way
    // down runs through the downsampler, which filters as the oversampler would.
    juce::dsp::Oversampling<float> oversampling;
    juce::dsp::AudioBlock<float> oversampled; // the oversampler's buffer, two channels at twice the capacity
    HalfBandDownsampler downsampler;

    std::array<juce::SmoothedValue<float>, (size_t) Smooth::count> smoothers;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> cutoffSmoother;

    // Written by the processor. A tempo that is not a positive number counts as 120 BPM.
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBend = 0.0f;
    float tempoBpm = 0.0f;

    double sampleRate = 44100.0;

    float glidedNote = 0.0f;
    float targetNote = 0.0f;
    float glideCoefficient = 1.0f;
    float velocity = 1.0f;
    float keyValue = 0.5f;
    float velocityFilterEnvScale = 1.0f;
    float velocityDriveScale = 1.0f;

    int currentNote = -1;

    int drivePosition = 0, previousDrivePosition = 0;
    int subRouting = 0, previousSubRouting = 0;
    int drivePositionCounter = 0, drivePositionLength = 1;
    int subRoutingCounter = 0, subRoutingLength = 1;
    int declickLength = 1, declickCounter = 0;

    std::array<ModSlot, vorlaps::pid::numModSlots> modSlots {};

    std::array<ParameterReader, (size_t) Param::count> readers {};
    juce::NormalisableRange<float> lfoRateRange { 0.05f, 20.0f };

    float lfoRateModulation = 0.0f;
    float lfoDepthModulation = 0.0f;
    float osc2PhaseModulation = 0.0f;

    // Oscillator 1 left, 1 right, 2 left, 2 right (their DCW envelopes), amplitude, filter,
    // the DCW modulation copies of oscillator 1 and 2: the order of note-on and note-off.
    static constexpr int ampEnvelopeIndex = 4;
    std::array<EnvelopeControl, 8> envelopeControls;

    juce::AudioBuffer<float> workBuffer;
    // Per base-rate sample: the amplitude and the gain of the noise after the chain (from the
    // control stage).
    std::vector<float> ampGains, postNoiseGains;
    // The block's noise, drawn ahead: three draws of the generators per base-rate sample j, in
    // the order they are taken, [3j] the noise after the chain, [3j + 1] and [3j + 2] the noise
    // into the mix at its two oversampled steps; lane 0 the left side, lane 1 the right.
    std::vector<Lanes4> noiseDraws;

    //==============================================================================
    float raw (Param p) const noexcept { return readers[(size_t) p].read(); }
    juce::SmoothedValue<float>& smoother (Smooth s) noexcept { return smoothers[(size_t) s]; }
    juce::ADSR& envelope (int index) noexcept;

    void readBlockParameters() noexcept;
    void readModSlots() noexcept;
    void applyEnvelopeSettings() noexcept;
    void updateModes() noexcept;
    void snapModes() noexcept;
    void updateGlide() noexcept;
    void updateLfoRate (float freeRate, float rawRate, float phaseDegrees) noexcept;
    void snapSmoothers() noexcept;
    int octaveShift() const noexcept;

    // When the right side is in exactly the state of the left and gets the same inputs for a
    // whole block (no drift, no noise before the chain, both oscillator 2 instances at one
    // pitch), its samples are the left side's, so the voice computes the left side and copies
    // its state over the right one. The sides start alike at prepare; once they have parted,
    // they stay apart until the next prepare. Tests turn this off to compare the shortcut with
    // the full computation.
    bool shareIdenticalSides = true;

    // When nothing the control stage reads can move during a block (no smoother ramping, the
    // glide settled, no modulation from the LFO or the DCW envelopes, no drive-position fade),
    // the voice works the controls out at the block's first sample and keeps them; per sample it
    // only runs what moves anyway (the envelopes, the LFO, the noise, the amplitude) and the
    // filter's cutoff when the filter envelope moves it. Likewise, in any block, the LFO's rate
    // is set only while something moves it. The samples are those of the full computation.
    // Tests turn this off to compare the two.
    bool reuseSteadyControls = true;

    // When the controls move within a block, the voice works out the control stage for a
    // stretch of samples first, then runs the oscillators, the mix and the chain over the
    // stretch, each taking its controls sample by sample. The samples are those of working
    // through the block one sample at a time. Tests turn this off to compare the two.
    bool batchMovingControls = true;

private:
    // What the base-rate samples of one block share.
    struct BlockSettings
    {
        struct ActiveSlot
        {
            int source;
            int destination;
            float amount;
            bool exponential;
        };

        ActiveSlot slots[vorlaps::pid::numModSlots] {};  // the slots with a source, a destination and an amount
        int numActive = 0;
        bool ring = false, hzDetune = false, mono = false, autoMakeup = false;
        bool mirrored = false;   // one side computed for both
        bool steady = false;     // the controls of the first sample hold for the whole block
        bool continues = false;  // steady, and the last block's held controls still stand
        bool lfoRateMoves = false; // a smoother or a slot moves the LFO's rate or phase offset
    };

    // The modulation sources of one base-rate sample that move by themselves.
    struct ModulationSources
    {
        float wheel, touch, dcw1Env, dcw2Env, lfoValue, lfoDepth;
    };

    // What the oversampled steps of one base-rate sample share.
    struct StepSettings
    {
        float level1, level2, levelSub, preNoise, postNoise, outputGain;
        float driveOutputGain, driveWet, filterWet;
        bool ring;
    };

    // The matrix's sums per destination, kept through a block, and the product of its "amp"
    // factors for the current sample.
    struct Modulation
    {
        std::array<float, ::numModDestinations> sums {};
        float ampFactor = 1.0f;
    } modulation;

    // The filter envelope's and the matrix's semitones on the cutoff at the last setting.
    float filterSemitones = std::numeric_limits<float>::quiet_NaN();

    // The controls a steady block held, kept for the next block: when that block is steady too
    // and nothing has changed in between (no parameter, no note, no controller), its first
    // sample would work out the same controls, so it keeps these and only steps on.
    struct HeldControls
    {
        StepSettings step {};
        float wheel = 0.0f, touch = 0.0f, bend = 0.0f;
        bool valid = false;
    } held;

    void cacheParameters();

    // What can leave the held controls or a memo stale happens at an event: a prepare (a new
    // rate, new parameter pointers), a note on or off (the note, the velocity, the envelopes), or
    // a block that finds a parameter or a controller moved. Every event passes through
    // eventHappened, the one place that forgets what it makes stale. (A memo otherwise never
    // goes stale: its key holds everything its value depends on.)
    enum class Event { prepare, note, blockInputsMoved };
    void eventHappened (Event event) noexcept;
    bool controllersMovedSinceHeld() noexcept;

    // One block, in stages: the per-block settings; per base-rate sample the control stage (the
    // modulation, the oscillators', drive's and filter's settings, the amplitude and the noise)
    // and two oversampled steps (the oscillators, then mix and chain); then down from the doubled
    // rate and into the host buffer. In a steady block the oscillators run a stretch of steps
    // ahead of the control stage and the mix; in a moving one the control stage runs a stretch
    // ahead of the oscillators, the mix and the chain.
    void renderBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;
    BlockSettings beginBlock() noexcept;
    // What the control stage works out for one base-rate sample: the oscillators' controls, the
    // chain's, and the settings of its oversampled steps.
    struct OscillatorControls
    {
        std::array<float, 4> frequency; // oscillator 1 left, 1 right, 2 left, 2 right
        float dcwDepth1, dcwDepth2, pulseWidth1, pulseWidth2, drift;
        float subFrequency, subDcw;      // the sub's: oscillator 1's frequency before detune
    };

    struct FilterControls
    {
        float resonance = 0.0f;
        bool lowPass = false, phase = false; // the coefficient sets the filters read
        VoiceFilter::LowPassCoefficients lowPassCoefficients;
        VoiceFilter::PhaseCoefficients phaseCoefficients;
    };

    struct ChainControls
    {
        float driveInputGain;
        FilterControls filter;
    };

    struct SampleControls
    {
        StepSettings step;
        OscillatorControls oscillators;
        ChainControls chain;
    };

    SampleControls controlStep (const BlockSettings& block, int j) noexcept;
    void steadyControlStep (const StepSettings& step, int j) noexcept;
    bool controlsStayPut (const BlockSettings& block) const noexcept;
    void holdControls (bool steady, const StepSettings& step) noexcept;
    void writeSampleGains (const StepSettings& step, int j) noexcept;
    float nextGlidedNote() const noexcept { return glidedNote + (targetNote - glidedNote) * glideCoefficient; }
    void runModulation (const BlockSettings& block, int j) noexcept;
    ModulationSources advanceSources (const BlockSettings& block, int j) noexcept;
    void setLfoRate() noexcept;
    float cutoffSemitones (float filterEnv) noexcept;
    OscillatorControls oscillatorControls (const BlockSettings& block) noexcept;
    float driveControls (const BlockSettings& block, StepSettings& step) noexcept;
    FilterControls filterControls (float filterEnv) noexcept;
    static void giveSideControls (PdOscillator& osc1, PdOscillator& osc2, SubOscillator& sub,
                                  const OscillatorControls& c, int side) noexcept;
    void giveOscillatorControls (const OscillatorControls& c) noexcept;
    void giveFilterControls (const FilterControls& c) noexcept;
    void giveChainControls (const ChainControls& c) noexcept;
    void giveControls (const SampleControls& c) noexcept;
    // The stage pairs that run: the second only while the drive position fades. The control
    // stage runs at every sample of a fading block before its oversampled steps, so the second
    // pair has its settings from the first sample of a fade on.
    int pairsInUse() const noexcept { return drivePositionCounter >= 1 ? 2 : 1; }
    void writeOutput (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    // The oscillators' and subs' values of one oversampled step, by Value. Each right-hand value
    // follows its left-hand one, so that a mirrored step reads the left one for both.
    struct Value
    {
        enum : size_t { osc1Left, osc1Right, osc2Left, osc2Right, subLeft, subRight, count };
    };
    using OscillatorValues = std::array<float, Value::count>;

    // What the steps of one side's oscillators in a stretch leave for their values.
    struct StepRecords
    {
        PdOscillator::StepRecord osc1 {}, osc2 {};
        SubOscillator::StepRecord sub {};
    };

    // The values of a stretch of oversampled steps, worked out ahead of the mix, and the
    // controls of its base-rate samples when they move: a stretch covers up to `samples`
    // base-rate samples. Under drift, the four oscillators' increments of its steps are worked
    // out ahead too (lane k for oscillator k).
    struct Stretch
    {
        static constexpr int samples = 64;
        using Values = std::array<float, 2 * samples>;
        std::array<Values, Value::count> values {}; // by Value
        std::array<SampleControls, samples> controls {};
        std::array<Lanes4, 2 * samples> increments {};
        StepRecords records {};
    } stretch;

    void renderSampleBySample (const BlockSettings& block, int length, float* upLeft, float* upRight) noexcept;
    void renderSteadySamples (const BlockSettings& block, int length, float* upLeft, float* upRight,
                              StepSettings& step) noexcept;
    int samplesWhileActive (int numSamples) const noexcept;
    template <bool mirrored>
    OscillatorValues renderOscillatorStep() noexcept;
    template <bool mirrored>
    static OscillatorValues stepOscillators (std::array<PdOscillator, 4>& oscs, SubOscillator& left,
                                             SubOscillator& right) noexcept;
    template <bool mirrored>
    OscillatorValues fadeFromOutgoing (const OscillatorValues& incoming) noexcept;
    void renderMovingSamples (const BlockSettings& block, int length, float* upLeft, float* upRight) noexcept;
    bool chainSettingsMoveOnlyByControls() const noexcept;
    void runMovingChain (int samples) noexcept;
    void runChainStep (StagePair& pair, int i, const StepSettings& settings) noexcept;
    template <bool moving, bool drifting>
    static void renderSideStretch (PdOscillator& osc1, PdOscillator& osc2, SubOscillator& sub,
                                   const SampleControls* controls, const Lanes4* increments, int side,
                                   StepRecords& records, float* __restrict out1, float* __restrict out2, float* __restrict outSub,
                                   int samples) noexcept;
    void renderOscillatorStretch (bool mirrored, int samples, const SampleControls* controls) noexcept;
    bool driftIncrementsAhead (bool mirrored, int samples, const SampleControls* controls) noexcept;
    template <bool mirrored>
    OscillatorValues stretchValues (int i) const noexcept;
    template <bool mirrored>
    void mixAndChain (const StepSettings& settings, const OscillatorValues& osc, int index, float& left, float& right) noexcept;

    bool takeParameterSnapshot() noexcept;
    void readParameterTargets() noexcept;
    void readInputTargets() noexcept;
    void setFilterEnvelopeParameters() noexcept;

    bool sidesWillGetTheSameInputs (bool mono, bool hzDetune) const noexcept;
    void copyLeftSideToRight() noexcept;
    static void copyLeftOscillatorsToRight (std::array<PdOscillator, 4>& oscs, SubOscillator& left,
                                            SubOscillator& right) noexcept;
    static void pairSyncPartners (std::array<PdOscillator, 4>& oscs) noexcept;
    void setOscillatorWaves() noexcept;
    void setStageModes (bool snap) noexcept;
    void resetPhases() noexcept;
    void startRetriggerFade() noexcept;

    // A note that resets the phases of a sounding voice would step its waveform at once. Instead,
    // the oscillators as they were before the reset play on, holding the controls they had, and
    // fade out linearly while the reset ones fade in over `length` oversampled steps (the length
    // of the declick; linear, so that a waveform crossfaded with a copy of itself keeps its level,
    // and so that no step of the fade is steeper than it must be). The blocks of the fade work
    // sample by sample.
    struct OutgoingOscillators
    {
        std::array<PdOscillator, 4> oscillators;
        SubOscillator subLeft, subRight;
        int counter = 0, length = 1; // steps left, of length
    } outgoing;
    bool retriggerFading() const noexcept { return outgoing.counter > 0; }

    struct Memos
    {
        Memo osc1Level, osc2Level, subLevel, noiseLevel, outputGain, driveGain; // dB to gain
        Memo subLevelMod, osc1LevelMod, osc2LevelMod, outputMod, noiseLevelMod; // dB sums to factors
        Memo noteHz, pitchFactor, centsFactor, driveInputGain, cutoffFactor, lfoRatePosition;
        ModeMemo makeup; // by the drive curve
        static constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        std::array<float, 5> lfoRateInputs { nan, nan, nan, nan, nan }; // the last updateLfoRate's
        float lowPassCutoff = std::numeric_limits<float>::quiet_NaN();
        float phaseCutoff = std::numeric_limits<float>::quiet_NaN();
        VoiceFilter::LowPassCoefficients lowPass;
        VoiceFilter::PhaseCoefficients phase;
    } memo;

    int renderCapacity = 0;

    // In a block whose controls hold, the oversampled steps leave the drive and filter for
    // later: each writes its chain input here and the part after the chain into the oversampled
    // buffer, and the chain then runs over the whole stretch in one tight loop (before anything
    // moves its settings: the cutoff, the end of the block), where the filters' serial arithmetic
    // of several samples overlaps. A moving block does the same per stretch, handing the chain
    // each sample's controls as it goes. The samples are those of running it step by step.
    struct DeferredChain
    {
        bool deferring = false;
        bool mirrored = false;
        int from = 0, to = 0;      // oversampled indices written but not yet through the chain
        float* left = nullptr;     // the oversampled buffer
        float* right = nullptr;
        StepSettings settings {};
    } chain;
    std::vector<float> chainInputLeft, chainInputRight;

    void runDeferredChain() noexcept;

    // The raw values seen by the last block: when none has changed, the per-block reading, the
    // modes and the envelope settings would change nothing and are skipped.
    std::array<float, (size_t) Param::count> seenValues {};
    bool seenValuesValid = false;
    bool inHostBlock = false;               // between beginHostBlock and endHostBlock
    bool parametersReadInHostBlock = false; // a render of this host block has read them
    bool readParameters() noexcept;

    // Where each parameter's stored value lives (for a parameter missing from the tree, a
    // constant of the engine's own), and the bits of the stored values the last block saw: a
    // block compares these first, and reads and clamps the values only when one has moved.
    std::array<const std::atomic<float>*, (size_t) Param::count> storedValues {};
    std::array<std::atomic<float>, (size_t) Param::count> missingValues {};
    std::array<std::uint32_t, (size_t) Param::count> seenBits {};

    // The right side's state equals the left side's (set at prepare and by every shared block).
    bool sidesMatch = false;

    JUCE_DECLARE_NON_COPYABLE (VoiceEngine)
};
