/*
 * Runs the processor block by block on hand-made MIDI and reads engine and processor state after
 * each block. The fixture prepares one processor at 48 kHz with 512 samples. send queues
 * factory-built messages at one sample position, while sendRaw builds a three-byte message byte by
 * byte; each runs exactly one processBlock, so every expectation sees the state left at the end of
 * a block. Further tests cover tempo from a fake play head, event clamping, state restore,
 * re-preparing, host-facing constants, the CPU meter and parameter changes made while no note
 * sounds.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
// This play head reports a tempo only when bpm holds one; with bpm empty, the position carries no
// tempo at all, which stands in the tempo test for a host that gives none.
struct FixedPlayHead : juce::AudioPlayHead
{
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

class ProcessorMidi : public ::testing::Test
{
protected:
    // prepareToPlay runs before any test body, so the processor is ready when the first block
    // arrives.
    void SetUp() override { processor.prepareToPlay (48000.0, 512); }

    // A stereo 512-sample buffer is built on every call, and all messages share one sample
    // position, 0 by default.
    void send (std::initializer_list<juce::MidiMessage> messages, int position = 0)
    {
        juce::MidiBuffer midi;
        for (const auto& m : messages)
            midi.addEvent (m, position);
        juce::AudioBuffer<float> buffer (2, 512);
        processor.processBlock (buffer, midi);
    }

    // Raw bytes put every byte of the message in the test's hands, including the data bytes above
    // 127 used further down; the block here is only 64 samples.
    void sendRaw (juce::uint8 status, juce::uint8 d1, juce::uint8 d2)
    {
        const juce::uint8 bytes[] { status, d1, d2 };
        juce::MidiBuffer midi;
        midi.addEvent (bytes, 3, 0);
        juce::AudioBuffer<float> buffer (2, 64);
        processor.processBlock (buffer, midi);
    }

    // Reads the raw, unnormalised value from the APVTS atomic, for example 0 to 24 for drive.
    float raw (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    VorlapsAudioProcessor processor;
};
} // namespace

TEST_F (ProcessorMidi, NotesFollowLastNotePriority)
{
    send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 127) });
    EXPECT_EQ (processor.engine.currentNote, 60);
    EXPECT_EQ (processor.lastNote.load(), 60);

    // Note 64 arrives on channel 3, yet a note-off on channel 1 releases it below, so notes are
    // matched by number across channels.
    send ({ juce::MidiMessage::noteOn (3, 64, (juce::uint8) 64) });
    EXPECT_EQ (processor.engine.currentNote, 64);

    send ({ juce::MidiMessage::noteOff (1, 64) });
    EXPECT_EQ (processor.engine.currentNote, 60);
    // Releasing 64 brings back 60, and the velocity returns to 1.0, which is 60's velocity of 127,
    // not 64's.
    EXPECT_FLOAT_EQ (processor.engine.velocity, 1.0f);
    EXPECT_EQ (processor.lastNote.load(), 60);

    send ({ juce::MidiMessage::noteOff (1, 60) });
    // With nothing held, both the engine and lastNote show -1.
    EXPECT_EQ (processor.engine.currentNote, -1);
    EXPECT_EQ (processor.lastNote.load(), -1);
}

TEST_F (ProcessorMidi, NoteOnWithVelocityZeroIsANoteOff)
{
    send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    // Status 0x90 with velocity 0 must release note 60 and empty the held list.
    sendRaw (0x90, 60, 0);
    EXPECT_EQ (processor.engine.currentNote, -1);
    EXPECT_TRUE (processor.heldNotes.empty());
}

TEST_F (ProcessorMidi, AllNotesOffAndAllSoundOffReleaseOnAnyChannelAndAreNeverLearnt)
{
    // Controllers 120 and 123, each on channel 1 (0xB0) and on channel 16 (0xBF), make four runs;
    // each run starts with two held notes and learning armed for drive.
    for (const int controller : { 120, 123 })
    {
        for (const juce::uint8 status : { (juce::uint8) 0xB0, (juce::uint8) 0xBF })
        {
            SCOPED_TRACE (controller);
            send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100) });
            processor.armMidiLearn ("drive");
            // Value 127 would move a parameter if the controller were learnt; instead the message
            // must release everything and leave the controller unbound.
            sendRaw (status, (juce::uint8) controller, 127);
            EXPECT_EQ (processor.engine.currentNote, -1);
            EXPECT_TRUE (processor.heldNotes.empty());
            EXPECT_EQ (processor.lastNote.load(), -1);
            EXPECT_EQ (processor.ccToParameter[(size_t) controller].load(), -1);
            // Learning stays armed because the controller was not taken, and cancelMidiLearn then
            // resets it for the next run.
            EXPECT_TRUE (processor.isLearning ("drive"));
            processor.cancelMidiLearn();
        }
    }
}

TEST_F (ProcessorMidi, PitchBendPressureAndModWheel)
{
    struct Case { juce::uint8 status, d1, d2; float bend; };
    // The 14-bit bend is d2·128 + d1 around the centre 8192, scaled to ±2. So 0x40,0x00 is 8192 →
    // 0; 0x7F,0x7F is 16383 → (16383 − 8192) / 8192 × 2 ≈ 1.99976; and 0,0 on channel 6 gives −2.
    const Case bends[] { { 0xE0, 0x00, 0x40, 0.0f }, { 0xE0, 0x7F, 0x7F, 1.99976f }, { 0xE5, 0x00, 0x00, -2.0f } };
    for (const auto& c : bends)
    {
        sendRaw (c.status, c.d1, c.d2);
        EXPECT_NEAR (processor.engine.pitchBend, c.bend, 1e-5f);
    }

    // Channel pressure 127 becomes 1.0, and the polyphonic pressure after it must leave that value
    // alone.
    sendRaw (0xD0, 127, 0);
    EXPECT_FLOAT_EQ (processor.engine.aftertouch.load(), 1.0f);
    sendRaw (0xA0, 60, 20); // polyphonic pressure is ignored
    EXPECT_FLOAT_EQ (processor.engine.aftertouch.load(), 1.0f);

    // Controller 1 scales by 1/127, so a value of 64 gives 64 / 127 ≈ 0.50394.
    sendRaw (0xB0, 1, 64);
    EXPECT_NEAR (processor.engine.modWheel.load(), 0.50394f, 1e-5f);
}

TEST_F (ProcessorMidi, MidiLearnBindsTheNextControllerAndDrivesTheParameter)
{
    processor.armMidiLearn ("filterReso");
    EXPECT_TRUE (processor.isLearning ("filterReso"));
    EXPECT_FALSE (processor.isLearning ("drive"));

    // The first controller after arming binds and disarms, and its value of 127 already moves the
    // parameter to the top of its 0-to-1 range.
    sendRaw (0xB0, 7, 127);
    EXPECT_FALSE (processor.isLearning ("filterReso"));
    EXPECT_EQ (processor.ccToParameter[7].load(), processor.findParameterIndex ("filterReso"));
    EXPECT_FLOAT_EQ (raw ("filterReso"), 1.0f);

    sendRaw (0xB0, 7, 0);
    EXPECT_FLOAT_EQ (raw ("filterReso"), 0.0f);

    // A second controller for the same parameter; relearning 7 moves it.
    processor.armMidiLearn ("filterReso");
    // Binding controller 8 keeps 7 bound as well, so two controllers can drive one parameter.
    sendRaw (0xB0, 8, 127);
    EXPECT_EQ (processor.ccToParameter[8].load(), processor.ccToParameter[7].load());
    processor.armMidiLearn ("octave");
    // Controller 7 is rebound to octave, and 127 picks the last of its five choices, index 4.
    sendRaw (0xB0, 7, 127);
    EXPECT_FLOAT_EQ (raw ("octave"), 4.0f);

    // Controller 1 learnt still moves the mod wheel.
    processor.armMidiLearn ("drive");
    // Learning controller 1 binds it to drive, and 127 reaches drive's top of 24, while the mod
    // wheel is still updated to 127 / 127 = 1.0.
    sendRaw (0xB0, 1, 127);
    EXPECT_FLOAT_EQ (raw ("drive"), 24.0f);
    EXPECT_FLOAT_EQ (processor.engine.modWheel.load(), 1.0f);
}

TEST_F (ProcessorMidi, ArmingAnUnknownIdDisarmsAndBindsNothing)
{
    processor.armMidiLearn ("drive");
    // An unknown ID clears the armed index even though drive was armed, so the next controller
    // binds nothing.
    processor.armMidiLearn ("noSuchParameter");
    EXPECT_EQ (processor.learnArmedIndex.load(), -1);
    sendRaw (0xB0, 9, 100);
    EXPECT_EQ (processor.ccToParameter[9].load(), -1);
    // findParameterIndex gives the position in the layout: 0 for the first parameter and 81 for
    // the 82nd.
    EXPECT_EQ (processor.findParameterIndex ("osc1Wave"), 0);
    EXPECT_EQ (processor.findParameterIndex ("matrix4Curve"), 81);
}

TEST_F (ProcessorMidi, InvalidDataBytesAreDropped)
{
    // Note 200 and controller 130 do not fit in seven bits, so each whole message is dropped: no
    // note starts and learning stays armed.
    sendRaw (0x90, 200, 100);
    EXPECT_EQ (processor.engine.currentNote, -1);
    EXPECT_TRUE (processor.heldNotes.empty());
    processor.armMidiLearn ("drive");
    sendRaw (0xB0, 130, 5);
    EXPECT_TRUE (processor.isLearning ("drive"));
}

// The host tempo is used when it is finite and above zero, and the lfoSyncBpm parameter otherwise;
// 300 passes through even though the parameter stops at 240.
TEST_F (ProcessorMidi, TempoComesFromTheHostOrTheSyncParameter)
{
    FixedPlayHead head;
    processor.setPlayHead (&head);

    struct Case { std::optional<double> hostBpm; float syncBpm; float expected; };
    const Case cases[] {
        { std::nullopt, 90.0f, 90.0f },
        { 300.0, 90.0f, 300.0f },                                      // host tempo is not clamped
        { std::numeric_limits<double>::quiet_NaN(), 90.0f, 90.0f },    // not finite: no host tempo
        { std::numeric_limits<double>::infinity(), 90.0f, 90.0f },
        { 0.0, 150.0f, 150.0f },
        { -10.0, 150.0f, 150.0f },
    };

    for (const auto& c : cases)
    {
        // Each case sets the host tempo and the parameter, then runs one empty block, which is
        // when the engine takes its tempo.
        head.bpm = c.hostBpm;
        auto* p = processor.apvts.getParameter ("lfoSyncBpm");
        p->setValueNotifyingHost (p->convertTo0to1 (c.syncBpm));
        send ({});
        EXPECT_FLOAT_EQ (processor.engine.tempoBpm, c.expected);
    }

    // The play head lives on this test's stack, so it is removed from the processor before the
    // test returns.
    processor.setPlayHead (nullptr);
}

TEST_F (ProcessorMidi, EventsOutsideTheBlockAreClampedIntoIt)
{
    juce::MidiBuffer midi;
    // Sample position 5000 lies past the end of a 256-sample block, yet the note still starts in
    // this block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100), 5000);
    juce::AudioBuffer<float> buffer (2, 256);
    processor.processBlock (buffer, midi);
    EXPECT_EQ (processor.engine.currentNote, 50);
}

TEST_F (ProcessorMidi, RestoreReleasesTheVoiceAtTheNextBlock)
{
    send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // setStateInformation leaves the sounding note in place; it is released only when the next
    // block runs.
    EXPECT_EQ (processor.engine.currentNote, 60);
    send ({});
    EXPECT_EQ (processor.engine.currentNote, -1);
    EXPECT_TRUE (processor.heldNotes.empty());
}

TEST_F (ProcessorMidi, PrepareForgetsHeldNotes)
{
    send ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    // Preparing again with a new rate and size drops the held note and clears the last-note
    // readout.
    processor.prepareToPlay (96000.0, 256);
    EXPECT_TRUE (processor.heldNotes.empty());
    EXPECT_EQ (processor.lastNote.load(), -1);
}

TEST (ProcessorCharacteristics, AnswersTheHostsFixedQuestions)
{
    VorlapsAudioProcessor p;
    EXPECT_EQ (p.getName(), "Vorlaps");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Out");

    // A mono output is accepted, but 5.1 is not.
    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    EXPECT_TRUE (p.isBusesLayoutSupported (layout));
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (p.isBusesLayoutSupported (layout));
}

TEST (ProcessorCpuLoad, IsMeasuredAfterBlocks)
{
    VorlapsAudioProcessor p;
    // The rate and size are set before prepareToPlay; the load is read after twenty 512-sample
    // blocks and must be a finite, non-negative percentage.
    p.setRateAndBufferSizeDetails (48000.0, 512);
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        p.processBlock (buffer, midi);
    const float load = p.cpuLoadPercent.load();
    EXPECT_TRUE (std::isfinite (load));
    EXPECT_GE (load, 0.0f);
}

// A parameter moved while the voice is idle must reach the voice with the next note, however
// many idle blocks pass in between.
TEST (ProcessorParameters, MovedWhileIdleReachesTheNextNote)
{
    // Both processors get the same history, except that moved runs one or three extra empty blocks
    // after the cutoff change; the four blocks after the note must then match sample for sample.
    for (int idleBlocks : { 1, 3 })
    {
        SCOPED_TRACE ("idle blocks " + std::to_string (idleBlocks));
        VorlapsAudioProcessor moved, direct;
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer none;
        for (auto* p : { &moved, &direct })
        {
            p->prepareToPlay (48000.0, 256);
            p->processBlock (buffer, none);
            auto* cutoff = p->apvts.getParameter ("filterCutoff");
            // The cutoff moves after one block has run, while no note is held.
            cutoff->setValueNotifyingHost (cutoff->convertTo0to1 (300.0f));
        }
        for (int b = 0; b < idleBlocks; ++b)
            moved.processBlock (buffer, none);

        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        for (int b = 0; b < 4; ++b)
        {
            juce::AudioBuffer<float> a (2, 256), d (2, 256);
            moved.processBlock (a, b == 0 ? note : none);
            direct.processBlock (d, b == 0 ? note : none);
            // Floats are compared exactly, because the same input must give bit-identical output.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (a.getSample (ch, i), d.getSample (ch, i)) << "block " << b << " channel " << ch << " sample " << i;
        }
    }
}
