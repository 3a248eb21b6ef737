#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vorlaps::presets
{
// Whether an element read from a file holds a preset: at least one PARAM
// child that names a parameter of the tree. Anything else would change no
// sound, yet would be taken for a loaded preset.
bool holdsPreset (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& tree);

// A user preset file: a state's tree as the processor captures it
// (captureStateXml), with the preset's name in the root's displayName, in
// JUCE's default text format. Whatever writes such a file, or measures
// one, takes it from here.
extern const juce::Identifier displayNameAttribute;
juce::XmlElement::TextFormat presetFileFormat();

// Writes the preset file of the state, named name (which goes onto the
// state's root); false when the file could not be written.
bool writePresetFile (const juce::File& file, juce::XmlElement& state, const juce::String& name);

// The embedded factory preset of a catalogue entry's file name (such as
// "murk.xml"), parsed; null when it is not embedded, is empty, is not XML or
// holds no preset.
std::unique_ptr<juce::XmlElement> readFactoryPreset (const juce::String& xmlFileName,
                                                     const juce::AudioProcessorValueTreeState& tree);
} // namespace vorlaps::presets
