/*
 * Checks the Lfo oscillator through its public fields and methods: the sync division table and how
 * a normalised position picks an entry, the value each shape gives at phase plus offset, clamping
 * of the free rate and shape choice, tempo sync with its fallback tempo, the sample-and-hold
 * generator, retriggering through setPhase, and prepare. Most tests call prepare before
 * updateRate, then read frequency back from increment times sampleRate. The lfoAt helper freezes
 * an LFO at a chosen phase so that next() returns one shape value with no motion. Tests also poke
 * fields such as phase, increment, heldValue and generator directly to set up edge cases.
 */
#include "engine/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace
{
// Each test's timing follows from this rate. At 1 Hz one sample advances the phase by 1/48000,
// which is the value several tests expect after a single next().
constexpr double rate = 48000.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Frequency in Hz the LFO currently runs at.
double frequencyOf (const Lfo& lfo)
{
    // increment is the phase advance per sample in cycles, so multiplying by the sample rate gives
    // Hz. For example, 4 Hz at 48000 is an increment of 1/12000. The product is taken in double so
    // the tests compare against less rounding.
    return double (lfo.increment) * lfo.sampleRate;
}

// A prepared LFO with the given shape, standing still at the given phase.
Lfo lfoAt (int shape, float phase, float phaseOffset = 0.0f)
{
    Lfo lfo;
    lfo.prepare (rate);
    lfo.shape = shape;
    lfo.phase = phase;
    lfo.phaseOffset = phaseOffset;
    // With a zero increment, next() returns the shape at exactly the phase set here, and repeated
    // calls return the same value.
    lfo.increment = 0.0f;
    return lfo;
}

// ---------------------------------------------------------------------------
// Sync divisions

struct DivisionCase
{
    const char* label;
    float beats;
};

// Each parameter pairs a table index with its expected label and length in beats. A beat is a
// quarter note, so "1/n" spans 4/n beats.
class LfoSyncDivisionTable : public ::testing::TestWithParam<std::pair<int, DivisionCase>> {};

TEST_P (LfoSyncDivisionTable, HoldsLabelAndBeats)
{
    const auto& [index, expected] = GetParam();
    // The int index is cast to size_t to subscript the table.
    const auto& division = lfoSyncDivisions[static_cast<std::size_t> (index)];
    EXPECT_STREQ (division.label, expected.label);
    EXPECT_FLOAT_EQ (division.beats, expected.beats);
}

// The ten entries run from longest to shortest, with triplet divisions (1/3, 1/6, 1/12, 1/24)
// between the straight ones. Each length is 4 divided by the denominator, so "1/3" is 4/3 beats.
INSTANTIATE_TEST_SUITE_P (
    Divisions, LfoSyncDivisionTable,
    ::testing::Values (std::pair { 0, DivisionCase { "1/1", 4.0f } },
                       std::pair { 1, DivisionCase { "1/2", 2.0f } },
                       std::pair { 2, DivisionCase { "1/3", 4.0f / 3.0f } },
                       std::pair { 3, DivisionCase { "1/4", 1.0f } },
                       std::pair { 4, DivisionCase { "1/6", 2.0f / 3.0f } },
                       std::pair { 5, DivisionCase { "1/8", 0.5f } },
                       std::pair { 6, DivisionCase { "1/12", 1.0f / 3.0f } },
                       std::pair { 7, DivisionCase { "1/16", 0.25f } },
                       std::pair { 8, DivisionCase { "1/24", 1.0f / 6.0f } },
                       std::pair { 9, DivisionCase { "1/32", 0.125f } }));

struct PositionCase
{
    float position;
    int index;
};

class LfoSyncBeatsFromPosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P (LfoSyncBeatsFromPosition, PicksTheRoundedDivision)
{
    const auto& c = GetParam();
    // The cases show that the index is position times 9, rounded to the nearest integer and
    // clamped to 0..9. For example, 0.94 gives 8.46, which rounds to 8.
    EXPECT_EQ (lfoSyncDivisionIndex (c.position), c.index) << "position " << c.position;
    // Exact equality holds because lfoSyncBeats reads its value from the same table entry.
    EXPECT_EQ (lfoSyncBeats (c.position), lfoSyncDivisions[static_cast<std::size_t> (c.index)].beats);
}

INSTANTIATE_TEST_SUITE_P (
    Positions, LfoSyncBeatsFromPosition,
    ::testing::Values (PositionCase { 0.0f, 0 },
                       PositionCase { 1.0f, 9 },
                       PositionCase { 0.5f, 5 },     // 4.5 rounds away from zero
                       PositionCase { 0.05f, 0 },    // 0.45
                       PositionCase { 0.06f, 1 },    // 0.54
                       PositionCase { 1.0f / 3.0f, 3 },
                       PositionCase { 0.94f, 8 },    // 8.46
                       PositionCase { -0.5f, 0 },
                       PositionCase { 2.0f, 9 },
                       PositionCase { -inf, 0 },
                       PositionCase { inf, 9 },
                       PositionCase { nan, 0 }));

// ---------------------------------------------------------------------------
// Shapes and phase

struct ShapeCase
{
    const char* name;
    int shape;
    float phase;
    float phaseOffset;
    float expected;
};

class LfoShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P (LfoShape, ReadsTheShapeAtPhasePlusOffset)
{
    const auto& c = GetParam();
    auto lfo = lfoAt (c.shape, c.phase, c.phaseOffset);
    // Only shape 3 returns heldValue. The other cases prove that their shapes ignore it.
    lfo.heldValue = 0.375f;
    EXPECT_NEAR (lfo.next(), c.expected, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Shapes, LfoShape,
    ::testing::Values (
        ShapeCase { "SineStart", 0, 0.0f, 0.0f, 0.0f },
        ShapeCase { "SineQuarter", 0, 0.25f, 0.0f, 1.0f },
        ShapeCase { "SineThreeQuarters", 0, 0.75f, 0.0f, -1.0f },
        ShapeCase { "TriStart", 1, 0.0f, 0.0f, -1.0f },
        ShapeCase { "TriQuarter", 1, 0.25f, 0.0f, 0.0f },
        ShapeCase { "TriPeak", 1, 0.5f, 0.0f, 1.0f },
        ShapeCase { "TriFalling", 1, 0.875f, 0.0f, -0.5f },
        ShapeCase { "SqrFirstHalf", 2, 0.49f, 0.0f, 1.0f },
        ShapeCase { "SqrSecondHalf", 2, 0.5f, 0.0f, -1.0f },
        ShapeCase { "SampleAndHoldReadsHeldValue", 3, 0.6f, 0.0f, 0.375f },
        ShapeCase { "UnknownShapeIsSilent", 4, 0.25f, 0.0f, 0.0f },
        ShapeCase { "NegativeShapeIsSilent", -1, 0.25f, 0.0f, 0.0f },
        // An offset of -90 degrees reads frac(phase - 0.25).
        ShapeCase { "OffsetBackWraps", 0, 0.1f, -0.25f, static_cast<float> (std::sin (2.0 * 3.141592653589793 * 0.85)) },
        ShapeCase { "OffsetBack", 0, 0.5f, -0.25f, 1.0f },
        ShapeCase { "OffsetForwardWraps", 1, 0.75f, 0.5f, 0.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Lfo, PhaseOffsetDoesNotMoveThePhase)
{
    Lfo lfo;
    lfo.prepare (rate);
    // The arguments are free rate in Hz, sync position, phase offset in degrees, raw shape and raw
    // sync switch. -90 degrees becomes -0.25 of a cycle.
    lfo.updateRate (1.0f, 0.5f, -90.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (lfo.phaseOffset, -0.25f);
    lfo.next();
    // The phase moves only by the 1 Hz increment. The offset is applied when a value is read, not
    // stored into phase.
    EXPECT_FLOAT_EQ (lfo.phase, 1.0f / 48000.0f);
}

TEST (Lfo, RunsAtItsFreeRateAndWrapsOncePerCycle)
{
    Lfo lfo;
    lfo.prepare (rate);
    // At 4 Hz, 48000 samples make one second, so the phase should wrap about four times. The
    // tolerance of one allows for accumulated float error at the cycle boundary.
    lfo.updateRate (4.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR (frequencyOf (lfo), 4.0, 1.0e-4);

    int wraps = 0;
    float previous = lfo.phase;
    for (int i = 0; i < 48000; ++i)
    {
        lfo.next();
        // Phase must stay within [0, 1) after every step, so wrapping subtracts whole cycles.
        ASSERT_GE (lfo.phase, 0.0f);
        ASSERT_LT (lfo.phase, 1.0f);
        if (lfo.phase < previous)
            ++wraps;
        previous = lfo.phase;
    }
    EXPECT_NEAR (wraps, 4, 1);
}

struct FreeRateCase
{
    float requested;
    float expected;
};

class LfoFreeRate : public ::testing::TestWithParam<FreeRateCase> {};

TEST_P (LfoFreeRate, IsClampedToItsRange)
{
    Lfo lfo;
    lfo.prepare (rate);
    lfo.updateRate (GetParam().requested, 0.5f, 0.0f, 0.0f, 0.0f);
    // The cases show the free rate is clamped to [0.001, 200] Hz. Zero, negative and NaN requests
    // land on the lower bound.
    EXPECT_FLOAT_EQ (lfo.rateHz, GetParam().expected);
    // The increment is rateHz times invSampleRate, so it is exact and not recomputed through a
    // division.
    EXPECT_FLOAT_EQ (lfo.increment, GetParam().expected * (1.0f / 48000.0f));
}

INSTANTIATE_TEST_SUITE_P (Rates, LfoFreeRate,
                          ::testing::Values (FreeRateCase { 1.0f, 1.0f },
                                             FreeRateCase { 19.5f, 19.5f },
                                             FreeRateCase { 200.0f, 200.0f },
                                             FreeRateCase { 350.0f, 200.0f },  // rate plus modulation
                                             FreeRateCase { 0.0f, 0.001f },
                                             FreeRateCase { -5.0f, 0.001f },
                                             FreeRateCase { nan, 0.001f }));

// ---------------------------------------------------------------------------
// Sync and tempo

struct SyncCase
{
    const char* name;
    float bpm;
    float position;
    double expectedHz;
};

class LfoSyncRate : public ::testing::TestWithParam<SyncCase> {};

TEST_P (LfoSyncRate, RunsAtTheDivisionOfTheTempo)
{
    const auto& c = GetParam();
    Lfo lfo;
    lfo.prepare (rate);
    lfo.setTempo (c.bpm);
    // When synced, the free rate of 7 Hz is ignored. Frequency is bpm/60 divided by the division's
    // beats. For example, 90 bpm gives 1.5 beats per second, and over a 1/3 division of 4/3 beats
    // that is 1.125 Hz.
    lfo.updateRate (7.0f, c.position, 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE (lfo.sync);
    EXPECT_NEAR (frequencyOf (lfo), c.expectedHz, c.expectedHz * 1.0e-5);
}

INSTANTIATE_TEST_SUITE_P (
    Divisions, LfoSyncRate,
    ::testing::Values (SyncCase { "Quarter120", 120.0f, 3.0f / 9.0f, 2.0 },
                       SyncCase { "Whole120", 120.0f, 0.0f, 0.5 },
                       SyncCase { "Eighth120", 120.0f, 0.5f, 4.0 },
                       SyncCase { "ThirtySecond120", 120.0f, 1.0f, 16.0 },
                       SyncCase { "Third90", 90.0f, 2.0f / 9.0f, 1.125 },
                       SyncCase { "TwentyFourth150", 150.0f, 8.0f / 9.0f, 15.0 },
                       SyncCase { "Quarter300", 300.0f, 3.0f / 9.0f, 5.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

class LfoFallbackTempo : public ::testing::TestWithParam<float> {};

TEST_P (LfoFallbackTempo, CountsAs120Bpm)
{
    Lfo lfo;
    lfo.prepare (rate);
    lfo.updateRate (1.0f, 3.0f / 9.0f, 0.0f, 0.0f, 1.0f); // synced to "1/4"
    // The tempo is first set to 90 so the test shows that a bad tempo falls back to 120 rather
    // than keeping the previous value.
    lfo.setTempo (90.0f);
    lfo.setTempo (GetParam());
    EXPECT_EQ (lfo.bpm, 120.0f);
    EXPECT_NEAR (frequencyOf (lfo), 2.0, 2.0e-5);
}

// Zero of either sign, negative, NaN and infinite tempi all count as invalid.
INSTANTIATE_TEST_SUITE_P (BadTempi, LfoFallbackTempo, ::testing::Values (0.0f, -0.0f, -120.0f, nan, inf, -inf));

TEST (Lfo, TempoChangeRetunesOnlyWhenSynced)
{
    Lfo lfo;
    lfo.prepare (rate);

    lfo.updateRate (3.0f, 3.0f / 9.0f, 0.0f, 0.0f, 0.0f);
    // The tempo is stored even while free-running, so a later switch to sync uses it.
    lfo.setTempo (60.0f);
    EXPECT_EQ (lfo.bpm, 60.0f);
    EXPECT_NEAR (frequencyOf (lfo), 3.0, 3.0e-5) << "free-running ignores the tempo";

    lfo.updateRate (3.0f, 3.0f / 9.0f, 0.0f, 0.0f, 1.0f);
    // At 60 bpm a 1/4 division is one beat per second, so 1 Hz.
    EXPECT_NEAR (frequencyOf (lfo), 1.0, 1.0e-5);
    // setTempo recomputes the increment itself when synced. No further updateRate call is needed
    // to reach 180/60 = 3 Hz.
    lfo.setTempo (180.0f);
    EXPECT_NEAR (frequencyOf (lfo), 3.0, 3.0e-5) << "synced follows at once";
}

TEST (Lfo, SyncWithoutPositiveBeatsStandsStill)
{
    Lfo lfo;
    lfo.prepare (rate);
    lfo.sync = true;
    lfo.beats = 0.0f;
    // A synced LFO with zero beats gets a zero increment, so beats is never used as a divisor.
    lfo.updateIncrement();
    EXPECT_EQ (lfo.increment, 0.0f);
}

struct RawChoiceCase
{
    float rawSync;
    bool synced;
};

class LfoSyncSwitch : public ::testing::TestWithParam<RawChoiceCase> {};

TEST_P (LfoSyncSwitch, SyncsOnlyWhenTheTruncatedChoiceIsOne)
{
    Lfo lfo;
    lfo.prepare (rate);
    // Position 0 selects "1/1", which is 4 beats. At the default 120 bpm that gives the 0.5 Hz
    // expected when synced, against the 5 Hz free rate.
    lfo.updateRate (5.0f, 0.0f, 0.0f, 0.0f, GetParam().rawSync);
    EXPECT_EQ (lfo.sync, GetParam().synced) << "raw " << GetParam().rawSync;
    EXPECT_NEAR (frequencyOf (lfo), GetParam().synced ? 0.5 : 5.0, 1.0e-4);
}

// The raw switch is truncated, and only a result of exactly 1 syncs. So 1.7 syncs, while 0.99,
// 2.0, -1 and NaN do not.
INSTANTIATE_TEST_SUITE_P (RawValues, LfoSyncSwitch,
                          ::testing::Values (RawChoiceCase { 0.0f, false },
                                             RawChoiceCase { 0.99f, false },
                                             RawChoiceCase { 1.0f, true },
                                             RawChoiceCase { 1.7f, true },
                                             RawChoiceCase { 2.0f, false },
                                             RawChoiceCase { -1.0f, false },
                                             RawChoiceCase { nan, false }));

// ---------------------------------------------------------------------------
// Sample and hold

// The levels drawn after the generator is set by prepare, worked out
// independently from the 48-bit recurrence.
constexpr float firstDraws[] = { -0.976595640f, -0.925459504f, -0.572305918f };

// prepare seeds the generator with a fixed value, so every prepared LFO draws the same sequence.
TEST (LfoSampleAndHold, DrawsTheFixedSequenceFromPrepare)
{
    Lfo lfo;
    lfo.prepare (rate);
    for (float expected : firstDraws)
    {
        lfo.drawHeldValue();
        EXPECT_NEAR (lfo.heldValue, expected, 1.0e-6f);
    }
}

struct ExtremeDrawCase
{
    // The generator is a state below 2^48, which the test asserts after each draw.
    std::uint64_t generator;
    float expected;
};

class LfoSampleAndHoldExtremes : public ::testing::TestWithParam<ExtremeDrawCase> {};

// A draw maps the new state to 2u - 1 with u in [0, 1). The two seeds put the next state at the
// top and bottom of that range, so the result reaches -1 but stays below 1.
TEST_P (LfoSampleAndHoldExtremes, StaysBelowOneAndReachesMinusOne)
{
    Lfo lfo;
    lfo.generator = GetParam().generator;
    lfo.drawHeldValue();
    // Exact equality checks that the endpoint values come out with no rounding slack.
    EXPECT_EQ (lfo.heldValue, GetParam().expected);
    EXPECT_LT (lfo.generator, std::uint64_t { 1 } << 48);
}

INSTANTIATE_TEST_SUITE_P (
    Generators, LfoSampleAndHoldExtremes,
    ::testing::Values (ExtremeDrawCase { 0x590FAE12AA9ull, 2.0f * 0.99999988f - 1.0f }, // next state 0xFFFFFFFF0000
                       ExtremeDrawCase { 0xDD46C5E01744ull, -1.0f }));                  // next state 0x00000000FFFF

TEST (LfoSampleAndHold, SwitchingToItDrawsAtOnce)
{
    Lfo lfo;
    lfo.prepare (rate);
    // The first updateRate keeps the sine shape, so it leaves the held value cleared by prepare.
    lfo.updateRate (1.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (lfo.heldValue, 0.0f);

    // Switching the shape to 3 draws a level at once, so the first next() returns a fresh level
    // instead of 0.
    lfo.updateRate (1.0f, 0.5f, 0.0f, 3.0f, 0.0f);
    EXPECT_EQ (lfo.shape, 3);
    EXPECT_NEAR (lfo.heldValue, firstDraws[0], 1.0e-6f);
    EXPECT_NEAR (lfo.next(), firstDraws[0], 1.0e-6f);

    // Staying on it draws nothing more; nor does leaving it.
    lfo.updateRate (1.0f, 0.5f, 0.0f, 3.0f, 0.0f);
    // Raw 3.9 truncates to 3, which is the same shape, so no draw happens.
    lfo.updateRate (1.0f, 0.5f, 0.0f, 3.9f, 0.0f);
    EXPECT_NEAR (lfo.heldValue, firstDraws[0], 1.0e-6f);
    lfo.updateRate (1.0f, 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR (lfo.heldValue, firstDraws[0], 1.0e-6f);
}

TEST (LfoSampleAndHold, DrawsOnlyWhenThePhaseWraps)
{
    Lfo lfo;
    lfo.prepare (rate);
    lfo.updateRate (1.0f, 0.5f, 0.0f, 3.0f, 0.0f);
    // An increment of 0.25 gives four samples per cycle. A level is drawn only when the phase
    // wraps, so each level is read four times, at phases 0, 0.25, 0.5 and 0.75.
    lfo.increment = 0.25f;

    const float expected[] = { firstDraws[0], firstDraws[0], firstDraws[0], firstDraws[0],
                               firstDraws[1], firstDraws[1], firstDraws[1], firstDraws[1],
                               firstDraws[2] };
    for (std::size_t i = 0; i < std::size (expected); ++i)
        EXPECT_NEAR (lfo.next(), expected[i], 1.0e-6f) << "sample " << i;
}

struct ShapeChoiceCase
{
    float raw;
    int shape;
};

class LfoShapeChoice : public ::testing::TestWithParam<ShapeChoiceCase> {};

TEST_P (LfoShapeChoice, IsTruncatedAndClamped)
{
    Lfo lfo;
    lfo.prepare (rate);
    lfo.updateRate (1.0f, 0.5f, 0.0f, GetParam().raw, 0.0f);
    EXPECT_EQ (lfo.shape, GetParam().shape) << "raw " << GetParam().raw;
}

// The shape is the truncated raw value clamped to 0..3. So -0.5 truncates to 0, 1e20 clamps to 3,
// and NaN gives 0.
INSTANTIATE_TEST_SUITE_P (RawValues, LfoShapeChoice,
                          ::testing::Values (ShapeChoiceCase { 0.0f, 0 },
                                             ShapeChoiceCase { 1.0f, 1 },
                                             ShapeChoiceCase { 2.9f, 2 },
                                             ShapeChoiceCase { 3.0f, 3 },
                                             ShapeChoiceCase { 7.0f, 3 },
                                             ShapeChoiceCase { -2.0f, 0 },
                                             ShapeChoiceCase { -0.5f, 0 },
                                             ShapeChoiceCase { 1.0e20f, 3 },
                                             ShapeChoiceCase { nan, 0 }));

// ---------------------------------------------------------------------------
// Retrigger

struct SetPhaseCase
{
    float requested;
    float expected;
};

class LfoSetPhase : public ::testing::TestWithParam<SetPhaseCase> {};

TEST_P (LfoSetPhase, WrapsIntoOneCycleAndClearsTheHeldValue)
{
    // Shape 0 is not sample-and-hold. Here setPhase only clears the held value, and the unchanged
    // generator proves that nothing was drawn.
    auto lfo = lfoAt (0, 0.4f);
    lfo.heldValue = 0.5f;
    const auto generatorBefore = lfo.generator;
    lfo.setPhase (GetParam().requested);
    EXPECT_NEAR (lfo.phase, GetParam().expected, 1.0e-6f);
    EXPECT_EQ (lfo.heldValue, 0.0f);
    EXPECT_EQ (lfo.generator, generatorBefore);
}

INSTANTIATE_TEST_SUITE_P (Phases, LfoSetPhase,
                          ::testing::Values (SetPhaseCase { 0.0f, 0.0f },
                                             SetPhaseCase { 0.3f, 0.3f },
                                             SetPhaseCase { 1.25f, 0.25f },
                                             SetPhaseCase { -0.25f, 0.75f },
                                             SetPhaseCase { 1.0f, 0.0f }));

TEST (LfoRetrig, RestartsTheCycleAtPhaseZero)
{
    Lfo lfo;
    lfo.prepare (rate);
    // At 10 Hz, 1234 samples leave the phase well away from zero, so the retrigger visibly moves
    // it.
    lfo.updateRate (10.0f, 0.5f, 0.0f, 1.0f, 0.0f); // triangle
    for (int i = 0; i < 1234; ++i)
        lfo.next();
    ASSERT_GT (lfo.phase, 0.0f);

    lfo.setPhase (0.0f);
    // A triangle at phase 0 is -1, so this confirms next() reads before it advances the phase.
    EXPECT_FLOAT_EQ (lfo.next(), -1.0f);
}

TEST (LfoRetrig, RedrawsTheHeldValueForSampleAndHold)
{
    Lfo lfo;
    lfo.prepare (rate);
    // For shape 3, setPhase draws a new level. It becomes the second of the fixed sequence,
    // because updateRate already used the first.
    lfo.updateRate (1.0f, 0.5f, 0.0f, 3.0f, 0.0f); // draws the first level
    lfo.phase = 0.6f;
    lfo.setPhase (0.0f);
    EXPECT_EQ (lfo.phase, 0.0f);
    EXPECT_NEAR (lfo.heldValue, firstDraws[1], 1.0e-6f);
}

// ---------------------------------------------------------------------------
// Prepare

TEST (LfoPrepare, ResetsPhaseHoldAndGeneratorAndKeepsTheSetting)
{
    Lfo lfo;
    // updateRate is called before prepare. Prepare keeps the rate, offset (45 degrees is 0.125 of
    // a cycle) and shape, and recomputes the increment for the new sample rate.
    lfo.updateRate (2.0f, 0.5f, 45.0f, 3.0f, 0.0f);
    lfo.phase = 0.7f;
    lfo.heldValue = 0.3f;

    lfo.prepare (96000.0);
    EXPECT_EQ (lfo.sampleRate, 96000.0);
    EXPECT_FLOAT_EQ (lfo.invSampleRate, 1.0f / 96000.0f);
    EXPECT_EQ (lfo.phase, 0.0f);
    // prepare clears the held value even for shape 3 and does not draw a level.
    EXPECT_EQ (lfo.heldValue, 0.0f);
    // The generator returns to the same seed that the fixed draw sequence starts from.
    EXPECT_EQ (lfo.generator, 0x10F010Fu);
    EXPECT_NEAR (frequencyOf (lfo), 2.0, 2.0e-5);
    EXPECT_EQ (lfo.shape, 3);
    EXPECT_FLOAT_EQ (lfo.phaseOffset, 0.125f);
}

TEST (LfoPrepare, KeepsASyncedSetting)
{
    Lfo lfo;
    // Without setTempo the default tempo is 120 bpm, so "1/1" runs at 0.5 Hz at any sample rate.
    lfo.updateRate (2.0f, 0.0f, 0.0f, 0.0f, 1.0f); // "1/1" at 120 bpm
    lfo.prepare (44100.0);
    EXPECT_NEAR (frequencyOf (lfo), 0.5, 1.0e-5);
}

class LfoPrepareBadRate : public ::testing::TestWithParam<double> {};

TEST_P (LfoPrepareBadRate, LeavesTheLfoStandingStill)
{
    Lfo lfo;
    lfo.prepare (GetParam());
    // A zero, negative or NaN sample rate leaves invSampleRate at 0. Every increment built from it
    // is then 0, whatever rate updateRate later asks for.
    EXPECT_EQ (lfo.invSampleRate, 0.0f);
    EXPECT_EQ (lfo.increment, 0.0f);

    lfo.updateRate (5.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (lfo.increment, 0.0f);
    lfo.next();
    EXPECT_EQ (lfo.phase, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, LfoPrepareBadRate,
                          ::testing::Values (0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()));
} // namespace
