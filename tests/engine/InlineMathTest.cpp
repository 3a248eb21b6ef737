#include "engine/InlineMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

namespace
{
// One function over one input range, against the double-precision library value: the largest
// error relative to max(|exact|, floor) over a dense sweep must stay within the bound.
struct AccuracyCase
{
    const char* name;
    float (*approximate)(float);
    double (*exact)(double);
    float from, to;
    double floor;    // below this magnitude the error counts as absolute
    double maxError;
};

class InlineMathAccuracy : public ::testing::TestWithParam<AccuracyCase> {};

TEST_P (InlineMathAccuracy, WithinBoundOverTheRange)
{
    const auto& c = GetParam();
    constexpr int steps = 200000;
    double worst = 0.0;
    float worstAt = c.from;
    for (int i = 0; i <= steps; ++i)
    {
        const float x = c.from + (c.to - c.from) * static_cast<float>(i) / static_cast<float>(steps);
        const double exact = c.exact(static_cast<double>(x));
        const double error = std::abs(static_cast<double>(c.approximate(x)) - exact) / std::max(std::abs(exact), c.floor);
        if (error > worst)
        {
            worst = error;
            worstAt = x;
        }
    }
    EXPECT_LE (worst, c.maxError) << "worst at x = " << worstAt;
}

constexpr double ulp = 1.0 / 8388608.0; // 2^-23

float tanOfPrewarp(float x) { return inlinemath::tan(x); }
float tanOfQuarterRange(float x) { return inlinemath::tanQuarterRange(x); }
float expOf(float x) { return inlinemath::exp(x); }
float tanhOf(float x) { return inlinemath::tanh(x); }
float sinOf(float x) { return inlinemath::sin(x); }
float cosOf(float x) { return inlinemath::cos(x); }
float gainOf(float db) { return inlinemath::dbToGain(db); }
float exp2Of(float x) { return inlinemath::exp2(x); }
double exactGain(double db) { return std::pow(10.0, db / 20.0); }

INSTANTIATE_TEST_SUITE_P (
    Functions, InlineMathAccuracy,
    ::testing::Values (
        // the filters' prewarped cutoffs: π·f/fs for f from 10 Hz to 0.45·fs
        AccuracyCase { "TanOfCutoffs", tanOfPrewarp, [] (double x) { return std::tan(x); }, 1.0e-4f, 1.4137167f, 0.0, 3.0 * ulp },
        // the phase filter's allpass coefficients: π/4 − π·f/fs for f from 0 to 0.45·fs
        AccuracyCase { "TanOfAllpassAngles", tanOfQuarterRange, [] (double x) { return std::tan(x); }, -0.62831855f, 0.78539819f, 0.0, 3.0 * ulp },
        // the diode's Newton steps (clamped to ±30) and the tanh's own range
        AccuracyCase { "ExpOfDiode", expOf, [] (double x) { return std::exp(x); }, -30.0f, 30.0f, 0.0, 2.0 * ulp },
        AccuracyCase { "ExpOfTanh", expOf, [] (double x) { return std::exp(x); }, 0.0f, 18.0f, 0.0, 2.0 * ulp },
        // the filters' feedback and the soft curve at up to 24 dB of drive
        AccuracyCase { "TanhNearZero", tanhOf, [] (double x) { return std::tanh(x); }, -0.7f, 0.7f, 0.0, 2.0 * ulp },
        AccuracyCase { "TanhWide", tanhOf, [] (double x) { return std::tanh(x); }, -40.0f, 40.0f, 1.0, 2.0 * ulp },
        // the fold's arguments: k·x with k up to 90 and the signal mostly within ±2
        AccuracyCase { "SinOfFold", sinOf, [] (double x) { return std::sin(x); }, -200.0f, 200.0f, 1.0, 0.5 * ulp },
        AccuracyCase { "CosOfFold", cosOf, [] (double x) { return std::cos(x); }, -200.0f, 200.0f, 1.0, 0.5 * ulp },
        // the cutoff's semitones over 12: the envelope's and the matrix's ±48 and more
        AccuracyCase { "Exp2OfCutoffOffsets", exp2Of, [] (double x) { return std::exp2(x); }, -12.0f, 12.0f, 0.0, 3.0 * ulp },
        // drive and makeup amounts
        AccuracyCase { "GainOfDb", gainOf, exactGain, -90.0f, 60.0f, 0.0, 3.0 * ulp }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

struct EdgeCase
{
    const char* name;
    float x;
    float expected;
};

class InlineMathTanhEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P (InlineMathTanhEdges, MatchesTheLimit)
{
    EXPECT_EQ (inlinemath::tanh(GetParam().x), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Values, InlineMathTanhEdges,
    ::testing::Values (EdgeCase { "Zero", 0.0f, 0.0f },
                       EdgeCase { "NineIsOne", 9.0f, 1.0f },
                       EdgeCase { "MinusNineIsMinusOne", -9.0f, -1.0f },
                       EdgeCase { "Infinity", std::numeric_limits<float>::infinity(), 1.0f },
                       EdgeCase { "MinusInfinity", -std::numeric_limits<float>::infinity(), -1.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (InlineMath, TanhOfNotANumberIsNotANumber)
{
    EXPECT_TRUE (std::isnan (inlinemath::tanh(std::numeric_limits<float>::quiet_NaN())));
}

// Builds without vector types run the plain four-float record: it must give the vector lanes'
// samples, operator by operator and through tan and tanQuarterRange, over the range the filters
// feed them.
TEST (InlineMath, PlainLanesGiveTheVectorLanesValues)
{
    std::mt19937 rng (77);
    std::uniform_real_distribution<float> angle (1.0e-4f, 1.4137167f), any (-2.0f, 2.0f);
    for (int round = 0; round < 20000; ++round)
    {
        Lanes4 x {}, y {};
        PlainLanes4 px {}, py {};
        for (std::size_t i = 0; i < 4; ++i)
        {
            px[i] = x[i] = angle (rng);
            py[i] = y[i] = any (rng);
        }
        const Lanes4 v = (1.0f - inlinemath::tan (x)) / (1.0f + y) + 0.5f * x * y - x / 3.0f
                         + inlinemath::tanQuarterRange (0.75f - 0.5f * x);
        const PlainLanes4 pv = (1.0f - inlinemath::tan (px)) / (1.0f + py) + 0.5f * px * py - px / 3.0f
                               + inlinemath::tanQuarterRange (0.75f - 0.5f * px);
        for (std::size_t i = 0; i < 4; ++i)
            ASSERT_EQ (pv[i], v[i]) << "round " << round << " lane " << i;
    }
}

// tanh on both sides' lanes works out both of its forms and picks one per lane: each lane must be,
// bit for bit, what tanh gives for it, across the series' edge, the exponential form, beyond 9,
// infinities, NaN and denormals, with the other lane anywhere else.
TEST (InlineMath, LaneTanhIsTanhOfEachLane)
{
    const float specials[] { 0.0f, -0.0f, 0.625f, -0.625f, std::nextafter (0.625f, 0.0f), 9.0f, -9.0f,
                             std::nextafter (9.0f, 0.0f), 1.0e30f, -1.0e30f, 1.0e-40f, 88.0f, -100.0f,
                             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };
    auto check = [] (float a, float b)
    {
        StereoLanes x {};
        x[0] = a;
        x[1] = b;
        const StereoLanes y = inlinemath::tanh (x);
        const PlainStereoLanes plain = inlinemath::tanh (PlainStereoLanes { { a, b } });
        for (std::size_t i = 0; i < 2; ++i)
        {
            const float expected = inlinemath::tanh (i == 0 ? a : b);
            ASSERT_EQ (std::bit_cast<std::uint32_t> (y[i]), std::bit_cast<std::uint32_t> (expected)) << a << ", " << b << " lane " << i;
            ASSERT_EQ (std::bit_cast<std::uint32_t> (plain[i]), std::bit_cast<std::uint32_t> (expected)) << a << ", " << b << " lane " << i;
        }
    };
    for (float a : specials)
        for (float b : specials)
            check (a, b);

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> wide (-12.0f, 12.0f), near (-1.0f, 1.0f);
    for (int round = 0; round < 200000; ++round)
        check (wide (rng), near (rng));
}

TEST (InlineMath, GainOfVeryLowDbIsZero)
{
    EXPECT_EQ (inlinemath::dbToGain(-1000.0f), 0.0f);
    EXPECT_EQ (inlinemath::dbToGain(-std::numeric_limits<float>::infinity()), 0.0f);
}

// The oscillators' turn-based cosine and sine over their whole input range, the small-range exp2
// that scales the phase increment, and the fourth root of the "square" wave.
constexpr double twoPi = 6.283185307179586476925;

struct TurnRange
{
    const char* name;
    float from;
    float to;
};

std::ostream& operator<<(std::ostream& os, const TurnRange& r) { return os << r.name; }

class TurnFunctions : public ::testing::TestWithParam<TurnRange> {};

// Within 1e-7 of the exact cos(2 pi x) and sin(2 pi x) at a million points of each range,
// including the quarter-turn folds where a wrong branch would show.
TEST_P(TurnFunctions, MatchTheExactValueAcrossTheRange)
{
    const auto& range = GetParam();
    constexpr int points = 1000000;
    double worstCos = 0.0, worstSin = 0.0;
    for (int i = 0; i <= points; ++i)
    {
        const float x = range.from + (range.to - range.from) * static_cast<float>(i) / static_cast<float>(points);
        const double exactCos = std::cos(twoPi * static_cast<double>(x));
        const double exactSin = std::sin(twoPi * static_cast<double>(x));
        worstCos = std::fmax(worstCos, std::fabs(static_cast<double>(inlinemath::cosTurns(x)) - exactCos));
        worstSin = std::fmax(worstSin, std::fabs(static_cast<double>(inlinemath::sinTurns(x)) - exactSin));
    }
    EXPECT_LT(worstCos, 1.0e-7);
    EXPECT_LT(worstSin, 1.0e-7);
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, TurnFunctions,
    ::testing::Values(TurnRange { "OneTurn", 0.0f, 1.0f },          // oscillator phases
                      TurnRange { "NegativeTurn", -1.0f, 0.0f },
                      TurnRange { "SecondTurn", 1.0f, 2.0f },        // the "square" reaches 2
                      TurnRange { "ThirdAndFourthTurn", 2.0f, 4.0f },
                      TurnRange { "NearZero", -0.001f, 0.001f },
                      TurnRange { "FarOut", 1000.0f, 1001.0f }),
    [](const ::testing::TestParamInfo<TurnRange>& param) { return std::string(param.param.name); });

TEST(TurnFunctions, ExactAtTheQuarterTurns)
{
    const float quarters[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.25f };
    const float cosines[] = { 1.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f };
    const float sines[] = { 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, -1.0f };
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(inlinemath::cosTurns(quarters[i]), cosines[i], 1.0e-7f) << quarters[i];
        EXPECT_NEAR(inlinemath::sinTurns(quarters[i]), sines[i], 1.0e-7f) << quarters[i];
    }
}

TEST(TurnFunctions, HugeAndNotANumberFallBackToTheLibrary)
{
    EXPECT_TRUE(std::isnan(inlinemath::cosTurns(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(inlinemath::sinTurns(std::numeric_limits<float>::infinity())));
    EXPECT_FLOAT_EQ(inlinemath::cosTurns(3.0e7f), std::cos(6.28318530717958647692f * 3.0e7f));
}

// Shortcuts that must give the very bits of the longer way they replace, over the range where
// the waves use them: evenly spread points and random ones, compared bit for bit.
struct BitIdentityCase
{
    const char* name;
    float (*shortcut)(float);
    float (*longWay)(float);
    float from, to;
};

std::ostream& operator<<(std::ostream& out, const BitIdentityCase& c)
{
    return out << c.name;
}

class InlineMathBitIdentity : public ::testing::TestWithParam<BitIdentityCase> {};

TEST_P(InlineMathBitIdentity, SameBitsAcrossTheRange)
{
    const auto& c = GetParam();
    constexpr int points = 1000000;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> anywhere(c.from, c.to);
    int mismatches = 0;
    float firstMismatch = 0.0f;
    for (int i = 0; i <= 2 * points; ++i)
    {
        const float x = i <= points ? c.from + (c.to - c.from) * static_cast<float>(i) / static_cast<float>(points)
                                    : anywhere(random);
        if (std::bit_cast<std::uint32_t>(c.shortcut(x)) != std::bit_cast<std::uint32_t>(c.longWay(x)) && mismatches++ == 0)
            firstMismatch = x;
    }
    EXPECT_EQ(mismatches, 0) << "first at " << firstMismatch;
}

constexpr float twoTo20 = 1048576.0f;
constexpr float twoTo22 = 4194304.0f;

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, InlineMathBitIdentity,
    ::testing::Values(
        // fractionalPart is x - floor(x) for |x| below 2^22 (the "square" takes it of 1..3).
        BitIdentityCase { "FractionalPartOfAPhase", inlinemath::fractionalPart, [](float x) { return x - std::floor(x); }, 0.0f, 3.0f },
        BitIdentityCase { "FractionalPartBelowZero", inlinemath::fractionalPart, [](float x) { return x - std::floor(x); }, -1.0f, 0.0f },
        BitIdentityCase { "FractionalPartWide", inlinemath::fractionalPart, [](float x) { return x - std::floor(x); }, -twoTo22 + 1.0f, twoTo22 - 1.0f },
        // The turn functions without their range check, inside the range.
        BitIdentityCase { "CosTurnsInRangeOfAPhase", inlinemath::cosTurnsInRange, inlinemath::cosTurns, -4.0f, 4.0f },
        BitIdentityCase { "CosTurnsInRangeWide", inlinemath::cosTurnsInRange, inlinemath::cosTurns, -twoTo20 + 1.0f, twoTo20 - 1.0f },
        BitIdentityCase { "SinTurnsInRangeOfAPhase", inlinemath::sinTurnsInRange, inlinemath::sinTurns, -4.0f, 4.0f },
        BitIdentityCase { "SinTurnsInRangeWide", inlinemath::sinTurnsInRange, inlinemath::sinTurns, -twoTo20 + 1.0f, twoTo20 - 1.0f },
        // The "res" waves take the cosine of the resonance angle (0..16 turns) unwrapped: whole
        // turns must change no bit.
        BitIdentityCase { "CosTurnsOfWholeTurnsMore", inlinemath::cosTurnsInRange, [](float x) { return inlinemath::cosTurns(x - std::floor(x)); }, 0.0f, 16.0f },
        BitIdentityCase { "SinTurnsOfWholeTurnsMore", inlinemath::sinTurnsInRange, [](float x) { return inlinemath::sinTurns(x - std::floor(x)); }, 0.0f, 16.0f }),
    [](const ::testing::TestParamInfo<BitIdentityCase>& param) { return std::string(param.param.name); });

// The values where x - floor(x) is not plain: signed zeros, halves, a tiny negative number (whose
// x + 1 rounds to 1), the last floats below 2^22, and the ones that are not numbers at all.
TEST(FractionalPart, EdgeValuesGiveTheSameBitsAsTheLibraryFloor)
{
    const float values[] = { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 1.0f, -1.0f, 0.99999994f, -0.99999994f,
                             -1.0e-30f, 1.0e-30f, -std::numeric_limits<float>::denorm_min(), 4194303.5f, -4194303.5f,
                             std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity() };
    for (const float x : values)
    {
        const float expected = x - std::floor(x);
        const float got = inlinemath::fractionalPart(x);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got)) << x;
        else
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << x;
    }
}

// The phase increment is scaled by this every sample, so it must be the correctly rounded 2^x:
// equal, bit for bit, to 2^x worked out in double precision and rounded once, over the whole
// drift range (+-15 cents) and a little beyond.
TEST(Exp2Small, CorrectlyRoundedOverTheDriftRange)
{
    constexpr int points = 2000000;
    constexpr float limit = 1.0f / 64.0f;
    int mismatches = 0;
    for (int i = -points; i <= points; ++i)
    {
        const float x = limit * static_cast<float>(i) / static_cast<float>(points);
        const auto expected = static_cast<float>(std::exp2(static_cast<double>(x)));
        if (std::bit_cast<std::uint32_t>(inlinemath::exp2Small(x)) != std::bit_cast<std::uint32_t>(expected))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(inlinemath::exp2Small(0.0f), 1.0f);
}

// The oscillators' drift is worked out on lanes too: every lane must give the single value's bits,
// with vector lanes and with the plain record, over the drift range.
TEST(Exp2Small, LanesGiveTheSingleValuesBits)
{
    constexpr int points = 400000;
    constexpr float limit = 1.0f / 64.0f;
    for (int i = -points; i <= points; i += 4)
    {
        Lanes4 x {};
        PlainLanes4 px {};
        for (std::size_t k = 0; k < 4; ++k)
            px[k] = x[k] = limit * static_cast<float>(i + static_cast<int>(k)) / static_cast<float>(points);
        const Lanes4 y = inlinemath::exp2Small(x);
        const PlainLanes4 py = inlinemath::exp2Small(px);
        for (std::size_t k = 0; k < 4; ++k)
        {
            const auto expected = std::bit_cast<std::uint32_t>(inlinemath::exp2Small(static_cast<float>(x[k])));
            ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(y[k])), expected) << "x = " << x[k];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(py[k]), expected) << "x = " << x[k];
        }
    }
}

TEST(FourthRoot, WithinOneRoundingOfTheExactRoot)
{
    for (int i = 0; i <= 100000; ++i)
    {
        const float x = static_cast<float>(i) / 100000.0f;
        const double exact = std::pow(static_cast<double>(x), 0.25);
        EXPECT_NEAR(inlinemath::fourthRoot(x), exact, 0.5 * std::ldexp(1.0, -23) * exact + 1.0e-30) << x;
    }
    EXPECT_EQ(inlinemath::fourthRoot(1.0f), 1.0f);
    EXPECT_EQ(inlinemath::fourthRoot(0.0f), 0.0f);
}
} // namespace
