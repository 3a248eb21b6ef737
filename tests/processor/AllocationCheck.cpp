// Renders a long, busy MIDI stream through the processor with every feature
// moving and counts the heap allocations made inside processBlock.

#include "processor/PluginProcessor.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// An unknown id is skipped without failing. The value is normalised 0..1 and is sent the way host
// automation would send it.
void setParam (VorlapsAudioProcessor& p, const char* id, float normalised)
{
    if (auto* param = p.apvts.getParameter (id))
        param->setValueNotifyingHost (normalised);
}
} // namespace

TEST (AudioThreadAllocations, LongMidiStreamWithEverythingMovingAllocatesNothing)
{
    VorlapsAudioProcessor processor;
    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);

    // A heavy patch: every block of the voice in use.
    for (const auto* id : { "oscDrift", "noiseLevel", "osc2Level", "lfo1Depth", "filterReso", "drive", "glideTime" })
        setParam (processor, id, 0.8f);
    setParam (processor, "stereoMode", 0.0f);
    setParam (processor, "syncOsc2", 1.0f);
    // Each of the four slots gets the same source and a different destination: (1 + slot * 4) / 22
    // gives 1/22, 5/22, 9/22 and 13/22.
    for (int slot = 0; slot < 4; ++slot)
    {
        setParam (processor, vorlaps::pid::modSource[slot], 5.0f / 7.0f);
        setParam (processor, vorlaps::pid::modDest[slot], (float) (1 + slot * 4) / 22.0f);
        setParam (processor, vorlaps::pid::modAmount[slot], 0.9f);
    }

    // Learn controller 7 for the cutoff so that mapped controllers run too.
    processor.armMidiLearn ("filterCutoff");

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // A fixed seed plays the same stream on every run, so a counted allocation can be reproduced.
    std::mt19937 rng (1234);
    std::uniform_int_distribution<int> pos (0, blockSize - 1), note (24, 96), byte (0, 127), kind (0, 7);

    long allocations = 0;
    // 2000 blocks of 512 samples at 48 kHz come to about 21 seconds of audio.
    for (int block = 0; block < 2000; ++block)
    {
        midi.clear();
        for (int e = 0; e < 8; ++e)
        {
            const int p = pos (rng);
            switch (kind (rng))
            {
                // 1 + byte % 127 keeps velocity in 1..127: byte 126 gives 127 and byte 127 wraps
                // to 1, so no note-on arrives with velocity 0.
                case 0: case 1: midi.addEvent (juce::MidiMessage::noteOn (1, note (rng), (juce::uint8) (1 + byte (rng) % 127)), p); break;
                case 2: case 3: midi.addEvent (juce::MidiMessage::noteOff (1, note (rng)), p); break;
                case 4: midi.addEvent (juce::MidiMessage::pitchWheel (1, byte (rng) * 128), p); break;
                // Controller 7, the one learned above, arrives on even blocks and controller 1 on
                // odd ones.
                case 5: midi.addEvent (juce::MidiMessage::controllerEvent (1, block % 2 ? 1 : 7, byte (rng)), p); break;
                case 6: midi.addEvent (juce::MidiMessage::channelPressureChange (1, byte (rng)), p); break;
                default: midi.addEvent (juce::MidiMessage::controllerEvent (1, 74, byte (rng)), p); break;
            }
        }

        // Blocks 99, 199 and so on also get an all-notes-off halfway through the block.
        if (block % 100 == 99)
            midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize / 2);

        // Parameters move between blocks, as host automation does.
        setParam (processor, "filterModel", (float) (block % 4) / 3.0f);
        setParam (processor, "driveMode", (float) (block % 3) / 2.0f);
        setParam (processor, "drivePosition", (float) ((block / 7) % 2));
        setParam (processor, "subRouting", (float) ((block / 11) % 2));
        setParam (processor, "osc1Wave", (float) (block % 9) / 8.0f);

        // Only processBlock is counted. Filling the MIDI buffer and the setParam calls above
        // happen before arming, so their allocations are left out.
        alloc_counter::arm();
        processor.processBlock (buffer, midi);
        allocations += alloc_counter::disarm();
    }

    EXPECT_EQ (allocations, 0);
}
