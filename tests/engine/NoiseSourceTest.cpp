/*
 * Checks the single-lane noise generator against reference samples per colour, and against rules
 * of its state: the white sequence behind every colour, what prepare resets, the rate-dependent
 * brown leak coefficient, the clamp on the brown integrator, and statistical shape over long runs.
 * Each test builds a generator with preparedNoise, draws samples with next(), and reads its public
 * fields state, pink, brown and brownCoefficient directly. Brown tests zero brownCoefficient after
 * prepare, because prepare recomputes it from the rate.
 */
#include "engine/NoiseSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
constexpr std::uint32_t leftSeed = 0xA1B2C3D4u;
constexpr std::uint32_t rightSeed = 0xD4C3B2A1u;

// Colour is set after prepare, so prepare cannot overwrite it; the rate defaults to 44100 Hz, the
// rate most reference values below use.
NoiseSource preparedNoise (int colour, std::uint32_t seed, double rate = 44100.0)
{
    NoiseSource noise;
    noise.prepare (rate, seed);
    noise.colour = colour;
    return noise;
}

// Reference values worked out independently in double precision from the
// xorshift recurrence and the filter equations.
struct SequenceCase
{
    const char* name;
    int colour;
    std::uint32_t seed;
    double rate;
    std::array<double, 4> expected;
};

class NoiseSourceSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P (NoiseSourceSequence, MatchesReferenceValues)
{
    const auto& c = GetParam();
    // The 2e-6 tolerance absorbs the float generator's rounding against the double-precision
    // references.
    auto noise = preparedNoise (c.colour, c.seed, c.rate);
    for (std::size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_NEAR (noise.next(), c.expected[i], 2.0e-6) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    Colours, NoiseSourceSequence,
    ::testing::Values (
        SequenceCase { "WhiteLeft", 0, leftSeed, 44100.0, { -0.493656971, 0.553264173, -0.450051319, 0.528638260 } },
        SequenceCase { "WhiteRight", 0, rightSeed, 44100.0, { -0.121589820, -0.118001510, 0.065560026, -0.802760797 } },
        SequenceCase { "WhiteDefaultSeed", 0, 0xC0FFEE13u, 44100.0, { -0.792495587, 0.499286111, -0.527643877, 0.738881873 } },
        SequenceCase { "PinkLeft", 1, leftSeed, 44100.0, { -0.089445912, 0.047569351, -0.058263775, 0.057043211 } },
        SequenceCase { "Brown44100", 2, leftSeed, 44100.0, { -0.038494703, 0.004735842, -0.030369347, 0.010922380 } },
        SequenceCase { "Brown48000", 2, leftSeed, 48000.0, { -0.038174683, 0.004689401, -0.030123062, 0.010819827 } },
        SequenceCase { "UnknownColourIsSilent", 7, leftSeed, 44100.0, { 0.0, 0.0, 0.0, 0.0 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (NoiseSource, DefaultStateRunsTheDefaultSeed)
{
    NoiseSource noise;
    // The expected value is WhiteDefaultSeed's first sample, so an unprepared generator starts as
    // if seeded with 0xC0FFEE13.
    EXPECT_NEAR (noise.next(), -0.792495587, 2.0e-6);
}

TEST (NoiseSource, EveryColourAdvancesTheSameWhiteSequence)
{
    // The colour only filters: the generator moves one step per call whatever
    // the colour, so switching colour mid-stream keeps the white sequence.
    auto reference = preparedNoise (0, leftSeed);
    auto switching = preparedNoise (0, leftSeed);
    const int colours[] = { 1, 2, 5, -1, 0 };
    for (int colour : colours)
    {
        switching.colour = colour;
        switching.next();
        reference.next();
        // Comparing the raw generator state after each step shows that colours 5 and -1, which
        // play silence, still advance it.
        EXPECT_EQ (switching.state, reference.state) << "colour " << colour;
    }
}

TEST (NoiseSource, PrepareRestartsTheSequenceAndClearsTheFilters)
{
    auto noise = preparedNoise (1, leftSeed);
    for (int i = 0; i < 1000; ++i)
        noise.next();
    noise.colour = 2;
    for (int i = 0; i < 1000; ++i)
        noise.next();

    // By now both the pink filter and the brown integrator hold non-zero state from 1000 steps
    // each; prepare must clear both, or the first pink sample would differ from PinkLeft's
    // reference.
    noise.prepare (44100.0, leftSeed);
    for (float b : noise.pink)
        EXPECT_EQ (b, 0.0f);
    EXPECT_EQ (noise.brown, 0.0f);

    noise.colour = 1;
    EXPECT_NEAR (noise.next(), -0.089445912, 2.0e-6);
}

struct BrownCoefficientCase
{
    double rate;
    float expected;
};

class NoiseSourceBrownCoefficient : public ::testing::TestWithParam<BrownCoefficientCase> {};

TEST_P (NoiseSourceBrownCoefficient, IsThirtyTwoPiOverTheRateClampedToOne)
{
    NoiseSource noise;
    noise.prepare (GetParam().rate, leftSeed);
    // For 44100 Hz: 32 pi = 100.531, divided by 44100 gives 0.0022796.
    EXPECT_NEAR (noise.brownCoefficient, GetParam().expected, 1.0e-7f) << "rate " << GetParam().rate;
}

INSTANTIATE_TEST_SUITE_P (
    Rates, NoiseSourceBrownCoefficient,
    ::testing::Values (
        BrownCoefficientCase { 44100.0, 0.0022796137f },
        BrownCoefficientCase { 48000.0, 0.0020943951f },
        BrownCoefficientCase { 96000.0, 0.0010471976f },
        BrownCoefficientCase { 50.0, 1.0f },   // 32 pi / 50 is above 1
        BrownCoefficientCase { 1.0, 1.0f },
        BrownCoefficientCase { 0.0, 1.0f },    // rate taken as at least 1
        BrownCoefficientCase { -48000.0, 1.0f },
        BrownCoefficientCase { std::numeric_limits<double>::quiet_NaN(), 1.0f }));

TEST (NoiseSource, BrownStaysWithinItsBoundsOverALongRun)
{
    // Without the leak the integrator is a plain random walk and reaches both
    // bounds many times in this run.
    auto noise = preparedNoise (2, leftSeed);
    // A zero coefficient removes the leak, so the integrator only adds 0.02 times each white
    // sample.
    noise.brownCoefficient = 0.0f;
    bool hitTop = false, hitBottom = false;
    for (int i = 0; i < 400000; ++i)
    {
        const float v = noise.next();
        ASSERT_GE (v, -3.5f);
        ASSERT_LE (v, 3.5f);
        // The integrator is held to [-1, 1] and the output is 3.5 times it, so the output stays
        // within [-3.5, 3.5].
        ASSERT_GE (noise.brown, -1.0f);
        ASSERT_LE (noise.brown, 1.0f);
        hitTop = hitTop || std::abs (v - 3.5f) < 1.0e-6f;
        hitBottom = hitBottom || std::abs (v + 3.5f) < 1.0e-6f;
    }
    EXPECT_TRUE (hitTop);
    EXPECT_TRUE (hitBottom);
}

TEST (NoiseSource, BrownSticksAtItsBoundUntilTheInputTurns)
{
    // The first white values of the left seed are -0.4937, +0.5533, -0.4501.
    auto noise = preparedNoise (2, leftSeed);
    noise.brownCoefficient = 0.0f;
    // Starting just inside the lower bound, one negative input of about -0.49 pushes it past -1.
    noise.brown = -0.995f;

    EXPECT_EQ (noise.next(), -3.5f);     // -0.995 + 0.02 * -0.4937 is below -1
    EXPECT_EQ (noise.brown, -1.0f);

    const float afterTurn = noise.next(); // the input turns positive
    // Clamping leaves the integrator exactly at -1, not below it, so the first positive input
    // moves it straight back inside: -1 + 0.01107.
    EXPECT_NEAR (noise.brown, -1.0f + 0.02f * 0.553264173f, 1.0e-6f);
    EXPECT_NEAR (afterTurn, 3.5f * noise.brown, 1.0e-6f);

    auto top = preparedNoise (2, leftSeed);
    top.brownCoefficient = 0.0f;
    // 0.999 - 0.00987 = 0.98913, then + 0.01107 = 1.0002, which is clamped to 1.
    top.brown = 0.999f;
    top.next();                         // moves down, away from the bound
    EXPECT_EQ (top.next(), 3.5f);       // 0.9891 + 0.02 * 0.5533 is above 1
    EXPECT_EQ (top.brown, 1.0f);
}

TEST (NoiseSource, PinkHasMoreLowThanHighEnergyAndWhiteDoesNot)
{
    // First differences emphasise high frequencies: for white noise their
    // energy is twice the signal's, for pink noise it is well below that.
    auto differenceRatio = [] (int colour)
    {
        auto noise = preparedNoise (colour, rightSeed);
        double energy = 0.0, differenceEnergy = 0.0;
        float previous = noise.next();
        for (int i = 0; i < 200000; ++i)
        {
            const float v = noise.next();
            energy += double (v) * v;
            // For uncorrelated samples the difference energy is twice the signal energy;
            // correlation between neighbours, which pink noise has, lowers the ratio.
            differenceEnergy += double (v - previous) * (v - previous);
            previous = v;
        }
        return differenceEnergy / energy;
    };

    EXPECT_NEAR (differenceRatio (0), 2.0, 0.05);
    // The bound of 1 leaves wide room below white's ratio of 2.
    EXPECT_LT (differenceRatio (1), 1.0);
}

TEST (NoiseSource, WhiteIsZeroMeanAndFillsItsRange)
{
    auto noise = preparedNoise (0, leftSeed);
    double sum = 0.0;
    float lowest = 0.0f, highest = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const float v = noise.next();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
        sum += v;
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }
    EXPECT_NEAR (sum / 100000.0, 0.0, 0.01);
    // In 100000 draws spread across [-1, 1), values beyond 0.999 at each end are expected many
    // times over, so failing to reach them means the range is narrowed.
    EXPECT_LT (lowest, -0.999f);
    EXPECT_GT (highest, 0.999f);
}
} // namespace
