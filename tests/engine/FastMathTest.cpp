// Tests of engine/FastMath.h: the turn-based cosine and sine over their whole input range, the
// small-range exp2 that scales the phase increment, and the fourth root of the "square" wave.

#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

namespace
{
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
        worstCos = std::fmax(worstCos, std::fabs(static_cast<double>(fastmath::cosTurns(x)) - exactCos));
        worstSin = std::fmax(worstSin, std::fabs(static_cast<double>(fastmath::sinTurns(x)) - exactSin));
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
        EXPECT_NEAR(fastmath::cosTurns(quarters[i]), cosines[i], 1.0e-7f) << quarters[i];
        EXPECT_NEAR(fastmath::sinTurns(quarters[i]), sines[i], 1.0e-7f) << quarters[i];
    }
}

TEST(TurnFunctions, HugeAndNotANumberFallBackToTheLibrary)
{
    EXPECT_TRUE(std::isnan(fastmath::cosTurns(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(fastmath::sinTurns(std::numeric_limits<float>::infinity())));
    EXPECT_FLOAT_EQ(fastmath::cosTurns(3.0e7f), std::cos(6.28318530717958647692f * 3.0e7f));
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
        if (std::bit_cast<std::uint32_t>(fastmath::exp2Small(x)) != std::bit_cast<std::uint32_t>(expected))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(fastmath::exp2Small(0.0f), 1.0f);
}

TEST(FourthRoot, WithinOneRoundingOfTheExactRoot)
{
    for (int i = 0; i <= 100000; ++i)
    {
        const float x = static_cast<float>(i) / 100000.0f;
        const double exact = std::pow(static_cast<double>(x), 0.25);
        EXPECT_NEAR(fastmath::fourthRoot(x), exact, 0.5 * std::ldexp(1.0, -23) * exact + 1.0e-30) << x;
    }
    EXPECT_EQ(fastmath::fourthRoot(1.0f), 1.0f);
    EXPECT_EQ(fastmath::fourthRoot(0.0f), 0.0f);
}
} // namespace
