/*
 * Writes user preset files and reads factory presets embedded in BinaryData. writePresetFile
 * stamps the name onto the state's root before serialising it. readFactoryPreset finds the
 * resource through Catalogue::resourceNameFor, parses it with safexml::parse and returns it only
 * when holdsPreset sees a PARAM child naming a parameter of the tree.
 */
#include "presets/PresetFile.h"

#include "presets/Catalogue.h"
#include "processor/SafeXml.h"

#include <BinaryData.h>

namespace vorlaps::presets
{
const juce::Identifier displayNameAttribute ("displayName");

juce::XmlElement::TextFormat presetFileFormat()
{
    return {};
}

bool writePresetFile (const juce::File& file, juce::XmlElement& state, const juce::String& name)
{
    // The attribute is set on the caller's element itself, so the state passed in keeps
    // displayName after the call.
    state.setAttribute (displayNameAttribute, name);
    return file.replaceWithText (state.toString (presetFileFormat()));
}

bool holdsPreset (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& tree)
{
    // Only direct PARAM children are scanned, and the first id the tree knows ends the search.
    for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
        if (tree.getParameter (param->getStringAttribute ("id")) != nullptr)
            return true;

    return false;
}

std::unique_ptr<juce::XmlElement> readFactoryPreset (const juce::String& xmlFileName,
                                                     const juce::AudioProcessorValueTreeState& tree)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (Catalogue::resourceNameFor (xmlFileName).toRawUTF8(), size);

    if (data == nullptr || size <= 0)
        return {};

    auto xml = safexml::parse (data, (std::size_t) size).xml;

    if (xml == nullptr || ! holdsPreset (*xml, tree))
        return {};

    return xml;
}
} // namespace vorlaps::presets
