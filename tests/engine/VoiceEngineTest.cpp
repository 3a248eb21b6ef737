// The voice engine, heard through the processor: pitch, level, timing, envelopes, glide, legato,
// stereo, and the engine's defences against long blocks, empty buffers, a prepare in the middle
// of a note, non-finite parameters and a non-finite tempo.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace
{
struct Event
{
    int position; // sample index from the start of the rendering
    juce::MidiMessage message;
};

struct Stereo
{
    std::vector<float> left, right;

    float peak (int from, int to) const
    {
        float p = 0.0f;
        for (int i = std::max (0, from); i < std::min (to, (int) left.size()); ++i)
            p = std::max ({ p, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });
        return p;
    }

    // Index of the last sample that is not exactly 0 in either channel, -1 when all are 0.
    int lastSound() const
    {
        for (int i = (int) left.size() - 1; i >= 0; --i)
            if (! juce::exactlyEqual (left[(size_t) i], 0.0f) || ! juce::exactlyEqual (right[(size_t) i], 0.0f))
                return i;
        return -1;
    }

    bool allFinite() const
    {
        return std::all_of (left.begin(), left.end(), [] (float v) { return std::isfinite (v); })
            && std::all_of (right.begin(), right.end(), [] (float v) { return std::isfinite (v); });
    }
};

// Rising zero crossings of x between two indices, linearly interpolated, in samples.
std::vector<double> risingCrossings (const std::vector<float>& x, int from, int to)
{
    std::vector<double> crossings;
    for (int i = std::max (1, from); i < std::min (to, (int) x.size()); ++i)
    {
        const float a = x[(size_t) i - 1], b = x[(size_t) i];
        if (a < 0.0f && b >= 0.0f)
            crossings.push_back ((double) (i - 1) + (double) a / (double) (a - b));
    }
    return crossings;
}

// Mean frequency over a stretch: cycles between the first and the last rising crossing.
double frequencyOf (const std::vector<float>& x, int from, int to, double sampleRate)
{
    const auto c = risingCrossings (x, from, to);
    if (c.size() < 2)
        return 0.0;
    return (double) (c.size() - 1) / (c.back() - c.front()) * sampleRate;
}

class VoiceTest : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override { processor.prepareToPlay (rate, blockSize); }

    void set (const char* id, float rawValue) { setOn (processor, id, rawValue); }

    static void setOn (VorlapsAudioProcessor& p, const char* id, float rawValue)
    {
        auto* parameter = p.apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (rawValue));
    }

    // Renders numSamples through the processor in host blocks of blockSize, each event at its
    // sample position.
    static Stereo renderOn (VorlapsAudioProcessor& p, int numSamples, const std::vector<Event>& events = {},
                            int hostBlock = blockSize)
    {
        return renderInBlocks (p, numSamples, events, hostBlock, [hostBlock] { return hostBlock; });
    }

    // The same with the host blocks given one by one by nextBlock (each at most maxBlock).
    template <typename NextBlock>
    static Stereo renderInBlocks (VorlapsAudioProcessor& p, int numSamples, const std::vector<Event>& events,
                                  int maxBlock, NextBlock&& nextBlock)
    {
        Stereo out;
        juce::AudioBuffer<float> buffer (2, maxBlock);
        for (int start = 0, n = 0; start < numSamples; start += n)
        {
            n = std::min (nextBlock(), numSamples - start);
            buffer.setSize (2, n, false, false, true);
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.position >= start && e.position < start + n)
                    midi.addEvent (e.message, e.position - start);
            p.processBlock (buffer, midi);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + n);
        }
        return out;
    }

    Stereo render (int numSamples, const std::vector<Event>& events = {}) { return renderOn (processor, numSamples, events); }

    static int seconds (double s) { return (int) std::lround (s * rate); }

    static Event on (int position, int note, int velocity = 127)
    {
        return { position, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) };
    }

    static Event off (int position, int note) { return { position, juce::MidiMessage::noteOff (1, note) }; }

    VorlapsAudioProcessor processor;
};

//==============================================================================
struct PitchCase
{
    const char* name;
    int note;
    float octave;    // octave choice index, 2 is "0"
    bool bendUp;     // full pitch bend up before the note
    int modWheel;    // mod wheel value (controller 1, 0..127)
    int curve;       // slot 2 curve when the mod wheel bends the pitch
    double expectedHz;
};

std::ostream& operator<< (std::ostream& out, const PitchCase& c) { return out << c.name; }

class Pitch : public VoiceTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P (Pitch, SoundsAtTheExpectedFrequency)
{
    const auto& c = GetParam();
    set ("octave", c.octave);
    if (c.modWheel > 0)
    {
        // Slot 2: mod wheel to pitch, a quarter of the 48-semitone range.
        set ("mod2Source", 3.0f);
        set ("mod2Dest", 7.0f);
        set ("mod2Amount", 0.25f);
        set ("matrix2Curve", (float) c.curve);
    }

    std::vector<Event> events;
    if (c.bendUp)
        events.push_back ({ 0, juce::MidiMessage::pitchWheel (1, 16383) });
    if (c.modWheel > 0)
        events.push_back ({ 0, juce::MidiMessage::controllerEvent (1, 1, c.modWheel) });
    events.push_back (on (0, c.note));

    const auto out = render (seconds (1.0), events);
    const double hz = frequencyOf (out.left, seconds (0.2), seconds (1.0), rate);
    EXPECT_NEAR (hz, c.expectedHz, c.expectedHz * 2.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Notes, Pitch, ::testing::Values (
    PitchCase { "A4", 69, 2.0f, false, 0, 0, 440.0 },
    PitchCase { "C4", 60, 2.0f, false, 0, 0, 261.6256 },
    // The top of the bend wheel is 8191/8192 of two semitones: 493.88 Hz to within 0.01 Hz.
    PitchCase { "A4BentFullyUp", 69, 2.0f, true, 0, 0, 440.0 * std::exp2 (8191.0 / 8192.0 * 2.0 / 12.0) },
    PitchCase { "A4OctaveUp", 69, 3.0f, false, 0, 0, 880.0 },
    PitchCase { "A4TwoOctavesDown", 69, 0.0f, false, 0, 0, 110.0 },
    PitchCase { "C4ModWheelUpAnOctave", 60, 2.0f, false, 127, 0, 523.2511 },
    // "exp" squares the wheel's value before the 12 semitones of its range.
    PitchCase { "A4HalfWheelExpCurve", 69, 2.0f, false, 64, 1, 440.0 * std::exp2 ((64.0 / 127.0) * (64.0 / 127.0)) }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (VoiceTest, TheFirstSampleAfterPrepareIsSilentAndTheNoteStartsAtItsEvent)
{
    const auto atStart = render (2048, { on (0, 69) });
    EXPECT_EQ (atStart.left[0], 0.0f);
    EXPECT_EQ (atStart.right[0], 0.0f);

    VorlapsAudioProcessor later;
    later.prepareToPlay (rate, blockSize);
    const auto atHundred = renderOn (later, 2048, { on (100, 69) });

    for (int i = 0; i <= 100; ++i)
        ASSERT_EQ (atHundred.left[(size_t) i], 0.0f) << i;

    // Nothing moves while the voice is silent, so the later note is the first one, delayed.
    for (int i = 100; i < 2048; ++i)
        ASSERT_EQ (atHundred.left[(size_t) i], atStart.left[(size_t) i - 100]) << i;
}

TEST_F (VoiceTest, LatencyIsTheOversamplersTruncated)
{
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        processor.prepareToPlay (sampleRate, blockSize);
        EXPECT_EQ (processor.engine.latencySamples(), 3) << sampleRate;
        EXPECT_EQ (processor.getLatencySamples(), 3) << sampleRate;
        const float exact = processor.engine.oversampling.getLatencyInSamples();
        EXPECT_GT (exact, 3.0f);
        EXPECT_LT (exact, 4.0f);
    }
}

//==============================================================================
TEST_F (VoiceTest, InitPatchPeaksAtHalfAndVelocityScalesItThroughSlotOne)
{
    const auto loud = render (seconds (0.5), { on (0, 69, 127) });

    VorlapsAudioProcessor softer;
    softer.prepareToPlay (rate, blockSize);
    const auto quiet = renderOn (softer, seconds (0.5), { on (0, 69, 64) });

    const float loudPeak = loud.peak (seconds (0.1), seconds (0.5));
    EXPECT_NEAR (loudPeak, 0.50f, 0.01f); // output -6 dB
    // Slot 1 (velocity to amp, amount 0.5) scales by 0.5 + 0.5 * velocity.
    EXPECT_NEAR (quiet.peak (seconds (0.1), seconds (0.5)) / loudPeak, 0.5f + 0.5f * 64.0f / 127.0f, 0.001f);
}

struct StereoCase
{
    const char* name;
    float stereoMode; // 0 "wide", 1 "mono"
    float detuneCents;
    bool identical;
};

std::ostream& operator<< (std::ostream& out, const StereoCase& c) { return out << c.name; }

class StereoModes : public VoiceTest, public ::testing::WithParamInterface<StereoCase> {};

TEST_P (StereoModes, MonoKeepsBothChannelsEqualWideSpreadsTheDetune)
{
    const auto& c = GetParam();
    set ("stereoMode", c.stereoMode);
    set ("osc2Level", 0.0f);
    set ("osc2Detune", c.detuneCents);

    const auto out = render (seconds (0.3), { on (0, 57) });
    ASSERT_GT (out.peak (0, seconds (0.3)), 0.1f);
    EXPECT_EQ (out.left == out.right, c.identical);
}

INSTANTIATE_TEST_SUITE_P (Modes, StereoModes, ::testing::Values (
    StereoCase { "MonoDetuned", 1.0f, 10.0f, true },
    StereoCase { "WideDetuned", 0.0f, 10.0f, false },
    StereoCase { "WideWithoutDetune", 0.0f, 0.0f, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (VoiceTest, AMonoHostBufferGetsBothSidesFolded)
{
    set ("stereoMode", 0.0f);
    set ("osc2Level", 0.0f);
    set ("osc2Detune", 20.0f);

    VorlapsAudioProcessor monoHost;
    monoHost.prepareToPlay (rate, blockSize);
    setOn (monoHost, "stereoMode", 0.0f);
    setOn (monoHost, "osc2Level", 0.0f);
    setOn (monoHost, "osc2Detune", 20.0f);

    const auto stereo = render (blockSize * 4, { on (0, 50) });

    juce::AudioBuffer<float> buffer (1, blockSize);
    for (int b = 0; b < 4; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 127), 0);
        monoHost.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const size_t k = (size_t) (b * blockSize + i);
            ASSERT_EQ (buffer.getSample (0, i), (stereo.left[k] + stereo.right[k]) * 0.7071068f) << k;
        }
    }
    EXPECT_NE (stereo.left, stereo.right);
}

//==============================================================================
// Every release lasts its release time and starts from the level at note-off, whatever stage
// the envelope was in and whatever the sustain level.
struct ReleaseCase
{
    const char* name;
    float attack, decay, sustain;
    double noteOffAt;              // seconds after the note-on
    float sustainDuringRelease;    // moved while the release runs; NaN: left alone
};

std::ostream& operator<< (std::ostream& out, const ReleaseCase& c) { return out << c.name; }

class Releases : public VoiceTest, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P (Releases, LastTheReleaseTimeFromTheLevelAtNoteOffAndEndInSilence)
{
    const auto& c = GetParam();
    constexpr float release = 0.3f;
    set ("ampAttack", c.attack);
    set ("ampDecay", c.decay);
    set ("ampSustain", c.sustain);
    set ("ampRelease", release);

    const int noteOff = seconds (c.noteOffAt);
    auto out = render (noteOff, { on (0, 57) });

    // The release in small host blocks: the voice stops at the sample where its envelope ends,
    // wherever the blocks end, so the last sound marks the end of the release.
    constexpr int smallBlock = 8;
    auto append = [&out] (const Stereo& more)
    {
        out.left.insert (out.left.end(), more.left.begin(), more.left.end());
        out.right.insert (out.right.end(), more.right.begin(), more.right.end());
    };
    append (renderOn (processor, blockSize, { off (0, 57) }, smallBlock));
    if (! std::isnan (c.sustainDuringRelease))
        set ("ampSustain", c.sustainDuringRelease);
    append (renderOn (processor, seconds (1.0), {}, smallBlock));

    EXPECT_FALSE (processor.engine.ampEnvelope.isActive());
    const int releaseLength = out.lastSound() - noteOff;
    EXPECT_GE (releaseLength, (int) (release * rate) - 4);
    EXPECT_LE (releaseLength, (int) (release * rate) + 2);

    // No jump at the note-off: the first 5 ms of the release are as loud as the 5 ms before.
    const float before = out.peak (noteOff - seconds (0.005), noteOff);
    const float after = out.peak (noteOff, noteOff + seconds (0.005));
    EXPECT_GT (before, 0.01f);
    EXPECT_NEAR (after / before, 1.0f, 0.1f);

    // And silence afterwards, exactly.
    const auto next = render (blockSize);
    EXPECT_EQ (next.lastSound(), -1);
}

constexpr float unchanged = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P (Stages, Releases, ::testing::Values (
    ReleaseCase { "FromSustainAtOne", 0.005f, 0.1f, 1.0f, 0.5, unchanged },
    ReleaseCase { "FromSustainAtPointTwo", 0.005f, 0.1f, 0.2f, 0.5, unchanged },
    ReleaseCase { "FromDecayWithSustainZero", 0.005f, 0.5f, 0.0f, 0.1, unchanged },
    ReleaseCase { "FromDecayWithSustainPointTwo", 0.005f, 0.5f, 0.2f, 0.1, unchanged },
    ReleaseCase { "FromAttack", 0.2f, 0.5f, 0.2f, 0.05, unchanged },
    ReleaseCase { "SustainMovedDuringTheRelease", 0.005f, 0.5f, 0.2f, 0.1, 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (VoiceTest, GlideMovesTheNoteByOneTimeConstantInTheGlideTime)
{
    set ("glideTime", 0.1f);
    const int second = seconds (0.2);
    const int glide = seconds (0.1);
    const auto out = render (second + glide + seconds (0.05), { on (0, 48), on (second, 60) });

    // The first note starts at its pitch: no glide from silence.
    EXPECT_NEAR (frequencyOf (out.left, seconds (0.05), second, rate), 130.8128, 0.05);

    // 100 ms later the note number has covered 1 - 1/e of the way: 202.74 Hz.
    const double expectedNote = 48.0 + 12.0 * (1.0 - std::exp (-1.0));
    const double expectedHz = 440.0 * std::exp2 ((expectedNote - 69.0) / 12.0);
    EXPECT_NEAR (expectedHz, 202.74, 0.01);

    // Frequency at the 100 ms mark, from the periods around it (each period's frequency belongs
    // to its middle), interpolated.
    const auto c = risingCrossings (out.left, second + glide - seconds (0.02), second + glide + seconds (0.02));
    ASSERT_GE (c.size(), 3u);
    const double mark = second + glide;
    double measured = 0.0;
    for (size_t k = 0; k + 2 < c.size(); ++k)
    {
        const double t0 = 0.5 * (c[k] + c[k + 1]), t1 = 0.5 * (c[k + 1] + c[k + 2]);
        if (t0 <= mark && mark < t1)
        {
            const double f0 = rate / (c[k + 1] - c[k]), f1 = rate / (c[k + 2] - c[k + 1]);
            measured = f0 + (f1 - f0) * (mark - t0) / (t1 - t0);
        }
    }
    EXPECT_NEAR (measured, expectedHz, 0.5);
}

TEST_F (VoiceTest, AnOctaveChangeGlidesAHeldNote)
{
    set ("glideTime", 0.05f);
    render (seconds (0.1), { on (0, 57) });
    EXPECT_FLOAT_EQ (processor.engine.glidedNote, 57.0f);

    set ("octave", 3.0f);
    render (seconds (0.05));
    EXPECT_FLOAT_EQ (processor.engine.targetNote, 69.0f);
    EXPECT_NEAR (processor.engine.glidedNote, 57.0f + 12.0f * (1.0f - std::exp (-1.0f)), 0.1f);
}

struct LegatoCase
{
    const char* name;
    bool legato;
    float peakAfterSecondNote; // the amplitude envelope restarts, or stays at its sustain
};

std::ostream& operator<< (std::ostream& out, const LegatoCase& c) { return out << c.name; }

class Legato : public VoiceTest, public ::testing::WithParamInterface<LegatoCase> {};

TEST_P (Legato, DecidesWhetherTheSecondNoteRestartsTheEnvelopes)
{
    const auto& c = GetParam();
    set ("legato", c.legato ? 1.0f : 0.0f);
    set ("ampAttack", 0.01f);
    set ("ampDecay", 0.05f);
    set ("ampSustain", 0.3f);

    const int second = seconds (0.5);
    const auto out = render (second + seconds (0.3), { on (0, 57), on (second, 64) });

    EXPECT_NEAR (out.peak (second - seconds (0.05), second), 0.5f * 0.3f, 0.01f);
    EXPECT_NEAR (out.peak (second, second + seconds (0.05)), c.peakAfterSecondNote, 0.02f);
    EXPECT_NEAR (frequencyOf (out.left, second + seconds (0.1), second + seconds (0.3), rate), 329.628, 0.05);
    EXPECT_EQ (processor.engine.currentNote, 64);
}

INSTANTIATE_TEST_SUITE_P (Switch, Legato, ::testing::Values (
    LegatoCase { "Off", false, 0.5f },
    LegatoCase { "On", true, 0.15f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
//==============================================================================
// A note struck while another sounds resets the oscillators' phases ("per", the default): the
// reset fades in from the waveform that was playing, so the retrigger steps no more than the
// tone itself does, and once the fade is over the oscillators run exactly as if the note had
// started from silence at that sample.
struct RetriggerCase
{
    int wave;
    int note;
    float dcw;
    bool filterClosed;
};

class Retrigger : public VoiceTest, public ::testing::WithParamInterface<std::tuple<int, int, float, bool>>
{
protected:
    RetriggerCase testCase() const
    {
        const auto& [wave, note, dcw, closed] = GetParam();
        return { wave, note, dcw, closed };
    }

    void setPatch (VorlapsAudioProcessor& p) const
    {
        const auto c = testCase();
        for (const char* id : { "osc1Wave", "osc2Wave" })
            setOn (p, id, (float) c.wave);
        for (const char* id : { "osc1DcwDepth", "osc2DcwDepth" })
            setOn (p, id, c.dcw);
        setOn (p, "osc2Level", -6.0f);
        setOn (p, "osc2PhaseOffset", 90.0f);
        setOn (p, "filterCutoff", c.filterClosed ? 300.0f : 20000.0f);
    }

    static float largestStep (const Stereo& s, int from, int to)
    {
        float step = 0.0f;
        for (int i = std::max (1, from); i < std::min (to, (int) s.left.size()); ++i)
            step = std::max ({ step, std::abs (s.left[(size_t) i] - s.left[(size_t) i - 1]),
                               std::abs (s.right[(size_t) i] - s.right[(size_t) i - 1]) });
        return step;
    }
};

TEST_P (Retrigger, StepsNoMoreThanTheToneAndEndsOnTheResetPhases)
{
    const auto c = testCase();
    setPatch (processor);
    const int retrigger = seconds (0.5);
    const int fadeEnd = retrigger + seconds (0.01);
    const auto out = render (retrigger + seconds (0.25), { on (0, c.note), on (retrigger, c.note + 2), off (retrigger, c.note) });

    const float own = std::max (largestStep (out, retrigger - seconds (0.25), retrigger),
                                largestStep (out, retrigger + seconds (0.02), retrigger + seconds (0.25)));
    const float atRetrigger = largestStep (out, retrigger, retrigger + seconds (0.005));
    ASSERT_GT (own, 0.0f);
    EXPECT_LE (atRetrigger, 2.0f * own) << "own " << own << ", at the retrigger " << atRetrigger;
    RecordProperty ("stepRatio", std::to_string (atRetrigger / own));

    // The same note from silence at the same sample: after the fade, the same phases.
    VorlapsAudioProcessor fresh;
    fresh.prepareToPlay (rate, blockSize);
    setPatch (fresh);
    VorlapsAudioProcessor replay;
    replay.prepareToPlay (rate, blockSize);
    setPatch (replay);
    renderOn (replay, fadeEnd, { on (0, c.note), on (retrigger, c.note + 2), off (retrigger, c.note) });
    renderOn (fresh, fadeEnd, { on (retrigger, c.note + 2) });
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (replay.engine.oscillators[k].phase, fresh.engine.oscillators[k].phase) << "oscillator " << k;
    EXPECT_EQ (replay.engine.subLeft.phase, fresh.engine.subLeft.phase);
    EXPECT_EQ (replay.engine.subRight.phase, fresh.engine.subRight.phase);
}

// The sides part during a retrigger's fade: the fade computed for one side and copied, then for
// both, sounds as the fade computed for both throughout.
TEST_F (VoiceTest, ARetriggerFadeOverWhichTheSidesPartSoundsAsComputingBoth)
{
    VorlapsAudioProcessor full;
    full.prepareToPlay (rate, blockSize);
    full.engine.shareIdenticalSides = false;
    for (auto* p : { &processor, &full })
        setOn (*p, "osc2Level", 0.0f);

    constexpr int smallBlock = 32; // the 3 ms fade spans several blocks
    const std::vector<Event> notes { on (0, 45), on (seconds (0.2), 50) };
    auto a = renderOn (processor, seconds (0.2) + smallBlock, notes, smallBlock);
    auto b = renderOn (full, seconds (0.2) + smallBlock, notes, smallBlock);
    ASSERT_EQ (a.left, b.left);

    for (auto* p : { &processor, &full })
    {
        setOn (*p, "stereoMode", 0.0f); // "wide": the sides get different pitches
        setOn (*p, "osc2Detune", 15.0f);
    }
    const auto c = renderOn (processor, seconds (0.05), {}, smallBlock);
    const auto d = renderOn (full, seconds (0.05), {}, smallBlock);
    EXPECT_EQ (c.left, d.left);
    EXPECT_EQ (c.right, d.right);
    EXPECT_NE (c.left, c.right);
}

std::string retriggerName (const ::testing::TestParamInfo<std::tuple<int, int, float, bool>>& info)
{
    const auto& [wave, note, dcw, closed] = info.param;
    return "Wave" + std::to_string (wave) + "Note" + std::to_string (note) + "Dcw" + std::to_string ((int) dcw)
         + (closed ? "Closed" : "Open");
}

INSTANTIATE_TEST_SUITE_P (WavesNotesDcwFilter, Retrigger,
                          ::testing::Combine (::testing::Range (0, 9), ::testing::Values (36, 60, 84),
                                              ::testing::Values (0.0f, 1.0f), ::testing::Bool()),
                          retriggerName);

TEST_F (VoiceTest, ABlockLongerThanPreparedRendersLikeTheSameBlocksSplit)
{
    constexpr int prepared = 256;
    processor.prepareToPlay (rate, prepared);
    VorlapsAudioProcessor split;
    split.prepareToPlay (rate, prepared);

    const auto whole = renderOn (processor, 4096, { on (0, 45) }, 4096);
    const auto pieces = renderOn (split, 4096, { on (0, 45) }, prepared);

    ASSERT_GT (whole.peak (0, 4096), 0.1f);
    EXPECT_EQ (whole.left, pieces.left);
    EXPECT_EQ (whole.right, pieces.right);
}

TEST_F (VoiceTest, SplittingABlockAtEventsChangesNothingWhenNothingElseChanges)
{
    VorlapsAudioProcessor split;
    split.prepareToPlay (rate, blockSize);

    std::vector<Event> events { on (0, 52) };
    auto splitEvents = events;
    for (int b = 0; b < 8; ++b)
        for (int e = 1; e < 64; ++e)
            splitEvents.push_back ({ b * blockSize + e * 8, juce::MidiMessage::pitchWheel (1, 8192) });

    const auto whole = render (8 * blockSize, events);
    const auto pieces = renderOn (split, 8 * blockSize, splitEvents);
    EXPECT_EQ (whole.left, pieces.left);
    EXPECT_EQ (whole.right, pieces.right);
}

// The host's block size must not be heard: the same notes at the same sample positions, cut into
// 512-sample blocks or into blocks of random sizes, give the same output. Notes 2000 to 22000
// samples apart, some overlapping the next (legato in the busy patch), some released before it.
struct Setting
{
    const char* id;
    float value;
};

struct BlockSizeCase
{
    const char* name;
    std::vector<Setting> settings;
};

std::ostream& operator<< (std::ostream& out, const BlockSizeCase& c) { return out << c.name; }

class HostBlockSize : public VoiceTest, public ::testing::WithParamInterface<BlockSizeCase> {};

TEST_P (HostBlockSize, DoesNotChangeTheSound)
{
    constexpr int longest = 4096;
    VorlapsAudioProcessor randomBlocks;
    randomBlocks.prepareToPlay (rate, longest);
    for (const auto& s : GetParam().settings)
    {
        set (s.id, s.value);
        setOn (randomBlocks, s.id, s.value);
    }

    std::mt19937 rng (20261212);
    std::uniform_int_distribution<int> gap (2000, 22000), note (36, 83), velocity (1, 127), blockSizes (1, longest);
    std::uniform_real_distribution<double> held (0.2, 1.4); // of the gap to the next note
    const int length = seconds (10.0);
    std::vector<Event> events;
    for (int t = 0; t < length;)
    {
        const int k = note (rng);
        const int next = gap (rng);
        events.push_back (on (t, k, velocity (rng)));
        events.push_back (off (t + (int) (held (rng) * next), k));
        t += next;
    }
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.position < b.position; });

    const auto even = render (length, events);
    const auto random = renderInBlocks (randomBlocks, length, events, longest, [&] { return blockSizes (rng); });

    ASSERT_GT (even.peak (0, length), 0.1f);
    float worst = 0.0f;
    int worstAt = -1;
    for (size_t i = 0; i < even.left.size(); ++i)
    {
        const float d = std::max (std::abs (even.left[i] - random.left[i]), std::abs (even.right[i] - random.right[i]));
        if (d > worst)
        {
            worst = d;
            worstAt = (int) i;
        }
    }
    EXPECT_LE (worst, 1.0e-6f) << "at sample " << worstAt;
}

INSTANTIATE_TEST_SUITE_P (Patches, HostBlockSize, ::testing::Values (
    BlockSizeCase { "Init", {} },
    BlockSizeCase { "Busy", { { "noiseLevel", -24.0f }, { "oscDrift", 0.7f }, { "phaseMode", 0.0f },
                              { "stereoMode", 0.0f }, { "osc2Level", -3.0f }, { "osc2Detune", 40.0f },
                              { "lfo1Rate", 3.0f }, { "lfo1Depth", 1.0f }, { "mod2Source", 5.0f },
                              { "mod2Dest", 1.0f }, { "mod2Amount", 0.3f }, { "glideTime", 0.05f },
                              { "legato", 1.0f }, { "drive", 12.0f }, { "filterCutoff", 900.0f },
                              { "filterReso", 0.4f }, { "filterEnvAmount", 24.0f }, { "filterDecay", 0.3f },
                              { "filterSustain", 0.3f }, { "ampRelease", 0.05f } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// While both sides are identical the voice computes one and copies it; the result must be the
// full computation's, also across a drive-position fade and when the sides part and meet again.
TEST_F (VoiceTest, ComputingOneSideForBothSoundsLikeComputingBoth)
{
    VorlapsAudioProcessor full;
    full.prepareToPlay (rate, blockSize);
    full.engine.shareIdenticalSides = false;

    auto setBoth = [&] (const char* id, float value)
    {
        set (id, value);
        setOn (full, id, value);
    };
    setBoth ("syncOsc2", 1.0f);
    setBoth ("osc2Level", 0.0f);
    setBoth ("osc2Wave", 2.0f);
    setBoth ("osc1DcwDepth", 0.7f);
    setBoth ("drive", 12.0f);
    setBoth ("driveMode", 2.0f);
    setBoth ("filterCutoff", 3000.0f);
    setBoth ("filterReso", 0.5f);
    setBoth ("subLevel", -6.0f);
    setBoth ("noiseLevel", -20.0f);
    setBoth ("noiseRouting", 1.0f); // after the chain only: each side its own, yet the sides match

    struct Step
    {
        const char* id;
        float value;
    };
    const Step steps[] { { "drivePosition", 1.0f }, { "subRouting", 1.0f }, { "stereoMode", 0.0f },
                         { "osc2Detune", 15.0f }, { "stereoMode", 1.0f }, { "oscDrift", 0.5f } };

    std::vector<Event> events { on (0, 45) };
    auto a = render (blockSize * 8, events);
    auto b = renderOn (full, blockSize * 8, events);
    ASSERT_EQ (a.left, b.left);
    ASSERT_EQ (a.right, b.right);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.id);
        setBoth (step.id, step.value);
        a = render (blockSize * 8);
        b = renderOn (full, blockSize * 8);
        ASSERT_EQ (a.left, b.left);
        ASSERT_EQ (a.right, b.right);
    }

    // A fresh note after prepare brings the sides together again.
    setBoth ("oscDrift", 0.0f);
    setBoth ("osc2Detune", 0.0f);
    processor.prepareToPlay (rate, blockSize);
    full.prepareToPlay (rate, blockSize);
    a = render (blockSize * 8, events);
    b = renderOn (full, blockSize * 8, events);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

// When the controls hold for a block the voice works them out once and keeps them, and when
// they move it works out a stretch of them ahead of the oscillators and the chain; the samples
// must be those of working through every block one sample at a time (a note at velocity 90,
// later released): with the filter envelope moving the cutoff, with modulation from sources
// that hold within a block and from sources that move every sample, while smoothers ramp after
// a change and settle again, through glide, bends, the wheel and pressure, fades of the drive
// position, the filter model and the sub routing, through the release, and into a free-phase
// note after the voice fell idle in the middle of a block.
struct SteadyControlsCase
{
    const char* name;
    std::vector<Setting> patch;
    std::vector<Setting> changes; // one at a time, each followed by a few blocks
    std::vector<Event> events;    // besides the note at 0 and its release at the end
};

std::ostream& operator<< (std::ostream& out, const SteadyControlsCase& c) { return out << c.name; }

class SteadyControls : public VoiceTest, public ::testing::WithParamInterface<SteadyControlsCase> {};

TEST_P (SteadyControls, SoundLikeWorkingThemOutEverySample)
{
    const auto& c = GetParam();
    VorlapsAudioProcessor full;
    full.prepareToPlay (rate, blockSize);
    full.engine.reuseSteadyControls = false;
    full.engine.batchMovingControls = false;

    auto setBoth = [&] (const Setting& s)
    {
        set (s.id, s.value);
        setOn (full, s.id, s.value);
    };
    for (const auto& s : c.patch)
        setBoth (s);

    auto events = c.events;
    events.push_back (on (0, 45, 90));
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.position < b.position; });

    auto compare = [&] (int numSamples, const std::vector<Event>& blockEvents)
    {
        const auto a = render (numSamples, blockEvents);
        const auto b = renderOn (full, numSamples, blockEvents);
        ASSERT_EQ (a.left, b.left);
        ASSERT_EQ (a.right, b.right);
    };

    compare (blockSize * 24, events);
    for (const auto& s : c.changes)
    {
        SCOPED_TRACE (s.id);
        setBoth (s);
        compare (blockSize * 8, {});
    }
    SCOPED_TRACE ("release");
    compare (blockSize * 8, { off (100, 45), off (100, 57), off (100, 40) });
}

INSTANTIATE_TEST_SUITE_P (Patches, SteadyControls, ::testing::Values (
    SteadyControlsCase { "Init", {},
                         { { "filterCutoff", 800.0f }, { "osc1Level", -6.0f }, { "filterModel", 3.0f },
                           { "drivePosition", 1.0f }, { "subRouting", 1.0f } },
                         { { 9000, juce::MidiMessage::pitchWheel (1, 12000) } } },
    SteadyControlsCase { "FilterEnvelope",
                         { { "filterEnvAmount", 24.0f }, { "filterDecay", 0.15f }, { "filterSustain", 0.4f },
                           { "filterReso", 0.6f }, { "velToFilterEnv", 1.0f }, { "filterModel", 1.0f } },
                         { { "filterEnvAmount", -12.0f }, { "filterModel", 2.0f }, { "filterSustain", 0.8f } },
                         {} },
    SteadyControlsCase { "HeldSources",
                         { { "mod1Source", 1.0f }, { "mod1Dest", 1.0f }, { "mod1Amount", 0.5f },
                           { "mod2Source", 2.0f }, { "mod2Dest", 7.0f }, { "mod2Amount", 0.1f },
                           { "mod3Source", 3.0f }, { "mod3Dest", 3.0f }, { "mod3Amount", -0.5f },
                           { "mod4Source", 4.0f }, { "mod4Dest", 2.0f }, { "mod4Amount", 0.7f }, { "matrix4Curve", 1.0f },
                           { "osc2Level", -3.0f }, { "osc2Detune", 12.0f } },
                         { { "mod1Amount", -0.3f }, { "mod2Dest", 10.0f }, { "mod3Dest", 19.0f } },
                         { { 4000, juce::MidiMessage::controllerEvent (1, 1, 90) },
                           { 7000, juce::MidiMessage::channelPressureChange (1, 70) } } },
    SteadyControlsCase { "GlideAndLegato",
                         { { "glideTime", 0.08f }, { "legato", 1.0f }, { "osc2Level", -6.0f },
                           { "detuneMode", 1.0f }, { "osc2DetuneHz", 3.0f } },
                         { { "glideTime", 0.0f } },
                         { { 3000, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100) }, { 3100, juce::MidiMessage::noteOff (1, 45) },
                           { 8000, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100) } } },
    SteadyControlsCase { "NoiseDriveSub",
                         { { "noiseLevel", -12.0f }, { "noiseRouting", 0.5f }, { "drive", 18.0f },
                           { "driveAutoMakeup", 1.0f }, { "driveMode", 2.0f }, { "subMode", 1.0f },
                           { "subLevel", -6.0f }, { "oscDrift", 0.4f } },
                         { { "noiseRouting", 1.0f }, { "drive", 6.0f }, { "driveEnabled", 0.0f }, { "filterEnabled", 0.0f } },
                         {} },
    SteadyControlsCase { "LfoHeardLater", // its rate modulated by velocity while no slot reads it
                         { { "lfo1Depth", 1.0f }, { "mod1Source", 1.0f }, { "mod1Dest", 17.0f }, { "mod1Amount", 0.5f },
                           { "mod2Dest", 1.0f }, { "mod2Amount", 0.5f } },
                         { { "mod1Amount", 0.2f }, { "mod2Source", 5.0f } },
                         {} },
    SteadyControlsCase { "ManySmallRenders", // centred bends every 37 samples split the blocks into short renders
                         { { "filterEnvAmount", 12.0f }, { "filterDecay", 0.3f }, { "lfo1Depth", 1.0f },
                           { "mod1Source", 1.0f }, { "mod1Dest", 17.0f }, { "mod1Amount", 0.5f },
                           { "mod2Source", 2.0f }, { "mod2Dest", 1.0f }, { "mod2Amount", 0.3f } },
                         { { "filterCutoff", 900.0f }, { "mod2Amount", -0.3f } },
                         [] {
                             std::vector<Event> bends;
                             for (int position = 37; position < 12000; position += 37)
                                 bends.push_back ({ position, juce::MidiMessage::pitchWheel (1, 8192) });
                             bends.push_back ({ 6001, juce::MidiMessage::controllerEvent (1, 1, 64) });
                             return bends;
                         }() },
    // In free phase the next note starts where the oscillators stopped: at the sample at which
    // the voice fell idle, in the middle of a block.
    SteadyControlsCase { "FreePhaseAfterIdle",
                         { { "phaseMode", 0.0f }, { "ampRelease", 0.01f }, { "syncOsc2", 1.0f }, { "osc2Level", -3.0f },
                           { "osc2Wave", 2.0f }, { "subLevel", -6.0f }, { "subMode", 1.0f } },
                         { { "osc2Detune", 7.0f } },
                         { { 5000, juce::MidiMessage::noteOff (1, 45) }, { 9000, juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100) } } },
    SteadyControlsCase { "FreePhaseAfterIdleWide",
                         { { "phaseMode", 0.0f }, { "ampRelease", 0.01f }, { "syncOsc2", 1.0f }, { "osc2Level", -3.0f },
                           { "osc2Detune", 7.0f }, { "stereoMode", 0.0f }, { "subLevel", -6.0f } },
                         { { "osc2Wave", 3.0f } },
                         { { 5000, juce::MidiMessage::noteOff (1, 45) }, { 9000, juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100) } } },
    SteadyControlsCase { "MovingSources",
                         { { "lfo1Depth", 1.0f }, { "lfo1Rate", 4.0f }, { "mod1Source", 5.0f }, { "mod1Dest", 1.0f },
                           { "mod1Amount", 0.4f }, { "mod2Source", 6.0f }, { "mod2Dest", 7.0f }, { "mod2Amount", 0.2f } },
                         { { "mod1Amount", 0.0f }, { "mod2Source", 0.0f } },
                         {} },
    // The LFO moves the cutoff, the drive, oscillator 1's DCW and the pitch every sample (later
    // oscillator 2's pulse width and the resonance), under drift, sync, noise on both sides and
    // the sub; the changes fade the filter model and the drive position during moving blocks.
    SteadyControlsCase { "EverythingMoving",
                         { { "lfo1Depth", 1.0f }, { "lfo1Rate", 5.0f }, { "oscDrift", 1.0f }, { "syncOsc2", 1.0f },
                           { "osc1Wave", 5.0f }, { "osc2Wave", 8.0f }, { "osc2Level", 0.0f }, { "osc2Detune", 7.0f },
                           { "stereoMode", 0.0f }, { "driveMode", 2.0f }, { "drive", 18.0f }, { "driveAutoMakeup", 1.0f },
                           { "filterModel", 3.0f }, { "filterReso", 0.7f }, { "filterCutoff", 1200.0f },
                           { "filterEnvAmount", 24.0f }, { "noiseLevel", -24.0f }, { "noiseColour", 1.0f },
                           { "noiseRouting", 0.5f }, { "subLevel", -12.0f }, { "subMode", 1.0f }, { "subWave", 3.0f },
                           { "mod1Source", 5.0f }, { "mod1Dest", 1.0f }, { "mod1Amount", 0.5f },
                           { "mod2Source", 5.0f }, { "mod2Dest", 2.0f }, { "mod2Amount", 0.5f },
                           { "mod3Source", 5.0f }, { "mod3Dest", 4.0f }, { "mod3Amount", 0.5f },
                           { "mod4Source", 5.0f }, { "mod4Dest", 7.0f }, { "mod4Amount", 0.01f } },
                         { { "filterModel", 0.0f }, { "drivePosition", 1.0f }, { "mod3Dest", 22.0f },
                           { "mod2Dest", 14.0f }, { "driveMode", 1.0f }, { "filterModel", 1.0f }, { "subRouting", 1.0f },
                           { "stereoMode", 1.0f } },
                         { { 2000, juce::MidiMessage::controllerEvent (1, 1, 64) },
                           { 4100, juce::MidiMessage::noteOn (1, 57, (juce::uint8) 70) } } },
    // Drift, which the oscillators work out ahead of each stretch: first none while one side
    // serves both, then the amount ramps in and holds, the LFO moves it every sample (below 0 for
    // part of each cycle, where it holds at 0), it ramps back to 0 for whole blocks and in again.
    SteadyControlsCase { "Drift",
                         { { "lfo1Depth", 1.0f }, { "lfo1Rate", 9.0f }, { "mod1Source", 5.0f }, { "mod1Dest", 16.0f },
                           { "syncOsc2", 1.0f }, { "osc2Level", -3.0f }, { "osc2Wave", 2.0f }, { "subLevel", -6.0f } },
                         { { "oscDrift", 0.6f }, { "mod1Amount", 0.8f }, { "oscDrift", 0.0f }, { "mod1Amount", 0.0f },
                           { "oscDrift", 1.0f } },
                         {} },
    // Moving blocks while one side serves both (nothing makes the sides differ); the velocity
    // moves the LFO's rate until its slot is turned off, and the rate is eased back.
    SteadyControlsCase { "MovingMirrored",
                         { { "lfo1Depth", 1.0f }, { "lfo1Rate", 7.0f }, { "filterModel", 2.0f }, { "filterReso", 0.5f },
                           { "syncOsc2", 1.0f }, { "osc2Level", -3.0f }, { "subLevel", -6.0f },
                           { "mod1Source", 5.0f }, { "mod1Dest", 1.0f }, { "mod1Amount", 0.6f },
                           { "mod2Source", 5.0f }, { "mod2Dest", 3.0f }, { "mod2Amount", 0.4f },
                           { "mod3Source", 1.0f }, { "mod3Dest", 17.0f }, { "mod3Amount", 0.5f } },
                         { { "filterModel", 3.0f }, { "drivePosition", 1.0f }, { "mod3Amount", 0.0f }, { "lfo1Rate", 3.0f } },
                         {} }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Every modulation source and every destination moves the sound. Each case plays the same two
// notes (velocity 100, the mod wheel and the pressure at half) with and without one slot, on a
// patch in which the destination is heard (oscillator 2, the sub in "pd" mode and some noise are
// up, the filter is down to 2.5 kHz), and compares the two renders.
struct RouteCase
{
    const char* name;
    float source;
    float destination;
    float amount;
    std::vector<Setting> patch; // besides the common one
};

std::ostream& operator<< (std::ostream& out, const RouteCase& c) { return out << c.name; }

class ModulationRoute : public VoiceTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P (ModulationRoute, ChangesTheSoundClearly)
{
    const auto& c = GetParam();
    VorlapsAudioProcessor routed;
    routed.prepareToPlay (rate, blockSize);

    const Setting common[] { { "osc2Level", -3.0f }, { "subMode", 1.0f }, { "subLevel", -12.0f },
                             { "noiseLevel", -30.0f }, { "filterCutoff", 2500.0f }, { "lfo1Depth", 0.5f } };
    for (auto* p : { &processor, &routed })
    {
        for (const auto& s : common)
            setOn (*p, s.id, s.value);
        for (const auto& s : c.patch)
            setOn (*p, s.id, s.value);
    }
    setOn (routed, "mod3Source", c.source);
    setOn (routed, "mod3Dest", c.destination);
    setOn (routed, "mod3Amount", c.amount);

    // Two notes, so that "osc2 phase" (taken at a note-on) is heard too.
    const std::vector<Event> events { { 0, juce::MidiMessage::controllerEvent (1, 1, 64) },
                                      { 0, juce::MidiMessage::channelPressureChange (1, 64) },
                                      on (0, 45, 100), on (seconds (0.4), 52, 100) };
    const int length = seconds (0.8);
    const auto plain = render (length, events);
    const auto moved = renderOn (routed, length, events);

    double signal = 0.0, difference = 0.0;
    for (size_t i = 0; i < plain.left.size(); ++i)
    {
        signal += (double) plain.left[i] * plain.left[i] + (double) plain.right[i] * plain.right[i];
        const double dl = moved.left[i] - plain.left[i], dr = moved.right[i] - plain.right[i];
        difference += dl * dl + dr * dr;
    }
    ASSERT_GT (signal, 0.0);
    const double changeDb = 10.0 * std::log10 (difference / signal);
    RecordProperty ("changeDb", juce::String (changeDb, 1).toStdString());
    EXPECT_GT (changeDb, -20.0) << "dB of the plain render's power";
}

// The LFO is heard through a slot of its own on the pitch where its rate or depth is the target.
const Setting lfoOnPitch[] { { "mod2Source", 5.0f }, { "mod2Dest", 7.0f }, { "mod2Amount", 0.02f } };

INSTANTIATE_TEST_SUITE_P (Sources, ModulationRoute, ::testing::Values (
    RouteCase { "Velocity", 1.0f, 7.0f, 0.25f, {} },
    RouteCase { "Key", 2.0f, 7.0f, 0.25f, {} },
    RouteCase { "ModWheel", 3.0f, 7.0f, 0.25f, {} },
    RouteCase { "Aftertouch", 4.0f, 7.0f, 0.25f, {} },
    RouteCase { "Lfo1", 5.0f, 7.0f, 0.25f, {} },
    RouteCase { "DcwEnvOsc1", 6.0f, 7.0f, 0.25f, {} },
    RouteCase { "DcwEnvOsc2", 7.0f, 7.0f, 0.25f, {} }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

INSTANTIATE_TEST_SUITE_P (Destinations, ModulationRoute, ::testing::Values (
    RouteCase { "Cutoff", 3.0f, 1.0f, 1.0f, {} },
    RouteCase { "Drive", 3.0f, 2.0f, 1.0f, {} },
    RouteCase { "Amp", 3.0f, 3.0f, 1.0f, {} },
    RouteCase { "Osc1Dcw", 3.0f, 4.0f, 1.0f, {} },
    RouteCase { "Osc2Dcw", 3.0f, 5.0f, 1.0f, {} },
    RouteCase { "SubLevel", 3.0f, 6.0f, 1.0f, {} },
    RouteCase { "Pitch", 3.0f, 7.0f, 1.0f, {} },
    RouteCase { "Osc1Level", 3.0f, 8.0f, 1.0f, {} },
    RouteCase { "Osc2Level", 3.0f, 9.0f, 1.0f, {} },
    RouteCase { "Osc2Detune", 3.0f, 10.0f, 1.0f, {} },
    RouteCase { "Osc2DetuneHz", 3.0f, 11.0f, 1.0f, { { "detuneMode", 1.0f } } },
    RouteCase { "Osc2Phase", 3.0f, 12.0f, 1.0f, {} },
    RouteCase { "SubDcw", 3.0f, 13.0f, 1.0f, { { "subLevel", -3.0f } } },
    RouteCase { "Resonance", 3.0f, 14.0f, 1.0f, {} },
    RouteCase { "FilterEnv", 3.0f, 15.0f, 1.0f, {} },
    RouteCase { "Drift", 3.0f, 16.0f, 1.0f, {} },
    RouteCase { "Lfo1Rate", 3.0f, 17.0f, 1.0f, { std::begin (lfoOnPitch), std::end (lfoOnPitch) } },
    RouteCase { "Lfo1Depth", 3.0f, 18.0f, 1.0f, { { "lfo1Depth", 0.0f }, lfoOnPitch[0], lfoOnPitch[1], lfoOnPitch[2] } },
    RouteCase { "Output", 3.0f, 19.0f, 1.0f, {} },
    RouteCase { "NoiseLevel", 3.0f, 20.0f, 1.0f, { { "noiseRouting", 1.0f } } },
    RouteCase { "Osc1Pw", 3.0f, 21.0f, 1.0f, { { "osc1Wave", 8.0f } } },
    RouteCase { "Osc2Pw", 3.0f, 22.0f, 1.0f, { { "osc2Wave", 8.0f } } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// The "pwm" wave is band-limited: the power of a held note that lies away from its harmonics (the
// aliases) stays well under that of a naive pulse made at the same rate and brought down by the
// same decimator.
constexpr int spectrumOrder = 15;

// Share of the power of 2^15 samples from `from` that lies away from the harmonics of f0, in dB
// (Blackman-Harris window; a harmonic owns the bins within 8 of its own).
double inharmonicDb (const std::vector<float>& x, int from, double f0, double sampleRate)
{
    constexpr int size = 1 << spectrumOrder;
    juce::dsp::FFT fft (spectrumOrder);
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
    {
        const double t = 2.0 * juce::MathConstants<double>::pi * i / size;
        const double w = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2.0 * t) - 0.01168 * std::cos (3.0 * t);
        data[(size_t) i] = (float) (x[(size_t) (from + i)] * w);
    }
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    const double binHz = sampleRate / size;
    double harmonic = 0.0, other = 0.0;
    for (int k = 1; k <= size / 2; ++k)
    {
        const double h = k * binHz / f0;
        const double nearest = std::round (h);
        if (nearest < 1.0)
            continue; // DC and what leaks from it
        const double p = (double) data[(size_t) k] * data[(size_t) k];
        (std::abs (h - nearest) * f0 / binHz <= 8.0 ? harmonic : other) += p;
    }
    return 10.0 * std::log10 (other / (harmonic + other));
}

// A naive pulse of the given width made at twice the rate and brought down by a decimator set up
// as the voice's.
std::vector<float> naivePulse (double f0, float width, int numSamples, double sampleRate)
{
    juce::dsp::Oversampling<float> decimator (1, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    decimator.initProcessing ((size_t) numSamples);
    juce::AudioBuffer<float> base (1, numSamples);
    base.clear();
    juce::dsp::AudioBlock<float> block (base);
    auto up = decimator.processSamplesUp (block);
    const float increment = (float) (f0 / (2.0 * sampleRate));
    float phase = 0.0f;
    for (size_t i = 0; i < up.getNumSamples(); ++i)
    {
        up.setSample (0, (int) i, (phase < width ? 1.0f : -1.0f) - (1.0f - 2.0f * width));
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
    decimator.processSamplesDown (block);
    return { base.getReadPointer (0), base.getReadPointer (0) + numSamples };
}

struct PulseCase
{
    const char* name;
    int note;
    float width;
};

std::ostream& operator<< (std::ostream& out, const PulseCase& c) { return out << c.name; }

class PwmAliasing : public VoiceTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P (PwmAliasing, StaysTenDecibelsUnderANaivePulse)
{
    const auto& c = GetParam();
    set ("osc1Wave", 8.0f);
    set ("osc1PulseWidth", c.width);
    set ("driveEnabled", 0.0f);
    set ("filterEnabled", 0.0f);

    const int length = seconds (1.0);
    const int from = seconds (0.2);
    const double f0 = 440.0 * std::exp2 ((c.note - 69) / 12.0);
    const auto out = render (length, { on (0, c.note) });
    const double pwm = inharmonicDb (out.left, from, f0, rate);
    const double naive = inharmonicDb (naivePulse (f0, c.width, length, rate), from, f0, rate);

    RecordProperty ("pwmDb", juce::String (pwm, 1).toStdString());
    RecordProperty ("naiveDb", juce::String (naive, 1).toStdString());
    EXPECT_LE (pwm, naive - 10.0) << "pwm " << pwm << " dB, naive pulse " << naive << " dB";
}

INSTANTIATE_TEST_SUITE_P (NotesAndWidths, PwmAliasing, ::testing::Values (
    PulseCase { "C4Half", 60, 0.5f },
    PulseCase { "C4Quarter", 60, 0.25f },
    PulseCase { "C6Half", 84, 0.5f },
    PulseCase { "C6Quarter", 84, 0.25f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (VoiceTest, NoChannelsOrAnIdleVoiceLeaveTheBufferAndTheVoiceAlone)
{
    auto& engine = processor.engine;

    // Idle: the buffer keeps its contents.
    juce::AudioBuffer<float> filled (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (filled.getWritePointer (ch), 0.25f, 64);
    engine.render (filled, 0, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (filled.getSample (ch, i), 0.25f);

    VorlapsAudioProcessor reference;
    reference.prepareToPlay (rate, blockSize);
    render (blockSize, { on (0, 60) });
    renderOn (reference, blockSize, { on (0, 60) });

    // A buffer without channels renders nothing and moves nothing.
    juce::AudioBuffer<float> empty (0, blockSize);
    engine.render (empty, 0, blockSize);
    juce::MidiBuffer midi;
    processor.processBlock (empty, midi);

    const auto after = render (blockSize);
    const auto expected = renderOn (reference, blockSize);
    EXPECT_EQ (after.left, expected.left);
}

TEST_F (VoiceTest, PrepareInTheMiddleOfANoteEndsIt)
{
    render (blockSize * 4, { on (0, 60) });
    ASSERT_TRUE (processor.engine.ampEnvelope.isActive());

    processor.prepareToPlay (rate, blockSize);
    EXPECT_EQ (processor.engine.currentNote, -1);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (processor.engine.envelope (i).isActive()) << i;
    EXPECT_EQ (render (blockSize).lastSound(), -1);

    // A new note starts cleanly from the declick.
    const auto next = render (blockSize, { on (0, 60) });
    EXPECT_EQ (next.left[0], 0.0f);
    EXPECT_GT (next.peak (0, blockSize), 0.05f);
}

//==============================================================================
struct PoisonCase
{
    const char* id;
    float value;
};

std::ostream& operator<< (std::ostream& out, const PoisonCase& c) { return out << c.id << " = " << c.value; }

class NonFiniteParameter : public VoiceTest, public ::testing::WithParamInterface<PoisonCase> {};

TEST_P (NonFiniteParameter, ReadsAsItsDefault)
{
    const auto& c = GetParam();
    VorlapsAudioProcessor reference;
    reference.prepareToPlay (rate, blockSize);
    // The LFO on the cutoff, so that its rate, depth and shape are heard too.
    for (auto* p : { &processor, &reference })
    {
        setOn (*p, "mod2Source", 5.0f);
        setOn (*p, "mod2Dest", 1.0f);
        setOn (*p, "mod2Amount", 0.2f);
        setOn (*p, "lfo1Depth", 1.0f);
        setOn (*p, "filterCutoff", 2000.0f);
    }
    auto* poisoned = reference.apvts.getParameter (c.id);
    poisoned->setValueNotifyingHost (poisoned->getDefaultValue());

    processor.apvts.getRawParameterValue (c.id)->store (c.value);
    const std::vector<Event> events { on (0, 57), off (seconds (0.3), 57) };
    const auto out = render (seconds (0.6), events);
    const auto expected = renderOn (reference, seconds (0.6), events);

    ASSERT_TRUE (out.allFinite());
    ASSERT_GT (out.peak (0, seconds (0.6)), 0.1f);
    for (size_t i = 0; i < out.left.size(); ++i)
    {
        ASSERT_NEAR (out.left[i], expected.left[i], 1.0e-5f) << i;
        ASSERT_NEAR (out.right[i], expected.right[i], 1.0e-5f) << i;
    }
}

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P (Parameters, NonFiniteParameter, ::testing::Values (
    PoisonCase { "filterCutoff", nan },
    PoisonCase { "outputGain", inf },
    PoisonCase { "osc1Level", -inf },
    PoisonCase { "ampRelease", nan },
    PoisonCase { "ampSustain", inf },
    PoisonCase { "lfo1Rate", nan },
    PoisonCase { "octave", nan },
    PoisonCase { "glideTime", inf },
    PoisonCase { "mod1Amount", nan },
    PoisonCase { "filterAttack", nan }));

TEST_F (VoiceTest, ATempoThatIsNotAPositiveNumberCountsAs120)
{
    auto& engine = processor.engine;
    // A square LFO synced to quarter notes on the output level: its beat is audible.
    set ("lfo1Sync", 1.0f);
    set ("lfo1Shape", 2.0f);
    set ("lfo1Depth", 1.0f);
    set ("mod2Source", 5.0f);
    set ("mod2Dest", 19.0f);
    set ("mod2Amount", 0.5f);

    auto renderWithTempo = [&] (float bpm)
    {
        processor.prepareToPlay (rate, blockSize);
        engine.noteOn (57, 1.0f, false);
        juce::AudioBuffer<float> buffer (2, blockSize);
        std::vector<float> out;
        for (int b = 0; b < 60; ++b)
        {
            buffer.clear();
            engine.tempoBpm = bpm;
            engine.render (buffer, 0, blockSize);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    };

    const auto at120 = renderWithTempo (120.0f);
    EXPECT_NE (at120, renderWithTempo (90.0f));
    for (const float bad : { nan, inf, -inf, 0.0f, -60.0f })
        EXPECT_EQ (renderWithTempo (bad), at120) << bad;
}

TEST_F (VoiceTest, ANegativeOscillatorFrequencyKeepsThePhaseInRange)
{
    // A Hz detune of -20 below note 0 (8.2 Hz) runs oscillator 2 backwards.
    set ("detuneMode", 1.0f);
    set ("osc2DetuneHz", -20.0f);
    set ("osc2Level", 0.0f);
    set ("osc2Wave", 8.0f);
    set ("stereoMode", 1.0f);
    set ("ampAttack", 0.001f);

    render (blockSize, { on (0, 0) });
    ASSERT_LT (processor.engine.oscillators[2].frequency, 0.0f);

    float previous = processor.engine.oscillators[2].phase;
    int backwardSteps = 0;
    for (int b = 0; b < 200; ++b)
    {
        const auto out = render (blockSize);
        ASSERT_TRUE (out.allFinite());
        for (const auto& osc : processor.engine.oscillators)
        {
            ASSERT_GE (osc.phase, 0.0f);
            ASSERT_LT (osc.phase, 1.0f);
        }
        const float phase = processor.engine.oscillators[2].phase;
        backwardSteps += (phase < previous) ? 1 : 0;
        previous = phase;
    }
    // It ran backwards: its phase fell from block to block, except where it wrapped from 0 to
    // the top of the cycle (11.8 Hz, about an eighth of a cycle per block).
    EXPECT_GT (backwardSteps, 150);
    EXPECT_LT (backwardSteps, 200);
}
} // namespace
