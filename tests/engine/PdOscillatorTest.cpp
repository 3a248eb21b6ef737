// Tests of the phase-distortion oscillator, including two behaviours that are easy to get wrong:
// the phase wraps into [0, 1) for negative frequencies, and the hard-sync correction on the
// sample after a sync is the one that belongs to that sample's position.

#include "engine/PdOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr std::uint64_t kMask48 = (std::uint64_t(1) << 48) - 1;
constexpr std::uint64_t kLcgMultiplier = 0x5DEECE66DULL;

std::uint64_t lcgNext(std::uint64_t s) { return (s * kLcgMultiplier + 11) & kMask48; }

// The state whose successor is `next` (the multiplier is odd, so invertible modulo 2^48).
std::uint64_t lcgPrevious(std::uint64_t next)
{
    std::uint64_t inverse = kLcgMultiplier;
    for (int i = 0; i < 6; ++i)
        inverse *= 2 - kLcgMultiplier * inverse;
    return ((next - 11) * inverse) & kMask48;
}

PdOscillator prepared(double rate)
{
    PdOscillator osc;
    osc.prepare(rate);
    return osc;
}

// A DCW envelope that sits at its sustain level of 1 from the note-on on.
void holdDcwEnvelopeAtOne(PdOscillator& osc)
{
    osc.dcwEnvelope.setParameters(juce::ADSR::Parameters(0.0f, 0.0f, 1.0f, 0.1f));
    osc.dcwEnvelope.noteOn();
}

//==============================================================================
TEST(PdOscillator, ConstructorDefaults)
{
    PdOscillator osc;
    EXPECT_EQ(osc.sampleRate, 44100.0);
    EXPECT_FLOAT_EQ(osc.invSampleRate, 1.0f / 44100.0f);
    EXPECT_EQ(osc.phase, 0.0f);
    EXPECT_EQ(osc.increment, 0.0f);
    EXPECT_EQ(osc.frequency, 0.0f);
    EXPECT_EQ(osc.dcwDepth, 1.0f);
    EXPECT_EQ(osc.gain, 1.0f);
    EXPECT_EQ(osc.wave, 0);
    EXPECT_FALSE(osc.dcwEnvelope.isActive());
    EXPECT_EQ(osc.dcwEnvelope.getParameters().attack, 0.1f);
    EXPECT_EQ(osc.dcwEnvelope.getParameters().decay, 0.1f);
    EXPECT_EQ(osc.dcwEnvelope.getParameters().sustain, 1.0f);
    EXPECT_EQ(osc.dcwEnvelope.getParameters().release, 0.1f);
    EXPECT_EQ(osc.driftState, 24301u);
    EXPECT_EQ(osc.driftSmoothed, 0.0f);
    EXPECT_EQ(osc.driftCoefficient, 0.0f);
    EXPECT_EQ(osc.driftAmount, 0.0f);
    EXPECT_EQ(osc.pulseWidth, 0.5f);
    EXPECT_EQ(osc.syncMaster, nullptr);
    EXPECT_FALSE(osc.syncEnabled);
    EXPECT_FALSE(osc.wrapped);
    EXPECT_EQ(osc.wrapFraction, 0.0f);
    EXPECT_EQ(osc.pendingSyncStep, 0.0f);
    EXPECT_EQ(osc.lastDcw, 0.0f);
}

TEST(PdOscillator, PrepareResetsTheRunningStateAndKeepsTheSettings)
{
    PdOscillator master;
    PdOscillator osc;
    osc.phase = 0.7f;
    osc.increment = 0.1f;
    osc.driftSmoothed = 0.4f;
    osc.wrapped = true;
    osc.wrapFraction = 0.3f;
    osc.driftState = 12345;
    osc.wave = 5;
    osc.gain = 0.5f;
    osc.dcwDepth = 0.25f;
    osc.driftAmount = 0.75f;
    osc.pulseWidth = 0.2f;
    osc.syncMaster = &master;
    osc.syncEnabled = true;
    osc.pendingSyncStep = 0.6f;
    osc.lastDcw = 0.9f;

    osc.prepare(88200.0);

    EXPECT_EQ(osc.sampleRate, 88200.0);
    EXPECT_FLOAT_EQ(osc.invSampleRate, 1.0f / 88200.0f);
    EXPECT_EQ(osc.phase, 0.0f);
    EXPECT_EQ(osc.increment, 0.0f);
    EXPECT_EQ(osc.driftSmoothed, 0.0f);
    EXPECT_FLOAT_EQ(osc.driftCoefficient, 1.8849558f / 88200.0f);
    EXPECT_FALSE(osc.wrapped);
    EXPECT_EQ(osc.wrapFraction, 0.0f);

    EXPECT_EQ(osc.driftState, 12345u);
    EXPECT_EQ(osc.wave, 5);
    EXPECT_EQ(osc.gain, 0.5f);
    EXPECT_EQ(osc.dcwDepth, 0.25f);
    EXPECT_EQ(osc.driftAmount, 0.75f);
    EXPECT_EQ(osc.pulseWidth, 0.2f);
    EXPECT_EQ(osc.syncMaster, &master);
    EXPECT_TRUE(osc.syncEnabled);
    EXPECT_EQ(osc.pendingSyncStep, 0.6f);
    EXPECT_EQ(osc.lastDcw, 0.9f);
}

TEST(PdOscillator, PrepareWithANonPositiveRateGivesZeroInverseAndCoefficient)
{
    for (double rate : { 0.0, -48000.0 })
    {
        PdOscillator osc = prepared(rate);
        EXPECT_EQ(osc.invSampleRate, 0.0f);
        EXPECT_EQ(osc.driftCoefficient, 0.0f);
        osc.frequency = 440.0f;
        osc.render();
        EXPECT_EQ(osc.increment, 0.0f);
        EXPECT_EQ(osc.phase, 0.0f);
    }
}

TEST(PdOscillator, DcwEnvelopeRunsAtThePreparedRate)
{
    PdOscillator osc = prepared(1000.0);
    osc.dcwEnvelope.setParameters(juce::ADSR::Parameters(0.01f, 0.0f, 1.0f, 0.1f)); // 10 samples of attack
    osc.dcwEnvelope.noteOn();
    for (int i = 0; i < 9; ++i)
        EXPECT_LT(osc.dcwEnvelope.getNextSample(), 1.0f);
    EXPECT_FLOAT_EQ(osc.dcwEnvelope.getNextSample(), 1.0f);
}

//==============================================================================
TEST(PdOscillatorDrift, WithoutDriftTheIncrementIsExactAndTheGeneratorStill)
{
    PdOscillator osc = prepared(88200.0);
    osc.frequency = 440.0f;
    osc.driftSmoothed = 0.25f;
    for (int i = 0; i < 1000; ++i)
    {
        osc.render();
        ASSERT_EQ(osc.increment, 440.0f * osc.invSampleRate);
    }
    EXPECT_EQ(osc.driftState, 24301u);
    EXPECT_EQ(osc.driftSmoothed, 0.25f);
}

TEST(PdOscillatorDrift, GeneratorIsDrand48)
{
    PdOscillator osc = prepared(88200.0);
    osc.frequency = 440.0f;
    osc.driftAmount = 0.5f;
    osc.render();
    EXPECT_EQ(osc.driftState, (24301ULL * 0x5DEECE66DULL + 11) & kMask48);
    osc.render();
    EXPECT_EQ(osc.driftState, lcgNext(lcgNext(24301)));

    const std::uint64_t state = lcgNext(lcgNext(24301));
    const float u = static_cast<float>(static_cast<std::uint32_t>(lcgNext(24301) >> 16)) * 0x1p-32f;
    // The noise is scaled up by the gain that the smoothing takes away.
    const float gain = std::sqrt((2.0f - osc.driftCoefficient) / osc.driftCoefficient);
    const float firstSmoothed = (2.0f * u - 1.0f) * gain * osc.driftCoefficient;
    const float u2 = static_cast<float>(static_cast<std::uint32_t>(state >> 16)) * 0x1p-32f;
    EXPECT_FLOAT_EQ(osc.driftSmoothed, firstSmoothed + ((2.0f * u2 - 1.0f) * gain - firstSmoothed) * osc.driftCoefficient);
}

TEST(PdOscillatorDrift, SameSeedGivesTheSameDriftOnceRaised)
{
    PdOscillator a = prepared(88200.0);
    PdOscillator b = prepared(88200.0);
    a.driftState = b.driftState = 0xA1A1A1A1;
    a.frequency = b.frequency = 220.0f;

    for (int i = 0; i < 500; ++i)
        a.render(); // no drift yet: the generator must not move
    a.driftAmount = b.driftAmount = 1.0f;

    for (int i = 0; i < 2000; ++i)
    {
        a.render();
        b.render();
        ASSERT_EQ(a.increment, b.increment) << i;
        ASSERT_EQ(a.driftState, b.driftState) << i;
    }
}

TEST(PdOscillatorDrift, FullDriftStaysWithinFifteenCents)
{
    PdOscillator osc = prepared(88200.0);
    osc.frequency = 440.0f;
    osc.driftAmount = 1.0f;
    osc.setDriftSmoothing(1.0f); // unsmoothed, so the drift value sweeps its whole range
    const float nominal = 440.0f * osc.invSampleRate;
    float lowest = 2.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200000; ++i)
    {
        osc.render();
        const float ratio = osc.increment / nominal;
        lowest = std::min(lowest, ratio);
        highest = std::max(highest, ratio);
    }
    const float limit = std::pow(2.0f, 15.0f / 1200.0f);
    EXPECT_LE(highest, limit * 1.000001f);
    EXPECT_GE(lowest, 1.0f / limit / 1.000001f);
    EXPECT_GT(highest, std::pow(2.0f, 14.9f / 1200.0f)); // it does use the range
    EXPECT_LT(lowest, std::pow(2.0f, -14.9f / 1200.0f));

    // With the prepared 0.3 Hz smoothing the drift is slow and also within the range.
    PdOscillator smooth = prepared(88200.0);
    smooth.frequency = 440.0f;
    smooth.driftAmount = 1.0f;
    float previous = nominal;
    for (int i = 0; i < 200000; ++i)
    {
        smooth.render();
        ASSERT_LE(std::fabs(std::log2(smooth.increment / nominal)) * 1200.0f, 15.0f + 1e-3f);
        ASSERT_NEAR(smooth.increment, previous, nominal * 1e-4f); // no jumps
        previous = smooth.increment;
    }
}

// With the smoothing the oscillator is prepared with, full drift moves a held note by several
// cents over 20 s, in either direction, and never beyond 15 cents; no drift leaves it exact. Each
// of the four seeds the voice gives its oscillators.
TEST(PdOscillatorDrift, FullDriftWandersAudiblyWithinFifteenCents)
{
    constexpr double rate = 96000.0;
    for (const std::uint64_t seed : { 0xA1A1A1A1ULL, 0xA2A2A2A2ULL, 0xB1B1B1B1ULL, 0xB2B2B2B2ULL })
    {
        SCOPED_TRACE(seed);
        PdOscillator osc = prepared(rate);
        PdOscillator still = prepared(rate);
        osc.driftState = still.driftState = seed;
        osc.frequency = still.frequency = 261.6256f;
        osc.driftAmount = 1.0f;
        const float nominal = osc.frequency * osc.invSampleRate;

        float lowest = 0.0f, highest = 0.0f;
        for (int i = 0; i < (int) (20.0 * rate); ++i)
        {
            osc.render();
            still.render();
            const float cents = 1200.0f * std::log2(osc.increment / nominal);
            ASSERT_LE(std::fabs(cents), 15.0f + 1e-3f) << i;
            ASSERT_EQ(still.increment, nominal) << i;
            lowest = std::min(lowest, cents);
            highest = std::max(highest, cents);
        }
        EXPECT_GE(highest - lowest, 5.0f);
    }
}

TEST(PdOscillatorDrift, GeneratorOutputIsCappedBelowOne)
{
    PdOscillator osc = prepared(88200.0);
    osc.frequency = 100.0f;
    osc.driftAmount = 1.0f;
    osc.setDriftSmoothing(1.0f);

    const std::uint64_t top = (std::uint64_t(0xFFFFFFFFu) << 16) | 0xFFFFu; // bits 16..47 all set
    osc.driftState = lcgPrevious(top);
    osc.render();
    ASSERT_EQ(osc.driftState, top);
    EXPECT_EQ(osc.driftSmoothed, 2.0f * 0.99999988f - 1.0f);
    EXPECT_LT(osc.driftSmoothed, 1.0f);

    osc.driftSmoothed = 0.0f;
    osc.driftState = lcgPrevious(0x1234u); // bits 16..47 all clear
    osc.render();
    EXPECT_EQ(osc.driftSmoothed, -1.0f);
}

// The voice works out its four oscillators' drift ahead on lanes, lane k for oscillator k: every
// increment, and the drift state left behind, must have the bits each oscillator's own
// nextIncrement() gives at the same amounts and frequencies, with Lanes4 and with the plain
// record that builds without vector types run. The oscillators differ in seed, rate and
// frequency, so that lanes mixed up show; each case runs 300 base-rate samples of two steps.
struct DriftLanesCase
{
    const char* name;
    float (*amountAt)(int sample);
    float smoothing;        // 0: the smoothing the oscillators are prepared with
    bool leftOnly;          // only oscillators 0 and 2 run; 1 and 3 must stand still
    bool generatorAtItsTop; // oscillator 2's first draw is the generator's largest number
};

std::ostream& operator<<(std::ostream& os, const DriftLanesCase& c) { return os << c.name; }

template <typename Lanes>
void expectLanesFollowEachOscillator(const DriftLanesCase& c)
{
    constexpr double rates[] { 96000.0, 88200.0, 96000.0, 192000.0 };
    constexpr std::uint64_t seeds[] { 0xA1A1A1A1, 0xA2A2A2A2, 0xB1B1B1B1, 0xB2B2B2B2 };
    std::array<PdOscillator, 4> ahead;
    for (std::size_t k = 0; k < 4; ++k)
    {
        ahead[k].prepare(rates[k]);
        if (c.smoothing > 0.0f)
            ahead[k].setDriftSmoothing(c.smoothing);
        ahead[k].driftState = seeds[k];
    }
    if (c.generatorAtItsTop)
        ahead[2].driftState = lcgPrevious((std::uint64_t(0xFFFFFFFFu) << 16) | 0xFFFFu);
    auto own = ahead;

    PdDriftLanes<Lanes> drift(ahead);
    for (int j = 0; j < 300; ++j)
    {
        const float amount = c.amountAt(j);
        const float sample = static_cast<float>(j);
        const float frequency[] { 220.0f + sample, -30.5f, 443.3f, 1000.0f - 2.0f * sample };
        const Lanes frequencies { frequency[0], frequency[1], frequency[2], frequency[3] };
        for (int step = 0; step < 2; ++step)
        {
            const Lanes increments = drift.next(amount, frequencies);
            for (std::size_t k = 0; k < 4; k += c.leftOnly ? 2 : 1)
            {
                own[k].driftAmount = amount;
                own[k].frequency = frequency[k];
                ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(increments[k])),
                          std::bit_cast<std::uint32_t>(own[k].nextIncrement()))
                    << "sample " << j << ", step " << step << ", oscillator " << k;
            }
        }
    }

    drift.store(ahead, c.leftOnly);
    for (std::size_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(ahead[k].driftState, own[k].driftState) << "oscillator " << k;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(ahead[k].driftSmoothed), std::bit_cast<std::uint32_t>(own[k].driftSmoothed))
            << "oscillator " << k;
    }
}

class PdOscillatorDriftLanes : public ::testing::TestWithParam<DriftLanesCase> {};

TEST_P(PdOscillatorDriftLanes, GiveEachOscillatorsOwnIncrementsAndDrift)
{
    {
        SCOPED_TRACE("vector lanes");
        expectLanesFollowEachOscillator<Lanes4>(GetParam());
    }
    {
        SCOPED_TRACE("plain lanes");
        expectLanesFollowEachOscillator<PlainLanes4>(GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, PdOscillatorDriftLanes,
    ::testing::Values(
        DriftLanesCase { "Steady", [](int) { return 0.7f; }, 0.0f, false, false },
        DriftLanesCase { "MovingEverySample", [](int j) { return 0.5f + 0.45f * std::sin(0.05f * static_cast<float>(j)); },
                         0.0f, false, false },
        // off for whole stretches, and on and off from one sample to the next
        DriftLanesCase { "ToZeroAndBack", [](int j) { return j < 100 ? 0.8f : (j < 150 ? 0.0f : (j % 3 == 0 ? 0.0f : 0.3f)); },
                         0.0f, false, false },
        // fast smoothing, so that the drift often reaches its limits
        DriftLanesCase { "HeldAtTheLimits", [](int) { return 1.0f; }, 0.5f, false, false },
        DriftLanesCase { "LeftSideOnly", [](int j) { return j < 200 ? 0.6f : 0.0f; }, 0.0f, true, false },
        DriftLanesCase { "GeneratorAtItsTop", [](int) { return 1.0f; }, 1.0f, false, true }),
    [](const ::testing::TestParamInfo<DriftLanesCase>& param) { return std::string(param.param.name); });

//==============================================================================
TEST(PdOscillatorPhase, WrapsUpwardsWithTheFractionBeforeTheWrap)
{
    PdOscillator osc = prepared(1000.0);
    osc.frequency = 100.0f; // increment 0.1
    osc.phase = 0.95f;
    osc.render();
    EXPECT_TRUE(osc.wrapped);
    EXPECT_NEAR(osc.wrapFraction, 0.5f, 1e-5f);
    EXPECT_NEAR(osc.phase, 0.05f, 1e-6f);

    osc.render();
    EXPECT_FALSE(osc.wrapped);
    EXPECT_EQ(osc.wrapFraction, 0.0f);
    EXPECT_NEAR(osc.phase, 0.15f, 1e-6f);
}

TEST(PdOscillatorPhase, PositivePhaseStaysInRangeAndCountsItsCycles)
{
    PdOscillator osc = prepared(96000.0);
    osc.frequency = 1000.0f;
    int wraps = 0;
    for (int i = 0; i < 96000; ++i)
    {
        osc.render();
        ASSERT_GE(osc.phase, 0.0f);
        ASSERT_LT(osc.phase, 1.0f);
        ASSERT_GE(osc.wrapFraction, 0.0f);
        ASSERT_LE(osc.wrapFraction, 1.0f);
        wraps += osc.wrapped ? 1 : 0;
    }
    EXPECT_NEAR(wraps, 1000, 1);
}

// A negative frequency runs the phase downwards, kept within [0, 1), without reporting a wrap.
TEST(PdOscillatorPhase, NegativeFrequencyWrapsDownwardsWithoutReportingAWrap)
{
    PdOscillator osc = prepared(96000.0);
    osc.frequency = -440.0f;
    osc.gain = waveshapeGains()[0];
    float expectedPhase = 0.0f;
    int downwardWraps = 0;
    for (int i = 0; i < 96000; ++i)
    {
        const float phaseBefore = osc.phase;
        const float value = osc.render();
        ASSERT_EQ(value, pdWaveshape(0, phaseBefore, osc.lastDcw, 16.0f) * osc.gain) << i;
        ASSERT_GE(osc.phase, 0.0f) << i;
        ASSERT_LT(osc.phase, 1.0f) << i;
        ASSERT_FALSE(osc.wrapped) << i;
        ASSERT_EQ(osc.wrapFraction, 0.0f) << i;

        expectedPhase -= 440.0f / 96000.0f;
        if (expectedPhase < 0.0f)
        {
            expectedPhase += 1.0f;
            ++downwardWraps;
        }
        const float distance = std::fabs(osc.phase - expectedPhase);
        ASSERT_LT(std::min(distance, 1.0f - distance), 1e-3f) << i;
    }
    EXPECT_NEAR(downwardWraps, 440, 1);
}

TEST(PdOscillatorPhase, TinyNegativeStepFromZeroStaysBelowOne)
{
    PdOscillator osc = prepared(96000.0);
    osc.frequency = -1e-6f; // increment about -1e-11: 0 + increment rounds to 1 if taken naively
    osc.render();
    EXPECT_GE(osc.phase, 0.0f);
    EXPECT_LT(osc.phase, 1.0f);
    EXPECT_FALSE(osc.wrapped);
}

TEST(PdOscillatorPhase, ZeroFrequencyStandsStill)
{
    PdOscillator osc = prepared(96000.0);
    osc.wave = 8;
    osc.phase = 0.3f;
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(osc.render(), 1.0f); // pwm at width 0.5, no PolyBLEP terms (dt = 0)
        EXPECT_EQ(osc.phase, 0.3f);
        EXPECT_FALSE(osc.wrapped);
    }
    osc.phase = 0.0f;
    EXPECT_EQ(osc.render(), 1.0f);
    EXPECT_FALSE(osc.wrapped);
}

//==============================================================================
TEST(PdOscillatorDcw, DcwIsTheEnvelopeTimesTheDepth)
{
    PdOscillator osc = prepared(88200.0);
    osc.frequency = 100.0f;
    osc.render();
    EXPECT_EQ(osc.lastDcw, 0.0f); // idle envelope

    holdDcwEnvelopeAtOne(osc);
    osc.dcwDepth = 0.3f;
    osc.render();
    EXPECT_FLOAT_EQ(osc.lastDcw, 0.3f);

    osc.dcwDepth = 1.7f; // clamped to 1, then capped by the pitch
    osc.render();
    EXPECT_FLOAT_EQ(osc.lastDcw, 1.0f - 60.0f * osc.increment);
}

// The slopes of the wave are kept from one sample to the next while the wave and its DCW hold
// still: every change of either must show in the very next sample, in any order of changes.
TEST(PdOscillatorDcw, EveryChangeOfTheWaveOrTheDcwShowsInTheNextSample)
{
    struct Change
    {
        int wave;
        float depth;
    };
    const Change changes[] = { { 0, 0.3f }, { 0, 0.3f }, { 0, 0.8f }, { 1, 0.8f }, { 5, 0.8f },
                               { 5, 0.2f }, { 3, 0.2f }, { 3, 0.2f }, { 4, 0.9f }, { 0, 0.3f } };
    PdOscillator osc = prepared(88200.0);
    holdDcwEnvelopeAtOne(osc);
    osc.frequency = 100.0f;
    for (const auto& c : changes)
    {
        osc.wave = c.wave;
        osc.dcwDepth = c.depth;
        const float phase = osc.phase;
        const float value = osc.render();
        EXPECT_EQ(value, pdWaveshape(c.wave, phase, c.depth, PdOscillator::ratio)) << "wave " << c.wave << ", depth " << c.depth;
    }
}

struct DcwCapCase
{
    float frequency;
    float expectedCap;
};

std::ostream& operator<<(std::ostream& out, const DcwCapCase& c)
{
    return out << c.frequency << " Hz";
}

class PdOscillatorDcwCap : public ::testing::TestWithParam<DcwCapCase> {};

TEST_P(PdOscillatorDcwCap, DcwFallsLinearlyWithPitch)
{
    const auto& c = GetParam();
    for (int wave = 0; wave < 8; ++wave)
    {
        PdOscillator osc = prepared(88200.0);
        holdDcwEnvelopeAtOne(osc);
        osc.wave = wave;
        osc.gain = waveshapeGains()[wave];
        osc.frequency = c.frequency;
        osc.phase = 0.3f;
        const float value = osc.render();
        EXPECT_NEAR(osc.lastDcw, c.expectedCap, 1e-5f) << "wave " << wave;
        EXPECT_EQ(value, pdWaveshape(wave, 0.3f, osc.lastDcw, 16.0f) * osc.gain);
        if (c.frequency > 1470.0f)
        {
            EXPECT_EQ(osc.lastDcw, 0.0f); // exactly DCW 0 from an increment of 1/60 upwards
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Oscillator88200, PdOscillatorDcwCap,
                         ::testing::Values(DcwCapCase { 0.0f, 1.0f }, DcwCapCase { 147.0f, 0.9f },
                                           DcwCapCase { 735.0f, 0.5f }, DcwCapCase { 1323.0f, 0.1f },
                                           DcwCapCase { 1470.0f, 0.0f }, DcwCapCase { 1500.0f, 0.0f },
                                           DcwCapCase { 5000.0f, 0.0f }, DcwCapCase { 30000.0f, 0.0f }));

// The DCW is the lower of the amount and the pitch cap, each held to 0..1, for any amount and
// pitch: below 0, above 1, signed zeros, NaN amounts (which play as the cap) and NaN pitches,
// bit for bit.
TEST(PdOscillatorDcw, LowerOfAmountAndCapEachHeldToZeroToOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float amounts[] = { -0.5f, -0.0f, 0.0f, 0.3f, 0.5f, 1.0f, 1.5f, nan };
    const float frequencies[] = { -1000.0f, 0.0f, 735.0f, 1470.0f, 5000.0f, nan }; // caps above 1 .. below 0
    auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
    for (const float amount : amounts)
    {
        for (const float frequency : frequencies)
        {
            PdOscillator osc = prepared(88200.0);
            holdDcwEnvelopeAtOne(osc);
            osc.dcwDepth = amount;
            osc.frequency = frequency;
            osc.render();
            const float d = clamp01(amount);
            const float cap = clamp01(1.0f - 60.0f * osc.increment);
            const float expected = d < cap ? d : cap;
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(osc.lastDcw)) << amount << " at " << frequency << " Hz";
            else
                EXPECT_EQ(std::bit_cast<std::uint32_t>(osc.lastDcw), std::bit_cast<std::uint32_t>(expected))
                    << amount << " at " << frequency << " Hz";
        }
    }
}

//==============================================================================
TEST(PdOscillatorPwm, WidthHalfHasNoOffset)
{
    PdOscillator osc = prepared(96000.0);
    osc.wave = 8;
    osc.gain = waveshapeGains()[8];
    osc.frequency = 96.0f; // increment 0.001
    osc.phase = 0.25f;
    EXPECT_FLOAT_EQ(osc.render(), osc.gain);
    osc.phase = 0.75f;
    EXPECT_FLOAT_EQ(osc.render(), -osc.gain);
}

TEST(PdOscillatorPwm, WidthQuarterSubtractsTheOffset)
{
    PdOscillator osc = prepared(96000.0);
    osc.wave = 8;
    osc.pulseWidth = 0.25f;
    osc.frequency = 96.0f;
    osc.phase = 0.1f;
    EXPECT_FLOAT_EQ(osc.render(), 0.5f);
    osc.phase = 0.6f;
    EXPECT_FLOAT_EQ(osc.render(), -1.5f);
    osc.gain = 2.0f;
    osc.phase = 0.6f;
    EXPECT_FLOAT_EQ(osc.render(), -3.0f);
}

// Each edge is a step of 2, which one PolyBLEP term corrects: the value meets the middle of the
// step (0) at the edge, and half a step either side it is a quarter of the way back from the level.
TEST(PdOscillatorPwm, EdgesCarryOnePolyBlepTermEach)
{
    PdOscillator osc = prepared(96000.0);
    osc.wave = 8;
    osc.frequency = 1920.0f; // increment 0.02

    osc.phase = 0.01f; // half a step after the rising edge at 0
    float value = osc.render();
    EXPECT_NEAR(value, 1.0f + polyBlep(0.01f, osc.increment), 1e-5f);
    EXPECT_NEAR(value, 0.75f, 1e-4f);

    osc.phase = 0.51f; // half a step after the falling edge at the width
    value = osc.render();
    EXPECT_NEAR(value, -1.0f - polyBlep(0.01f, osc.increment), 1e-4f);
    EXPECT_NEAR(value, -0.75f, 1e-4f);

    osc.phase = 0.99f; // half a step before the rising edge
    value = osc.render();
    EXPECT_NEAR(value, -1.0f + 0.25f, 1e-4f);

    osc.phase = 1.0e-7f; // right at the rising edge: the middle of the step
    EXPECT_NEAR(osc.render(), 0.0f, 1e-4f);
}

//==============================================================================
TEST(PdOscillatorSync, SyncWithoutAMasterRunsFree)
{
    PdOscillator synced = prepared(96000.0);
    PdOscillator free = prepared(96000.0);
    synced.syncEnabled = true;
    synced.frequency = free.frequency = 333.0f;
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(synced.render(), free.render());
}

TEST(PdOscillatorSync, MasterWrapResetsThePhaseToTheWrapFractionTimesTheIncrement)
{
    PdOscillator master = prepared(1000.0);
    PdOscillator slave = prepared(1000.0);
    slave.syncMaster = &master;
    slave.syncEnabled = true;
    master.frequency = 100.0f; // increment 0.1
    slave.frequency = 40.0f;   // increment 0.04
    master.phase = 0.95f;
    slave.phase = 0.6f;

    master.render(); // wraps with fraction 0.5
    ASSERT_TRUE(master.wrapped);
    slave.render();
    // Reset to 0.5 * 0.04 = 0.02, then advanced by 0.04.
    EXPECT_NEAR(slave.phase, 0.06f, 1e-5f);

    master.render();
    ASSERT_FALSE(master.wrapped);
    slave.render();
    EXPECT_NEAR(slave.phase, 0.10f, 1e-5f);
}

// The sync render adds -(1 - f)^2 * step; the next render adds nothing when it lies a whole
// step past the reset. (Adding -(1 + f)^2 * step there, by evaluating polyBlep at 1 + f*dt, would
// be a spike once per master cycle.)
TEST(PdOscillatorSync, CorrectionSitsOnTheSyncSampleOnly)
{
    for (float f : { 0.0f, 0.25f, 0.5f, 0.9f, 1.0f })
    {
        PdOscillator master;
        PdOscillator slave = prepared(96000.0);
        slave.syncMaster = &master;
        slave.syncEnabled = true;
        slave.frequency = 960.0f; // increment 0.01
        slave.phase = 0.3f;

        master.wrapped = true;
        master.wrapFraction = f;
        const float value = slave.render();
        const float dt = slave.increment;
        const float before = pdWaveshape(0, 0.3f, 0.0f, 16.0f);
        const float after = pdWaveshape(0, f * dt, 0.0f, 16.0f);
        const float step = after - before;
        EXPECT_NEAR(value, after - (1.0f - f) * (1.0f - f) * step, 1e-5f) << f;
        EXPECT_FLOAT_EQ(slave.pendingSyncStep, -step) << f;

        // One step further on from the reset, the argument lies outside polyBlep's range.
        EXPECT_GE(polyBlep(1.0f + f * dt, dt), 1.0f) << f;

        master.wrapped = false;
        master.wrapFraction = 0.0f;
        const float next = slave.render();
        EXPECT_NEAR(next, pdWaveshape(0, (1.0f + f) * dt, 0.0f, 16.0f), 1e-6f) << f;
        EXPECT_EQ(slave.pendingSyncStep, 0.0f) << f;
    }
}

TEST(PdOscillatorSync, NextSampleCorrectionFollowsItsPositionWhenThePitchRises)
{
    PdOscillator master;
    PdOscillator slave = prepared(96000.0);
    slave.syncMaster = &master;
    slave.syncEnabled = true;
    slave.frequency = 960.0f; // increment 0.01
    slave.phase = 0.3f;
    master.wrapped = true;
    master.wrapFraction = 0.0f; // reset exactly onto this sample: phase 0
    slave.render();
    const float step = -slave.pendingSyncStep;
    ASSERT_GT(std::fabs(step), 0.1f);

    // Twice the pitch: the sample now lies half a (new) step past the reset.
    master.wrapped = false;
    slave.frequency = 1920.0f;
    const float next = slave.render();
    const float position = slave.phase - slave.increment; // 0.01
    EXPECT_NEAR(position, 0.01f, 1e-6f);
    EXPECT_NEAR(next, pdWaveshape(0, position, 0.0f, 16.0f) + polyBlep(position, slave.increment) * step, 1e-5f);
    EXPECT_NEAR(polyBlep(position, slave.increment), -0.25f, 1e-4f);
    EXPECT_EQ(slave.pendingSyncStep, 0.0f);
}

TEST(PdOscillatorSync, ZeroStepSyncRenderAppliesAnEarlierPendingCorrection)
{
    PdOscillator master;
    PdOscillator slave = prepared(96000.0);
    slave.wave = 8; // flat at the reset point: +1 before and after
    slave.syncMaster = &master;
    slave.syncEnabled = true;
    slave.frequency = 960.0f;
    slave.phase = 0.1f;
    slave.pendingSyncStep = 0.7f; // left by an earlier sync, a whole step or more ago

    master.wrapped = true;
    master.wrapFraction = 0.5f;
    const float value = slave.render();
    EXPECT_NEAR(slave.phase, 1.5f * slave.increment, 1e-6f); // it did reset
    // Only the pwm's own edge term at the new phase; the earlier correction, lying a whole step
    // or more back, adds nothing, and it is used up.
    EXPECT_NEAR(value, 1.0f + polyBlep(0.5f * slave.increment, slave.increment), 1e-5f);
    EXPECT_EQ(slave.pendingSyncStep, 0.0f);
}

TEST(PdOscillatorSync, DownwardWrapOfTheMasterIsNoSyncEvent)
{
    PdOscillator master = prepared(96000.0);
    PdOscillator slave = prepared(96000.0);
    PdOscillator free = prepared(96000.0);
    slave.syncMaster = &master;
    slave.syncEnabled = true;
    master.frequency = -440.0f;
    slave.frequency = free.frequency = 300.0f;
    for (int i = 0; i < 96000; ++i)
    {
        master.render();
        ASSERT_EQ(slave.render(), free.render()) << i;
    }
}

TEST(PdOscillatorSync, NegativeSlaveResetLandsInRange)
{
    PdOscillator master = prepared(96000.0);
    PdOscillator slave = prepared(96000.0);
    slave.syncMaster = &master;
    slave.syncEnabled = true;
    master.frequency = 110.0f;
    slave.frequency = -165.7f;
    int syncs = 0;
    for (int i = 0; i < 96000; ++i)
    {
        master.render();
        syncs += master.wrapped ? 1 : 0;
        const float value = slave.render();
        ASSERT_GE(slave.phase, 0.0f) << i;
        ASSERT_LT(slave.phase, 1.0f) << i;
        ASSERT_LE(std::fabs(value), 1.0f + 1e-6f) << i;
        ASSERT_FALSE(slave.wrapped) << i;
    }
    EXPECT_NEAR(syncs, 110, 1);
}

//==============================================================================
// The correction pending on the sample after a sync puts no spike into the master's cycles: the
// synced peak stays near the unsynced one (master 110 Hz, slave 165.7 Hz, 96 kHz). A wrong
// correction shows as a peak several times the normal one.
struct SyncPeakCase
{
    int wave;
    bool dcwEnvelopeOn;
};

std::ostream& operator<<(std::ostream& out, const SyncPeakCase& c)
{
    return out << "wave " << c.wave << (c.dcwEnvelopeOn ? ", DCW envelope at 1" : ", DCW envelope idle");
}

class PdOscillatorSyncPeak : public ::testing::TestWithParam<SyncPeakCase> {};

TEST_P(PdOscillatorSyncPeak, SyncedPeakStaysWithinOneAndAHalfTimesTheUnsyncedPeak)
{
    const auto& c = GetParam();
    auto peak = [&c](bool sync, int* syncRenders)
    {
        PdOscillator master = prepared(96000.0);
        PdOscillator slave = prepared(96000.0);
        master.frequency = 110.0f;
        slave.frequency = 165.7f;
        slave.wave = c.wave;
        slave.gain = waveshapeGains()[c.wave];
        slave.syncMaster = &master;
        slave.syncEnabled = sync;
        if (c.dcwEnvelopeOn)
            holdDcwEnvelopeAtOne(slave);
        float highest = 0.0f;
        for (int i = 0; i < 96000; ++i)
        {
            master.render();
            if (syncRenders != nullptr && master.wrapped)
                ++*syncRenders;
            highest = std::max(highest, std::fabs(slave.render()));
        }
        return highest;
    };

    int syncRenders = 0;
    const float unsynced = peak(false, nullptr);
    const float synced = peak(true, &syncRenders);
    EXPECT_NEAR(syncRenders, 110, 1);
    EXPECT_GT(unsynced, 0.5f);
    EXPECT_LE(synced, 1.5f * unsynced) << "synced " << synced << " unsynced " << unsynced;
}

INSTANTIATE_TEST_SUITE_P(Master110Slave165_7At96k, PdOscillatorSyncPeak,
                         ::testing::Values(SyncPeakCase { 0, false }, SyncPeakCase { 0, true },
                                           SyncPeakCase { 3, false }, SyncPeakCase { 3, true },
                                           SyncPeakCase { 5, false }, SyncPeakCase { 5, true },
                                           SyncPeakCase { 6, false }, SyncPeakCase { 6, true },
                                           SyncPeakCase { 7, false }, SyncPeakCase { 7, true }));

TEST(PdOscillatorSync, SyncChangesTheSound)
{
    PdOscillator master = prepared(96000.0);
    PdOscillator slave = prepared(96000.0);
    PdOscillator free = prepared(96000.0);
    slave.syncMaster = &master;
    slave.syncEnabled = true;
    master.frequency = 110.0f;
    slave.frequency = free.frequency = 165.7f;
    int differing = 0;
    for (int i = 0; i < 96000; ++i)
    {
        master.render();
        differing += juce::exactlyEqual(slave.render(), free.render()) ? 0 : 1;
    }
    EXPECT_GT(differing, 48000);
}
} // namespace
