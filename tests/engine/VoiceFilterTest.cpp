/*
 * Tests a per-voice filter that runs one of four models chosen by an integer, passes the input
 * through for any other number, and fades between models when the model changes. Helpers build a
 * prepared filter, record a model's impulse response through processModel and evaluate it at
 * chosen frequencies, so measured gains can be compared with closed-form values. Parameterised
 * suites check the cutoff and resonance clamps and the coefficients they give, coefficient sharing
 * between filters, quiet and saturated DC levels, the crossfade timing, what prepare resets and
 * keeps, and recovery from loud or non-finite input and state. The last suite runs two sides as
 * lanes of one templated filter and requires each lane to match, bit for bit, a plain filter fed
 * that side alone.
 */
#include "engine/VoiceFilter.h"
#include "support/SidesAsLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// Model numbers as the filter takes them; the tests also pass 4, 7, 9 and -1, which lie outside
// 0..3.
constexpr int ladder = 0;
constexpr int diode = 1;
constexpr int stateVariant = 2;
constexpr int phaser = 3;

constexpr double pi = std::numbers::pi;
// Used as bad cutoffs, resonances, inputs and corrupted states to check the clamps and the
// recovery paths.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The rate is set first because setCutoff reads each model's own sampleRate and prepare keeps
// whatever coefficients it finds, so a cutoff set before prepare would stay computed for the old
// rate. snapModel selects the model with no crossfade, so the first sample already comes from that
// model alone.
VoiceFilter preparedFilter(double sampleRate, float cutoff, float resonance, int model)
{
    VoiceFilter f;
    f.prepare(sampleRate);
    f.setCutoff(cutoff);
    f.setResonance(resonance);
    f.snapModel(model);
    return f;
}

// Deterministic white noise in -1..1.
struct TestNoise
{
    // A fixed start value gives the same sequence on every run; each instance starts here unless
    // given another seed.
    std::uint32_t seed = 0x12345678u;
    float next()
    {
        // Linear congruential step; unsigned arithmetic wraps, so the state runs modulo 2^32.
        seed = seed * 1664525u + 1013904223u;
        // Shifting by 8 leaves 24 bits, 0..16777215, which a float holds exactly; dividing by 2^23
        // gives 0..<2, and subtracting 1 gives -1..<1.
        return static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
};

// Impulse response of one model; describes the model where it is linear
// (without resonance).
std::vector<double> impulseResponse(VoiceFilter f, int model, int length = 1 << 14)
{
    // The filter is taken by value, so only a copy advances and the caller's filter keeps its
    // state. A unit impulse at sample 0 followed by zeros; at the default 16384 samples a
    // non-resonant response has decayed far below the tolerances used.
    std::vector<double> h(static_cast<std::size_t>(length));
    for (int n = 0; n < length; ++n)
        h[static_cast<std::size_t>(n)] = f.processModel(model, n == 0 ? 1.0f : 0.0f);
    return h;
}

std::complex<double> responseAt(const std::vector<double>& h, double frequency, double sampleRate)
{
    // Evaluates the discrete-time Fourier transform, the sum of h[n]·e^(−jωn) with ω = 2πf/fs. The
    // phasor is advanced by one multiplication per sample instead of a polar call per term; at f =
    // fs/4 the step is −j and the rotation cycles 1, −j, −1, j.
    const std::complex<double> step = std::polar(1.0, -2.0 * pi * frequency / sampleRate);
    std::complex<double> rotation = 1.0;
    std::complex<double> sum = 0.0;
    for (double v : h)
    {
        sum += v * rotation;
        rotation *= step;
    }
    return sum;
}

// Magnitude in decibels; a zero magnitude gives −inf.
double decibels(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

// Covers every state field these tests read or corrupt; used after loud, non-finite or corrupted
// input.
bool allStatesFinite(const VoiceFilter& f)
{
    bool ok = true;
    for (float s : { f.ladder.s1, f.ladder.s2, f.ladder.s3, f.ladder.s4, f.diode.s1, f.diode.s2, f.diode.s3,
                     f.diode.s4, f.diode.highPassState, f.state.s1, f.state.s2, f.state.s3, f.state.s4,
                     f.phase.feedbackState })
        ok = ok && std::isfinite(s);
    for (float s : f.phase.allpassStates)
        ok = ok && std::isfinite(s);
    return ok;
}

//==============================================================================
// Coefficients.

struct CoefficientCase
{
    std::string name;
    double sampleRate;
    float cutoff;
    double effectiveCutoff; // after the clamp to 20 .. 0.45·fs
};

class FilterCoefficients : public ::testing::TestWithParam<CoefficientCase>
{
};

// setCutoff is called once after prepare, so every coefficient set reflects the clamped cutoff at
// this rate.
TEST_P(FilterCoefficients, FollowClampedCutoff)
{
    const CoefficientCase& c = GetParam();
    VoiceFilter f;
    f.prepare(c.sampleRate);
    f.setCutoff(c.cutoff);

    const double fs = c.sampleRate;
    const double fc = c.effectiveCutoff;
    // All three low-pass models share the prewarped one-pole gain g = tan(π·fc/fs); at 1000 Hz and
    // 88200 Hz, g ≈ 0.03563. The relative tolerance allows for float storage.
    const double g = std::tan(pi * fc / fs);
    EXPECT_NEAR(f.ladder.g, g, g * 1e-5);
    EXPECT_NEAR(f.diode.g, g, g * 1e-5);
    EXPECT_NEAR(f.state.g, g, g * 1e-5);
    // The diode model's high-pass coefficient is 2π·30/fs capped at 1: about 0.002137 at 88200 Hz,
    // but 1.885 at a 100 Hz rate, which is capped to 1.
    EXPECT_NEAR(f.diode.highPassCoefficient, std::min(1.0, 2.0 * pi * 30.0 / fs), 1e-7);
    // The phaser stores the clamped cutoff itself rather than a gain.
    EXPECT_FLOAT_EQ(f.phase.cutoff, static_cast<float>(fc));

    for (int i = 0; i < VoiceFilter::numAllpassStages; ++i)
    {
        // Stage frequencies form a geometric series from fc/2 to 2·fc, since the ratio is
        // 4^(0.2·i): fc = 1000 gives about 500, 660, 871, 1149, 1516 and 2000 Hz. Each is clamped
        // to 20..0.45·fs, and max(1, …) keeps the divisor at least 1 for tiny cutoffs.
        const double fi = std::clamp(fc / 2.0 * std::pow(2.0 * fc / std::max(1.0, fc / 2.0), 0.2 * i), 20.0, 0.45 * fs);
        const double t = std::tan(pi * fi / fs);
        // First-order allpass coefficient (1 − t)/(1 + t), with t the prewarped tangent of that
        // stage's frequency.
        EXPECT_NEAR(f.phase.allpassCoefficients[static_cast<std::size_t>(i)], (1.0 - t) / (1.0 + t), 2e-6)
            << "allpass stage " << i;
    }
}

// Top is 0.45·fs: 39690 Hz at 88200 and 21600 Hz at 48000, so 25000 Hz survives at one rate and is
// clamped at the other. NaN goes to the bottom and +inf to the top. At a 100 Hz rate the top is 45
// Hz and the high-pass coefficient hits its cap.
INSTANTIATE_TEST_SUITE_P(
    Cutoffs, FilterCoefficients,
    ::testing::Values(CoefficientCase { "InRange", 88200.0, 1000.0f, 1000.0 },
                      CoefficientCase { "HighStagesClampAtTop", 88200.0, 30000.0f, 30000.0 },
                      CoefficientCase { "AboveTopGivesTop", 88200.0, 50000.0f, 39690.0 },
                      CoefficientCase { "AboveAudioBandButBelowTopIsKept", 88200.0, 25000.0f, 25000.0 },
                      CoefficientCase { "TopAtLowerRate", 48000.0, 25000.0f, 21600.0 },
                      CoefficientCase { "BelowBottomGivesBottom", 88200.0, 10.0f, 20.0 },
                      CoefficientCase { "NegativeGivesBottom", 88200.0, -100.0f, 20.0 },
                      CoefficientCase { "NotANumberGivesBottom", 88200.0, nan, 20.0 },
                      CoefficientCase { "InfinityGivesTop", 88200.0, inf, 39690.0 },
                      CoefficientCase { "HighPassCoefficientClampsAtOne", 100.0, 1000.0f, 45.0 }),
    [](const ::testing::TestParamInfo<CoefficientCase>& p) { return p.param.name; });

// Exact equality: an out-of-range cutoff must yield the same bits as the bound itself, for the
// ladder gain and for the whole allpass coefficient array.
TEST(FilterCoefficientsClamp, CutoffAboveTopMatchesTopExactly)
{
    VoiceFilter high;
    VoiceFilter top;
    high.prepare(88200.0);
    top.prepare(88200.0);
    high.setCutoff(40000.0f); // above 0.45·88200
    top.setCutoff(39690.0f);
    EXPECT_EQ(high.ladder.g, top.ladder.g);
    EXPECT_EQ(high.phase.allpassCoefficients, top.phase.allpassCoefficients);

    VoiceFilter low;
    VoiceFilter bottom;
    low.prepare(88200.0);
    bottom.prepare(88200.0);
    low.setCutoff(10.0f);
    bottom.setCutoff(20.0f);
    EXPECT_EQ(low.ladder.g, bottom.ladder.g);
    EXPECT_EQ(low.phase.allpassCoefficients, bottom.phase.allpassCoefficients);
}

// Below 44.4 Hz the range 20 .. 0.45·fs is empty: every stage sits at the top, where the
// coefficient is tan(π/4 − 0.45·π), rather than at 20 Hz above the Nyquist frequency.
TEST(FilterCoefficientsRate, StagesSitAtTheTopWhenTheRateLeavesNoRange)
{
    VoiceFilter f;
    f.prepare(40.0);
    f.setCutoff(1000.0f);
    for (float a : f.phase.allpassCoefficients)
        EXPECT_NEAR(a, std::tan(pi / 4.0 - 0.45 * pi), 1e-6);
}

// No prepare: the rates are written directly, and setCutoff computes each model's coefficients
// from that model's own sampleRate, so four rates give four different gains.
TEST(FilterCoefficientsRate, EachModelUsesItsOwnRate)
{
    VoiceFilter f;
    f.ladder.sampleRate = 48000.0;
    f.diode.sampleRate = 96000.0;
    f.state.sampleRate = 88200.0;
    f.phase.sampleRate = 44100.0;
    f.setCutoff(1000.0f);

    EXPECT_NEAR(f.ladder.g, std::tan(pi * 1000.0 / 48000.0), 1e-6);
    EXPECT_NEAR(f.diode.g, std::tan(pi * 1000.0 / 96000.0), 1e-6);
    EXPECT_NEAR(f.diode.highPassCoefficient, 2.0 * pi * 30.0 / 96000.0, 1e-7);
    EXPECT_NEAR(f.state.g, std::tan(pi * 1000.0 / 88200.0), 1e-6);
    // The first allpass stage sits at fc/2 = 500 Hz.
    const double t0 = std::tan(pi * 500.0 / 44100.0);
    EXPECT_NEAR(f.phase.allpassCoefficients[0], (1.0 - t0) / (1.0 + t0), 2e-6);
}

struct ResonanceCase
{
    float resonance;
    float used; // after the clamp to 0..1
};

class FilterResonance : public ::testing::TestWithParam<ResonanceCase>
{
};

// No prepare is needed because the resonance scaling does not depend on the rate. Feedback k is
// the clamped resonance times a per-model factor: 3.95 for the ladder, 4.2 for the diode, 0.95 for
// the state-variant and phaser models.
TEST_P(FilterResonance, ScalesFeedbackPerModel)
{
    VoiceFilter f;
    f.setResonance(GetParam().resonance);
    const float r = GetParam().used;
    EXPECT_FLOAT_EQ(f.ladder.k, 3.95f * r);
    EXPECT_FLOAT_EQ(f.diode.k, 4.2f * r);
    EXPECT_FLOAT_EQ(f.state.k, 0.95f * r);
    EXPECT_FLOAT_EQ(f.phase.k, 0.95f * r);
}

// 1.7 clamps to 1, and both −0.3 and NaN clamp to 0.
INSTANTIATE_TEST_SUITE_P(Amounts, FilterResonance,
                         ::testing::Values(ResonanceCase { 0.0f, 0.0f }, ResonanceCase { 0.5f, 0.5f },
                                           ResonanceCase { 1.0f, 1.0f }, ResonanceCase { 1.7f, 1.0f },
                                           ResonanceCase { -0.3f, 0.0f }, ResonanceCase { nan, 0.0f }));

//==============================================================================
// Shared coefficients: computing them once for several filters, and only the
// sets in use, must not change a single sample.

TEST(FilterSharedCoefficients, GiveSameOutputAsSetCutoff)
{
    constexpr double rate = 96000.0;
    VoiceFilter own[2];
    VoiceFilter shared[2];
    // Identical pairs: one pair receives setCutoff every sample; the other receives coefficients
    // only when a needs check reports true.
    for (VoiceFilter* f : { &own[0], &own[1], &shared[0], &shared[1] })
    {
        f->prepare(rate);
        f->setResonance(0.8f);
    }

    TestNoise noise;
    // Model 7 lies outside 0..3. Repeated models and each change restart a fade, so blocks cover
    // fades between low-pass and phase models and to and from a number that selects no model.
    const int models[] = { ladder, phaser, diode, 7, stateVariant, ladder, phaser };
    for (int block = 0; block < 7; ++block)
    {
        for (VoiceFilter* f : { &own[0], &own[1], &shared[0], &shared[1] })
            f->changeModel(models[block]);

        for (int n = 0; n < 700; ++n)
        {
            // Sweeps the cutoff between 20 Hz (sine at −1) and 20 kHz (sine at +1), so every
            // sample brings a new cutoff.
            const float cutoff = 20.0f * std::pow(1000.0f, 0.5f + 0.5f * std::sin(0.01f * (block * 700 + n)));
            own[0].setCutoff(cutoff);
            own[1].setCutoff(cutoff);

            // One computation serves both filters when either needs it, as an engine would share
            // it between voices.
            if (shared[0].needsLowPassCoefficients() || shared[1].needsLowPassCoefficients())
            {
                const auto c = VoiceFilter::lowPassCoefficients(cutoff, rate);
                shared[0].setLowPassCoefficients(c);
                shared[1].setLowPassCoefficients(c);
            }
            if (shared[0].needsPhaseCoefficients() || shared[1].needsPhaseCoefficients())
            {
                const auto c = VoiceFilter::phaseCoefficients(cutoff, rate);
                shared[0].setPhaseCoefficients(c);
                shared[1].setPhaseCoefficients(c);
            }

            for (int k = 0; k < 2; ++k)
            {
                const float left = noise.next();
                const float right = noise.next();
                // Exact equality: the static coefficient functions must give the same floats as
                // setCutoff, and a set skipped while unneeded must not change any later output.
                ASSERT_EQ(own[0].process(left), shared[0].process(left)) << "block " << block << " sample " << n;
                ASSERT_EQ(own[1].process(right), shared[1].process(right)) << "block " << block << " sample " << n;
            }
        }
    }
}

struct NeedsCase
{
    std::string name;
    int model;
    int previousModel;
    int counter;
    bool lowPass;
    bool phase;
};

class FilterCoefficientNeeds : public ::testing::TestWithParam<NeedsCase>
{
};

// Writes the fields directly to reach each case without running a fade. Low-pass coefficients are
// needed when the model is 0..2, or when the previous model is 0..2 and the counter is non-zero;
// phase coefficients follow the same rule for 3. With a zero counter the previous model is
// ignored, as the State case shows.
TEST_P(FilterCoefficientNeeds, FollowModelsThatRun)
{
    const NeedsCase& c = GetParam();
    VoiceFilter f;
    f.model = c.model;
    f.previousModel = c.previousModel;
    f.crossfadeCounter = c.counter;
    EXPECT_EQ(f.needsLowPassCoefficients(), c.lowPass);
    EXPECT_EQ(f.needsPhaseCoefficients(), c.phase);
}

INSTANTIATE_TEST_SUITE_P(
    Models, FilterCoefficientNeeds,
    ::testing::Values(NeedsCase { "Ladder", ladder, ladder, 0, true, false },
                      NeedsCase { "State", stateVariant, phaser, 0, true, false },
                      NeedsCase { "Phase", phaser, diode, 0, false, true },
                      NeedsCase { "PhaseFadingFromDiode", phaser, diode, 5, true, true },
                      NeedsCase { "LadderFadingFromPhase", ladder, phaser, 1, true, true },
                      NeedsCase { "PassThrough", 4, 4, 0, false, false },
                      NeedsCase { "PassThroughFadingFromPhase", 4, phaser, 3, false, true },
                      NeedsCase { "NegativeModel", -1, -1, 0, false, false }),
    [](const ::testing::TestParamInfo<NeedsCase>& p) { return p.param.name; });

//==============================================================================
// Responses.

struct CutoffGainCase
{
    std::string name;
    int model;
    double sampleRate;
    float cutoff;
    double expectedDb;
};

class FilterGainAtCutoff : public ::testing::TestWithParam<CutoffGainCase>
{
};

// Resonance is 0, so the response is linear. Each of four prewarped one-pole stages is −3.0103 dB
// at its cutoff, giving −12.041 dB whatever the rate or cutoff, even at the 39690 Hz top. The
// state-variant output is scaled by 0.85, and 20·log10(0.85) ≈ −1.412 dB.
TEST_P(FilterGainAtCutoff, IsFourTimesMinusThreeDecibels)
{
    const CutoffGainCase& c = GetParam();
    const VoiceFilter f = preparedFilter(c.sampleRate, c.cutoff, 0.0f, c.model);
    EXPECT_NEAR(decibels(responseAt(impulseResponse(f, c.model), c.cutoff, c.sampleRate)), c.expectedDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Cutoffs, FilterGainAtCutoff,
    ::testing::Values(CutoffGainCase { "Ladder1k", ladder, 88200.0, 1000.0f, -12.041 },
                      CutoffGainCase { "Ladder5kAt96k", ladder, 96000.0, 5000.0f, -12.041 },
                      CutoffGainCase { "Ladder15k", ladder, 88200.0, 15000.0f, -12.041 },
                      CutoffGainCase { "LadderAtTop", ladder, 88200.0, 39690.0f, -12.041 },
                      CutoffGainCase { "StateIsScaledLadder", stateVariant, 88200.0, 2000.0f, -12.041 - 1.412 }),
    [](const ::testing::TestParamInfo<CutoffGainCase>& p) { return p.param.name; });

TEST(FilterResponse, LowPassModelsRollOffAbove)
{
    for (int model : { ladder, diode, stateVariant })
    {
        const VoiceFilter f = preparedFilter(88200.0, 1000.0f, 0.0f, model);
        const std::vector<double> h = impulseResponse(f, model);
        // 2 kHz to 8 kHz is two octaves; at 24 dB per octave that is about 48 dB, and the check
        // asks for more than 40.
        const double atOctaveAbove = decibels(responseAt(h, 2000.0, 88200.0));
        const double atThreeOctavesAbove = decibels(responseAt(h, 8000.0, 88200.0));
        // Four poles: about 24 dB per octave well above the cutoff.
        EXPECT_LT(atThreeOctavesAbove - atOctaveAbove, -40.0) << "model " << model;
    }
}

struct DcCase
{
    std::string name;
    int model;
    float resonance;
    double expected;
};

class FilterDcGain : public ::testing::TestWithParam<DcCase>
{
};

constexpr double dcRate = 88200.0;
constexpr float dcCutoff = 2000.0f;

// Fourth power of the one-pole gain G = g/(1 + g) at the DC test's cutoff:
// the part of the output that the feedback estimate does not see.
double dcG4()
{
    // At 2000 Hz and 88200 Hz: g ≈ 0.07136, G ≈ 0.06661, G⁴ ≈ 2.0e-5.
    const double g = std::tan(pi * dcCutoff / dcRate);
    return std::pow(g / (1.0 + g), 4.0);
}

TEST_P(FilterDcGain, SettlesToExpectedLevel)
{
    const DcCase& c = GetParam();
    VoiceFilter f = preparedFilter(dcRate, dcCutoff, c.resonance, c.model);
    constexpr float level = 1e-3f; // small enough for the saturation to stay linear
    float y = 0.0f;
    // 40000 samples, about 0.45 s at 88200 Hz, is long enough for a 2 kHz filter to settle; the
    // check is relative to the expected level.
    for (int n = 0; n < 40000; ++n)
        y = f.process(level);
    EXPECT_NEAR(y / level, c.expected, 1e-3 * c.expected);
}

// Ladder at resonance 1: k = 3.95 and the input is raised by 1 + 0.5·k = 2.975, so y/x = 2.975/(1
// + 3.95·(1 − G⁴)) ≈ 0.601. The diode at 0.5 has k = 2.1. The state-variant feedback is not
// reduced by G⁴, giving 0.85/(1 + 0.95). The phaser averages the input with an allpass branch that
// passes DC at unity under feedback 0.95. Pass-through ignores resonance.
INSTANTIATE_TEST_SUITE_P(
    Models, FilterDcGain,
    ::testing::Values(DcCase { "LadderOpen", ladder, 0.0f, 1.0 },
                      DcCase { "LadderCompensatesHalfTheFeedback", ladder, 1.0f,
                               (1.0 + 0.5 * 3.95) / (1.0 + 3.95 * (1.0 - dcG4())) },
                      DcCase { "DiodeRemovesSixtyPercentOfDc", diode, 0.0f, 0.38 },
                      DcCase { "DiodeWithFeedback", diode, 0.5f, 0.38 / (1.0 + 2.1 * (1.0 - dcG4())) },
                      DcCase { "StateOpen", stateVariant, 0.0f, 0.85 },
                      DcCase { "StateWithFeedback", stateVariant, 1.0f, 0.85 / 1.95 },
                      DcCase { "PhaseOpen", phaser, 0.0f, 1.0 },
                      DcCase { "PhaseWithFeedback", phaser, 1.0f, 0.5 * (1.0 + 1.0 / 1.95) },
                      DcCase { "PassThrough", 4, 1.0f, 1.0 }),
    [](const ::testing::TestParamInfo<DcCase>& p) { return p.param.name; });

// Level a low-pass model settles to for a loud constant input, where the
// saturating feedback shapes it. At rest every stage holds the output y and
// the feedback sees (1 − G⁴)·y, so y solves y = c·x − k·fb((1 − G⁴)·y).
struct LoudDcCase
{
    std::string name;
    int model;
    float resonance;
    float x;
};

class FilterLoudDc : public ::testing::TestWithParam<LoudDcCase>
{
};

// Solves the rest equation by bisection. Since tanh rises and k ≥ 0, the left side y + k·fb(y) −
// drive increases in y and has exactly one root.
double settledLevel(int model, double k, double x)
{
    const double seen = 1.0 - dcG4();
    // Only the ladder raises its input by 1 + 0.5·k.
    const double drive = model == ladder ? (1.0 + 0.5 * k) * x : x;
    auto feedback = [&](double y)
    {
        if (model == stateVariant)
            return std::tanh(y); // the last stage's state
        const double s = seen * y;
        if (model == diode && s < 0.0)
            return 0.85 * std::tanh(s / 0.85);
        return std::tanh(s);
    };

    // The feedback term is at most k ≤ 4.2 in size, so a margin of 10 puts the left side negative
    // at lo and positive at hi. 200 halvings narrow the bracket far below double precision.
    double lo = -std::abs(drive) - 10.0;
    double hi = std::abs(drive) + 10.0;
    for (int i = 0; i < 200; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (mid + k * feedback(mid) - drive > 0.0 ? hi : lo) = mid;
    }
    const double y = 0.5 * (lo + hi);
    // The diode and state-variant outputs are scaled by 0.38 and 0.85, as in the quiet DC cases.
    return model == diode ? 0.38 * y : model == stateVariant ? 0.85 * y : y;
}

TEST_P(FilterLoudDc, SettlesWhereSaturatedFeedbackBalancesInput)
{
    const LoudDcCase& c = GetParam();
    VoiceFilter f = preparedFilter(dcRate, dcCutoff, c.resonance, c.model);
    // k is read from the filter, so the expected level uses the same float product the filter
    // computed.
    const float k = c.model == ladder ? f.ladder.k : c.model == diode ? f.diode.k : f.state.k;
    float y = 0.0f;
    for (int n = 0; n < 40000; ++n)
        y = f.process(c.x);
    const double expected = settledLevel(c.model, k, c.x);
    // The relative tolerance is joined by a small absolute one so that a level near zero still has
    // a usable margin.
    EXPECT_NEAR(y, expected, 1e-4 * std::abs(expected) + 1e-6);
}

// For negative input the diode feedback saturates at −0.85 instead of −1, so the negative case
// settles at a different size from the positive one.
INSTANTIATE_TEST_SUITE_P(
    Models, FilterLoudDc,
    ::testing::Values(LoudDcCase { "LadderPositive", ladder, 1.0f, 2.0f },
                      LoudDcCase { "LadderNegative", ladder, 1.0f, -2.0f },
                      LoudDcCase { "DiodePositive", diode, 0.5f, 2.0f },
                      LoudDcCase { "DiodeNegativeFeedbackIsWeaker", diode, 0.5f, -2.0f },
                      LoudDcCase { "StatePositive", stateVariant, 1.0f, 3.0f },
                      LoudDcCase { "StateNegative", stateVariant, 1.0f, -3.0f }),
    [](const ::testing::TestParamInfo<LoudDcCase>& p) { return p.param.name; });

TEST(FilterPhaseModel, WithoutFeedbackIsMeanOfInputAndAllpassCascade)
{
    // Resonance 0, so the phaser has no feedback and the output should be the plain mean.
    VoiceFilter f = preparedFilter(88200.0, 1500.0f, 0.0f, phaser);

    // Reference: six first-order allpasses (z⁻¹ − a)/(1 − a·z⁻¹) in direct form.
    std::array<double, 6> xPrev {};
    std::array<double, 6> yPrev {};
    TestNoise noise;
    for (int n = 0; n < 4000; ++n)
    {
        const float x = noise.next();
        double v = x;
        for (std::size_t i = 0; i < 6; ++i)
        {
            const double a = f.phase.allpassCoefficients[i];
            // Direct form of (z⁻¹ − a)/(1 − a·z⁻¹): y[n] = −a·v[n] + v[n−1] + a·y[n−1].
            const double y = -a * v + xPrev[i] + a * yPrev[i];
            xPrev[i] = v;
            yPrev[i] = y;
            v = y;
        }
        // The double-precision reference and the float filter agree to within 1e-5.
        ASSERT_NEAR(f.process(x), 0.5 * (x + v), 1e-5) << "sample " << n;
    }
}

TEST(FilterPhaseModel, NotchesWithoutBoostWhenFeedbackIsOff)
{
    const VoiceFilter f = preparedFilter(88200.0, 1000.0f, 0.0f, phaser);
    // 8192 samples, swept from 20 Hz to 40 kHz in 0.5% steps. Where the cascade's phase reaches −π
    // the two halves cancel, giving the deep notch. Since the allpass magnitude is 1, |(1 + A)/2|
    // never exceeds 1, so no frequency gains more than rounding.
    const std::vector<double> h = impulseResponse(f, phaser, 1 << 13);
    double deepest = 0.0;
    double loudest = -100.0;
    for (double hz = 20.0; hz < 40000.0; hz *= 1.005)
    {
        const double db = decibels(responseAt(h, hz, 88200.0));
        deepest = std::min(deepest, db);
        loudest = std::max(loudest, db);
    }
    EXPECT_LT(deepest, -30.0);
    EXPECT_LT(loudest, 0.01);
}

//==============================================================================
// Models in and out of use.

TEST(FilterModels, OtherModelsPassSignalThroughAndLeaveStatesAlone)
{
    // None of these numbers is a model, so every sample must come out unchanged.
    for (int model : { 4, 9, -1 })
    {
        VoiceFilter f = preparedFilter(88200.0, 1000.0f, 0.6f, model);
        TestNoise noise;
        for (int n = 0; n < 100; ++n)
        {
            const float x = noise.next();
            ASSERT_EQ(f.process(x), x) << "model " << model;
        }
        // A freshly prepared filter shows the states as prepare leaves them, so any advance in f
        // would differ.
        const VoiceFilter untouched = preparedFilter(88200.0, 1000.0f, 0.6f, model);
        EXPECT_EQ(f.ladder.s1, untouched.ladder.s1);
        EXPECT_EQ(f.diode.highPassState, untouched.diode.highPassState);
        EXPECT_EQ(f.state.s4, untouched.state.s4);
        EXPECT_EQ(f.phase.allpassStates, untouched.phase.allpassStates);
    }
}

TEST(FilterModels, ModelTakesUpFromStateItLeft)
{
    VoiceFilter f = preparedFilter(88200.0, 800.0f, 0.7f, ladder);
    // This copy stays on the ladder; it is fed only the first and last 300 samples.
    VoiceFilter ladderOnly = f;
    TestNoise noise;

    for (int n = 0; n < 300; ++n)
    {
        const float x = noise.next();
        ASSERT_EQ(f.process(x), ladderOnly.process(x));
    }

    f.snapModel(stateVariant);
    // Snapshot of the ladder state at the switch; the state-variant run must leave it as it was.
    const VoiceFilter::LowPassModel parked = f.ladder;
    for (int n = 0; n < 300; ++n)
        f.process(noise.next());
    EXPECT_EQ(f.ladder.s1, parked.s1);
    EXPECT_EQ(f.ladder.s4, parked.s4);

    // After snapping back, the ladder resumes from its parked state, so it matches the copy that
    // never saw the middle 300 samples.
    f.snapModel(ladder);
    for (int n = 0; n < 300; ++n)
    {
        const float x = noise.next();
        ASSERT_EQ(f.process(x), ladderOnly.process(x)) << "sample " << n;
    }
}

//==============================================================================
// Model crossfade.

class FilterCrossfade : public ::testing::Test
{
protected:
    void SetUp() override
    {
        filter = preparedFilter(4000.0, 300.0f, 0.6f, ladder); // 20-sample crossfade
    }

    // Sine with a small DC offset, so both the dynamic and the steady parts are crossfaded.
    static float signal(int n) { return 0.8f * std::sin(0.21f * static_cast<float>(n)) + 0.05f; }

    VoiceFilter filter;
};

TEST_F(FilterCrossfade, MovesFromOldModelToNewWithBothStatesAdvancing)
{
    ASSERT_EQ(filter.crossfadeLength, 20);
    const int length = filter.crossfadeLength;

    for (int n = 0; n < 50; ++n) // give the old model some history
        filter.process(signal(n));

    // Both references start from the same state: older keeps the ladder and newer jumps to the
    // phaser, giving the two halves of the fade.
    VoiceFilter older = filter;
    VoiceFilter newer = filter;
    newer.snapModel(phaser);
    filter.changeModel(phaser);
    EXPECT_EQ(filter.previousModel, ladder);
    EXPECT_EQ(filter.crossfadeCounter, length);

    for (int n = 0; n < length + 10; ++n)
    {
        const float x = signal(50 + n);
        const float o = older.process(x);
        const float w = newer.process(x);
        const float y = filter.process(x);

        if (n == 0)
        {
            EXPECT_EQ(y, o) << "the fade starts with the old model alone";
        }
        else if (n < length)
        {
            // At sample n the counter is length − n, so t rises from 0 towards π/2. The cosine and
            // sine weights keep equal power; at n = 10 of 20, t = π/4 and both weights are about
            // 0.7071.
            const double t = (1.0 - static_cast<double>(length - n) / length) * pi / 2.0;
            EXPECT_NEAR(y, std::cos(t) * o + std::sin(t) * w, 1e-6) << "sample " << n;
        }
        else
        {
            EXPECT_EQ(y, w) << "after the fade only the new model sounds, sample " << n;
        }
    }

    // The old model ran through the fade and then stopped.
    EXPECT_EQ(filter.crossfadeCounter, 0);
    // The fade ran the ladder for exactly length more samples (n = 0..length−1) and then stopped,
    // so its state equals 50 + length samples of a plain ladder.
    VoiceFilter ladderAfterFade = preparedFilter(4000.0, 300.0f, 0.6f, ladder);
    for (int n = 0; n < 50 + length; ++n)
        ladderAfterFade.process(signal(n));
    EXPECT_EQ(filter.ladder.s1, ladderAfterFade.ladder.s1);
    EXPECT_EQ(filter.ladder.s4, ladderAfterFade.ladder.s4);
}

// A change during a fade starts a full new fade from the model that was fading in, here diode, not
// from the original ladder.
TEST_F(FilterCrossfade, ChangeDuringFadeRestartsFromModelFadingIn)
{
    filter.changeModel(diode);
    for (int n = 0; n < 5; ++n)
        filter.process(signal(n));

    filter.changeModel(phaser);
    EXPECT_EQ(filter.previousModel, diode);
    EXPECT_EQ(filter.model, phaser);
    EXPECT_EQ(filter.crossfadeCounter, filter.crossfadeLength);
}

// A change to the current model leaves the fade running: after one sample the counter is 19 and
// the previous model is still the ladder.
TEST_F(FilterCrossfade, SameModelDoesNotRestartFade)
{
    filter.changeModel(diode);
    filter.process(0.1f);
    filter.changeModel(diode);
    EXPECT_EQ(filter.crossfadeCounter, filter.crossfadeLength - 1);
    EXPECT_EQ(filter.previousModel, ladder);
}

// The snap ends the fade at once; the previous model becomes the new one, and the phaser, no
// longer heard, stops advancing.
TEST_F(FilterCrossfade, SnapEndsFadeAtOnce)
{
    filter.changeModel(phaser);
    filter.process(0.1f);
    filter.snapModel(stateVariant);

    EXPECT_EQ(filter.crossfadeCounter, 0);
    EXPECT_EQ(filter.previousModel, stateVariant);
    const VoiceFilter::PhaseModel phaseBefore = filter.phase;
    filter.process(0.3f);
    EXPECT_EQ(filter.phase.allpassStates, phaseBefore.allpassStates);
}

//==============================================================================
// Preparation.

struct PrepareCase
{
    double sampleRate;
    double expectedRate;
    int expectedLength;
};

class FilterPrepare : public ::testing::TestWithParam<PrepareCase>
{
};

// The phaser is still fading in from the diode at the 200th sample, so prepare is checked
// mid-fade. It must set every model's rate, reset the counter and states, and leave coefficients
// and the model untouched, even though the kept coefficients belong to the old rate.
TEST_P(FilterPrepare, SetsRatesClearsStatesAndKeepsCoefficients)
{
    const PrepareCase& c = GetParam();
    VoiceFilter f = preparedFilter(96000.0, 1200.0f, 0.9f, diode);
    f.changeModel(phaser);
    TestNoise noise;
    for (int n = 0; n < 200; ++n)
        f.process(noise.next());
    const float g = f.ladder.g;
    const auto allpass = f.phase.allpassCoefficients;

    f.prepare(c.sampleRate);

    for (double rate : { f.ladder.sampleRate, f.diode.sampleRate, f.state.sampleRate, f.phase.sampleRate })
        EXPECT_EQ(rate, c.expectedRate);
    EXPECT_EQ(f.crossfadeLength, c.expectedLength);
    EXPECT_EQ(f.crossfadeCounter, 0);

    for (float s : { f.ladder.s1, f.ladder.s2, f.ladder.s3, f.ladder.s4, f.diode.s1, f.diode.s2, f.diode.s3,
                     f.diode.s4, f.diode.highPassState, f.state.s1, f.state.s2, f.state.s3, f.state.s4,
                     f.phase.feedbackState })
        EXPECT_EQ(s, 0.0f);
    for (float s : f.phase.allpassStates)
        EXPECT_EQ(s, 0.0f);

    EXPECT_EQ(f.ladder.g, g);
    EXPECT_EQ(f.phase.allpassCoefficients, allpass);
    EXPECT_EQ(f.model, phaser);
}

// The lengths match 5 ms of samples rounded to the nearest whole number, with at least one: 88200
// gives 441, 44100 gives 220.5 → 221, and 60 gives 0.3 → 1.
INSTANTIATE_TEST_SUITE_P(Rates, FilterPrepare,
                         ::testing::Values(PrepareCase { 88200.0, 88200.0, 441 },
                                           PrepareCase { 192000.0, 192000.0, 960 },
                                           PrepareCase { 44100.0, 44100.0, 221 },
                                           PrepareCase { 60.0, 60.0, 1 },
                                           // Not a usable rate: taken as 44100 Hz.
                                           PrepareCase { 0.0, 44100.0, 221 },
                                           PrepareCase { -96000.0, 44100.0, 221 },
                                           PrepareCase { std::numeric_limits<double>::quiet_NaN(), 44100.0, 221 },
                                           PrepareCase { std::numeric_limits<double>::infinity(), 44100.0, 221 }));

TEST(FilterPrepareGuard, UnusableRateStillGivesWorkingFilter)
{
    // Rate 0 is taken as 44100 Hz, so the gain matches 1000 Hz at that rate, and a small DC input
    // settles to a finite positive level.
    VoiceFilter f = preparedFilter(0.0, 1000.0f, 0.5f, ladder);
    EXPECT_NEAR(f.ladder.g, std::tan(pi * 1000.0 / 44100.0), 1e-6);
    float y = 0.0f;
    for (int n = 0; n < 20000; ++n)
        y = f.process(1e-3f);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_GT(y, 0.0f);
}

//==============================================================================
// Stability.

struct ExtremeCase
{
    int model;
    float resonance;
    float cutoff;
};

class FilterStability : public ::testing::TestWithParam<ExtremeCase>
{
};

TEST_P(FilterStability, StaysFiniteAndBoundedForLoudInput)
{
    const ExtremeCase& c = GetParam();
    VoiceFilter f = preparedFilter(88200.0, c.cutoff, c.resonance, c.model);
    TestNoise noise;
    // The square wave flips every 37 samples (a 74-sample period) at ±1e4, then noise follows at
    // the same scale; outputs must stay below 40 times the input level.
    constexpr float loud = 1e4f;

    for (int n = 0; n < 20000; ++n)
    {
        // Square wave first, then noise.
        const float x = n < 10000 ? ((n / 37) % 2 != 0 ? loud : -loud) : loud * noise.next();
        const float y = f.process(x);
        ASSERT_TRUE(std::isfinite(y)) << "sample " << n;
        ASSERT_LT(std::abs(y), 40.0f * loud) << "sample " << n;
    }
    EXPECT_TRUE(allStatesFinite(f));
}

std::vector<ExtremeCase> extremeCases()
{
    std::vector<ExtremeCase> cases;
    // 4 models × 2 resonances × 3 cutoffs = 24 cases; 1e9 Hz is clamped to the top.
    for (int model : { ladder, diode, stateVariant, phaser })
        for (float resonance : { 0.0f, 1.0f })
            for (float cutoff : { 20.0f, 20000.0f, 1e9f })
                cases.push_back({ model, resonance, cutoff });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Settings, FilterStability, ::testing::ValuesIn(extremeCases()),
                         [](const ::testing::TestParamInfo<ExtremeCase>& p)
                         {
                             // Gives names such as Model3Reso1Cutoff20000, since test names cannot
                             // hold the raw float.
                             return "Model" + std::to_string(p.param.model) + "Reso"
                                    + std::to_string(static_cast<int>(p.param.resonance)) + "Cutoff"
                                    + std::to_string(static_cast<long long>(p.param.cutoff));
                         });

TEST(FilterStability, SelfOscillationStaysBoundedAcrossModelFades)
{
    // Diode at full resonance with a single kick and then silence; changing to round % 4 cycles
    // through all four models twice, each change starting a fade from the model that is ringing.
    VoiceFilter f = preparedFilter(88200.0, 3000.0f, 1.0f, diode);
    f.process(1.0f); // kick
    for (int round = 0; round < 8; ++round)
    {
        f.changeModel(round % 4);
        for (int n = 0; n < 5000; ++n)
        {
            const float y = f.process(0.0f);
            ASSERT_TRUE(std::isfinite(y));
            ASSERT_LT(std::abs(y), 10.0f);
        }
    }
}

struct BadSampleCase
{
    int model;
    float bad;
};

class FilterRecovery : public ::testing::TestWithParam<BadSampleCase>
{
};

TEST_P(FilterRecovery, NonFiniteInputDoesNotStayInState)
{
    const BadSampleCase& c = GetParam();
    VoiceFilter f = preparedFilter(88200.0, 2000.0f, 0.8f, c.model);
    for (int n = 0; n < 100; ++n)
        f.process(0.5f);

    // One non-finite sample after the filter has settled; afterwards no state may hold it and the
    // outputs must stay finite.
    f.process(c.bad);
    EXPECT_TRUE(allStatesFinite(f));
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(std::isfinite(f.process(0.5f))) << "sample " << n;
}

// 4 models × 3 bad values = 12 cases.
std::vector<BadSampleCase> badSampleCases()
{
    std::vector<BadSampleCase> cases;
    for (int model : { ladder, diode, stateVariant, phaser })
        for (float bad : { nan, inf, -inf })
            cases.push_back({ model, bad });
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FilterRecovery, ::testing::ValuesIn(badSampleCases()));

struct CorruptionCase
{
    std::string name;
    int model;
    // Captureless lambdas convert to this function pointer, so each case names its own corruption
    // inline.
    void (*corrupt)(VoiceFilter&);
    float resonance = 0.8f;
};

class FilterCorruptedState : public ::testing::TestWithParam<CorruptionCase>
{
};

TEST_P(FilterCorruptedState, IsClearedByNextSample)
{
    const CorruptionCase& c = GetParam();
    VoiceFilter f = preparedFilter(88200.0, 2000.0f, c.resonance, c.model);
    for (int n = 0; n < 100; ++n)
        f.process(0.5f);

    // Corrupts the state directly, bypassing the input path; the very next sample must clear it.
    c.corrupt(f);
    EXPECT_TRUE(std::isfinite(f.process(0.5f)));
    EXPECT_TRUE(allStatesFinite(f));
    for (int n = 0; n < 100; ++n)
        ASSERT_TRUE(std::isfinite(f.process(0.5f))) << "sample " << n;
}

INSTANTIATE_TEST_SUITE_P(
    States, FilterCorruptedState,
    ::testing::Values(CorruptionCase { "LadderStage", ladder, [](VoiceFilter& f) { f.ladder.s3 = nan; } },
                      // without resonance the state estimate is skipped: the stages must still carry it out
                      CorruptionCase { "LadderFirstStageWithoutResonance", ladder, [](VoiceFilter& f) { f.ladder.s1 = nan; }, 0.0f },
                      CorruptionCase { "LadderLastStageWithoutResonance", ladder, [](VoiceFilter& f) { f.ladder.s4 = -inf; }, 0.0f },
                      CorruptionCase { "DiodeStageWithoutResonance", diode, [](VoiceFilter& f) { f.diode.s2 = inf; }, 0.0f },
                      CorruptionCase { "DiodeOppositeInfinitiesWithoutResonance", diode,
                                       [](VoiceFilter& f) { f.diode.s1 = inf; f.diode.s3 = -inf; }, 0.0f },
                      CorruptionCase { "DiodeHighPass", diode, [](VoiceFilter& f) { f.diode.highPassState = inf; } },
                      CorruptionCase { "StateLastStage", stateVariant, [](VoiceFilter& f) { f.state.s4 = nan; } },
                      CorruptionCase { "PhaseAllpass", phaser, [](VoiceFilter& f) { f.phase.allpassStates[2] = nan; } },
                      CorruptionCase { "PhaseFeedback", phaser, [](VoiceFilter& f) { f.phase.feedbackState = -inf; } }),
    [](const ::testing::TestParamInfo<CorruptionCase>& p) { return p.param.name; });

//==============================================================================
// Both sides as the lanes of one filter: each lane must give, bit for bit, what a plain filter
// of its own gives for the same input, through cutoff moves, model fades and a non-finite sample
// in one side only (which must clear that side alone).
template <typename Lanes>
class StereoFilterLanes : public ::testing::Test
{
};

using StereoLaneTypes = ::testing::Types<StereoLanes, PlainStereoLanes>;
// The two lane types come from the support header; each suite test runs once per type.
TYPED_TEST_SUITE(StereoFilterLanes, StereoLaneTypes);

struct StereoEvent
{
    int at;           // sample
    int model = -1;   // change to this model (-1: none)
    float cutoff = 0; // new cutoff (0: none)
    float badLeft = 0, badRight = 0; // a non-finite input instead of the noise (finite: none)
};

TYPED_TEST(StereoFilterLanes, EachLaneIsThePlainFilterOfItsSide)
{
    // Must stay sorted by sample, because next only advances on an exact match. The cases cover a
    // non-finite input on one side (1800 and 2300), then on both (2900), a 40 kHz cutoff below the
    // 43200 Hz top at 96000 Hz, and a change to 7, which is outside 0..3.
    const std::vector<StereoEvent> events { { 300, -1, 9000.0f }, { 700, diode }, { 1200, -1, 150.0f }, { 1500, stateVariant },
                                            { 1800, -1, 0, nan, 0 }, { 2100, phaser }, { 2300, -1, 0, 0, inf },
                                            { 2600, ladder, 40000.0f }, { 2900, -1, 0, -inf, nan }, { 3300, 7 } };

    // Every model and resonance pair starts from fresh filters, so a failure points to one
    // setting.
    for (int model : { ladder, diode, stateVariant, phaser })
        for (float resonance : { 0.0f, 0.5f, 1.0f })
        {
            SCOPED_TRACE("model " + std::to_string(model) + " resonance " + std::to_string(resonance));
            auto setUp = [model, resonance](auto& f)
            {
                f.prepare(96000.0);
                f.setResonance(resonance);
                f.setCutoff(1200.0f);
                f.snapModel(model);
            };
            BasicVoiceFilter<TypeParam> both;
            VoiceFilter left, right;
            setUp(both);
            setUp(left);
            setUp(right);

            // The right side gets a different seed, so the two lanes carry different signals.
            TestNoise noiseLeft, noiseRight { 0x9e3779b9u };
            std::size_t next = 0;
            for (int n = 0; n < 3600; ++n)
            {
                // Noise doubled to −2..2 so the saturating feedback is exercised.
                float xl = 2.0f * noiseLeft.next(), xr = 2.0f * noiseRight.next();
                if (next < events.size() && events[next].at == n)
                {
                    const auto& e = events[next++];
                    if (e.model >= 0)
                    {
                        left.changeModel(e.model);
                        right.changeModel(e.model);
                        both.changeModel(e.model);
                    }
                    if (e.cutoff > 0.0f)
                    {
                        left.setCutoff(e.cutoff);
                        right.setCutoff(e.cutoff);
                        both.setCutoff(e.cutoff);
                    }
                    // A finite field means no replacement; the default 0 keeps the noise sample.
                    xl = std::isfinite(e.badLeft) ? xl : e.badLeft;
                    xr = std::isfinite(e.badRight) ? xr : e.badRight;
                }

                // The extra parentheses keep the comma in the template call from splitting the
                // macro's argument.
                ASSERT_TRUE((eachSideAsItsOwn<TypeParam>(both, left, right, xl, xr))) << "sample " << n;
            }
        }
}

// Every model's state is copied: all four run side by side (each with states of its own) before
// the copy and after it.
TYPED_TEST(StereoFilterLanes, CopiedLaneCarriesOnAsTheSideItWasCopiedFrom)
{
    // No model is snapped, so the filter's default selection stands; the test drives each model
    // through processModel.
    auto setUp = [](auto& f)
    {
        f.prepare(88200.0);
        f.setResonance(0.9f);
        f.setCutoff(800.0f);
    };
    BasicVoiceFilter<TypeParam> both;
    VoiceFilter left;
    setUp(both);
    setUp(left);

    TestNoise noise;
    for (int n = 0; n < 500; ++n)
    {
        // Value-initialised so that any lanes beyond the first two hold zeros.
        TypeParam x {};
        x[0] = noise.next();
        x[1] = -0.3f; // the right side plays something else
        for (int model : { ladder, diode, stateVariant, phaser })
        {
            // Every model runs on every sample, so all four states advance, and the right lane,
            // fed −0.3, drifts away from the left.
            both.processModel(model, x);
            left.processModel(model, x[0]);
        }
    }

    // From here lane 1 must follow the left filter exactly as lane 0 does for every model, which
    // holds only if every model's state was copied.
    both.copyLane(0, 1);
    for (int n = 0; n < 500; ++n)
    {
        const float v = noise.next();
        TypeParam x {};
        x[0] = v;
        x[1] = v;
        for (int model : { ladder, diode, stateVariant, phaser })
        {
            const TypeParam y = both.processModel(model, x);
            const float expected = left.processModel(model, v);
            // Comparing bit patterns treats −0 against +0, or NaNs with different payloads, as
            // differences.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(y[0]), std::bit_cast<std::uint32_t>(expected)) << "model " << model << ", " << n;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(y[1]), std::bit_cast<std::uint32_t>(expected)) << "model " << model << ", " << n;
        }
    }
}

} // namespace
