// The state chunk, preset XML and the identity of the current preset.

#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"

#include <cmath>

namespace
{
const juce::Identifier paramsType ("PARAMS");
const juce::Identifier paramType ("PARAM");
const juce::Identifier idAttr ("id");
const juce::Identifier valueAttr ("value");
const juce::Identifier midiLearnType ("MIDILEARN");
const juce::Identifier mapType ("MAP");
const juce::Identifier uiStateType ("UISTATE");

void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

// The chunk as juce::AudioProcessor::copyXmlToBinary writes it: a magic
// number, the length of the text, the UTF-8 text. Its XML goes through the
// same checks as any other text from outside before it is parsed.
std::unique_ptr<juce::XmlElement> readChunkXml (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 chunkMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || (std::size_t) sizeInBytes > vorlaps::safexml::maxStateChunkBytes)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != chunkMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
    return vorlaps::safexml::parse (text).xml;
}
} // namespace

void VorlapsAudioProcessor::sanitiseStateTree (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        if (! child.hasProperty (idAttr) || ! child.hasProperty (valueAttr))
            continue;

        const auto value = (float) static_cast<double> (child.getProperty (valueAttr));
        if (std::isfinite (value))
            continue;

        if (auto* param = apvts.getParameter (child.getProperty (idAttr).toString()))
            child.setProperty (valueAttr, param->convertFrom0to1 (param->getDefaultValue()), nullptr);
    }
}

juce::ValueTree VorlapsAudioProcessor::completeTree (const juce::ValueTree& loaded) const
{
    // A foreign root tag never becomes the parameter tree's type. Only the
    // PARAM children go in (replaceParameterTree keeps the others).
    juce::ValueTree tree (paramsType);
    tree.copyPropertiesFrom (loaded, nullptr);

    for (const auto& child : loaded)
        if (child.hasType (paramType))
            tree.appendChild (child.createCopy(), nullptr);

    for (auto* param : parameterList)
    {
        if (param == nullptr)
            continue;

        const auto& id = param->getParameterID();
        juce::ValueTree child;
        for (const auto& c : tree)
            if (c.hasType (paramType) && c.getProperty (idAttr).toString() == id)
            {
                child = c;
                break;
            }

        if (! child.isValid())
        {
            // Not named by the loaded tree: keeps its current value.
            juce::ValueTree added (paramType);
            added.setProperty (idAttr, id, nullptr);
            added.setProperty (valueAttr, param->convertFrom0to1 (param->getValue()), nullptr);
            tree.appendChild (added, nullptr);
        }
        else if (! child.hasProperty (valueAttr))
        {
            // Named without a value: takes its default, written out so that
            // a later save holds it.
            child.setProperty (valueAttr, param->convertFrom0to1 (param->getDefaultValue()), nullptr);
        }
    }

    return tree;
}

void VorlapsAudioProcessor::replaceParameterTree (const juce::ValueTree& tree)
{
    auto complete = completeTree (tree);

    // What saves write: the PARAM children, then every other element, kept
    // as it came. The live tree gets the PARAM children alone: JUCE sets a
    // parameter from every child that carries its id, whatever its type, and
    // the live tree may change only under its own lock (replaceState), since
    // the message thread writes values into it.
    savedTree = complete.createCopy();
    for (const auto& child : tree)
        if (! child.hasType (paramType))
            savedTree.appendChild (child.createCopy(), nullptr);

    loadingState.store (true);
    apvts.replaceState (complete);   // also clears the undo history, under the tree's lock
    loadingState.store (false);
}

juce::ValueTree VorlapsAudioProcessor::currentTreeCopy() const
{
    // The tree as last loaded, with every parameter's value as it is now.
    // JUCE's own copy (copyState) would write the values into the live tree
    // through the undo manager, which belongs to the message thread; a host
    // saves from threads of its choosing.
    auto state = savedTree.createCopy();

    for (auto child : state)
    {
        if (! child.hasType (paramType))
            continue;

        const int index = findParameterIndex (child.getProperty (idAttr).toString());
        if (index < 0)
            continue;

        const auto* param = parameterList[(size_t) index];
        const auto value = param->convertFrom0to1 (param->getValue());
        const auto* stored = child.getPropertyPointer (valueAttr);

        if (stored == nullptr || ! juce::approximatelyEqual ((float) *stored, value))
            child.setProperty (valueAttr, value, nullptr);
    }

    return state;
}

void VorlapsAudioProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    const juce::ScopedLock lock (stateLock);
    auto state = currentTreeCopy();

    juce::ValueTree learn (midiLearnType);
    for (int c = 0; c < 128; ++c)
    {
        const int index = ccToParameter[(size_t) c].load (std::memory_order_relaxed);
        if (index >= 0 && index < (int) parameterList.size() && parameterList[(size_t) index] != nullptr)
        {
            juce::ValueTree map (mapType);
            map.setProperty ("cc", c, nullptr);
            map.setProperty ("param", parameterList[(size_t) index]->getParameterID(), nullptr);
            learn.appendChild (map, nullptr);
        }
    }

    if (learn.getNumChildren() > 0)
        state.appendChild (learn, nullptr);

    juce::ValueTree ui (uiStateType);
    {
        const juce::ScopedLock nameLock (presetLock);
        if (presetName.isNotEmpty())
            ui.setProperty ("presetName", presetName, nullptr);
        if (presetSource.isNotEmpty())
            ui.setProperty ("presetSource", presetSource, nullptr);
    }
    ui.setProperty ("presetDirty", presetDirty.load(), nullptr);
    ui.setProperty ("activeView", activeView.load(), nullptr);
    state.appendChild (ui, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void VorlapsAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readChunkXml (data, sizeInBytes);
    if (xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return;

    sanitiseStateTree (tree);

    const auto learn = tree.getChildWithName (midiLearnType).createCopy();
    const auto ui = tree.getChildWithName (uiStateType).createCopy();
    removeChildrenOfType (tree, midiLearnType);
    removeChildrenOfType (tree, uiStateType);

    // A save on another thread sees the whole restore or none of it.
    const juce::ScopedLock lock (stateLock);
    replaceParameterTree (tree);

    for (auto& c : ccToParameter)
        c.store (-1, std::memory_order_relaxed);

    for (const auto& map : learn)
    {
        if (! map.hasType (mapType))
            continue;

        const int c = map.hasProperty ("cc") ? (int) map.getProperty ("cc") : -1;
        const int index = findParameterIndex (map.getProperty ("param").toString());
        if (c >= 0 && c <= 127 && index >= 0)
            ccToParameter[(size_t) c].store (index, std::memory_order_relaxed);
    }

    {
        const juce::ScopedLock nameLock (presetLock);
        presetName = ui.getProperty ("presetName").toString();
        presetSource = ui.getProperty ("presetSource").toString();
    }

    presetDirty.store ((bool) ui.getProperty ("presetDirty", false));
    activeView.store ((int) ui.getProperty ("activeView", 0));
    stateJustRestored.store (true);
}

std::unique_ptr<juce::XmlElement> VorlapsAudioProcessor::captureStateXml()
{
    const juce::ScopedLock lock (stateLock);
    return currentTreeCopy().createXml();
}

void VorlapsAudioProcessor::applyStateXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);
    if (! tree.isValid())
        return;

    removeChildrenOfType (tree, midiLearnType);
    removeChildrenOfType (tree, uiStateType);
    sanitiseStateTree (tree);

    const juce::ScopedLock lock (stateLock);
    replaceParameterTree (tree);
    presetDirty.store (false);
}

void VorlapsAudioProcessor::setPresetInfo (const juce::String& name, const juce::String& source)
{
    {
        const juce::ScopedLock lock (presetLock);
        presetName = name;
        presetSource = source;
    }
    presetDirty.store (false);
}

void VorlapsAudioProcessor::setPresetName (const juce::String& name)
{
    const juce::ScopedLock lock (presetLock);
    presetName = name;
}

juce::String VorlapsAudioProcessor::getPresetName() const
{
    const juce::ScopedLock lock (presetLock);
    return presetName;
}

juce::String VorlapsAudioProcessor::getPresetSource() const
{
    const juce::ScopedLock lock (presetLock);
    return presetSource;
}
