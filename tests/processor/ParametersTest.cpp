/*
 * Checks the processor's parameter set against a hand-written table whose rows give each ID,
 * display name, kind, range, skew, raw default and choice names, in the order the processor lists
 * its parameters. The first test walks the table and the processor's parameterList side by side
 * and casts each parameter to the JUCE class its kind implies. The other tests trace the skewed
 * ranges through convertFrom0to1, call the range builders directly and read the text a choice
 * parameter shows at its default.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The kind picks the branch of the switch in the first test, which expects a
// juce::AudioParameterFloat for F, a juce::AudioParameterChoice for C and a
// juce::AudioParameterBool for B.
enum class Kind { F, C, B };

// One row per parameter, in the order the host sees them; choices is filled only for C rows and
// must match the parameter's choice list entry for entry.
struct Row
{
    const char* id;
    const char* name;
    Kind kind;
    float start, end; // range for F; unused otherwise
    float skew;       // 1 for linear
    // It is checked twice, once after converting the normalised default back and once against the
    // APVTS raw value, so a C default of 2 means the third choice.
    float def;        // raw default (index for C, 0/1 for B)
    std::vector<const char*> choices;
};

// Shared choice lists are copied into every row that uses them, so the three wave selectors and
// the four modulation slots are all checked against one spelling.
const std::vector<const char*> waves { "saw", "square", "pulse", "sinepulse", "halfsine", "ressaw", "restriangle", "restrapezoid", "pwm" };
const std::vector<const char*> sources { "off", "velocity", "key", "mod wheel", "aftertouch", "lfo 1", "dcw env osc 1", "dcw env osc 2" };
const std::vector<const char*> dests { "off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw", "sub level", "pitch", "osc1 level",
                                       "osc2 level", "osc2 detune", "osc2 detune hz", "osc2 phase", "sub dcw", "resonance",
                                       "filter env", "drift", "lfo1 rate", "lfo1 depth", "output", "noise level", "osc1 pw", "osc2 pw" };
const std::vector<const char*> curves { "lin", "exp" };

// This skew is shared by every envelope time range from 0.001 to 4; the mid-travel test shows it
// puts sqrt(0.001 × 4) ≈ 0.063246 at normalised 0.5, and makeEnvelopeTimeRange is checked to give
// the same value.
constexpr float envSkew = 0.16651f;

// The whole layout, in order, as a host sees it.
const std::vector<Row> layout {
    { "osc1Wave", "osc 1 wave", Kind::C, 0, 0, 1, 0, waves },
    { "osc1DcwDepth", "osc 1 dcw", Kind::F, 0, 1, 1, 0, {} },
    { "osc1DcwAttack", "osc 1 dcw attack", Kind::F, 0.001f, 4, envSkew, 0.005f, {} },
    { "osc1DcwDecay", "osc 1 dcw decay", Kind::F, 0.001f, 4, envSkew, 0.5f, {} },
    { "osc1DcwSustain", "osc 1 dcw sustain", Kind::F, 0, 1, 1, 0.8f, {} },
    { "osc1DcwRelease", "osc 1 dcw release", Kind::F, 0.001f, 4, envSkew, 0.3f, {} },
    { "osc1Level", "osc 1 level", Kind::F, -60, 6, 1, 0, {} },
    { "osc1PulseWidth", "osc 1 pw", Kind::F, 0.05f, 0.95f, 1, 0.5f, {} },
    { "syncOsc1", "osc 1 sync", Kind::B, 0, 1, 1, 0, {} },
    { "osc2Wave", "osc 2 wave", Kind::C, 0, 0, 1, 0, waves },
    { "osc2DcwDepth", "osc 2 dcw", Kind::F, 0, 1, 1, 0, {} },
    { "osc2DcwAttack", "osc 2 dcw attack", Kind::F, 0.001f, 4, envSkew, 0.005f, {} },
    { "osc2DcwDecay", "osc 2 dcw decay", Kind::F, 0.001f, 4, envSkew, 0.5f, {} },
    { "osc2DcwSustain", "osc 2 dcw sustain", Kind::F, 0, 1, 1, 0.8f, {} },
    { "osc2DcwRelease", "osc 2 dcw release", Kind::F, 0.001f, 4, envSkew, 0.3f, {} },
    { "osc2Level", "osc 2 level", Kind::F, -60, 6, 1, -60, {} },
    { "osc2Detune", "osc 2 detune", Kind::F, -100, 100, 1, 0, {} },
    { "osc2DetuneHz", "osc 2 detune hz", Kind::F, -20, 20, 1, 0, {} },
    { "detuneMode", "detune mode", Kind::C, 0, 0, 1, 0, { "cents", "hz" } },
    { "osc2PhaseOffset", "osc 2 phase", Kind::F, -180, 180, 1, 0, {} },
    { "osc2PulseWidth", "osc 2 pw", Kind::F, 0.05f, 0.95f, 1, 0.5f, {} },
    { "syncOsc2", "osc 2 sync", Kind::B, 0, 1, 1, 0, {} },
    { "oscDrift", "drift", Kind::F, 0, 1, 1, 0, {} },
    { "subMode", "sub mode", Kind::C, 0, 0, 1, 0, { "sine", "pd" } },
    { "subWave", "sub wave", Kind::C, 0, 0, 1, 0, waves },
    { "subDcwDepth", "sub dcw", Kind::F, 0, 1, 1, 0, {} },
    { "subLevel", "sub", Kind::F, -120, 0, 1, -90, {} },
    { "subRouting", "sub routing", Kind::C, 0, 0, 1, 0, { "pre drive", "post filter" } },
    { "noiseLevel", "noise level", Kind::F, -90, 0, 1, -90, {} },
    { "noiseColour", "noise colour", Kind::C, 0, 0, 1, 0, { "white", "pink", "brown" } },
    { "noiseRouting", "noise routing", Kind::F, 0, 1, 1, 0, {} },
    { "mode", "mode", Kind::C, 0, 0, 1, 0, { "mix", "ring" } },
    { "driveEnabled", "drive enabled", Kind::B, 0, 1, 1, 1, {} },
    { "drive", "drive", Kind::F, 0, 24, 1, 0, {} },
    { "velToDrive", "vel\xe2\x86\x92" "drive", Kind::F, 0, 1, 1, 0, {} },
    { "driveGain", "drive makeup", Kind::F, -12, 24, 1, 0, {} },
    { "driveAutoMakeup", "auto makeup", Kind::B, 0, 1, 1, 0, {} },
    { "driveMode", "drive mode", Kind::C, 0, 0, 1, 0, { "soft", "diode", "fold" } },
    { "drivePosition", "drive position", Kind::C, 0, 0, 1, 0, { "pre filter", "post filter" } },
    { "filterEnabled", "filter enabled", Kind::B, 0, 1, 1, 1, {} },
    { "filterCutoff", "cutoff", Kind::F, 20, 20000, 0.19889f, 20000, {} },
    { "filterReso", "resonance", Kind::F, 0, 1, 1, 0, {} },
    { "filterEnvAmount", "env amount", Kind::F, -48, 48, 1, 0, {} },
    { "velToFilterEnv", "vel\xe2\x86\x92" "filter", Kind::F, 0, 1, 1, 0, {} },
    { "filterModel", "filter model", Kind::C, 0, 0, 1, 0, { "ladder", "diode", "state", "phase" } },
    { "filterAttack", "filter attack", Kind::F, 0.001f, 4, envSkew, 0.005f, {} },
    { "filterDecay", "filter decay", Kind::F, 0.001f, 4, envSkew, 0.5f, {} },
    { "filterSustain", "filter sustain", Kind::F, 0, 1, 1, 0.6f, {} },
    { "filterRelease", "filter release", Kind::F, 0.001f, 4, envSkew, 0.3f, {} },
    { "ampAttack", "amp attack", Kind::F, 0.001f, 4, envSkew, 0.005f, {} },
    { "ampDecay", "amp decay", Kind::F, 0.001f, 4, envSkew, 0.1f, {} },
    { "ampSustain", "amp sustain", Kind::F, 0, 1, 1, 1, {} },
    { "ampRelease", "amp release", Kind::F, 0.001f, 4, envSkew, 0.2f, {} },
    { "glideTime", "glide", Kind::F, 0, 2, 0.4f, 0, {} },
    { "legato", "legato", Kind::B, 0, 1, 1, 0, {} },
    { "phaseMode", "phase", Kind::C, 0, 0, 1, 2, { "free", "first", "per" } },
    { "stereoMode", "stereo", Kind::C, 0, 0, 1, 1, { "wide", "mono" } },
    { "octave", "octave", Kind::C, 0, 0, 1, 2, { "-2", "-1", "0", "+1", "+2" } },
    { "outputGain", "output", Kind::F, -60, 6, 1, -6, {} },
    { "lfo1Rate", "lfo 1 rate", Kind::F, 0.05f, 20, 0.22767f, 1, {} },
    { "lfo1Depth", "lfo 1 depth", Kind::F, 0, 1, 1, 0, {} },
    { "lfo1Shape", "lfo 1 shape", Kind::C, 0, 0, 1, 0, { "sine", "tri", "sqr", "s&h" } },
    { "lfo1Sync", "lfo 1 sync", Kind::C, 0, 0, 1, 0, { "free", "sync" } },
    { "lfoSyncBpm", "sync bpm", Kind::F, 40, 240, 1, 120, {} },
    { "lfo1Phase", "lfo 1 phase", Kind::F, -180, 180, 1, 0, {} },
    { "lfo1Retrig", "lfo 1 retrig", Kind::C, 0, 0, 1, 0, { "free", "retrig" } },
    { "mod1Source", "mod 1 src", Kind::C, 0, 0, 1, 1, sources },
    { "mod1Dest", "mod 1 dst", Kind::C, 0, 0, 1, 3, dests },
    { "mod1Amount", "mod 1 amt", Kind::F, -1, 1, 1, 0.5f, {} },
    { "matrix1Curve", "mod 1 curve", Kind::C, 0, 0, 1, 0, curves },
    { "mod2Source", "mod 2 src", Kind::C, 0, 0, 1, 0, sources },
    { "mod2Dest", "mod 2 dst", Kind::C, 0, 0, 1, 0, dests },
    { "mod2Amount", "mod 2 amt", Kind::F, -1, 1, 1, 0, {} },
    { "matrix2Curve", "mod 2 curve", Kind::C, 0, 0, 1, 0, curves },
    { "mod3Source", "mod 3 src", Kind::C, 0, 0, 1, 0, sources },
    { "mod3Dest", "mod 3 dst", Kind::C, 0, 0, 1, 0, dests },
    { "mod3Amount", "mod 3 amt", Kind::F, -1, 1, 1, 0, {} },
    { "matrix3Curve", "mod 3 curve", Kind::C, 0, 0, 1, 0, curves },
    { "mod4Source", "mod 4 src", Kind::C, 0, 0, 1, 0, sources },
    { "mod4Dest", "mod 4 dst", Kind::C, 0, 0, 1, 0, dests },
    { "mod4Amount", "mod 4 amt", Kind::F, -1, 1, 1, 0, {} },
    { "matrix4Curve", "mod 4 curve", Kind::C, 0, 0, 1, 0, curves },
};

// A fresh processor is built for every test, so each test sees the parameters at their defaults.
class ParameterLayout : public ::testing::Test
{
protected:
    VorlapsAudioProcessor processor;
};
} // namespace

TEST_F (ParameterLayout, EveryParameterMatchesTheLayoutTableInOrder)
{
    // Pinning the table size first makes a row added or dropped on either side fail here, rather
    // than as a shifted mismatch in every later row.
    ASSERT_EQ (layout.size(), 82u);
    ASSERT_EQ (processor.parameterList.size(), layout.size());
    // getParameters() returns a JUCE array whose size is an int, hence the plain literal; it must
    // agree with parameterList so no extra parameter is exposed.
    ASSERT_EQ (processor.getParameters().size(), 82);

    for (size_t i = 0; i < layout.size(); ++i)
    {
        const auto& row = layout[i];
        auto* param = processor.parameterList[i];
        // Tags every failure in this iteration with the row's ID.
        SCOPED_TRACE (row.id);
        ASSERT_NE (param, nullptr);

        EXPECT_EQ (param->getParameterID(), row.id);
        // 100 is the maximum length asked for, longer than any name here, so no name comes back
        // cut; the UTF-8 wrap lets names holding multi-byte characters compare equal.
        EXPECT_EQ (param->getName (100), juce::String (juce::CharPointer_UTF8 (row.name)));
        // Every parameter carries version hint 1, is automatable and has an empty unit label.
        EXPECT_EQ (param->getVersionHint(), 1);
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_EQ (param->getLabel(), juce::String());

        // getDefaultValue is normalised; converting it back gives the raw default, which is the
        // index for a choice and 0 or 1 for a bool.
        const float rawDefault = param->convertFrom0to1 (param->getDefaultValue());
        // The tolerance is relative plus a small absolute term, so zero defaults still compare:
        // for filterCutoff's 20000 it is about 0.2, and for a default of 0 it is 1e-6.
        EXPECT_NEAR (rawDefault, row.def, std::abs (row.def) * 1e-5f + 1e-6f);
        // The APVTS raw value must already equal the default before any block has run.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (row.id)->load(), row.def, std::abs (row.def) * 1e-5f + 1e-6f);

        switch (row.kind)
        {
            case Kind::F:
            {
                auto* f = dynamic_cast<juce::AudioParameterFloat*> (param);
                ASSERT_NE (f, nullptr);
                EXPECT_FLOAT_EQ (f->range.start, row.start);
                EXPECT_FLOAT_EQ (f->range.end, row.end);
                // An interval of 0 means the range is continuous, with no snapping.
                EXPECT_EQ (f->range.interval, 0.0f);
                // This is looser than EXPECT_FLOAT_EQ because the table's skews are written to
                // five significant digits.
                EXPECT_NEAR (f->range.skew, row.skew, 1e-5f);
                // With symmetric skew off, the skew bends the whole range from its start, which
                // the mid-travel test below relies on.
                EXPECT_FALSE (f->range.symmetricSkew);
                break;
            }
            case Kind::C:
            {
                auto* c = dynamic_cast<juce::AudioParameterChoice*> (param);
                ASSERT_NE (c, nullptr);
                // The sizes must match before the loop indexes into both lists.
                ASSERT_EQ (c->choices.size(), (int) row.choices.size());
                for (size_t k = 0; k < row.choices.size(); ++k)
                    EXPECT_EQ (c->choices[(int) k], row.choices[k]);
                // The index at construction must be the table's default index.
                EXPECT_EQ (c->getIndex(), (int) row.def);
                break;
            }
            case Kind::B:
                // A bool has nothing more to compare than its class and its default.
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (param), nullptr);
                break;
        }
    }
}

// Traces the skewed ranges through JUCE's convertFrom0to1, which maps p to start + (end − start) ·
// p^(1/skew).
TEST_F (ParameterLayout, LogarithmicRangesPutTheGeometricMeanAtMidTravel)
{
    struct Case { const char* id; float normalised; float raw; };
    // For the log ranges, 0.5 lands on the geometric mean of the ends: sqrt(20 × 20000) ≈ 632.456,
    // sqrt(0.05 × 20) = 1 and sqrt(0.001 × 4) ≈ 0.063246. glideTime starts at 0 and uses the fixed
    // skew 0.4, so 0.5 gives 2 × 0.5^2.5 ≈ 0.35355, and 0 stays 0.
    const Case cases[] {
        { "filterCutoff", 0.5f, 632.456f },
        { "filterCutoff", 1.0f, 20000.0f },
        { "lfo1Rate", 0.5f, 1.0f },
        { "ampAttack", 0.5f, 0.063246f },
        { "glideTime", 0.5f, 0.35355f },
        { "glideTime", 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = processor.apvts.getParameter (c.id);
        // The 2e-4 relative tolerance covers the rounding of the expected values, and the 1e-6
        // term lets the 0 case pass.
        EXPECT_NEAR (p->convertFrom0to1 (c.normalised), c.raw, c.raw * 2e-4f + 1e-6f);
    }

    // These check the defaults from the normalised side: lfo1Rate's default of 1 is its geometric
    // mean, so it sits at 0.5, and filterCutoff's default is its top, so it sits at 1.0.
    EXPECT_NEAR (processor.apvts.getParameter ("lfo1Rate")->getValue(), 0.5f, 1e-4f);
    EXPECT_NEAR (processor.apvts.getParameter ("filterCutoff")->getValue(), 1.0f, 1e-6f);
}

// makeLogRange cannot take a geometric mean when an end is at or below zero, so it must fall back
// to skew 0.4, as glideTime's 0-to-2 range does.
TEST (ParameterBuilders, LogRangeFallsBackToFixedSkewWhenAnEndIsNotPositive)
{
    EXPECT_FLOAT_EQ (makeLogRange (0.0f, 2.0f).skew, 0.4f);
    EXPECT_FLOAT_EQ (makeLogRange (-1.0f, 2.0f).skew, 0.4f);
    // The envelope builder's skew matches envSkew in the table above.
    EXPECT_NEAR (makeEnvelopeTimeRange().skew, 0.16651f, 1e-5f);
}

// A choice's current text is the choice name at its index: octave's default 2 gives "0",
// mod1Dest's default 3 gives "amp" and phaseMode's default 2 gives "per".
TEST_F (ParameterLayout, ChoiceParametersShowTheirNames)
{
    EXPECT_EQ (processor.apvts.getParameter ("octave")->getCurrentValueAsText(), "0");
    EXPECT_EQ (processor.apvts.getParameter ("mod1Dest")->getCurrentValueAsText(), "amp");
    EXPECT_EQ (processor.apvts.getParameter ("phaseMode")->getCurrentValueAsText(), "per");
}
