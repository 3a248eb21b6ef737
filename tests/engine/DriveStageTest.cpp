/*
 * Tests a drive stage in which transfer applies a soft, diode or fold curve to the gained input.
 * process runs the current curve and stores the input for the fold's averaging between consecutive
 * samples. changeMode fades from the old curve to the new one with equal-power weights over a fade
 * that prepare sizes to 5 ms of the sample rate, while snapMode switches at once. Static helpers
 * turn a drive amount in dB into input and makeup gains. Further cases cover finite output under
 * extreme input, and a two-lane stage that must match two plain stages bit for bit.
 */
#include "engine/DriveStage.h"
#include "support/SidesAsLanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// Mode numbers as transfer, changeMode and snapMode take them. The mode 3, 17 and -1 cases show
// that any other value passes the input through unchanged.
constexpr int soft = 0;
constexpr int diode = 1;
constexpr int fold = 2;

// 10^(24/20), the gain at the top of the drive range.
constexpr float gainAt24Db = 15.848932f;

//==============================================================================
// Transfer curves at single points.

struct CurveCase
{
    std::string name;
    int mode;
    float gain;
    float previousInput;
    float x;
    float expected;
    float tolerance;
};

class DriveCurve : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(DriveCurve, MapsInputToExpectedOutput)
{
    const CurveCase& c = GetParam();
    DriveStage stage;
    // inputGain and previousInput are written directly, so each case tests one transfer call
    // without running earlier samples.
    stage.inputGain = c.gain;
    stage.previousInput = c.previousInput;
    EXPECT_NEAR(stage.transfer(c.mode, c.x), c.expected, c.tolerance);
}

// Reference for the fold when the input moves. It gives the mean of 0.7·sin from k·previous to
// k·x, computed in double as the difference of cosines over the width. It divides by a - b, so it
// is only used with previous and x apart.
float foldAntiderivative(float k, float previous, float x)
{
    const double a = static_cast<double>(k) * x;
    const double b = static_cast<double>(k) * previous;
    return static_cast<float>(0.7 * (std::cos(b) - std::cos(a)) / (a - b));
}

// The soft cases fit tanh(g·x)/g, which keeps slope one near zero and levels off at 1/g (0.25 for
// g = 4), while g = 1 leaves even 5.0 untouched. The diode's offset at zero shrinks as 1/g:
// -0.0072 at gain 1 and -0.0018 at gain 4. The fold's phase factor here is 1, 7 and 13 for gains
// 1, 2 and 3. With previous equal to x the plain sine is used, and with them 2e-4 apart the
// average lands within 2e-3 of the sine at the midpoint.
INSTANTIATE_TEST_SUITE_P(
    Curves, DriveCurve,
    ::testing::Values(
        CurveCase { "SoftAtUnityGainIsIdentity", soft, 1.0f, 0.0f, 0.3f, 0.3f, 0.0f },
        CurveCase { "SoftAtUnityGainDoesNotLimitLargeInput", soft, 1.0f, 0.0f, 5.0f, 5.0f, 0.0f },
        CurveCase { "SoftSaturatesWithGain", soft, 4.0f, 0.0f, 0.5f, static_cast<float>(std::tanh(2.0) / 4.0), 1e-6f },
        CurveCase { "SoftKeepsSmallSignalGainOne", soft, 4.0f, 0.0f, 1e-3f, 1e-3f, 1e-8f },
        CurveCase { "SoftApproachesOneOverGain", soft, 4.0f, 0.0f, 100.0f, 0.25f, 1e-6f },
        CurveCase { "DiodeOffsetAtZero", diode, 1.0f, 0.0f, 0.0f, -0.0072f, 5e-5f },
        CurveCase { "DiodePositiveHalf", diode, 1.0f, 0.0f, 0.5f, 0.356f, 5e-4f },
        CurveCase { "DiodeNegativeHalf", diode, 1.0f, 0.0f, -0.5f, -0.356f, 5e-4f },
        CurveCase { "DiodeAtGainFour", diode, 4.0f, 0.0f, 0.5f, 0.427f, 5e-4f },
        CurveCase { "DiodeOffsetScalesDownWithGain", diode, 4.0f, 0.0f, 0.0f, -0.0018f, 3e-5f },
        CurveCase { "FoldConstantInputIsSine", fold, 1.0f, 0.4f, 0.4f, static_cast<float>(0.7 * std::sin(0.4)), 1e-6f },
        CurveCase { "FoldConstantInputScalesPhaseWithGain", fold, 2.0f, 0.3f, 0.3f,
                    static_cast<float>(0.7 * std::sin(7.0 * 0.3)), 1e-6f },
        CurveCase { "FoldAveragesSineFromPreviousInput", fold, 1.0f, 0.0f, 0.5f, foldAntiderivative(1.0f, 0.0f, 0.5f), 1e-6f },
        CurveCase { "FoldAveragesAcrossFolds", fold, 3.0f, 0.1f, 0.2f, foldAntiderivative(13.0f, 0.1f, 0.2f), 1e-5f },
        CurveCase { "FoldBranchesMeetAtThreshold", fold, 1.0f, 0.5f - 2e-4f, 0.5f,
                    static_cast<float>(0.7 * std::sin(0.5 - 1e-4)), 2e-3f },
        CurveCase { "ModeThreePassesThrough", 3, 8.0f, 0.0f, 0.8f, 0.8f, 0.0f },
        CurveCase { "LargeModePassesThrough", 17, 8.0f, 0.0f, -0.8f, -0.8f, 0.0f },
        CurveCase { "NegativeModePassesThrough", -1, 8.0f, 0.0f, 0.8f, 0.8f, 0.0f }),
    [](const ::testing::TestParamInfo<CurveCase>& p) { return p.param.name; });

TEST(DriveCurveShape, DiodeIsAsymmetricAroundItsOffset)
{
    // Measured from the curve's own offset, the two halves differ.
    DriveStage stage;
    stage.inputGain = 4.0f;
    // Subtracting the curve's own offset first means the check sees a difference in shape, not the
    // shift every diode output carries.
    const float offset = stage.transfer(diode, 0.0f);
    const float up = stage.transfer(diode, 0.05f) - offset;
    const float down = offset - stage.transfer(diode, -0.05f);
    EXPECT_GT(std::abs(up - down), 1e-4f);
}

TEST(DriveProcess, FoldIntegratesBetweenConsecutiveSamples)
{
    DriveStage stage;
    stage.mode = fold;

    // A fresh stage averages from a previous input of 0, and the second call averages from the 0.2
    // that the first stored. The third call repeats 0.6, so the span is empty and the plain sine
    // comes back.
    EXPECT_NEAR(stage.process(0.2f), foldAntiderivative(1.0f, 0.0f, 0.2f), 1e-6f);
    EXPECT_NEAR(stage.process(0.6f), foldAntiderivative(1.0f, 0.2f, 0.6f), 1e-6f);
    EXPECT_NEAR(stage.process(0.6f), 0.7f * std::sin(0.6f), 1e-6f);
    EXPECT_EQ(stage.previousInput, 0.6f);
}

//==============================================================================
// Engine-side gains.

struct InputGainCase
{
    float driveDb;
    float expected;
};

class DriveInputGain : public ::testing::TestWithParam<InputGainCase>
{
};

TEST_P(DriveInputGain, IsDriveAmountClampedToZeroTo24Db)
{
    const InputGainCase& c = GetParam();
    // The tolerance is relative to the gain. Worked: 12 dB gives 10^(12/20) ≈ 3.98107. -6 dB and
    // NaN both fall to 0 dB, which is gain 1, and 36 dB is held at the 24 dB gain.
    EXPECT_NEAR(DriveStage::inputGainForDrive(c.driveDb), c.expected, c.expected * 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Gains, DriveInputGain,
                         ::testing::Values(InputGainCase { -6.0f, 1.0f },
                                           InputGainCase { 0.0f, 1.0f },
                                           InputGainCase { 12.0f, 3.9810717f },
                                           InputGainCase { 24.0f, gainAt24Db },
                                           InputGainCase { 36.0f, gainAt24Db },
                                           InputGainCase { std::numeric_limits<float>::quiet_NaN(), 1.0f }));

// The top of the range is a stored constant: it must be the computed gain to the bit, or the
// gain would step between 23.99 and 24 dB.
TEST(DriveInputGain, TopOfRangeIsTheComputedGainExactly)
{
    // Every value at or above 24 dB, infinity included, must give this exact float, and the next
    // float below 24 must give less.
    const float computed = inlinemath::dbToGain(DriveStage::maxDriveDb);
    for (float db : { 24.0f, 24.5f, 100.0f, std::numeric_limits<float>::infinity() })
        EXPECT_EQ(DriveStage::inputGainForDrive(db), computed) << db << " dB";
    EXPECT_LT(DriveStage::inputGainForDrive(std::nextafter(24.0f, 0.0f)), computed);
}

struct MakeupCase
{
    std::string name;
    int mode;
    float driveDb;
    bool enabled;
    float expected;
};

class DriveAutoMakeup : public ::testing::TestWithParam<MakeupCase>
{
};

TEST_P(DriveAutoMakeup, GivesBackPartOfTheDrive)
{
    const MakeupCase& c = GetParam();
    // The makeup gives back a share of the drive in dB. Worked for 12 dB: half is 6 dB ≈ 1.99526,
    // 55% is 6.6 dB ≈ 2.13796, and 40% is 4.8 dB ≈ 1.73780. Drive at or below 0.01 dB, or makeup
    // switched off, gives 1, while 0.02 dB of diode drive gives 0.011 dB ≈ 1.00127. Drive is not
    // clamped here, so 30 dB of soft drive gives 15 dB ≈ 5.62341.
    EXPECT_NEAR(DriveStage::autoMakeupGain(c.mode, c.driveDb, c.enabled), c.expected, c.expected * 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(
    Makeup, DriveAutoMakeup,
    ::testing::Values(MakeupCase { "SoftHalf", soft, 12.0f, true, 1.9952623f },
                      MakeupCase { "DiodeFiftyFivePercent", diode, 12.0f, true, 2.1379621f },
                      MakeupCase { "FoldFortyPercent", fold, 12.0f, true, 1.7378008f },
                      MakeupCase { "OtherModesHalf", 3, 12.0f, true, 1.9952623f },
                      MakeupCase { "SwitchedOff", diode, 12.0f, false, 1.0f },
                      MakeupCase { "AtThresholdIsOne", diode, 0.01f, true, 1.0f },
                      MakeupCase { "JustAboveThreshold", diode, 0.02f, true, 1.0012670f },
                      MakeupCase { "NegativeDriveIsOne", soft, -6.0f, true, 1.0f },
                      MakeupCase { "KeepsRisingPast24Db", soft, 30.0f, true, 5.6234133f }),
    [](const ::testing::TestParamInfo<MakeupCase>& p) { return p.param.name; });

//==============================================================================
// Mode crossfade.

class DriveCrossfade : public ::testing::Test
{
protected:
    // 2000 Hz makes the 5 ms fade exactly 10 samples, and snapMode starts every test on the soft
    // curve with no fade running.
    void SetUp() override
    {
        stage.prepare(2000.0); // 10-sample crossfade
        stage.inputGain = 4.0f;
        stage.snapMode(soft);
    }

    // An offset sine from -0.8 to 1.0, so the fold's previous input keeps changing and the curves
    // see both signs.
    static float signal(int n) { return 0.9f * std::sin(0.37f * static_cast<float>(n)) + 0.1f; }

    DriveStage stage;
};

TEST_F(DriveCrossfade, MovesFromOldCurveToNewWithEqualPowerWeights)
{
    ASSERT_EQ(stage.crossfadeLength, 10);
    const int length = stage.crossfadeLength;

    // References that run one curve each on the same input.
    DriveStage older = stage;
    // Both copies are taken before changeMode, so older keeps the soft curve while newer is
    // snapped to fold with no fade. Each carries its own previous input forward from the same
    // inputs as the stage.
    DriveStage newer = stage;
    newer.snapMode(fold);

    stage.changeMode(fold);
    EXPECT_EQ(stage.previousMode, soft);
    EXPECT_EQ(stage.crossfadeCounter, length);

    for (int n = 0; n < length + 5; ++n)
    {
        const float x = signal(n);
        const float o = older.process(x);
        const float w = newer.process(x);
        const float y = stage.process(x);

        if (n == 0)
        {
            EXPECT_EQ(y, o) << "the fade starts with the old curve alone";
        }
        else if (n < length)
        {
            // The angle climbs from 0 to π/2 as the counter runs down. With length 10, sample 5
            // gives t = π/4 and both weights ≈ 0.7071, and the squares of the weights always sum
            // to one.
            const double t = (1.0 - static_cast<double>(length - n) / length) * std::numbers::pi / 2.0;
            EXPECT_NEAR(y, std::cos(t) * o + std::sin(t) * w, 1e-6) << "sample " << n;
        }
        else
        {
            EXPECT_EQ(y, w) << "after the fade only the new curve sounds, sample " << n;
        }
    }
    // Each process call lowers the counter by one, so ten calls bring it from 10 to 0, and it
    // stays at 0 for the last five.
    EXPECT_EQ(stage.crossfadeCounter, 0);
}

TEST_F(DriveCrossfade, ChangeDuringFadeRestartsFromCurveFadingIn)
{
    stage.changeMode(diode);
    for (int n = 0; n < 3; ++n)
        stage.process(signal(n));

    stage.changeMode(fold);
    // The curve that was fading in becomes the one fading out, and the counter starts over at full
    // length.
    EXPECT_EQ(stage.previousMode, diode);
    EXPECT_EQ(stage.mode, fold);
    EXPECT_EQ(stage.crossfadeCounter, stage.crossfadeLength);
}

TEST_F(DriveCrossfade, SameModeDoesNotRestartFade)
{
    stage.changeMode(diode);
    stage.process(0.1f);
    stage.changeMode(diode);
    // Asking again for the mode already fading in changes nothing. The counter keeps the step
    // already taken, and the fade still leaves soft.
    EXPECT_EQ(stage.crossfadeCounter, stage.crossfadeLength - 1);
    EXPECT_EQ(stage.previousMode, soft);
}

TEST_F(DriveCrossfade, SnapEndsFadeAtOnce)
{
    stage.changeMode(diode);
    stage.process(0.1f);
    stage.snapMode(fold);

    EXPECT_EQ(stage.crossfadeCounter, 0);
    // snapMode sets previousMode to the new mode as well, so with the counter at 0 no trace of
    // diode is left.
    EXPECT_EQ(stage.previousMode, fold);

    DriveStage reference = stage;
    // The copy holds the same previous input (0.1), so its fold transfer is exactly what the
    // stage's process must return.
    EXPECT_EQ(stage.process(0.4f), reference.transfer(fold, 0.4f));
}

//==============================================================================
// Preparation.

struct PrepareCase
{
    double sampleRate;
    int expectedLength;
};

class DrivePrepare : public ::testing::TestWithParam<PrepareCase>
{
};

TEST_P(DrivePrepare, SetsFiveMillisecondFadeAndClearsRunningState)
{
    const PrepareCase& c = GetParam();
    DriveStage stage;
    stage.mode = fold;
    stage.previousMode = diode;
    stage.inputGain = 3.0f;
    stage.previousInput = 0.7f;
    // Every running field is moved off its default so the test can tell which ones prepare resets:
    // the counter and previous input, but not mode or inputGain.
    stage.crossfadeCounter = 12;

    stage.prepare(c.sampleRate);

    EXPECT_EQ(stage.crossfadeLength, c.expectedLength);
    EXPECT_EQ(stage.crossfadeCounter, 0);
    EXPECT_EQ(stage.previousInput, 0.0f);
    EXPECT_EQ(stage.mode, fold);
    EXPECT_EQ(stage.inputGain, 3.0f);
}

// The fade is 5 ms rounded up and at least one sample. Worked: 88200·0.005 = 441, 44100·0.005 =
// 220.5 → 221, 100·0.005 = 0.5 → 1, and 50·0.005 = 0.25 → 1. Rates that are zero, negative, NaN or
// infinite give the 44100 Hz length, 221.
INSTANTIATE_TEST_SUITE_P(Rates, DrivePrepare,
                         ::testing::Values(PrepareCase { 88200.0, 441 },
                                           PrepareCase { 96000.0, 480 },
                                           PrepareCase { 44100.0, 221 }, // 220.5 rounds up
                                           PrepareCase { 100.0, 1 },
                                           PrepareCase { 50.0, 1 },
                                           // Not a usable rate: taken as 44100 Hz.
                                           PrepareCase { 0.0, 221 },
                                           PrepareCase { -48000.0, 221 },
                                           PrepareCase { std::numeric_limits<double>::quiet_NaN(), 221 },
                                           PrepareCase { std::numeric_limits<double>::infinity(), 221 }));

//==============================================================================
// Robustness.

TEST(DriveStability, StaysFiniteForExtremeInputsAtAnyGain)
{
    // The inputs run from tiny to 1e6 in both signs. At 24 dB gain, 1e6 becomes about 1.6e7 before
    // the curve.
    const std::vector<float> inputs { 0.0f, 1e-30f, -1e-30f, 1.0f, -1.0f, 2.0f, -2.0f, 100.0f, -100.0f, 1e6f, -1e6f };

    for (int mode : { soft, diode, fold })
    {
        for (float gain : { 1.0f, 2.5f, gainAt24Db })
        {
            DriveStage stage;
            stage.inputGain = gain;
            stage.snapMode(mode);
            // One stage takes the inputs in order, so the fold's average spans jumps as large as
            // 1e6 to -1e6.
            for (float x : inputs)
            {
                const float y = stage.process(x);
                EXPECT_TRUE(std::isfinite(y)) << "mode " << mode << " gain " << gain << " x " << x;
            }
        }
    }
}

TEST(DriveStability, DiodeStaysNearLinearForHugeInputs)
{
    // Far beyond the knee the curve tends to 0.9·x; without bounded exponents
    // it would overflow.
    DriveStage stage;
    stage.inputGain = gainAt24Db;
    for (float x : { 1e3f, -1e3f, 1e6f, -1e6f })
        EXPECT_NEAR(stage.transfer(diode, x), 0.9f * x, std::abs(x) * 1e-3f) << "x " << x;
}

TEST(DriveStability, NonFiniteInputDoesNotLingerInFoldMemory)
{
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity() })
    {
        DriveStage stage;
        stage.inputGain = 2.0f;
        stage.snapMode(fold);
        // The next sample averages from the stored previous input, so the bad value must not stay
        // there.
        stage.process(bad);
        EXPECT_TRUE(std::isfinite(stage.process(0.25f))) << "after " << bad;
        EXPECT_TRUE(std::isfinite(stage.previousInput));
    }
}

//==============================================================================
// Both sides as the lanes of one stage: each lane must give, bit for bit, what a plain stage of
// its own gives for the same input, for every curve, with the gain moving, held, and at the top,
// a side whose input holds still (the fold's close case) while the other moves, mode fades, and
// a non-finite sample on one side.
template <typename Lanes>
class StereoDriveLanes : public ::testing::Test
{
};

using StereoDriveLaneTypes = ::testing::Types<StereoLanes, PlainStereoLanes>;
TYPED_TEST_SUITE(StereoDriveLanes, StereoDriveLaneTypes);

TYPED_TEST(StereoDriveLanes, EachLaneIsThePlainStageOfItsSide)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Mode 5 passes through, so the lanes must agree there too, and at 1800 it fades to soft.
    for (int mode : { soft, diode, fold, 5 })
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        BasicDriveStage<TypeParam> both;
        DriveStage left, right;
        auto setUp = [mode](auto& stage)
        {
            stage.prepare(96000.0);
            stage.snapMode(mode);
        };
        setUp(both);
        setUp(left);
        setUp(right);

        // A fixed seed gives both lane types the same inputs on every run.
        std::uint32_t seed = 0x2545f491u;
        auto noise = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            // seed >> 8 keeps 24 bits, 0 to 16777215, and dividing by 2^22 gives 0 to just under 4
            // before the shift by 2.
            return static_cast<float>(seed >> 8) / 4194304.0f - 2.0f; // -2..2
        };

        for (int n = 0; n < 4000; ++n)
        {
            // The gain: moving each sample, then held (the fold's remembered cosine), then the top.
            const float gain = n < 1000 ? 1.0f + 0.01f * static_cast<float>(n % 700) : (n < 2500 ? 3.0f : gainAt24Db);
            for (auto* g : { &both.inputGain, &left.inputGain, &right.inputGain })
                *g = gain;
            if (n == 1800 || n == 3000)
            {
                // At 1800 each stage fades to the next of the three curves, and at 3000 it fades
                // back, with the two sides on different inputs.
                const int next = n == 1800 ? (mode + 1) % 3 : mode;
                both.changeMode(next);
                left.changeMode(next);
                right.changeMode(next);
            }

            float xl = noise(), xr = noise();
            if (n >= 1200 && n < 1300)
                xl = 0.25f; // the left side holds still while the right moves
            if (n >= 2200 && n < 2250)
                xr = -1.0e-6f * static_cast<float>(n % 2); // the right side all but still
            if (n == 2600)
                xl = nan;
            if (n == 2700)
                xr = -inf;

            // ASSERT ends the test at the first sample where a lane differs, instead of reporting
            // every later one.
            ASSERT_TRUE((eachSideAsItsOwn<TypeParam>(both, left, right, xl, xr))) << "sample " << n;
        }
    }
}

// After a copy of the left lane into the right, the right side carries on as the left one, for
// every curve (the fold reads the previous input).
TYPED_TEST(StereoDriveLanes, CopiedLaneCarriesOnAsTheSideItWasCopiedFrom)
{
    for (int mode : { soft, diode, fold })
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        BasicDriveStage<TypeParam> both;
        DriveStage left;
        for (auto* g : { &both.inputGain, &left.inputGain })
            *g = 4.0f;
        both.snapMode(mode);
        left.snapMode(mode);

        // One float per side: index 0 is left and index 1 is right.
        TypeParam x {};
        for (int n = 0; n < 50; ++n)
        {
            x[0] = 0.02f * static_cast<float>(n % 13) - 0.1f;
            x[1] = 0.7f; // the right side plays something else
            // The right lane plays its own constant so that its state differs from the left's
            // before the copy.
            both.process(x);
            left.process(x[0]);
        }

        // From here both lanes and the plain left stage get the same v, so the right lane can only
        // match if the copy brought over the left's state.
        both.copyLane(0, 1);
        for (int n = 0; n < 50; ++n)
        {
            const float v = 0.03f * static_cast<float>(n % 7) - 0.05f;
            x[0] = v;
            x[1] = v;
            const TypeParam y = both.process(x);
            const float expected = left.process(v);
            // The bit patterns are compared, so a zero of the other sign or a different NaN also
            // fails.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(y[0]), std::bit_cast<std::uint32_t>(expected)) << n;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(y[1]), std::bit_cast<std::uint32_t>(expected)) << n;
        }
    }
}

} // namespace
