// Random and mutated state chunks: setStateInformation must absorb every one
// of them without crashing, and the parameters must stay inside their ranges.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

TEST (StateFuzz, RandomAndMutatedChunksAreAbsorbed)
{
    VorlapsAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    processor.ccToParameter[7] = 3;
    processor.setPresetInfo ("seed", "factory:init_saw.xml");

    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    std::mt19937 rng (20261212);
    std::uniform_int_distribution<int> byte (0, 255);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock chunk;
        switch (round % 4)
        {
            case 0: // pure noise
            {
                const int n = (int) (rng() % 300);
                for (int i = 0; i < n; ++i)
                {
                    const auto b = (char) byte (rng);
                    chunk.append (&b, 1);
                }
                break;
            }
            case 1: // a valid chunk with flipped bytes
            {
                chunk = valid;
                auto* data = static_cast<juce::uint8*> (chunk.getData());
                const int flips = 1 + (int) (rng() % 16);
                for (int i = 0; i < flips; ++i)
                    data[rng() % chunk.getSize()] = (juce::uint8) byte (rng);
                break;
            }
            case 2: // a valid chunk cut short
                chunk = valid;
                chunk.setSize (rng() % valid.getSize());
                break;
            default: // valid XML with wild values
            {
                const char* values[] { "nan", "inf", "-inf", "1e39", "-1e39", "", "abc", "99999", "-5", "0x10" };
                const char* ids[] { "drive", "octave", "filterCutoff", "mod1Dest", "legato", "glideTime", "x" };
                juce::String xml ("<PARAMS>");
                for (int i = 0; i < 10; ++i)
                    xml << "<PARAM id=\"" << ids[rng() % 7] << "\" value=\"" << values[rng() % 10] << "\"/>";
                xml << "<MIDILEARN><MAP cc=\"" << (int) (rng() % 300) - 50 << "\" param=\"" << ids[rng() % 7]
                    << "\"/></MIDILEARN><UISTATE activeView=\"" << values[rng() % 10] << "\"/></PARAMS>";
                juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
                break;
            }
        }

        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.processBlock (buffer, midi);

        if (round % 100 == 0)
            for (auto* p : processor.parameterList)
            {
                const float v = p->getValue();
                ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getParameterID();
            }
    }
}
