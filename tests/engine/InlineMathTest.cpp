#include "engine/InlineMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

TEST (InlineMath, GainOfVeryLowDbIsZero)
{
    EXPECT_EQ (inlinemath::dbToGain(-1000.0f), 0.0f);
    EXPECT_EQ (inlinemath::dbToGain(-std::numeric_limits<float>::infinity()), 0.0f);
}
} // namespace
