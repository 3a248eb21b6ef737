#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
class State : public ::testing::Test
{
protected:
    float raw (VorlapsAudioProcessor& p, const char* id) { return p.apvts.getRawParameterValue (id)->load(); }
    float raw (const char* id) { return raw (processor, id); }

    void set (const char* id, float rawValue)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (rawValue));
    }

    juce::MemoryBlock save (VorlapsAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void restore (VorlapsAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    static juce::MemoryBlock chunkOf (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        const auto utf8 = xmlText.toRawUTF8();
        const auto len = (juce::uint32) std::strlen (utf8);
        block.append ("VC2!", 4);
        const juce::uint32 le = juce::ByteOrder::swapIfBigEndian (len);
        block.append (&le, 4);
        block.append (utf8, len);
        block.append ("", 1);
        return block;
    }

    std::unique_ptr<juce::XmlElement> chunkXml (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    VorlapsAudioProcessor processor;
};
} // namespace

TEST_F (State, RoundTripBringsBackParametersBindingsIdentityAndView)
{
    set ("filterCutoff", 1234.0f);
    set ("octave", 4.0f);
    set ("legato", 1.0f);
    processor.armMidiLearn ("drive");
    juce::MidiBuffer midi;
    const juce::uint8 cc[] { 0xB0, 21, 0 };
    midi.addEvent (cc, 3, 0);
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    processor.processBlock (buffer, midi);
    processor.setPresetInfo ("Deep Reese", "factory:deep_reese.xml");
    set ("oscDrift", 0.25f); // dirty again
    processor.activeView = 3;

    const auto chunk = save (processor);
    {
        const auto* bytes = static_cast<const juce::uint8*> (chunk.getData());
        EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
        EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
        EXPECT_EQ (bytes[chunk.getSize() - 1], 0);
    }

    VorlapsAudioProcessor other;
    restore (other, chunk);
    EXPECT_NEAR (raw (other, "filterCutoff"), 1234.0f, 0.01f);
    EXPECT_FLOAT_EQ (raw (other, "octave"), 4.0f);
    EXPECT_FLOAT_EQ (raw (other, "legato"), 1.0f);
    EXPECT_FLOAT_EQ (raw (other, "oscDrift"), 0.25f);
    EXPECT_EQ (other.ccToParameter[21].load(), other.findParameterIndex ("drive"));
    EXPECT_EQ (other.getPresetName(), "Deep Reese");
    EXPECT_EQ (other.getPresetSource(), "factory:deep_reese.xml");
    EXPECT_TRUE (other.presetDirty.load());
    EXPECT_EQ (other.activeView.load(), 3);
    EXPECT_TRUE (other.stateJustRestored.load());
}

TEST_F (State, ChunkXmlHoldsEveryParameterWithAValueAndOneFreshUiState)
{
    auto xml = chunkXml (save (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    EXPECT_EQ (xml->getNumChildElements(), 83); // 82 PARAM + UISTATE, no MIDILEARN
    EXPECT_EQ (xml->getChildByName ("MIDILEARN"), nullptr);

    auto* ui = xml->getChildByName ("UISTATE");
    ASSERT_NE (ui, nullptr);
    EXPECT_FALSE (ui->hasAttribute ("presetName"));
    EXPECT_FALSE (ui->hasAttribute ("presetSource"));
    EXPECT_EQ (ui->getStringAttribute ("presetDirty"), "0");
    EXPECT_EQ (ui->getStringAttribute ("activeView"), "0");
    EXPECT_EQ (ui->getAttributeName (0), "presetDirty");

    int params = 0;
    for (auto* e : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        EXPECT_TRUE (e->hasAttribute ("value")) << e->getStringAttribute ("id");
    }
    EXPECT_EQ (params, 82);

    // Saving and restoring many times never piles up UISTATE or MIDILEARN.
    processor.armMidiLearn ("drive");
    processor.ccToParameter[5] = processor.findParameterIndex ("drive");
    for (int i = 0; i < 3; ++i)
        restore (processor, save (processor));
    xml = chunkXml (save (processor));
    int ui_ = 0, learn = 0;
    for (auto* e : xml->getChildIterator())
    {
        ui_ += e->hasTagName ("UISTATE");
        learn += e->hasTagName ("MIDILEARN");
    }
    EXPECT_EQ (ui_, 1);
    EXPECT_EQ (learn, 1);
}

TEST_F (State, SecondRestoreBringsBackTheNewBindingAndName)
{
    processor.ccToParameter[10] = processor.findParameterIndex ("drive");
    processor.setPresetInfo ("one", "user:/tmp/one.xml");
    restore (processor, save (processor));

    processor.ccToParameter[11] = processor.findParameterIndex ("filterReso");
    processor.setPresetName ("two");
    const auto second = save (processor);

    VorlapsAudioProcessor other;
    restore (other, second);
    EXPECT_EQ (other.ccToParameter[10].load(), other.findParameterIndex ("drive"));
    EXPECT_EQ (other.ccToParameter[11].load(), other.findParameterIndex ("filterReso"));
    EXPECT_EQ (other.getPresetName(), "two");
    EXPECT_EQ (other.getPresetSource(), "user:/tmp/one.xml");
}

TEST_F (State, MalformedChunksChangeNothing)
{
    set ("drive", 12.0f);
    processor.ccToParameter[3] = 5;
    processor.setPresetInfo ("kept", "factory:kept.xml");
    set ("drive", 13.0f);

    auto withLength = [] (juce::uint32 length) {
        auto block = chunkOf ("<PARAMS><PARAM id=\"drive\" value=\"1.0\"/></PARAMS>");
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto le = juce::ByteOrder::swapIfBigEndian (length);
        std::memcpy (bytes + 4, &le, 4);
        return block;
    };

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.push_back ({ "empty", juce::MemoryBlock() });
    cases.push_back ({ "eight bytes", juce::MemoryBlock ("VC2!\x05\0\0\0", 8) });
    auto badMagic = chunkOf ("<PARAMS/>");
    static_cast<char*> (badMagic.getData())[0] = 'X';
    cases.push_back ({ "bad magic", badMagic });
    cases.push_back ({ "zero length", withLength (0) });
    cases.push_back ({ "negative length", withLength (0x80000010u) });
    cases.push_back ({ "not xml", chunkOf ("this is not xml <<<") });
    cases.push_back ({ "truncated xml", chunkOf ("<PARAMS><PARAM id=\"drive\" value=") });

    for (auto& [name, block] : cases)
    {
        SCOPED_TRACE (name);
        processor.stateJustRestored = false;
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (raw ("drive"), 13.0f);
        EXPECT_EQ (processor.ccToParameter[3].load(), 5);
        EXPECT_EQ (processor.getPresetName(), "kept");
        EXPECT_TRUE (processor.presetDirty.load());
        EXPECT_FALSE (processor.stateJustRestored.load());
    }

    processor.setStateInformation (nullptr, 100);
    EXPECT_FLOAT_EQ (raw ("drive"), 13.0f);
}

TEST_F (State, ALengthBeyondTheDataIsReadUpToTheLastByte)
{
    auto block = chunkOf ("<PARAMS><PARAM id=\"drive\" value=\"7.0\"/></PARAMS>");
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    const auto le = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 100000);
    std::memcpy (bytes + 4, &le, 4);
    restore (processor, block);
    EXPECT_FLOAT_EQ (raw ("drive"), 7.0f);
}

TEST_F (State, NonFiniteValuesBecomeDefaultsAndOmittedParametersKeepTheirValues)
{
    set ("oscDrift", 0.75f);
    set ("driveEnabled", 0.0f);

    struct Case { const char* text; const char* id; float expected; };
    const Case cases[] {
        { "1e39", "filterCutoff", 20000.0f },
        { "1e39", "octave", 2.0f },
        { "-1e39", "drive", 0.0f },
        { "inf", "outputGain", -6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " = " + c.text);
        set (c.id, c.id == juce::String ("octave") ? 0.0f : (c.id == juce::String ("filterCutoff") ? 100.0f : 3.0f));
        restore (processor, chunkOf (juce::String ("<PARAMS><PARAM id=\"") + c.id + "\" value=\"" + c.text + "\"/></PARAMS>"));
        EXPECT_FLOAT_EQ (raw (c.id), c.expected);
        EXPECT_FLOAT_EQ (raw ("oscDrift"), 0.75f);  // not named: kept
        EXPECT_FLOAT_EQ (raw ("driveEnabled"), 0.0f);
    }

    // A chunk without UISTATE: no name, clean, first view.
    processor.setPresetInfo ("x", "y");
    processor.activeView = 1;
    restore (processor, chunkOf ("<PARAMS/>"));
    EXPECT_EQ (processor.getPresetName(), "");
    EXPECT_EQ (processor.getPresetSource(), "");
    EXPECT_FALSE (processor.presetDirty.load());
    EXPECT_EQ (processor.activeView.load(), 0);
}

TEST_F (State, BadLearnMapsAreSkippedOneByOne)
{
    restore (processor, chunkOf ("<PARAMS><MIDILEARN>"
                                 "<MAP cc=\"200\" param=\"drive\"/>"
                                 "<MAP cc=\"-1\" param=\"drive\"/>"
                                 "<MAP cc=\"4\" param=\"nothing\"/>"
                                 "<MAP cc=\"5\"/>"
                                 "<MAP param=\"drive\"/>"
                                 "<MAP cc=\"6\" param=\"drive\"/>"
                                 "<MAP cc=\"6\" param=\"filterReso\"/>"
                                 "<OTHER cc=\"7\" param=\"drive\"/>"
                                 "</MIDILEARN></PARAMS>"));
    int bound = 0;
    for (auto& c : processor.ccToParameter)
        bound += c.load() >= 0;
    EXPECT_EQ (bound, 1);
    EXPECT_EQ (processor.ccToParameter[6].load(), processor.findParameterIndex ("filterReso"));
}

TEST_F (State, AForeignRootTagStillLeavesAParamsTree)
{
    juce::XmlElement foreign ("presetRoot");
    auto* p = foreign.createNewChildElement ("PARAM");
    p->setAttribute ("id", "drive");
    p->setAttribute ("value", 5.0);
    processor.applyStateXml (foreign);
    EXPECT_FLOAT_EQ (raw ("drive"), 5.0f);
    EXPECT_TRUE (processor.apvts.state.hasType ("PARAMS"));

    set ("drive", 6.0f);
    auto xml = processor.captureStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    auto restored = chunkXml (save (processor));
    EXPECT_TRUE (restored->hasTagName ("PARAMS"));
}

TEST_F (State, ApplyingPresetXml)
{
    // A preset that omits some parameters leaves them as they are; a PARAM
    // with no value takes the default; unknown ids and elements set nothing.
    set ("driveEnabled", 0.0f);
    set ("drive", 10.0f);
    set ("oscDrift", 0.5f);
    processor.presetDirty = true;

    auto xml = juce::parseXML ("<PARAMS displayName=\"x\">"
                               "<PARAM id=\"drive\" value=\"3.5\"/>"
                               "<PARAM id=\"oscDrift\"/>"
                               "<PARAM id=\"nope\" value=\"1\"/>"
                               "<SOMETHING id=\"octave\" value=\"0\"/>"
                               "<UISTATE presetName=\"ignored\"/>"
                               "</PARAMS>");
    processor.setPresetInfo ("before", "factory:before.xml");
    processor.applyStateXml (*xml);

    EXPECT_FLOAT_EQ (raw ("drive"), 3.5f);
    EXPECT_FLOAT_EQ (raw ("driveEnabled"), 0.0f);
    EXPECT_FLOAT_EQ (raw ("oscDrift"), 0.0f);
    EXPECT_FLOAT_EQ (raw ("octave"), 2.0f);
    EXPECT_FALSE (processor.presetDirty.load());
    EXPECT_EQ (processor.getPresetName(), "before");

    // Everything captured afterwards holds a value for every parameter, so a
    // user preset saved now reproduces the sound.
    auto captured = processor.captureStateXml();
    int withValue = 0;
    for (auto* e : captured->getChildWithTagNameIterator ("PARAM"))
        if (processor.apvts.getParameter (e->getStringAttribute ("id")) != nullptr)
        {
            EXPECT_TRUE (e->hasAttribute ("value")) << e->getStringAttribute ("id");
            ++withValue;
        }
    EXPECT_EQ (withValue, 82);
    EXPECT_EQ (captured->getStringAttribute ("displayName"), "x");
    EXPECT_EQ (captured->getChildByName ("UISTATE"), nullptr);

    VorlapsAudioProcessor other;
    other.applyStateXml (*captured);
    EXPECT_FLOAT_EQ (raw (other, "driveEnabled"), 0.0f);
    EXPECT_FLOAT_EQ (raw (other, "drive"), 3.5f);
}

TEST_F (State, DirtyFlagFollowsChangesButNotLoads)
{
    processor.setPresetInfo ("a", "factory:a.xml");
    EXPECT_FALSE (processor.presetDirty.load());
    set ("drive", 1.0f);
    EXPECT_TRUE (processor.presetDirty.load());

    auto xml = juce::parseXML ("<PARAMS><PARAM id=\"drive\" value=\"9.0\"/></PARAMS>");
    processor.applyStateXml (*xml);
    EXPECT_FALSE (processor.presetDirty.load());
}

TEST_F (State, UndoHistoryStaysBoundedUnderLongAutomation)
{
    // Automation of two parameters, flushed into the tree as the editor's
    // timer does, with a new undo transaction every second's worth of writes.
    auto* a = processor.apvts.getParameter ("drive");
    auto* b = processor.apvts.getParameter ("filterReso");
    int halfway = 0;
    for (int i = 1; i <= 100000; ++i)
    {
        (i % 2 ? a : b)->setValueNotifyingHost ((float) (i % 1000) / 1000.0f);
        if (i % 50 == 0)
            processor.apvts.copyState();
        if (i % 1000 == 0)
            processor.startNewUndoTransaction();
        if (i == 50000)
            halfway = processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands();
    }

    const int atEnd = processor.undoManager.getNumberOfUnitsTakenUpByStoredCommands();
    EXPECT_GT (halfway, 0);
    EXPECT_LE (atEnd, halfway + halfway / 10);
}
