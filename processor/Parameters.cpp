/*
 * Defines the parameter set: the choice lists for each discrete parameter, helpers that build
 * float, choice and bool parameters and log-skewed ranges, and createParameterLayout, which
 * assembles them all into an AudioProcessorValueTreeState layout. Choice parameters store an index
 * into their list, so inserting into or reordering a list changes what saved states mean. The mod
 * source and destination names are tied to the ModSource and ModDestination enums by checks on
 * their counts. The push order in createParameterLayout is the parameters' order in the layout.
 */
#include "processor/Parameters.h"

#include <cmath>
#include <iterator>

// waveChoices serves both oscillators and the sub wave. Appending to it keeps the existing
// indices, while inserting shifts them for all three.
const juce::StringArray waveChoices { "saw", "square", "pulse", "sinepulse", "halfsine",
                                      "ressaw", "restriangle", "restrapezoid", "pwm" };
const juce::StringArray modeChoices { "mix", "ring" };
const juce::StringArray phaseModeChoices { "free", "first", "per" };
const juce::StringArray subModeChoices { "sine", "pd" };
const juce::StringArray detuneModeChoices { "cents", "hz" };
const juce::StringArray stereoModeChoices { "wide", "mono" };
// Index 2 is "0", the default the octave parameter uses below.
const juce::StringArray octaveChoices { "-2", "-1", "0", "+1", "+2" };
const juce::StringArray driveModeChoices { "soft", "diode", "fold" };
const juce::StringArray filterModelChoices { "ladder", "diode", "state", "phase" };
const juce::StringArray noiseColourChoices { "white", "pink", "brown" };
const juce::StringArray drivePositionChoices { "pre filter", "post filter" };
const juce::StringArray subRoutingChoices { "pre drive", "post filter" };
const juce::StringArray lfoShapeChoices { "sine", "tri", "sqr", "s&h" };
const juce::StringArray lfoSyncChoices { "free", "sync" };
const juce::StringArray lfoRetrigChoices { "free", "retrig" };
const juce::StringArray curveChoices { "lin", "exp" };

namespace
{
// In the order of ModSource and ModDestination: a parameter's index is the enum's value.
constexpr const char* modSourceNames[] { "off", "velocity", "key", "mod wheel", "aftertouch",
                                         "lfo 1", "dcw env osc 1", "dcw env osc 2" };
// There are 23 names here and 8 sources above, one per enum value.
constexpr const char* modDestinationNames[] { "off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw",
                                              "sub level", "pitch", "osc1 level", "osc2 level", "osc2 detune",
                                              "osc2 detune hz", "osc2 phase", "sub dcw", "resonance",
                                              "filter env", "drift", "lfo1 rate", "lfo1 depth", "output",
                                              "noise level", "osc1 pw", "osc2 pw" };
// Only the counts are checked, so the order of names has to be kept in step with the enums by
// hand.
static_assert (std::size (modSourceNames) == static_cast<size_t> (numModSources), "one name per ModSource");
static_assert (std::size (modDestinationNames) == static_cast<size_t> (numModDestinations), "one name per ModDestination");
} // namespace

// Built straight from the arrays checked above, so each list has exactly one entry per enum value.
const juce::StringArray modSourceChoices (modSourceNames, (int) std::size (modSourceNames));
const juce::StringArray modDestinationChoices (modDestinationNames, (int) std::size (modDestinationNames));

// JUCE maps a proportion p to start + (end - start) * p^(1/skew). Setting p = 0.5 equal to the
// geometric mean of the ends and solving gives the skew below. For 20 to 20000, mid is about
// 632.5, the ratio 612.5/19980 is about 0.0307, and skew is about 0.199.
juce::NormalisableRange<float> makeLogRange (float start, float end)
{
    float skew = 0.4f;

    // A start or end of 0 or below has no usable geometric mean, so such ranges keep the fixed
    // skew 0.4.
    if (start > 0.0f && end > 0.0f)
    {
        const float mid = std::sqrt (start * end);
        skew = std::log (0.5f) / std::log ((mid - start) / (end - start));
    }

    // An interval of 0 leaves the range continuous.
    return { start, end, 0.0f, skew };
}

juce::NormalisableRange<float> makeEnvelopeTimeRange()
{
    // The centre of this range lands at sqrt(0.004), about 0.063.
    return makeLogRange (0.001f, 4.0f);
}

std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const juce::String& id, const juce::String& name,
                                                                juce::NormalisableRange<float> range, float defaultValue)
{
    // Every parameter, whichever maker builds it, gets ParameterID version 1.
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue);
}

std::unique_ptr<juce::RangedAudioParameter> makeChoiceParameter (const juce::String& id, const juce::String& name,
                                                                 const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, choices, defaultIndex);
}

std::unique_ptr<juce::RangedAudioParameter> makeBoolParameter (const juce::String& id, const juce::String& name,
                                                               bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, name, defaultValue);
}

// Appends four parameters whose ids are idPrefix followed by Attack, Decay, Sustain and Release,
// so "filter" gives "filterAttack". These ids are built here from the prefix and not taken from
// pid.
void addEnvelopeParameters (ParameterVector& params, const juce::String& idPrefix, const juce::String& namePrefix,
                            float attack, float decay, float sustain, float release)
{
    params.push_back (makeFloatParameter (idPrefix + "Attack", namePrefix + " attack", makeEnvelopeTimeRange(), attack));
    params.push_back (makeFloatParameter (idPrefix + "Decay", namePrefix + " decay", makeEnvelopeTimeRange(), decay));
    // Sustain is a level, not a time, so it gets a linear 0 to 1 range.
    params.push_back (makeFloatParameter (idPrefix + "Sustain", namePrefix + " sustain", { 0.0f, 1.0f }, sustain));
    params.push_back (makeFloatParameter (idPrefix + "Release", namePrefix + " release", makeEnvelopeTimeRange(), release));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace vorlaps;
    ParameterVector p;
    // These ranges are passed by value, so each parameter that uses one gets its own copy.
    const juce::NormalisableRange<float> unit { 0.0f, 1.0f };
    const juce::NormalisableRange<float> levelDb { -60.0f, 6.0f };
    const juce::NormalisableRange<float> degrees { -180.0f, 180.0f };
    const juce::NormalisableRange<float> pulseWidth { 0.05f, 0.95f };

    // Oscillator 1.
    p.push_back (makeChoiceParameter (pid::osc1Wave, "osc 1 wave", waveChoices, 0));
    p.push_back (makeFloatParameter (pid::osc1DcwDepth, "osc 1 dcw", unit, 0.0f));
    addEnvelopeParameters (p, "osc1Dcw", "osc 1 dcw", 0.005f, 0.5f, 0.8f, 0.3f);
    p.push_back (makeFloatParameter (pid::osc1Level, "osc 1 level", levelDb, 0.0f));
    p.push_back (makeFloatParameter (pid::osc1PulseWidth, "osc 1 pw", pulseWidth, 0.5f));
    p.push_back (makeBoolParameter (pid::syncOsc1, "osc 1 sync", false));

    // Oscillator 2.
    p.push_back (makeChoiceParameter (pid::osc2Wave, "osc 2 wave", waveChoices, 0));
    p.push_back (makeFloatParameter (pid::osc2DcwDepth, "osc 2 dcw", unit, 0.0f));
    addEnvelopeParameters (p, "osc2Dcw", "osc 2 dcw", 0.005f, 0.5f, 0.8f, 0.3f);
    // Oscillator 2 starts at -60, the bottom of its level range, while oscillator 1 starts at 0.
    p.push_back (makeFloatParameter (pid::osc2Level, "osc 2 level", levelDb, -60.0f));
    p.push_back (makeFloatParameter (pid::osc2Detune, "osc 2 detune", { -100.0f, 100.0f }, 0.0f));
    p.push_back (makeFloatParameter (pid::osc2DetuneHz, "osc 2 detune hz", { -20.0f, 20.0f }, 0.0f));
    p.push_back (makeChoiceParameter (pid::detuneMode, "detune mode", detuneModeChoices, 0));
    p.push_back (makeFloatParameter (pid::osc2PhaseOffset, "osc 2 phase", degrees, 0.0f));
    p.push_back (makeFloatParameter (pid::osc2PulseWidth, "osc 2 pw", pulseWidth, 0.5f));
    p.push_back (makeBoolParameter (pid::syncOsc2, "osc 2 sync", false));
    p.push_back (makeFloatParameter (pid::oscDrift, "drift", unit, 0.0f));

    // Sub and noise.
    p.push_back (makeChoiceParameter (pid::subMode, "sub mode", subModeChoices, 0));
    p.push_back (makeChoiceParameter (pid::subWave, "sub wave", waveChoices, 0));
    p.push_back (makeFloatParameter (pid::subDcwDepth, "sub dcw", unit, 0.0f));
    // The sub starts at -90 inside its -120 to 0 range, while noise starts at -90, the bottom of
    // its range.
    p.push_back (makeFloatParameter (pid::subLevel, "sub", { -120.0f, 0.0f }, -90.0f));
    p.push_back (makeChoiceParameter (pid::subRouting, "sub routing", subRoutingChoices, 0));
    p.push_back (makeFloatParameter (pid::noiseLevel, "noise level", { -90.0f, 0.0f }, -90.0f));
    p.push_back (makeChoiceParameter (pid::noiseColour, "noise colour", noiseColourChoices, 0));
    p.push_back (makeFloatParameter (pid::noiseRouting, "noise routing", unit, 0.0f));
    p.push_back (makeChoiceParameter (pid::mode, "mode", modeChoices, 0));

    // Drive.
    p.push_back (makeBoolParameter (pid::driveEnabled, "drive enabled", true));
    p.push_back (makeFloatParameter (pid::drive, "drive", { 0.0f, 24.0f }, 0.0f));
    p.push_back (makeFloatParameter (pid::velToDrive, juce::CharPointer_UTF8 ("vel\xe2\x86\x92" "drive"), unit, 0.0f));
    p.push_back (makeFloatParameter (pid::driveGain, "drive makeup", { -12.0f, 24.0f }, 0.0f));
    p.push_back (makeBoolParameter (pid::driveAutoMakeup, "auto makeup", false));
    p.push_back (makeChoiceParameter (pid::driveMode, "drive mode", driveModeChoices, 0));
    p.push_back (makeChoiceParameter (pid::drivePosition, "drive position", drivePositionChoices, 0));

    // Filter.
    p.push_back (makeBoolParameter (pid::filterEnabled, "filter enabled", true));
    // Cutoff defaults to the top of its range and uses the geometric-mean skew, so the control's
    // centre is about 632.5.
    p.push_back (makeFloatParameter (pid::filterCutoff, "cutoff", makeLogRange (20.0f, 20000.0f), 20000.0f));
    p.push_back (makeFloatParameter (pid::filterReso, "resonance", unit, 0.0f));
    p.push_back (makeFloatParameter (pid::filterEnvAmount, "env amount", { -48.0f, 48.0f }, 0.0f));
    p.push_back (makeFloatParameter (pid::velToFilterEnv, juce::CharPointer_UTF8 ("vel\xe2\x86\x92" "filter"), unit, 0.0f));
    p.push_back (makeChoiceParameter (pid::filterModel, "filter model", filterModelChoices, 0));
    addEnvelopeParameters (p, "filter", "filter", 0.005f, 0.5f, 0.6f, 0.3f);

    // Amplitude and voice.
    addEnvelopeParameters (p, "amp", "amp", 0.005f, 0.1f, 1.0f, 0.2f);
    // A start of 0 makes makeLogRange keep skew 0.4, so the control's centre is 2 * 0.5^2.5, about
    // 0.354.
    p.push_back (makeFloatParameter (pid::glideTime, "glide", makeLogRange (0.0f, 2.0f), 0.0f));
    p.push_back (makeBoolParameter (pid::legato, "legato", false));
    // Default index 2 selects "per".
    p.push_back (makeChoiceParameter (pid::phaseMode, "phase", phaseModeChoices, 2));
    // Default index 1 selects "mono".
    p.push_back (makeChoiceParameter (pid::stereoMode, "stereo", stereoModeChoices, 1));
    // Default index 2 selects "0", no octave shift.
    p.push_back (makeChoiceParameter (pid::octave, "octave", octaveChoices, 2));
    p.push_back (makeFloatParameter (pid::outputGain, "output", levelDb, -6.0f));

    // LFO.
    p.push_back (makeFloatParameter (pid::lfo1Rate, "lfo 1 rate", makeLogRange (0.05f, 20.0f), 1.0f));
    p.push_back (makeFloatParameter (pid::lfo1Depth, "lfo 1 depth", unit, 0.0f));
    p.push_back (makeChoiceParameter (pid::lfo1Shape, "lfo 1 shape", lfoShapeChoices, 0));
    p.push_back (makeChoiceParameter (pid::lfo1Sync, "lfo 1 sync", lfoSyncChoices, 0));
    p.push_back (makeFloatParameter (pid::lfoSyncBpm, "sync bpm", { 40.0f, 240.0f }, 120.0f));
    p.push_back (makeFloatParameter (pid::lfo1Phase, "lfo 1 phase", degrees, 0.0f));
    p.push_back (makeChoiceParameter (pid::lfo1Retrig, "lfo 1 retrig", lfoRetrigChoices, 0));

    // Modulation slots: slot 1 starts as velocity on amplitude.
    static_assert (std::size (pid::modDest) == std::size (pid::modSource)
                   && std::size (pid::modAmount) == std::size (pid::modSource)
                   && std::size (pid::matrixCurve) == std::size (pid::modSource));

    for (size_t slot = 0; slot < std::size (pid::modSource); ++slot)
    {
        // Names count from 1, so slot 0 is "mod 1 src".
        const juce::String num ((int) slot + 1);
        const bool first = slot == 0;
        // Enum values serve directly as choice indices, which relies on the name order kept above.
        p.push_back (makeChoiceParameter (pid::modSource[slot], "mod " + num + " src", modSourceChoices,
                                          first ? modSourceVelocity : modSourceOff));
        p.push_back (makeChoiceParameter (pid::modDest[slot], "mod " + num + " dst", modDestinationChoices,
                                          first ? modDestAmp : modDestOff));
        // Slot 1 starts at half of the -1 to 1 amount range, and every other slot starts at 0.
        p.push_back (makeFloatParameter (pid::modAmount[slot], "mod " + num + " amt", { -1.0f, 1.0f }, first ? 0.5f : 0.0f));
        p.push_back (makeChoiceParameter (pid::matrixCurve[slot], "mod " + num + " curve", curveChoices, 0));
    }

    // The layout takes the parameters from p in the order they were pushed.
    return { p.begin(), p.end() };
}
