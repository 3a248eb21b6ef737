/*
 * Checks a one-pole DC blocker, where prepare turns a rate and cutoff into a pole coefficient and
 * clears x1 and y1, and process filters one sample at a time. The cases pin the coefficient to
 * exp(-2π·cutoff/rate), with 0 for a rate that is zero, negative or NaN. They also trace the step
 * response, check that constants die out while a 1 kHz tone keeps its energy, and check that
 * prepare resets the memory.
 */
#include "engine/DcBlocker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
struct CoefficientCase
{
    const char* name;
    double rate;
    float cutoff;
    float expected;
};

class DcBlockerCoefficient : public ::testing::TestWithParam<CoefficientCase> {};

TEST_P (DcBlockerCoefficient, IsExpOfMinusTwoPiCutoffOverRate)
{
    const auto& c = GetParam();
    DcBlocker blocker;
    blocker.prepare (c.rate, c.cutoff);
    EXPECT_EQ (blocker.cutoffHz, c.cutoff);
    // Worked: 2π·30/88200 ≈ 0.0021371, and exp(-0.0021371) ≈ 0.997865, the Mix44100 value.
    EXPECT_NEAR (blocker.coefficient, c.expected, 1.0e-7f);
}

INSTANTIATE_TEST_SUITE_P (
    Settings, DcBlockerCoefficient,
    ::testing::Values (
        // the voice's mix blockers run at twice the rate, 30 Hz
        CoefficientCase { "Mix44100", 88200.0, 30.0f, 0.997865144f },
        CoefficientCase { "Mix48000", 96000.0, 30.0f, 0.998038431f },
        // the output blockers run at the rate, 10 Hz
        CoefficientCase { "Output44100", 44100.0, 10.0f, 0.998576256f },
        CoefficientCase { "Output48000", 48000.0, 10.0f, 0.998691859f },
        CoefficientCase { "ZeroRate", 0.0, 10.0f, 0.0f },
        CoefficientCase { "NegativeRate", -44100.0, 30.0f, 0.0f },
        CoefficientCase { "NanRate", std::numeric_limits<double>::quiet_NaN(), 30.0f, 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (DcBlocker, StepResponseDecaysByTheCoefficientEachSample)
{
    // From rest, a unit step gives R, then (1 - 1 + R) R = R^2, and so on.
    DcBlocker blocker;
    blocker.prepare (88200.0, 30.0f);
    const float r = blocker.coefficient;
    float expected = 1.0f;
    // Each pass multiplies by R once more, so sample n must give R^n.
    for (int n = 1; n <= 5; ++n)
    {
        expected *= r;
        EXPECT_NEAR (blocker.process (1.0f), expected, 1.0e-6f) << "sample " << n;
    }
}

struct SettleCase
{
    double rate;
    float cutoff;
    float level;
};

class DcBlockerSettles : public ::testing::TestWithParam<SettleCase> {};

TEST_P (DcBlockerSettles, RemovesAConstant)
{
    const auto& c = GetParam();
    DcBlocker blocker;
    blocker.prepare (c.rate, c.cutoff);
    float y = 0.0f;
    // Ten time constants of the slowest setting (10 Hz at 48 kHz: about 764 samples each).
    for (int i = 0; i < 8000; ++i)
        y = blocker.process (c.level);
    // Ten time constants leave about e^-10 ≈ 4.5e-5 of the level, inside the tolerance, which
    // scales with |level|.
    EXPECT_NEAR (y, 0.0f, std::abs (c.level) * 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P (Settings, DcBlockerSettles,
                          ::testing::Values (SettleCase { 88200.0, 30.0f, 1.0f },
                                             SettleCase { 44100.0, 10.0f, -0.5f },
                                             SettleCase { 48000.0, 10.0f, 3.5f }));

TEST (DcBlocker, PassesAudioRangeSignalsNearlyUnchanged)
{
    DcBlocker blocker;
    blocker.prepare (44100.0, 10.0f);
    double inEnergy = 0.0, outEnergy = 0.0;
    for (int i = 0; i < 44100; ++i)
    {
        const float x = std::sin (2.0f * 3.14159265f * 1000.0f * float (i) / 44100.0f) + 0.25f;
        const float y = blocker.process (x);
        // At 44.1 kHz and 10 Hz a time constant is about 702 samples, so the offset's transient is
        // gone by sample 22050. Input energy leaves the 0.25 out, so a ratio near 1 means the tone
        // passed and the offset did not.
        if (i >= 22050)
        {
            const float ac = x - 0.25f;
            inEnergy += double (ac) * ac;
            outEnergy += double (y) * y;
        }
    }
    EXPECT_NEAR (outEnergy / inEnergy, 1.0, 0.01);
}

TEST (DcBlocker, PrepareClearsTheState)
{
    DcBlocker blocker;
    blocker.prepare (44100.0, 10.0f);
    for (int i = 0; i < 100; ++i)
        blocker.process (0.8f);

    blocker.prepare (44100.0, 10.0f);
    EXPECT_EQ (blocker.x1, 0.0f);
    EXPECT_EQ (blocker.y1, 0.0f);
    // With x1 and y1 back at zero, a unit sample gives R, just as from rest.
    EXPECT_FLOAT_EQ (blocker.process (1.0f), blocker.coefficient);
}

TEST (DcBlocker, ZeroRateIsSilentAndStaysFinite)
{
    DcBlocker blocker;
    // A zero rate gives coefficient 0, which makes every output 0 whatever the input.
    blocker.prepare (0.0, 10.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (blocker.process (i % 2 ? 1.0f : -1.0f), 0.0f);
}
} // namespace
