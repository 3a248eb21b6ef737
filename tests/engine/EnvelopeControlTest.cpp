// The voice's envelopes take new settings as they play: a changed time takes effect at once,
// from the current level, in every stage, and a release always ends.

#include "engine/EnvelopeControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// At 1000 Hz a sample is a millisecond: attack 100, decay 100 (to sustain 0.5), release 200
// from the note-off at 400, so the envelope ends at 600 unless a change moves it.
constexpr double rate = 1000.0;
constexpr int noteOffAt = 400;
const juce::ADSR::Parameters base { 0.1f, 0.1f, 0.5f, 0.2f };

enum class Field { release, decay, sustain };

struct Change
{
    const char* name;
    int at;             // sample at which the new setting is handed over
    Field field;
    float value;
    int checkAt;        // the level there...
    float level;        // ...is this
    int endsAt;         // the sample from which the envelope is idle
    bool mayStep;       // the level may jump at the change (a sustain level met in the sustain)
};

std::ostream& operator<< (std::ostream& out, const Change& c) { return out << c.name; }

// Plays the envelope through the control with `change` handed over at its sample, as the voice
// hands settings over at a block's start; the levels of every sample.
std::vector<float> play (const Change& change)
{
    juce::ADSR envelope;
    envelope.setSampleRate (rate);
    EnvelopeControl control;
    control.setParameters (envelope, base);
    control.noteOn (envelope);

    auto changed = base;
    (change.field == Field::release ? changed.release : change.field == Field::decay ? changed.decay : changed.sustain)
        = change.value;

    std::vector<float> levels;
    for (int i = 0; i < 2000; ++i)
    {
        if (i == change.at)
            control.setParameters (envelope, changed);
        if (i == noteOffAt)
            control.noteOff (envelope);
        levels.push_back (envelope.getNextSample());
    }
    return levels;
}

int firstIdle (const std::vector<float>& levels)
{
    for (int i = noteOffAt; i < (int) levels.size(); ++i)
        if (levels[(size_t) i] <= 0.0f)
            return i;
    return -1;
}

class EnvelopeChange : public ::testing::TestWithParam<Change> {};

TEST_P (EnvelopeChange, TakesEffectFromTheCurrentLevel)
{
    const auto& c = GetParam();
    const auto levels = play (c);

    EXPECT_NEAR (levels[(size_t) c.checkAt], c.level, 0.01f);
    EXPECT_NEAR (firstIdle (levels), c.endsAt, 2);

    if (! c.mayStep)
    {
        // No step larger than the steepest stage's: 1 / (20 samples) for a 20 ms decay of 0.5.
        float steepest = 0.0f;
        for (size_t i = 1; i < levels.size(); ++i)
            steepest = std::max (steepest, std::abs (levels[i] - levels[i - 1]));
        EXPECT_LE (steepest, 0.026f);
    }
}

INSTANTIATE_TEST_SUITE_P (StagesAndSettings, EnvelopeChange, ::testing::Values (
    // A shorter release set before the note-off is the one the note-off takes.
    Change { "ReleaseInAttack", 50, Field::release, 0.05f, 300, 0.5f, 450, false },
    Change { "ReleaseInDecay", 150, Field::release, 0.05f, 300, 0.5f, 450, false },
    Change { "ReleaseInSustain", 300, Field::release, 0.05f, 350, 0.5f, 450, false },
    // 50 ms into the release the level is 0.375; it falls from there over the new 50 ms.
    Change { "ReleaseInRelease", 450, Field::release, 0.05f, 475, 0.1875f, 500, false },
    Change { "LongerReleaseInRelease", 450, Field::release, 1.0f, 950, 0.1875f, 1450, false },
    // Decay to 0.5 at 0.025 a sample: from 1 at the attack's end, from 0.75 in the decay.
    Change { "DecayInAttack", 50, Field::decay, 0.02f, 110, 0.75f, 600, false },
    Change { "DecayInDecay", 150, Field::decay, 0.02f, 155, 0.6f, 600, false },
    Change { "DecayInSustain", 300, Field::decay, 0.02f, 350, 0.5f, 600, false },
    Change { "DecayInRelease", 450, Field::decay, 0.02f, 500, 0.25f, 600, false },
    // Sustain 0.2: the decay heads there; in the sustain the level is the sustain. A release
    // runs from the level at its note-off, whatever the sustain does meanwhile.
    Change { "SustainInAttack", 50, Field::sustain, 0.2f, 150, 0.6f, 600, false },
    Change { "SustainInDecay", 150, Field::sustain, 0.2f, 175, 0.55f, 600, false },
    Change { "SustainInSustain", 300, Field::sustain, 0.2f, 305, 0.2f, 600, true },
    Change { "SustainInRelease", 450, Field::sustain, 0.2f, 500, 0.25f, 600, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// The trap a release runs into: juce::ADSR works its release rate out from the sustain, so a
// sustain of 0 handed over during a release must neither stop it at once nor leave it hanging at
// a rate of 0, with or without a new release time.
TEST (EnvelopeRelease, EndsOnTimeWhenTheSustainGoesToZeroDuringIt)
{
    for (const bool retimed : { false, true })
    {
        juce::ADSR envelope;
        envelope.setSampleRate (rate);
        EnvelopeControl control;
        control.setParameters (envelope, base);
        control.noteOn (envelope);

        std::vector<float> levels;
        for (int i = 0; i < 2000; ++i)
        {
            if (i == noteOffAt)
                control.noteOff (envelope);
            if (i == 450)
                control.setParameters (envelope, { base.attack, base.decay, 0.0f, retimed ? 0.1f : base.release });
            levels.push_back (envelope.getNextSample());
        }

        SCOPED_TRACE (retimed ? "with a new release time" : "with the release time kept");
        EXPECT_NEAR (levels[460], 0.375f - (retimed ? 0.0375f : 0.025f), 0.005f);
        EXPECT_NEAR (firstIdle (levels), retimed ? 550 : 600, 2);
        EXPECT_FALSE (envelope.isActive());

        // The sustain of 0 is in force for the next note: straight down to 0 after the decay.
        control.noteOn (envelope);
        for (int i = 0; i < 250; ++i)
            envelope.getNextSample();
        EXPECT_FALSE (envelope.isActive() && envelope.getNextSample() > 0.0f);
    }
}
} // namespace
