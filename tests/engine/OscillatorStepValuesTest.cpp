// The oscillators' steps can be run first and their values worked out afterwards, four steps at a
// time on lanes: every value must be bit for bit the one a plain render() gives, for every wave,
// with and without hard sync, with the DCW, the pulse width and the pitch moving from step to step,
// on vector lanes and on the plain four-float lanes of builds without vector types.

#include "engine/Lanes.h"
#include "engine/PdOscillator.h"
#include "engine/SubOscillator.h"
#include "engine/Waveshapes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
// A stretch of steps a little short of a multiple of four, so that the last steps take the
// one-by-one path; three stretches in a row carry the oscillators' state across.
constexpr int stepsPerStretch = 126;
constexpr int stretches = 3;

std::uint32_t bitsOf (float v) { return std::bit_cast<std::uint32_t> (v); }

struct OscillatorCase
{
    const char* name;
    int wave;
    bool sync;
    bool dcwMoving;   // the DCW envelope attacks during the run and the depth changes every step
    bool widthMoving; // the pulse width changes every step
    float slaveHz;    // oscillator 2's frequency (oscillator 1 plays 1500 Hz and up); negative runs backwards
};

std::ostream& operator<< (std::ostream& out, const OscillatorCase& c) { return out << c.name; }

// Oscillator 1 and oscillator 2, synced to 1 when the case says so.
struct Pair
{
    PdOscillator master, slave;

    explicit Pair (const OscillatorCase& c)
    {
        for (auto* osc : { &master, &slave })
        {
            osc->prepare (96000.0);
            osc->wave = c.wave;
            osc->gain = waveshapeGains()[c.wave];
            osc->dcwDepth = 0.7f;
            osc->dcwEnvelope.setParameters (juce::ADSR::Parameters (c.dcwMoving ? 0.002f : 0.0f, c.dcwMoving ? 0.001f : 0.0f, 0.6f, 0.1f));
            osc->dcwEnvelope.noteOn();
        }
        master.frequency = 1500.0f;
        slave.frequency = c.slaveHz;
        slave.syncMaster = &master;
        slave.syncEnabled = c.sync;
    }

    // What moves before step i (the engine's controls of a base-rate sample; here every step).
    void moveControls (const OscillatorCase& c, int i)
    {
        const float t = static_cast<float> (i % 97) / 97.0f;
        if (c.dcwMoving)
            slave.dcwDepth = master.dcwDepth = 0.3f + 0.7f * t;
        if (c.widthMoving)
            slave.pulseWidth = master.pulseWidth = 0.05f + 0.9f * t;
        if (c.dcwMoving || c.widthMoving) // else the DCW, capped by pitch, holds still
            master.frequency = 1500.0f * (1.0f + 0.5f * t);
    }
};

class OscillatorStepValues : public ::testing::TestWithParam<OscillatorCase> {};

template <typename Lanes>
void expectRecordedValuesMatchRender (const OscillatorCase& c, const char* lanesName)
{
    Pair plain (c), recorded (c);
    PdOscillator::StepRecord masterSteps, slaveSteps;
    std::vector<float> masterValues (PdOscillator::StepRecord::capacity), slaveValues (PdOscillator::StepRecord::capacity);
    int corrected = 0;

    for (int s = 0; s < stretches; ++s)
    {
        std::vector<float> plainMaster, plainSlave;
        for (int i = 0; i < stepsPerStretch; ++i)
        {
            plain.moveControls (c, s * stepsPerStretch + i);
            recorded.moveControls (c, s * stepsPerStretch + i);
            plainMaster.push_back (plain.master.render());
            plainSlave.push_back (plain.slave.render());
            recorded.master.recordStep (recorded.master.nextIncrement(), masterSteps, i);
            recorded.slave.recordStep (recorded.slave.nextIncrement(), slaveSteps, i);
            corrected += bitsOf (slaveSteps.correction[(size_t) i]) != bitsOf (-0.0f) ? 1 : 0;
        }
        recorded.master.template recordedValues<Lanes> (masterSteps, stepsPerStretch, masterValues.data());
        recorded.slave.template recordedValues<Lanes> (slaveSteps, stepsPerStretch, slaveValues.data());

        for (int i = 0; i < stepsPerStretch; ++i)
        {
            ASSERT_EQ (bitsOf (masterValues[(size_t) i]), bitsOf (plainMaster[(size_t) i]))
                << lanesName << ", oscillator 1, stretch " << s << ", step " << i;
            ASSERT_EQ (bitsOf (slaveValues[(size_t) i]), bitsOf (plainSlave[(size_t) i]))
                << lanesName << ", oscillator 2, stretch " << s << ", step " << i;
        }
    }
    // With sync, the run must have carried sync corrections to check.
    EXPECT_EQ (corrected > 0, c.sync) << lanesName;
}

TEST_P (OscillatorStepValues, AreBitForBitThoseOfRender)
{
    expectRecordedValuesMatchRender<Lanes4> (GetParam(), "vector lanes");
    expectRecordedValuesMatchRender<PlainLanes4> (GetParam(), "plain lanes"); // builds without vector types
}

INSTANTIATE_TEST_SUITE_P (
    Waves, OscillatorStepValues,
    ::testing::Values (
        OscillatorCase { "Saw", 0, false, true, false, 1234.5f },
        OscillatorCase { "SawSynced", 0, true, true, false, 1234.5f },
        OscillatorCase { "SawHeldDcwSynced", 0, true, false, false, 1234.5f },
        OscillatorCase { "Square", 1, false, true, false, 1234.5f },
        OscillatorCase { "SquareSynced", 1, true, true, false, 1234.5f },
        OscillatorCase { "SquareHeldDcw", 1, false, false, false, 1234.5f },
        OscillatorCase { "Pulse", 2, false, true, false, 1234.5f },
        OscillatorCase { "PulseSynced", 2, true, true, false, 1234.5f },
        OscillatorCase { "Sinepulse", 3, false, true, false, 1234.5f },
        OscillatorCase { "SinepulseSynced", 3, true, true, false, 1234.5f },
        OscillatorCase { "Halfsine", 4, false, true, false, 1234.5f },
        OscillatorCase { "HalfsineSynced", 4, true, true, false, 1234.5f },
        OscillatorCase { "Ressaw", 5, false, true, false, 1234.5f },
        OscillatorCase { "RessawSynced", 5, true, true, false, 1234.5f },
        OscillatorCase { "Restriangle", 6, false, true, false, 1234.5f },
        OscillatorCase { "RestriangleSynced", 6, true, true, false, 1234.5f },
        OscillatorCase { "Restrapezoid", 7, false, true, false, 1234.5f },
        OscillatorCase { "RestrapezoidSynced", 7, true, true, false, 1234.5f },
        OscillatorCase { "Pwm", 8, false, false, true, 1234.5f },
        OscillatorCase { "PwmSynced", 8, true, false, true, 1234.5f },
        OscillatorCase { "PwmHeldWidthSynced", 8, true, false, false, 1234.5f },
        OscillatorCase { "PwmFastSlaveSynced", 8, true, false, true, 4321.0f },
        OscillatorCase { "SawBackwards", 0, false, true, false, -345.0f },
        OscillatorCase { "PwmBackwards", 8, false, false, true, -345.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct SubCase
{
    const char* name;
    int mode; // 0 sine, otherwise the wave
    int wave;
    bool dcwMoving; // the dcw changes every other step, as the engine gives it per base-rate sample
};

std::ostream& operator<< (std::ostream& out, const SubCase& c) { return out << c.name; }

class SubStepValues : public ::testing::TestWithParam<SubCase> {};

template <typename Lanes>
void expectSubRecordedValuesMatchRender (const SubCase& c, const char* lanesName)
{
    SubOscillator plain, recorded;
    for (auto* sub : { &plain, &recorded })
    {
        sub->prepare (96000.0);
        sub->mode = c.mode;
        sub->wave = c.wave;
        sub->dcw = 0.8f;
    }
    SubOscillator::StepRecord steps;
    std::vector<float> values (SubOscillator::StepRecord::capacity);

    for (int s = 0; s < stretches; ++s)
    {
        std::vector<float> expected;
        for (int i = 0; i < stepsPerStretch; ++i)
        {
            const int n = s * stepsPerStretch + i;
            const float t = static_cast<float> ((n / 2) % 89) / 89.0f;
            for (auto* sub : { &plain, &recorded })
            {
                sub->setOscillatorFrequency (300.0f + 900.0f * t);
                if (c.dcwMoving)
                    sub->dcw = t;
            }
            expected.push_back (plain.render());
            recorded.recordStep (steps, i);
        }
        recorded.template recordedValues<Lanes> (steps, stepsPerStretch, values.data());
        for (int i = 0; i < stepsPerStretch; ++i)
            ASSERT_EQ (bitsOf (values[(size_t) i]), bitsOf (expected[(size_t) i])) << lanesName << ", stretch " << s << ", step " << i;
    }
}

TEST_P (SubStepValues, AreBitForBitThoseOfRender)
{
    expectSubRecordedValuesMatchRender<Lanes4> (GetParam(), "vector lanes");
    expectSubRecordedValuesMatchRender<PlainLanes4> (GetParam(), "plain lanes");
}

INSTANTIATE_TEST_SUITE_P (
    Waves, SubStepValues,
    ::testing::Values (
        SubCase { "Sine", 0, 3, true },
        SubCase { "Saw", 1, 0, true },
        SubCase { "Square", 1, 1, true },
        SubCase { "SquareHeldDcw", 1, 1, false },
        SubCase { "Pulse", 1, 2, true },
        SubCase { "Sinepulse", 1, 3, true },
        SubCase { "SinepulseHeldDcw", 1, 3, false },
        SubCase { "Halfsine", 1, 4, true },
        SubCase { "Ressaw", 1, 5, true },
        SubCase { "Restriangle", 1, 6, true },
        SubCase { "Restrapezoid", 1, 7, true },
        SubCase { "Pwm", 1, 8, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
