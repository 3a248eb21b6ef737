// Tests of the phase-distortion waveshapes: pdWaveshape, waveshapeGains, polyBlep.

#include "engine/Waveshapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <thread>
#include <vector>

namespace
{
// Google Test checks of three functions: waveshapeGains, pdWaveshape and polyBlep. waveshapeGains
// returns a pointer to one shared table of nine gains; the tests check that it is built once under
// concurrent first calls, stays unchanged, and scales each wave to the saw's RMS. pdWaveshape is
// checked against a table of phase and DCW cases, and swept to check DCW clamping, the ±1 range,
// zero output for wave indices outside 0–8, and pure cosines at DCW 0. polyBlep is checked against
// a table of values and for its shape near the step.
constexpr double kPi = 3.14159265358979323846;

// Run first in this file: several threads make the first call at once and all get the same,
// complete table (C++ guarantees one initialisation of the function-local static).
TEST(WaveshapeGains, ConcurrentFirstCallsSeeOneTable)
{
    // Eight threads each write only their own slot of seen, so the vector needs no lock; join must
    // finish before the checks read it.
    constexpr int threadCount = 8;
    std::vector<const float*> seen(threadCount, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&seen, i] { seen[static_cast<std::size_t>(i)] = waveshapeGains(); });
    for (auto& t : threads)
        t.join();

    // Every pointer must match the first one. Reading entry 7 (1.22484, as in the expected table
    // below) shows the table was filled before any thread got the pointer.
    for (const float* table : seen)
    {
        ASSERT_EQ(table, seen.front());
        EXPECT_NEAR(table[7], 1.22484f, 1e-3f);
    }
}

TEST(WaveshapeGains, NineGainsMatchTheMeasuredLoudness)
{
    // Values are given to five decimals, so the 1e-3 tolerance allows for that rounding.
    const float expected[9] = { 1.00000f, 0.70728f, 0.70888f, 1.00000f, 0.81923f,
                                1.00037f, 0.99832f, 1.22484f, 0.70711f };
    const float* gains = waveshapeGains();
    ASSERT_NE(gains, nullptr);
    for (int wave = 0; wave < 9; ++wave)
        EXPECT_NEAR(gains[wave], expected[wave], 1e-3f) << "wave " << wave;
}

TEST(WaveshapeGains, SawGainIsOneUpToRounding)
{
    // This tolerance is a thousand times tighter than the one in the table check above, so only
    // float rounding may separate the saw's gain from 1.
    EXPECT_NEAR(waveshapeGains()[0], 1.0f, 1e-6f);
}

TEST(WaveshapeGains, LaterCallsReturnTheSameUnchangedTable)
{
    const float* first = waveshapeGains();
    // The copy is taken before the second call, so a rewrite of the table during that call would
    // show up as a mismatch below.
    std::vector<float> copy(first, first + 9);
    const float* second = waveshapeGains();
    EXPECT_EQ(first, second);
    for (int wave = 0; wave < 9; ++wave)
        EXPECT_EQ(second[wave], copy[static_cast<std::size_t>(wave)]);
}

TEST(WaveshapeGains, EachGainBringsItsWaveToTheSawsLoudnessAtFullDcw)
{
    // RMS over 4096 evenly spaced phases in [0, 1) at DCW 1 with ratio 16. Gain times RMS must
    // equal the saw's RMS within 1e-4. For example, wave 8's gain of 0.70711 means its RMS is
    // about 1.414 times the saw's.
    auto rms = [](int wave)
    {
        double sum = 0.0;
        for (int k = 0; k < 4096; ++k)
        {
            const double v = pdWaveshape(wave, static_cast<float>(k) / 4096.0f, 1.0f, 16.0f);
            sum += v * v;
        }
        return std::sqrt(sum / 4096.0);
    };
    const double reference = rms(0);
    for (int wave = 0; wave < 9; ++wave)
        EXPECT_NEAR(waveshapeGains()[wave] * rms(wave), reference, 1e-4) << "wave " << wave;
}

//==============================================================================
struct WaveshapeCase
{
    // Wave index, phase in [0, 1), DCW, and the value pdWaveshape must return within 1e-4.
    int wave;
    float phase;
    float dcw;
    float expected;
};

// Lets Google Test print a readable case when a parameterized test fails.
std::ostream& operator<<(std::ostream& out, const WaveshapeCase& c)
{
    return out << "wave " << c.wave << ", phase " << c.phase << ", dcw " << c.dcw;
}

// Expected values computed independently, in double precision, from the waveshape formulas.
const WaveshapeCase kWaveshapeCases[] = {
    { 0, 0.0000f, 1.00f, 1.0000000f }, // saw
    { 0, 0.1250f, 0.50f, 0.0000000f }, // saw
    { 0, 0.2500f, 1.00f, -0.7237340f }, // saw
    { 0, 0.3750f, 0.75f, -0.6234898f }, // saw
    { 0, 0.6250f, 0.25f, -0.3090170f }, // saw
    { 0, 0.7500f, 1.00f, 0.7014749f }, // saw
    { 0, 0.8125f, 0.50f, 0.7071068f }, // saw
    { 0, 0.9375f, 0.30f, 0.9547209f }, // saw
    { 1, 0.0000f, 1.00f, 1.0000000f }, // square
    { 1, 0.1250f, 0.50f, 1.0000000f }, // square
    { 1, 0.2500f, 1.00f, 1.0000000f }, // square
    { 1, 0.3750f, 0.75f, 1.0000000f }, // square
    { 1, 0.6250f, 0.25f, -1.0000000f }, // square
    { 1, 0.7500f, 1.00f, -1.0000000f }, // square
    { 1, 0.8125f, 0.50f, -1.0000000f }, // square
    { 1, 0.9375f, 0.30f, 0.0598982f }, // square
    { 2, 0.0000f, 1.00f, 1.0000000f }, // pulse
    { 2, 0.1250f, 0.50f, 1.0000000f }, // pulse
    { 2, 0.2500f, 1.00f, 1.0000000f }, // pulse
    { 2, 0.3750f, 0.75f, 1.0000000f }, // pulse
    { 2, 0.6250f, 0.25f, -1.0000000f }, // pulse
    { 2, 0.7500f, 1.00f, 1.0000000f }, // pulse
    { 2, 0.8125f, 0.50f, -0.7071068f }, // pulse
    { 2, 0.9375f, 0.30f, 0.8467242f }, // pulse
    { 3, 0.0000f, 1.00f, 1.0000000f }, // sinepulse
    { 3, 0.1250f, 0.50f, -0.9981033f }, // sinepulse
    { 3, 0.2500f, 1.00f, 0.0475819f }, // sinepulse
    { 3, 0.3750f, 0.75f, -0.1845347f }, // sinepulse
    { 3, 0.6250f, 0.25f, -0.8000254f }, // sinepulse
    { 3, 0.7500f, 1.00f, -0.0158660f }, // sinepulse
    { 3, 0.8125f, 0.50f, -0.0105421f }, // sinepulse
    { 3, 0.9375f, 0.30f, 0.8213893f }, // sinepulse
    { 4, 0.0000f, 1.00f, 1.0000000f }, // halfsine
    { 4, 0.1250f, 0.50f, 0.7071068f }, // halfsine
    { 4, 0.2500f, 1.00f, 0.0000000f }, // halfsine
    { 4, 0.3750f, 0.75f, -0.7071068f }, // halfsine
    { 4, 0.6250f, 0.25f, -0.5000000f }, // halfsine
    { 4, 0.7500f, 1.00f, 1.0000000f }, // halfsine
    { 4, 0.8125f, 0.50f, 1.0000000f }, // halfsine
    { 4, 0.9375f, 0.30f, 1.0000000f }, // halfsine
    { 5, 0.0000f, 1.00f, 1.0000000f }, // ressaw
    { 5, 0.1250f, 0.50f, 0.9333946f }, // ressaw
    { 5, 0.2500f, 1.00f, 1.0000000f }, // ressaw
    { 5, 0.3750f, 0.75f, -0.1446685f }, // ressaw
    { 5, 0.6250f, 0.25f, 0.9927945f }, // ressaw
    { 5, 0.7500f, 1.00f, 1.0000000f }, // ressaw
    { 5, 0.8125f, 0.50f, 0.9684006f }, // ressaw
    { 5, 0.9375f, 0.30f, 0.9722231f }, // ressaw
    { 6, 0.0000f, 1.00f, -1.0000000f }, // restriangle
    { 6, 0.1250f, 0.50f, -0.5190301f }, // restriangle
    { 6, 0.2500f, 1.00f, 0.0000000f }, // restriangle
    { 6, 0.3750f, 0.75f, -0.8736022f }, // restriangle
    { 6, 0.6250f, 0.25f, 0.4855890f }, // restriangle
    { 6, 0.7500f, 1.00f, 0.0000000f }, // restriangle
    { 6, 0.8125f, 0.50f, -0.3131989f }, // restriangle
    { 6, 0.9375f, 0.30f, -0.8055537f }, // restriangle
    { 7, 0.0000f, 1.00f, 0.0000000f }, // restrapezoid
    { 7, 0.1250f, 0.50f, 0.3826834f }, // restrapezoid
    { 7, 0.2500f, 1.00f, 0.0000000f }, // restrapezoid
    { 7, 0.3750f, 0.75f, -0.5555702f }, // restrapezoid
    { 7, 0.6250f, 0.25f, -0.1463177f }, // restrapezoid
    { 7, 0.7500f, 1.00f, 0.0000000f }, // restrapezoid
    { 7, 0.8125f, 0.50f, -0.2083388f }, // restrapezoid
    { 7, 0.9375f, 0.30f, 0.1039337f }, // restrapezoid
    { 8, 0.0000f, 1.00f, 1.0000000f }, // pwm
    { 8, 0.1250f, 0.50f, 1.0000000f }, // pwm
    { 8, 0.2500f, 1.00f, 1.0000000f }, // pwm
    { 8, 0.3750f, 0.75f, 1.0000000f }, // pwm
    { 8, 0.6250f, 0.25f, -1.0000000f }, // pwm
    { 8, 0.7500f, 1.00f, -1.0000000f }, // pwm
    { 8, 0.8125f, 0.50f, -1.0000000f }, // pwm
    { 8, 0.9375f, 0.30f, -1.0000000f }, // pwm
    // Edge points: where a shape switches branch.
    { 1, 0.5000f, 0.00f, -1.0000000f }, // square at exactly 0.5: the second half's term (+1)
    { 1, 0.5000f, 1.00f, -1.0000000f }, // square
    { 4, 0.5000f, 0.00f, -1.0000000f }, // halfsine at exactly 0.5: second branch, cos(pi)
    { 4, 0.5000f, 1.00f, -1.0000000f }, // halfsine
    { 8, 0.5000f, 0.00f, -1.0000000f }, // pwm at exactly 0.5
    { 8, 0.4999f, 0.00f, 1.0000000f },  // pwm just before
    { 5, 0.0000f, 0.00f, 1.0000000f },  // ressaw at 0
    { 5, 0.0000f, 0.60f, 1.0000000f },  // ressaw at 0
    { 7, 0.0000f, 0.00f, 0.0000000f },  // restrapezoid at 0
    { 7, 0.0000f, 0.60f, 0.0000000f },  // restrapezoid at 0
};

// Each entry of kWaveshapeCases becomes its own test instance.
class PdWaveshapeTable : public ::testing::TestWithParam<WaveshapeCase> {};

TEST_P(PdWaveshapeTable, ValueAtPhaseAndDcw)
{
    const auto& c = GetParam();
    // The ratio argument is 16 for every case, so the table only covers that ratio.
    EXPECT_NEAR(pdWaveshape(c.wave, c.phase, c.dcw, 16.0f), c.expected, 1e-4f)
        << "wave " << c.wave << " phase " << c.phase << " dcw " << c.dcw;
}

INSTANTIATE_TEST_SUITE_P(SetPhases, PdWaveshapeTable, ::testing::ValuesIn(kWaveshapeCases));

//==============================================================================
const float kPhases[] = { 0.0f, 0.03125f, 0.1f, 0.25f, 0.3f, 0.4999f, 0.5f, 0.55f, 0.75f, 0.9f, 0.99f };

// At DCW 0 the shapes reduce to plain cosines. At p = 0.25, waves 0, 1, 2 and 4 give cos(pi/2) =
// 0, and wave 3 gives cos(pi) = -1.
TEST(PdWaveshape, AtDcwZeroFourWavesAreACosineAndTheSinepulseAnOctaveUp)
{
    for (float p : kPhases)
    {
        const float oneCycle = static_cast<float>(std::cos(2.0 * kPi * p));
        const float twoCycles = static_cast<float>(std::cos(4.0 * kPi * p));
        for (int wave : { 0, 1, 2, 4 })
            EXPECT_NEAR(pdWaveshape(wave, p, 0.0f, 16.0f), oneCycle, 1e-5f) << "wave " << wave << " phase " << p;
        EXPECT_NEAR(pdWaveshape(3, p, 0.0f, 16.0f), twoCycles, 1e-5f) << "phase " << p;
    }
}

// EXPECT_EQ needs bit-identical results, so out-of-range DCW must be clamped before it enters any
// arithmetic, for every wave and phase.
TEST(PdWaveshape, DcwIsClampedToZeroAndOne)
{
    for (int wave = 0; wave < 9; ++wave)
        for (float p : kPhases)
        {
            EXPECT_EQ(pdWaveshape(wave, p, -0.5f, 16.0f), pdWaveshape(wave, p, 0.0f, 16.0f)) << wave << " " << p;
            EXPECT_EQ(pdWaveshape(wave, p, -100.0f, 16.0f), pdWaveshape(wave, p, 0.0f, 16.0f)) << wave << " " << p;
            EXPECT_EQ(pdWaveshape(wave, p, 1.5f, 16.0f), pdWaveshape(wave, p, 1.0f, 16.0f)) << wave << " " << p;
            EXPECT_EQ(pdWaveshape(wave, p, 100.0f, 16.0f), pdWaveshape(wave, p, 1.0f, 16.0f)) << wave << " " << p;
        }
}

// Covers indices just past the range, negative indices and large ones, at several phases and DCWs.
TEST(PdWaveshape, WavesOutsideTheNineGiveZero)
{
    for (int wave : { 9, 10, -1, -100, 1000 })
        for (float p : kPhases)
            for (float dcw : { 0.0f, 0.5f, 1.0f })
                EXPECT_EQ(pdWaveshape(wave, p, dcw, 16.0f), 0.0f) << wave;
}

// Sweeps 9 waves × 7 DCWs × 2048 phases. ASSERT stops at the first value outside ±1 (with a 1e-6
// margin), which avoids thousands of repeated failures.
TEST(PdWaveshape, ValuesStayWithinPlusMinusOne)
{
    for (int wave = 0; wave < 9; ++wave)
        for (float dcw : { 0.0f, 0.1f, 0.37f, 0.5f, 0.8f, 0.99f, 1.0f })
            for (int k = 0; k < 2048; ++k)
            {
                const float v = pdWaveshape(wave, static_cast<float>(k) / 2048.0f, dcw, 16.0f);
                ASSERT_GE(v, -1.0f - 1e-6f) << wave << " " << dcw << " " << k;
                ASSERT_LE(v, 1.0f + 1e-6f) << wave << " " << dcw << " " << k;
            }
}

TEST(PdWaveshape, SawAtFullDcwFallsWithinTheFirstHundredthOfTheCycle)
{
    // The distorted phase reaches 0.5 at the phase k = 0.01: the cosine is at -1 there.
    EXPECT_NEAR(pdWaveshape(0, 0.01f, 1.0f, 16.0f), -1.0f, 1e-4f);
    // Phase 0 sits at the cosine's top. Together with the check above, this means the full-DCW saw
    // falls from +1 to -1 within the first hundredth of a cycle.
    EXPECT_NEAR(pdWaveshape(0, 0.0f, 1.0f, 16.0f), 1.0f, 1e-6f);
}

TEST(PdWaveshape, ResonantWavesRiseFromOneToSixteenTimesTheFundamental)
{
    // restrapezoid: sin(2 pi frac(H)) in the first half (window 1). At DCW 0, H = p; at DCW 1, H = 16 p.
    EXPECT_NEAR(pdWaveshape(7, 0.25f, 0.0f, 16.0f), 1.0f, 1e-6f);
    // At DCW 1, H = 16 × (1/64) = 0.25, so sin(2 pi × 0.25) = 1. The peak moves from phase 0.25 at
    // DCW 0 to phase 1/64 at DCW 1.
    EXPECT_NEAR(pdWaveshape(7, 1.0f / 64.0f, 1.0f, 16.0f), 1.0f, 1e-5f);
    // A ratio below 1 acts as 1 (the multiple is at least 1).
    EXPECT_NEAR(pdWaveshape(7, 0.25f, 1.0f, 0.5f), 1.0f, 1e-6f);
}

//==============================================================================
struct BlepCase
{
    // Phase, width of the correction region, and the expected correction within 1e-5.
    float t;
    float dt;
    float expected;
};

// Readable printout of a BlepCase for failure messages.
std::ostream& operator<<(std::ostream& out, const BlepCase& c)
{
    return out << "t " << c.t << ", dt " << c.dt;
}

// Worked case: t = 0.05 and dt = 0.1 give x = t/dt = 0.5, so 2x − x² − 1 = 1 − 0.25 − 1 = −0.25.
// Near the end, t = 0.95 gives x = (t − 1)/dt = −0.5, so x² + 2x + 1 = 0.25.
const BlepCase kBlepCases[] = {
    { 0.0f, 0.1f, -1.0f },      // at the step
    { 0.05f, 0.1f, -0.25f },    // x = 0.5: 2x - x^2 - 1
    { 0.025f, 0.1f, -0.5625f }, // x = 0.25
    { 0.1f, 0.1f, 0.0f },       // t = dt: the plain part
    { 0.5f, 0.1f, 0.0f },
    { 0.9f, 0.1f, 0.0f },       // t = 1 - dt: the plain part
    { 0.95f, 0.1f, 0.25f },     // x = -0.5: x^2 + 2x + 1
    { 0.975f, 0.1f, 0.5625f },  // x = -0.25
    { 0.0f, 0.01f, -1.0f },
    { 0.005f, 0.01f, -0.25f },
    { 0.995f, 0.01f, 0.25f },
    { 0.3f, 0.0f, 0.0f },       // dt <= 0 gives 0 for any t
    { 0.0f, 0.0f, 0.0f },
    { 0.999f, 0.0f, 0.0f },
    { 0.0f, -0.1f, 0.0f },
    { 0.95f, -0.1f, 0.0f },
    { -5.0f, -0.1f, 0.0f },
};

// Each entry of kBlepCases becomes its own test instance.
class PolyBlepTable : public ::testing::TestWithParam<BlepCase> {};

TEST_P(PolyBlepTable, CorrectionAtPhase)
{
    const auto& c = GetParam();
    EXPECT_NEAR(polyBlep(c.t, c.dt), c.expected, 1e-5f) << "t " << c.t << " dt " << c.dt;
}

// Both suites share the SetPhases prefix; their different fixture names keep the generated test
// names apart.
INSTANTIATE_TEST_SUITE_P(SetPhases, PolyBlepTable, ::testing::ValuesIn(kBlepCases));

TEST(PolyBlep, ZeroAwayFromTheStep)
{
    for (float dt : { 0.001f, 0.01f, 0.1f, 0.3f })
        for (int i = 0; i <= 100; ++i)
        {
            // t runs from dt to 1 − dt inclusive in 100 steps; for dt = 0.1 that is 0.1 up to 0.9.
            // Both ends belong to the plain part and must give exactly 0.
            const float t = dt + (1.0f - 2.0f * dt) * static_cast<float>(i) / 100.0f;
            EXPECT_EQ(polyBlep(t, dt), 0.0f) << "t " << t << " dt " << dt;
        }
}

TEST(PolyBlep, RunsFromMinusOneAtTheStepToZeroAndFromZeroToOneBeforeIt)
{
    const float dt = 0.02f;
    // First region: t climbs from 0 to dt. The correction must start at −1 and never fall while
    // staying at or below 0.
    float previous = polyBlep(0.0f, dt);
    EXPECT_FLOAT_EQ(previous, -1.0f);
    for (int i = 1; i <= 100; ++i)
    {
        const float v = polyBlep(dt * static_cast<float>(i) / 100.0f, dt);
        EXPECT_GE(v, previous);
        EXPECT_LE(v, 0.0f);
        previous = v;
    }
    // Second region: t climbs from 1 − dt toward 1. The correction must rise from 0 without
    // passing 1; the 1e-6 slack absorbs rounding in the computed t.
    previous = 0.0f;
    for (int i = 1; i < 100; ++i)
    {
        const float v = polyBlep(1.0f - dt + dt * static_cast<float>(i) / 100.0f, dt);
        EXPECT_GE(v, previous - 1e-6f);
        EXPECT_LE(v, 1.0f);
        previous = v;
    }
    // The largest float below 1 gives x just under 0, so the correction is close to 1; t = 1
    // itself is not tested here.
    EXPECT_NEAR(polyBlep(std::nextafter(1.0f, 0.0f), dt), 1.0f, 1e-4f);
}
} // namespace
