// The state chunk, preset XML and the identity of the current preset.

#include "presets/PresetFile.h"
#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const juce::Identifier paramsType ("PARAMS");
const juce::Identifier paramType ("PARAM");
const juce::Identifier idAttr ("id");
const juce::Identifier valueAttr ("value");
const juce::Identifier midiLearnType ("MIDILEARN");
const juce::Identifier mapType ("MAP");
const juce::Identifier uiStateType ("UISTATE");
const juce::Identifier presetNameAttr ("presetName");
const juce::Identifier presetSourceAttr ("presetSource");

// What a save may write, and so what a load takes.
//
// A state (a host's chunk, or a preset applied to the processor) must come
// back from its own saves: the chunk a host keeps, and the user preset file
// the editor writes of it (presets::writePresetFile), which is read with
// the limit on a preset file's size. A save keeps the state's elements and
// attributes, but not its text or layout; it writes a value into every
// PARAM of the root that names a
// parameter, at full precision, and every value and name as JUCE's writer
// escapes them; the chunk adds a MIDILEARN element and a UISTATE.
//
// So a load builds the tree the saves will write and measures it as the
// reader measures, with what may still change before a save at its longest:
// every value of a parameter, every controller learnt, the preset's name
// (on the root of the file, and in the chunk's UISTATE) and its source. The
// measure walks the tree once and stops at the first bound passed, so that
// it takes time in proportion to the tree. The state is taken only
// when both saves keep within the reader's bounds; a state at the limit is
// one whose save would reach a bound exactly.

// A number as JUCE writes a double takes 24 bytes at most, and an int or a
// bool far fewer.
constexpr std::size_t maxValueBytes = 32;
// The longest name the user may type, every character written as its
// longest reference ("&#1114111;").
constexpr std::size_t nameRoom = 10 * (std::size_t) VorlapsAudioProcessor::maxPresetNameLength;
// A preset's source: "user:" and a file's path, which the system keeps to
// 4096 bytes; every byte written as its longest escape ("&quot;").
constexpr std::size_t sourceRoom = 6 * (sizeof ("user:") - 1 + 4096);

std::size_t writtenBytes (const juce::String& text) noexcept
{
    return vorlaps::safexml::writtenBytes (text.toRawUTF8());
}

std::size_t writtenBytes (const juce::var& value)
{
    if (value.isString())
        return writtenBytes (value.toString());

    if (value.isBool())
        return 1;

    if (value.isInt() || value.isInt64())
    {
        auto n = (juce::int64) value;
        std::size_t digits = n < 0 ? 2 : 1;

        while (n <= -10 || n >= 10)
        {
            n /= 10;
            ++digits;
        }

        return digits;
    }

    return maxValueBytes;
}

// One way of writing a tree, counted in the reader's units (see
// safexml::Size), in a text format of JUCE's writer: on one line, as the
// chunk is written, or laid out, as a preset file is: every element on a
// line of its own (a line end and two spaces for each level), and a start
// tag wrapped before an attribute once its attributes so far pass the
// format's line length.
class WrittenForm
{
public:
    explicit WrittenForm (const juce::XmlElement::TextFormat& textFormat)
        : format (textFormat),
          laidOut (format.newLineChars != nullptr),
          lineEnd (laidOut ? std::strlen (format.newLineChars) : 0),
          outside (bytesOutsideTheDocument (format))
    {
    }

    vorlaps::safexml::Size size;

    // The whole text: what the format writes around the document, and the document.
    std::size_t fileBytes() const noexcept { return outside + size.tagBytes + size.textBytes; }

    // An element's type: its bytes, and its characters (which JUCE's writer
    // indents a wrapped start tag by).
    struct Type
    {
        explicit Type (const juce::String& name) : bytes (name.getNumBytesAsUTF8()), characters ((std::size_t) name.length()) {}
        std::size_t bytes, characters;
    };

    void startTag (const Type& type, int depth) noexcept
    {
        ++size.elements;
        size.tagBytes += 1 + type.bytes;

        if (laidOut && depth > 0)
            size.textBytes += lineEnd + 2 * (std::size_t) depth;

        lineBytes = 0;
        wrapIndent = 2 * (std::size_t) depth + type.characters + 1;
        onThisElement = 0;
    }

    void attribute (std::size_t nameBytes, std::size_t valueBytes) noexcept
    {
        if (laidOut && lineBytes > (std::size_t) format.lineWrapLength)
        {
            size.tagBytes += lineEnd + wrapIndent;
            lineBytes = 0;
        }

        const auto bytes = 1 + nameBytes + 2 + valueBytes + 1;   // ' name="value"'
        size.tagBytes += bytes;
        lineBytes += bytes;
        ++size.attributes;
        size.mostOnOneElement = juce::jmax (size.mostOnOneElement, ++onThisElement);
    }

    // ">" or "/>"; an element that holds others is open until its end tag.
    void endStartTag (bool holdsElements, int depth) noexcept
    {
        size.tagBytes += holdsElements ? 1 : 2;

        if (holdsElements)
            size.depth = juce::jmax (size.depth, depth + 1);
    }

    // What another form counted, as if written here.
    void include (const vorlaps::safexml::Size& other) noexcept
    {
        size.depth = juce::jmax (size.depth, other.depth);
        size.elements += other.elements;
        size.attributes += other.attributes;
        size.mostOnOneElement = juce::jmax (size.mostOnOneElement, other.mostOnOneElement);
        size.tagBytes += other.tagBytes;
        size.textBytes += other.textBytes;
    }

    void endTag (const Type& type, int depth) noexcept
    {
        if (laidOut)
            size.textBytes += lineEnd + 2 * (std::size_t) depth;

        size.textBytes += 2 + type.bytes + 1;
    }

private:
    // The header and line ends the format writes around an element.
    static std::size_t bytesOutsideTheDocument (const juce::XmlElement::TextFormat& format)
    {
        juce::MemoryOutputStream out;
        juce::XmlElement ("x").writeTo (out, format);
        return out.getDataSize() - 4;   // "<x/>"
    }

    const juce::XmlElement::TextFormat format;
    const bool laidOut;
    const std::size_t lineEnd, outside;
    std::size_t lineBytes = 0, wrapIndent = 0;
    int onThisElement = 0;
};

// The learn map with every controller learnt, as a save writes it.
juce::ValueTree learnTree (const std::array<std::atomic<int>, 128>& ccToParameter,
                           const std::vector<juce::RangedAudioParameter*>& parameters)
{
    juce::ValueTree learn (midiLearnType);

    for (int c = 0; c < 128; ++c)
    {
        const int index = ccToParameter[(size_t) c].load (std::memory_order_relaxed);

        if (index >= 0 && index < (int) parameters.size() && parameters[(size_t) index] != nullptr)
        {
            juce::ValueTree map (mapType);
            map.setProperty ("cc", c, nullptr);
            map.setProperty ("param", parameters[(size_t) index]->getParameterID(), nullptr);
            learn.appendChild (map, nullptr);
        }
    }

    return learn;
}

juce::ValueTree uiTree (const juce::String& name, const juce::String& source, bool dirty, int view)
{
    juce::ValueTree ui (uiStateType);

    if (name.isNotEmpty())
        ui.setProperty (presetNameAttr, name, nullptr);
    if (source.isNotEmpty())
        ui.setProperty (presetSourceAttr, source, nullptr);

    ui.setProperty ("presetDirty", dirty, nullptr);
    ui.setProperty ("activeView", view, nullptr);
    return ui;
}

void removeChildrenOfType (juce::ValueTree& tree, const juce::Identifier& type)
{
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).hasType (type))
            tree.removeChild (i, nullptr);
}

// The chunk as juce::AudioProcessor::copyXmlToBinary writes it: a magic
// number, the length of the text, the UTF-8 text. Its bytes go to the same
// reader as any other text from outside, as they are.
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

    return vorlaps::safexml::parse (static_cast<const char*> (data) + 8, (std::size_t) juce::jmin (sizeInBytes - 8, length));
}

// Both saves of a tree, measured at once (see the top of this file).
class SaveMeasure
{
public:
    // parameters: a PARAM child of the root whose id names one of them gets
    // a value in a save. longestNameBytes: the longest the preset's name may
    // be written, on the root of the file and in the chunk's UISTATE.
    SaveMeasure (const juce::AudioProcessorValueTreeState* parameters, std::size_t longestNameBytes)
        : apvts (parameters), nameBytes (longestNameBytes)
    {
    }

    // The chunk as juce::AudioProcessor::copyXmlToBinary writes it, the file
    // as presets::writePresetFile does.
    WrittenForm chunk { juce::XmlElement::TextFormat().singleLine() }, file { vorlaps::presets::presetFileFormat() };

    // A child of the root that the chunk alone writes, measured alone.
    static vorlaps::safexml::Size chunkOnly (const juce::ValueTree& child)
    {
        SaveMeasure alone (nullptr, 0);
        alone.element (child, 1, child.hasType (uiStateType) ? Role::ui : Role::other, false);
        return alone.chunk.size;
    }

    // root: the tree both saves write; chunkAdds: what the chunk appends to
    // it, and chunkAddsMeasured, as chunkOnly() measured it.
    void measure (const juce::ValueTree& root, std::initializer_list<juce::ValueTree> chunkAdds,
                  const vorlaps::safexml::Size& chunkAddsMeasured)
    {
        const WrittenForm::Type type (root.getType().toString());
        const bool fileHoldsElements = root.getNumChildren() > 0;

        chunk.startTag (type, 0);
        file.startTag (type, 0);
        attributes (root, Role::root, true);
        chunk.endStartTag (true, 0);
        file.endStartTag (fileHoldsElements, 0);

        for (const auto& child : root)
        {
            const bool valued = child.hasType (paramType) && apvts != nullptr
                             && apvts->getParameter (child.getProperty (idAttr).toString()) != nullptr;

            if (! element (child, 1, valued ? Role::parameter : Role::other, true))
                return;
        }

        for (const auto& child : chunkAdds)
            element (child, 1, child.hasType (uiStateType) ? Role::ui : Role::other, false);

        chunk.include (chunkAddsMeasured);
        chunk.endTag (type, 0);

        if (fileHoldsElements)
            file.endTag (type, 0);
    }

    bool withinBounds() const noexcept
    {
        return chunk.size.withinBounds() && file.size.withinBounds()
            && file.fileBytes() <= (std::size_t) vorlaps::safexml::maxPresetFileBytes;
    }

private:
    // The elements whose attributes may change before a save.
    enum class Role
    {
        root,        // the preset file's name
        parameter,   // a PARAM of the root that a save writes a value into
        ui,          // the preset's name and source
        other
    };

    struct Changing
    {
        const juce::Identifier* name;
        std::size_t longest;
        bool inChunk;   // a chunk's save changes it too (the file's name goes into the file alone)
    };

    const juce::AudioProcessorValueTreeState* apvts;
    std::size_t nameBytes;

    // Past a bound on elements or depth, whatever follows can only add to
    // the count: the measure stops there, and takes time in proportion to
    // the tree. False once stopped.
    bool element (const juce::ValueTree& tree, int depth, Role role, bool inFile)
    {
        using namespace vorlaps::safexml;

        if (chunk.size.elements > maxElements || chunk.size.depth > maxDepth)
            return false;

        const WrittenForm::Type type (tree.getType().toString());
        const bool holdsElements = tree.getNumChildren() > 0;

        chunk.startTag (type, depth);
        if (inFile)
            file.startTag (type, depth);

        attributes (tree, role, inFile);

        chunk.endStartTag (holdsElements, depth);
        if (inFile)
            file.endStartTag (holdsElements, depth);

        for (const auto& child : tree)
            if (! element (child, depth + 1, Role::other, inFile))
                return false;

        if (holdsElements)
        {
            chunk.endTag (type, depth);
            if (inFile)
                file.endTag (type, depth);
        }

        return true;
    }

    // The element's attributes in their order, those that may change at
    // their longest, and those a save may add after them. An element with
    // more than may stand on one is counted as such, without a look at them.
    void attributes (const juce::ValueTree& tree, Role role, bool inFile)
    {
        Changing changing[2] {};
        int numChanging = 0;

        if (role == Role::root)
            changing[numChanging++] = { &vorlaps::presets::displayNameAttribute, nameBytes, false };
        else if (role == Role::parameter)
            changing[numChanging++] = { &valueAttr, maxValueBytes, true };
        else if (role == Role::ui)
        {
            changing[numChanging++] = { &presetNameAttr, nameBytes, true };
            changing[numChanging++] = { &presetSourceAttr, sourceRoom, true };
        }

        if (tree.getNumProperties() > vorlaps::safexml::maxAttributesPerElement)
        {
            chunk.size.mostOnOneElement = tree.getNumProperties();
            return;
        }

        bool present[2] {};

        const auto add = [&] (const juce::Identifier& name, std::size_t chunkBytes, std::size_t fileBytes, bool inChunk)
        {
            const auto attributeNameBytes = name.toString().getNumBytesAsUTF8();
            if (inChunk)
                chunk.attribute (attributeNameBytes, chunkBytes);
            if (inFile)
                file.attribute (attributeNameBytes, fileBytes);
        };

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto bytes = writtenBytes (tree.getProperty (name));
            auto chunkBytes = bytes, fileBytes = bytes;

            for (int k = 0; k < numChanging; ++k)
            {
                if (name == *changing[k].name)
                {
                    fileBytes = juce::jmax (bytes, changing[k].longest);
                    chunkBytes = changing[k].inChunk ? fileBytes : bytes;
                    present[k] = true;
                }
            }

            add (name, chunkBytes, fileBytes, true);
        }

        for (int k = 0; k < numChanging; ++k)
            if (! present[k])
                add (*changing[k].name, changing[k].longest, changing[k].longest, changing[k].inChunk);
    }
};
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

bool VorlapsAudioProcessor::saveWouldBeRead (const juce::ValueTree& saved, const juce::String& name,
                                              const juce::String& source) const
{
    SaveMeasure measure (&apvts, juce::jmax (nameRoom, writtenBytes (name)));
    measure.measure (saved, { uiTree (name, source, true, std::numeric_limits<int>::min()) }, everyControllerLearnt);
    return measure.withinBounds();
}

vorlaps::safexml::Size VorlapsAudioProcessor::measureEveryControllerLearnt() const
{
    std::size_t longest = 0;
    int index = 0;

    for (int i = 0; i < (int) parameterList.size(); ++i)
    {
        if (const auto* param = parameterList[(size_t) i]; param != nullptr && writtenBytes (param->getParameterID()) > longest)
        {
            longest = writtenBytes (param->getParameterID());
            index = i;
        }
    }

    std::array<std::atomic<int>, 128> all;

    for (auto& c : all)
        c.store (index);

    return SaveMeasure::chunkOnly (learnTree (all, parameterList));
}

bool VorlapsAudioProcessor::replaceParameterTree (const juce::ValueTree& tree, const juce::String& name,
                                                  const juce::String& source)
{
    // What saves write: the PARAM children, then every other element, kept
    // as it came. The live tree gets the PARAM children alone: JUCE sets a
    // parameter from every child that carries its id, whatever its type, and
    // the live tree may change only under its own lock (replaceState), since
    // the message thread writes values into it.
    auto complete = completeTree (tree);
    auto saved = complete.createCopy();

    for (const auto& child : tree)
        if (! child.hasType (paramType))
            saved.appendChild (child.createCopy(), nullptr);

    // A state whose save the reader would refuse is refused itself, before
    // anything changes: the project would not come back from that save.
    if (! saveWouldBeRead (saved, name, source))
        return false;

    savedTree = saved;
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

        const auto* param = apvts.getParameter (child.getProperty (idAttr).toString());
        if (param == nullptr)
            continue;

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
    auto learn = learnTree (ccToParameter, parameterList);

    if (learn.getNumChildren() > 0)
        state.appendChild (learn, nullptr);

    juce::String name, source;
    {
        const juce::ScopedLock nameLock (presetLock);
        name = presetName;
        source = presetSource;
    }

    state.appendChild (uiTree (name, source, presetDirty.load(), activeView.load()), nullptr);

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

    sanitiseStateTree (tree);
    const auto learn = tree.getChildWithName (midiLearnType).createCopy();
    const auto ui = tree.getChildWithName (uiStateType).createCopy();
    removeChildrenOfType (tree, midiLearnType);
    removeChildrenOfType (tree, uiStateType);

    // A save on another thread sees the whole restore or none of it.
    const juce::ScopedLock lock (stateLock);

    if (! replaceParameterTree (tree, ui.getProperty (presetNameAttr).toString(), ui.getProperty (presetSourceAttr).toString()))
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
        presetName = ui.getProperty (presetNameAttr).toString();
        presetSource = ui.getProperty (presetSourceAttr).toString();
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
    // the next save's UISTATE. It belongs to the file: the tree does not
    // keep it, so that a chunk holds no name but the UISTATE's, and the
    // file of a state at a chunk's limit loads again.
    auto name = tree.getProperty (vorlaps::presets::displayNameAttribute).toString();
    tree.removeProperty (vorlaps::presets::displayNameAttribute, nullptr);
    {
        const juce::ScopedLock nameLock (presetLock);
        if (name.getNumBytesAsUTF8() < presetName.getNumBytesAsUTF8())
            name = presetName;
    }

    const juce::ScopedLock lock (stateLock);

    if (! replaceParameterTree (tree, name, getPresetSource()))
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
