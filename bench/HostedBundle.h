#pragma once

// What the tools that load the plug-in's bundle as a host does have in
// common: finding the plug-in in the bundle, and closing its editor.

#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <memory>

// Adds the VST3 format to `formats` and finds the bundle's one plug-in; null,
// with the reason on standard error, when the bundle holds none or several.
inline std::unique_ptr<juce::PluginDescription> findTheVst3Plugin (juce::AudioPluginFormatManager& formats,
                                                                   const juce::File& bundle)
{
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
    {
        std::cerr << "expected one plug-in in " << bundle.getFullPathName() << ", found " << found.size() << "\n";
        return nullptr;
    }

    return std::make_unique<juce::PluginDescription> (*found[0]);
}

// Closes an editor as a host does: the plug-in hears of it, then it goes.
// The window that held it is closed first.
inline void closeHostedEditor (juce::AudioProcessor& plugin, std::unique_ptr<juce::AudioProcessorEditor>& editor)
{
    if (editor != nullptr)
        plugin.editorBeingDeleted (editor.get());

    editor.reset();
}
