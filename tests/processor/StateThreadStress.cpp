// Saves and restores from a host's thread, automation, MIDI learn, preset
// loads and the undo-transaction timer on the message thread, and the audio
// thread playing, all at once. Built and run under ThreadSanitizer (a build
// tree of its own, which scripts/test configures): any data race fails it.

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace
{
juce::MemoryBlock chunkWith (const char* driveValue, const char* name)
{
    juce::XmlElement xml ("PARAMS");
    auto* param = xml.createNewChildElement ("PARAM");
    param->setAttribute ("id", "drive");
    param->setAttribute ("value", driveValue);
    xml.createNewChildElement ("OTHER")->setAttribute ("id", "drive");
    auto* learn = xml.createNewChildElement ("MIDILEARN")->createNewChildElement ("MAP");
    learn->setAttribute ("cc", 21);
    learn->setAttribute ("param", "filterCutoff");
    xml.createNewChildElement ("UISTATE")->setAttribute ("presetName", name);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}
} // namespace

TEST (StateThreads, HostSavesAndRestoresWhileTheMessageAndAudioThreadsWork)
{
    VorlapsAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, blocks { 0 };

    // The host: saves, restores what it saved and two chunks of its own.
    std::thread host ([&]
    {
        const juce::MemoryBlock chunks[] { chunkWith ("4.0", "first"), chunkWith ("12.0", "second") };

        for (int i = 0; ! stop.load(); ++i)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            ++saves;

            const auto& chunk = i % 3 == 0 ? saved : chunks[i % 2];
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }
    });

    // The audio thread: notes, bends, and controllers that learn and set parameters.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;

        for (int i = 0; ! stop.load(); ++i)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i % 12, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20 + i % 4, i % 128), 10);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 97) % 16384), 20);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (i + 6) % 12), 40);
            processor.processBlock (buffer, midi);
            ++blocks;
        }
    });

    // This thread is the message thread: the editor's controls, MIDI learn,
    // preset loads, the undo-transaction timer (far more often than once a
    // second) and JUCE's own timers.
    const auto preset = juce::parseXML ("<PARAMS displayName=\"p\"><PARAM id=\"filterCutoff\" value=\"800.0\"/>"
                                        "<PARAM id=\"drive\" value=\"6.0\"/></PARAMS>");
    std::mt19937 rng (7);
    const auto& params = processor.parameterList;
    const auto end = juce::Time::getMillisecondCounter() + 3000;

    for (int i = 0; juce::Time::getMillisecondCounter() < end || saves.load() < 20 || blocks.load() < 20; ++i)
    {
        auto* p = params[rng() % params.size()];
        p->beginChangeGesture();
        p->setValueNotifyingHost ((float) (rng() % 1000) / 1000.0f);
        p->endChangeGesture();

        if (i % 7 == 0)
            processor.armMidiLearn (params[rng() % params.size()]->getParameterID());
        if (i % 11 == 0)
            processor.cancelMidiLearn();
        if (i % 13 == 0)
            processor.applyStateXml (*preset);
        if (i % 17 == 0)
            processor.captureStateXml();
        if (i % 19 == 0)
            processor.setPresetInfo ("edited " + juce::String (i), "user:/tmp/x.xml");

        processor.startNewUndoTransaction();

        // JUCE's tree timer writes changed values into the live tree through
        // the undo manager; run it far more often than it runs by itself.
        processor.apvts.copyState();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    stop = true;
    host.join();
    audio.join();

    for (auto* p : params)
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getParameterID();

    // What is saved now comes back whole in another instance.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    VorlapsAudioProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto* p = params[i];
        const auto* q = other.parameterList[i];
        EXPECT_NEAR (q->convertFrom0to1 (q->getValue()), p->convertFrom0to1 (p->getValue()),
                     1e-4f * (1.0f + std::abs (p->convertFrom0to1 (p->getValue())))) << p->getParameterID();
    }
    EXPECT_EQ (other.getPresetName(), processor.getPresetName());
}
