// The state chunk, preset XML and the identity of the current preset.

#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"

#include <cmath>
#include <cstring>

namespace
{
const juce::Identifier paramsType ("PARAMS");
const juce::Identifier paramType ("PARAM");
const juce::Identifier idAttr ("id");
const juce::Identifier valueAttr ("value");
const juce::Identifier midiLearnType ("MIDILEARN");
const juce::Identifier mapType ("MAP");
const juce::Identifier uiStateType ("UISTATE");

std::size_t writtenBytes (const juce::String& value) noexcept
{
    return vorlaps::safexml::writtenBytes (value.toRawUTF8());
}

// A number as JUCE writes a double takes 24 bytes at most.
constexpr std::size_t maxValueBytes = 32;

// Counts elements as a save writes them, in the reader's units (see
// safexml::WrittenSize). A save rewrites the value of a PARAM child of the
// document element at full precision (or fills it in), so it counts as at
// least maxValueBytes. plainValues: the reader found no value that the
// writer escapes, so every value read takes its own length.
struct SaveCounter
{
    bool plainValues = false;
    vorlaps::safexml::WrittenSize size;

    void tag (const juce::ValueTree& tree, bool childOfRoot)
    {
        const auto nameBytes = tree.getType().toString().getNumBytesAsUTF8();
        const auto numProperties = tree.getNumProperties();

        ++size.elements;
        size.attributes += numProperties;
        size.mostOnOneElement = juce::jmax (size.mostOnOneElement, numProperties);
        size.tagBytes += 1 + nameBytes + 2;

        for (int i = 0; i < numProperties; ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto& value = tree.getProperty (name);
            auto bytes = ! value.isString() ? maxValueBytes
                       : plainValues        ? std::strlen (value.toString().toRawUTF8())
                                            : writtenBytes (value.toString());

            if (childOfRoot && name == valueAttr && tree.hasType (paramType))
                bytes = juce::jmax (bytes, maxValueBytes);

            size.tagBytes += 1 + name.toString().getNumBytesAsUTF8() + 2 + bytes + 1;   // ' name="value"'
        }

        if (tree.getNumChildren() > 0)
            size.textBytes += 2 + nameBytes + 1;
    }

    void element (const juce::ValueTree& tree, bool childOfRoot)
    {
        tag (tree, childOfRoot);

        for (const auto& child : tree)
            element (child, false);
    }
};

// What a save adds to the tree it keeps, at most: the MIDILEARN element with
// every controller learnt, and the UISTATE. The preset's name and source
// count as 16 KiB each at least, since the user may pick another preset
// before the host saves.
void countSaveAdditions (std::size_t longestIdBytes, const juce::String& name, const juce::String& source,
                         vorlaps::safexml::WrittenSize& size)
{
    constexpr int controllers = 128;
    constexpr std::size_t nameRoom = 16 << 10;
    constexpr std::size_t mapBytes = sizeof ("<MAP cc=\"127\" param=\"\"/>") - 1;
    constexpr std::size_t uiBytes = sizeof ("<UISTATE presetName=\"\" presetSource=\"\" presetDirty=\"0\""
                                            " activeView=\"-2147483648\"/>") - 1;

    size.elements += 1 + controllers + 1;
    size.attributes += 2 * controllers + 4;
    size.mostOnOneElement = juce::jmax (size.mostOnOneElement, 4);
    size.tagBytes += sizeof ("<MIDILEARN/>") - 1 + (std::size_t) controllers * (mapBytes + longestIdBytes);
    size.textBytes += sizeof ("</MIDILEARN>") - 1;
    size.tagBytes += uiBytes + juce::jmax (nameRoom, writtenBytes (name)) + juce::jmax (nameRoom, writtenBytes (source));
}

void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

// The chunk as juce::AudioProcessor::copyXmlToBinary writes it: a magic
// number, the length of the text, the UTF-8 text. Its XML goes through the
// same checks as any other text from outside before it is parsed.
vorlaps::safexml::Parsed readChunkXml (const void* data, int sizeInBytes)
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
    return vorlaps::safexml::parse (text);
}
} // namespace

int VorlapsAudioProcessor::sanitiseStateTree (juce::ValueTree& tree)
{
    int replaced = 0;

    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        auto child = tree.getChild (i);
        if (! child.hasProperty (idAttr) || ! child.hasProperty (valueAttr))
            continue;

        const auto value = (float) static_cast<double> (child.getProperty (valueAttr));
        if (std::isfinite (value))
            continue;

        if (auto* param = apvts.getParameter (child.getProperty (idAttr).toString()))
        {
            child.setProperty (valueAttr, param->convertFrom0to1 (param->getDefaultValue()), nullptr);
            ++replaced;
        }
    }

    return replaced;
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

std::size_t VorlapsAudioProcessor::longestParameterIdBytes() const
{
    std::size_t longest = 0;

    for (const auto* param : parameterList)
        if (param != nullptr)
            longest = juce::jmax (longest, writtenBytes (param->getParameterID()));

    return longest;
}

bool VorlapsAudioProcessor::fitsWithRoomToSpare (const vorlaps::safexml::WrittenSize& whole, int rewritten,
                                                 const juce::String& name, const juce::String& source) const
{
    // The document as read, every PARAM's value at full precision, every
    // parameter added and all a save adds. The attributes on one element
    // are left to saveWouldBeRead, which sees the PARAMs completed.
    const auto longestIdBytes = longestParameterIdBytes();
    const auto numParameters = (int) parameterList.size();
    auto most = whole;
    most.elements += numParameters;
    most.attributes += 2 * numParameters;
    most.mostOnOneElement = 0;
    most.tagBytes += sizeof ("PARAMS") - 1 + (std::size_t) (most.elements + rewritten) * maxValueBytes
                   + (std::size_t) numParameters * (sizeof ("<PARAM id=\"\" value=\"\"/>") - 1 + longestIdBytes);
    most.textBytes += sizeof ("</PARAMS>") - 1;
    countSaveAdditions (longestIdBytes, name, source, most);
    return most.withinBounds();
}

bool VorlapsAudioProcessor::saveWouldBeRead (const juce::ValueTree& complete, const juce::ValueTree& loaded,
                                              const LoadedIdentity& identity) const
{
    if (identity.fits)
    {
        // Only a PARAM that a load gives a value holds more than it did.
        int most = identity.mostOnOneElement;

        for (const auto& child : complete)
            most = juce::jmax (most, child.getNumProperties());

        return most <= vorlaps::safexml::maxAttributesPerElement;
    }

    SaveCounter counter { identity.others != nullptr, {} };
    counter.tag (complete, false);

    for (const auto& child : complete)
        counter.element (child, true);

    if (identity.others != nullptr)
    {
        counter.size += *identity.others;
    }
    else
    {
        for (const auto& child : loaded)
            if (! child.hasType (paramType))
                counter.element (child, true);
    }

    auto& size = counter.size;
    countSaveAdditions (longestParameterIdBytes(), identity.name, identity.source, size);
    return size.withinBounds();
}

bool VorlapsAudioProcessor::replaceParameterTree (const juce::ValueTree& tree, const LoadedIdentity& identity)
{
    auto complete = completeTree (tree);

    // A state whose save the reader would refuse is refused itself, before
    // anything changes: the project would not come back from that save.
    if (! saveWouldBeRead (complete, tree, identity))
        return false;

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
    return true;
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
    const auto parsed = readChunkXml (data, sizeInBytes);
    if (parsed.xml == nullptr)
        return;

    auto tree = juce::ValueTree::fromXml (*parsed.xml);
    if (! tree.isValid())
        return;

    const int rewritten = sanitiseStateTree (tree);
    const auto learn = tree.getChildWithName (midiLearnType).createCopy();
    const auto ui = tree.getChildWithName (uiStateType).createCopy();
    LoadedIdentity identity { ui.getProperty ("presetName").toString(), ui.getProperty ("presetSource").toString() };

    // When the reader could count the document as the writer writes it,
    // most states fit with room to spare and nothing more is counted.
    // Otherwise what it counted of the root's own tag, the PARAMs (which a
    // load completes), the learn maps and UISTATEs (which a save writes
    // anew) is taken off, to leave what a save keeps as it is; the values
    // sanitiseStateTree replaced count as long as they may be written.
    const bool counted = parsed.found.plainValues;
    identity.fits = counted && fitsWithRoomToSpare (parsed.found.written, rewritten, identity.name, identity.source);
    identity.mostOnOneElement = parsed.found.written.mostOnOneElement;
    const bool counting = counted && ! identity.fits;
    SaveCounter replaced { true, {} };

    if (counting)
        replaced.tag (tree, false);

    // One pass over the root's children: the learn maps and UISTATEs go.
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto child = tree.getChild (i);
        const bool dropped = child.hasType (midiLearnType) || child.hasType (uiStateType);

        if (counting && (dropped || child.hasType (paramType)))
            replaced.element (child, false);

        if (dropped)
            tree.removeChild (i, nullptr);
    }

    auto others = parsed.found.written;
    others -= replaced.size;

    if (counting)
    {
        others.tagBytes += maxValueBytes * (std::size_t) rewritten;
        identity.others = &others;
    }

    // A save on another thread sees the whole restore or none of it.
    const juce::ScopedLock lock (stateLock);

    if (! replaceParameterTree (tree, identity))
        return;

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

bool VorlapsAudioProcessor::applyStateXml (const juce::XmlElement& xml)
{
    auto tree = juce::ValueTree::fromXml (xml);
    if (! tree.isValid())
        return false;

    removeChildrenOfType (tree, midiLearnType);
    removeChildrenOfType (tree, uiStateType);
    sanitiseStateTree (tree);

    // The preset's name, as the editor takes it from the file, goes into
    // the next save's UISTATE.
    auto name = tree.getProperty ("displayName").toString();
    {
        const juce::ScopedLock nameLock (presetLock);
        if (name.getNumBytesAsUTF8() < presetName.getNumBytesAsUTF8())
            name = presetName;
    }

    const juce::ScopedLock lock (stateLock);

    if (! replaceParameterTree (tree, { name, getPresetSource() }))
        return false;

    presetDirty.store (false);
    return true;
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
