#pragma once

#include "presets/PresetFile.h"
#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"
#include "support/LiveState.h"

#include <gtest/gtest.h>

#include <string>

// The plug-in's own chunk around text, byte for byte.
inline juce::MemoryBlock chunkOfBytes (const std::string& text)
{
    juce::MemoryBlock chunk ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    chunk.append (&length, 4);
    chunk.append (text.data(), text.size());
    chunk.append ("", 1);
    return chunk;
}

// Loads the text as a chunk into a processor with a state of its own. It is
// refused with nothing changed, or taken, and then the same parameters come
// back from its own save and from the preset file written from it (into
// presetFile). taken: whether it was taken.
inline ::testing::AssertionResult refusedOrComesBack (const std::string& text, const juce::File& presetFile, bool& taken)
{
    VorlapsAudioProcessor target;
    target.ccToParameter[9] = 4;
    target.setPresetInfo ("kept", "factory:kept.xml");
    target.apvts.getParameter ("filterReso")->setValueNotifyingHost (0.5f);
    target.stateJustRestored = false;
    const LiveState before (target);

    const auto chunk = chunkOfBytes (text);
    target.setStateInformation (chunk.getData(), (int) chunk.getSize());
    taken = target.stateJustRestored.load();

    if (! taken)
        return LiveState (target) == before ? ::testing::AssertionSuccess()
                                            : ::testing::AssertionFailure() << "refused, but the state changed";

    juce::MemoryBlock saved;
    target.getStateInformation (saved);
    VorlapsAudioProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());

    if (! reloaded.stateJustRestored.load())
        return ::testing::AssertionFailure() << "its save was refused";

    if (auto same = sameValues (target, reloaded); ! same)
        return same << " (its save)";

    auto xml = target.captureStateXml();

    if (xml == nullptr || ! vorlaps::presets::writePresetFile (presetFile, *xml, target.getPresetName()))
        return ::testing::AssertionFailure() << "no preset file written";

    const auto read = vorlaps::safexml::readFile (presetFile);
    VorlapsAudioProcessor fromFile;

    if (read.xml == nullptr || ! fromFile.applyStateXml (*read.xml))
        return ::testing::AssertionFailure() << "its preset file was refused: " << vorlaps::safexml::describe (read.problem);

    if (auto same = sameValues (target, fromFile); ! same)
        return same << " (its preset file)";

    return ::testing::AssertionSuccess();
}
