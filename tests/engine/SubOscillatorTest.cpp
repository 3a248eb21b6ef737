#include "engine/SubOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
SubOscillator subAt (int mode, int wave, float dcw, float phase)
{
    SubOscillator sub;
    sub.prepare (88200.0);
    sub.mode = mode;
    sub.wave = wave;
    sub.dcw = dcw;
    sub.phase = phase;
    return sub;
}

struct OutputCase
{
    const char* name;
    int mode;
    int wave;
    float dcw;
    float phase;
    float expected;
};

class SubOscillatorOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P (SubOscillatorOutput, ReadsTheShapeAtThePhaseBeforeStepping)
{
    const auto& c = GetParam();
    auto sub = subAt (c.mode, c.wave, c.dcw, c.phase);
    sub.increment = 0.125f; // the value must come from the phase before this step
    EXPECT_NEAR (sub.render(), c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Shapes, SubOscillatorOutput,
    ::testing::Values (
        // mode 0: a plain sine, whatever wave and dcw say
        OutputCase { "SineAtZero", 0, 0, 1.0f, 0.0f, 0.0f },
        OutputCase { "SineAtQuarter", 0, 5, 1.0f, 0.25f, 1.0f },
        OutputCase { "SineAtThreeQuarters", 0, 8, 0.0f, 0.75f, -1.0f },
        // any other mode: the phase-distortion wave with the resonance ratio 16
        OutputCase { "SawUndistortedIsCosine", 1, 0, 0.0f, 0.0f, 1.0f },
        OutputCase { "PwmSecondHalf", 1, 8, 0.0f, 0.6f, -1.0f },
        // At DCW 1 the resonance runs 16 times the fundamental: at phase 1/32
        // it is half a cycle in, so 1 - (0.5 + 0.5) * 2 * (31/32).
        OutputCase { "ResSawUsesRatioSixteen", 1, 5, 1.0f, 1.0f / 32.0f, -0.9375f },
        OutputCase { "ResSawHalfDistorted", 1, 5, 0.5f, 0.0625f, 1.0f - (0.5f - 0.5f * std::cos (2.0f * 3.14159265f * 0.53125f)) * 2.0f * 0.9375f },
        OutputCase { "AnyNonZeroModeIsPd", 2, 8, 0.0f, 0.1f, 1.0f },
        OutputCase { "UnknownWaveIsSilent", 1, 9, 1.0f, 0.3f, 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (SubOscillator, PrepareSetsTheRateAndStopsThePhase)
{
    SubOscillator sub;
    sub.phase = 0.7f;
    sub.increment = 0.01f;
    sub.prepare (96000.0);
    EXPECT_EQ (sub.sampleRate, 96000.0);
    EXPECT_FLOAT_EQ (sub.invSampleRate, 1.0f / 96000.0f);
    EXPECT_EQ (sub.phase, 0.0f);
    EXPECT_EQ (sub.increment, 0.0f);
}

class SubOscillatorBadRate : public ::testing::TestWithParam<double> {};

TEST_P (SubOscillatorBadRate, LeavesTheSubStandingStill)
{
    SubOscillator sub;
    sub.prepare (GetParam());
    EXPECT_EQ (sub.invSampleRate, 0.0f);
    sub.setOscillatorFrequency (440.0f);
    EXPECT_EQ (sub.increment, 0.0f);
    sub.render();
    EXPECT_EQ (sub.phase, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, SubOscillatorBadRate,
                          ::testing::Values (0.0, -88200.0, std::numeric_limits<double>::quiet_NaN()));

// The slopes of the wave are kept while the wave and the dcw hold still: every change of either,
// NaN included (it plays as 0), must show in the very next sample.
TEST (SubOscillator, EveryChangeOfTheWaveOrTheDcwShowsInTheNextSample)
{
    struct Change
    {
        int wave;
        float dcw;
    };
    const Change changes[] = { { 0, 0.3f }, { 0, 0.3f }, { 0, 0.8f }, { 2, 0.8f }, { 6, 0.8f },
                               { 6, std::numeric_limits<float>::quiet_NaN() }, { 6, 0.4f }, { 0, 0.3f } };
    auto sub = subAt (1, 0, 0.0f, 0.1f);
    sub.increment = 0.0625f;
    for (const auto& c : changes)
    {
        sub.wave = c.wave;
        sub.dcw = c.dcw;
        const float phase = sub.phase;
        EXPECT_EQ (sub.render(), pdWaveshape (c.wave, phase, c.dcw, 16.0f)) << "wave " << c.wave << ", dcw " << c.dcw;
    }
}

TEST (SubOscillator, PlaysAnOctaveBelowTheOscillatorFrequency)
{
    SubOscillator sub;
    sub.prepare (88200.0);
    sub.setOscillatorFrequency (441.0f);
    EXPECT_FLOAT_EQ (sub.increment, 0.0025f);

    // 220.5 Hz at 88200 Hz: one cycle every 400 samples.
    int wraps = 0;
    float previous = sub.phase;
    for (int i = 0; i < 400 * 50; ++i)
    {
        sub.render();
        if (sub.phase < previous)
            ++wraps;
        previous = sub.phase;
    }
    EXPECT_NEAR (wraps, 50, 1);
}

struct WrapCase
{
    float phase;
    float increment;
    float expected;
};

class SubOscillatorWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P (SubOscillatorWrap, KeepsTheFractionalPart)
{
    auto sub = subAt (0, 0, 0.0f, GetParam().phase);
    sub.increment = GetParam().increment;
    sub.render();
    EXPECT_NEAR (sub.phase, GetParam().expected, 1.0e-6f);
    EXPECT_GE (sub.phase, 0.0f);
    EXPECT_LT (sub.phase, 1.0f);
}

INSTANTIATE_TEST_SUITE_P (
    Steps, SubOscillatorWrap,
    ::testing::Values (WrapCase { 0.25f, 0.5f, 0.75f },
                       WrapCase { 0.9f, 0.25f, 0.15f },
                       WrapCase { 0.75f, 0.25f, 0.0f },     // exactly reaching 1 wraps to 0
                       WrapCase { 0.5f, 1.75f, 0.25f }));   // a step above one cycle

TEST (SubOscillator, ResetPhaseRestartsTheCycle)
{
    auto sub = subAt (0, 0, 0.0f, 0.6f);
    sub.increment = 0.01f;
    sub.resetPhase();
    EXPECT_EQ (sub.phase, 0.0f);
    EXPECT_NEAR (sub.render(), 0.0f, 1.0e-7f);
    EXPECT_FLOAT_EQ (sub.increment, 0.01f);
}
} // namespace
