// Random patches (extremes included), random MIDI and awkward host calls through the processor:
// no sample that leaves the engine is ever NaN or infinite, and after a stretch of the init patch
// the voice sounds as it should again, so no state stays poisoned.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

float peakOf (const juce::AudioBuffer<float>& buffer)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));
    return peak;
}

juce::MidiMessage randomEvent (std::mt19937& rng)
{
    std::uniform_int_distribution<int> byte (0, 127), kind (0, 9);
    switch (kind (rng))
    {
        case 0: case 1: case 2: return juce::MidiMessage::noteOn (1, byte (rng), (juce::uint8) std::max (1, byte (rng)));
        case 3: case 4:         return juce::MidiMessage::noteOff (1, byte (rng));
        case 5:                 return juce::MidiMessage::pitchWheel (1, byte (rng) * 129);
        case 6:                 return juce::MidiMessage::controllerEvent (1, 1, byte (rng));
        case 7:                 return juce::MidiMessage::channelPressureChange (1, byte (rng));
        case 8:                 return juce::MidiMessage::allNotesOff (1);
        default:                return juce::MidiMessage::controllerEvent (1, 7, byte (rng));
    }
}

// Every parameter back to its default: the init patch.
void restoreDefaults (VorlapsAudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
        p->setValueNotifyingHost (p->getDefaultValue());
}
} // namespace

TEST (EngineFuzz, RandomPatchesAndMidiNeverLeaveTheEngineNonFinite)
{
    VorlapsAudioProcessor processor;
    auto& engine = processor.engine;
    const auto& parameters = processor.getParameters();

    std::mt19937 rng (0x5EED0FF);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const double rates[] { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const float poisons[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f };

    double rate = 48000.0;
    int prepared = 512;
    processor.prepareToPlay (rate, prepared);

    for (int round = 0; round < 480; ++round)
    {
        SCOPED_TRACE (round);

        if (round % 16 == 5)
        {
            // A new rate and block size, sometimes in the middle of a note.
            rate = rates[rng() % std::size (rates)];
            prepared = 16 + (int) (rng() % 1024);
            processor.prepareToPlay (rate, prepared);
        }

        // A random patch: a quarter of the values at the bottom of their range, a quarter at the top.
        for (auto* p : parameters)
        {
            const float u = unit (rng);
            p->setValueNotifyingHost (u < 0.25f ? 0.0f : (u < 0.5f ? 1.0f : unit (rng)));
        }

        // Now and then, values no parameter could hold written straight into the tree.
        if (round % 3 == 0)
            for (int k = 0; k < 3; ++k)
            {
                auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[(int) (rng() % (unsigned) parameters.size())]);
                processor.apvts.getRawParameterValue (p->getParameterID())->store (poisons[rng() % std::size (poisons)]);
            }

        for (int b = 0; b < 10; ++b)
        {
            // Blocks up to three times the prepared maximum, mono, stereo or without channels.
            const int n = 1 + (int) (rng() % (unsigned) (3 * prepared));
            const int channels = (int) (rng() % 8 == 0 ? 0 : 1 + rng() % 2);
            juce::AudioBuffer<float> buffer (channels, n);
            juce::MidiBuffer midi;
            const int events = (int) (rng() % 6);
            for (int e = 0; e < events; ++e)
                midi.addEvent (randomEvent (rng), (int) (rng() % (unsigned) n));

            processor.processBlock (buffer, midi);
            ASSERT_TRUE (allFinite (buffer)) << "block " << b;

            // The engine on its own, with inputs the processor would never send.
            if (b == 9 && channels > 0)
            {
                engine.tempoBpm = poisons[rng() % std::size (poisons)];
                engine.pitchBend = poisons[rng() % std::size (poisons)];
                engine.modWheel.exchange (poisons[rng() % std::size (poisons)]);
                engine.noteOn ((int) (rng() % 128), unit (rng), rng() % 2 == 0);
                buffer.clear();
                engine.render (buffer, (int) (rng() % (unsigned) n), n);
                ASSERT_TRUE (allFinite (buffer)) << "direct render";
                engine.pitchBend = 0.0f;
                engine.modWheel.exchange (0.0f);
            }
        }

        // Back to the init patch: after all notes off and a moment of it, a note sounds normally.
        restoreDefaults (processor);
        {
            juce::AudioBuffer<float> buffer (2, prepared);
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
            processor.processBlock (buffer, midi);

            midi.clear();
            for (int s = 0; s < (int) (0.05 * rate); s += prepared)
                processor.processBlock (buffer, midi);

            midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 127), 0);
            processor.processBlock (buffer, midi);
            midi.clear();

            float peak = 0.0f;
            for (int s = 0; s < (int) (0.25 * rate); s += prepared)
            {
                processor.processBlock (buffer, midi);
                ASSERT_TRUE (allFinite (buffer)) << "recovery";
                if (s > (int) (0.1 * rate))
                    peak = std::max (peak, peakOf (buffer));
            }
            EXPECT_GT (peak, 0.4f);
            EXPECT_LT (peak, 0.6f);
        }
    }
}
