#include "processor/PluginProcessor.h"

#include "presets/PresetFile.h"
#include "processor/SafeXml.h"
#include "support/RoundTrip.h"
#include "support/XmlTrees.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <string>

#include <sys/mman.h>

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
    EXPECT_FALSE (captured->hasAttribute ("displayName"));   // the file's, not the state's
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

namespace
{
// What a refused chunk must leave alone.
struct Untouched
{
    explicit Untouched (VorlapsAudioProcessor& p) : processor (p)
    {
        p.apvts.getParameter ("drive")->setValueNotifyingHost (0.25f);
        p.ccToParameter[9] = 4;
        p.setPresetInfo ("kept", "factory:kept.xml");
        p.apvts.getParameter ("filterCutoff")->setValueNotifyingHost (0.5f);
        p.stateJustRestored = false;
        drive = p.apvts.getParameter ("drive")->getValue();
        cutoff = p.apvts.getParameter ("filterCutoff")->getValue();
    }

    ::testing::AssertionResult check() const
    {
        if (! juce::exactlyEqual (processor.apvts.getParameter ("drive")->getValue(), drive)
            || ! juce::exactlyEqual (processor.apvts.getParameter ("filterCutoff")->getValue(), cutoff))
            return ::testing::AssertionFailure() << "a parameter changed";
        if (processor.ccToParameter[9].load() != 4)
            return ::testing::AssertionFailure() << "the learn map changed";
        if (processor.getPresetName() != "kept" || processor.getPresetSource() != "factory:kept.xml" || ! processor.presetDirty.load())
            return ::testing::AssertionFailure() << "the preset identity changed";
        if (processor.stateJustRestored.load())
            return ::testing::AssertionFailure() << "a restore was flagged";
        return ::testing::AssertionSuccess();
    }

    VorlapsAudioProcessor& processor;
    float drive = 0, cutoff = 0;
};

juce::String deeplyNested (int levels)
{
    return "<PARAMS><PARAM id=\"drive\" value=\"20.0\"/>" + juce::String::repeatedString ("<x>", levels)
         + juce::String::repeatedString ("</x>", levels) + "</PARAMS>";
}

// Runs fn on a thread of its own with a stack of the given size (the
// default on Windows is 1 MiB) and waits for it.
void runWithStack (size_t stackBytes, std::function<void()> fn)
{
    struct Runner : juce::Thread
    {
        Runner (size_t bytes, std::function<void()> f) : juce::Thread ("small stack", bytes), body (std::move (f)) {}
        void run() override { body(); }
        std::function<void()> body;
    };

    Runner runner (stackBytes, std::move (fn));
    ASSERT_TRUE (runner.startThread());
    ASSERT_TRUE (runner.waitForThreadToExit (60000));
}
} // namespace

TEST_F (State, DeeplyNestedChunksChangeNothingAndSavingStillWorks)
{
    const Untouched untouched (processor);

    // On the normal stack, and on a 1 MiB one.
    restore (processor, chunkOf (deeplyNested (100000)));
    EXPECT_TRUE (untouched.check());

    runWithStack (1 << 20, [&] { restore (processor, chunkOf (deeplyNested (10000))); });
    EXPECT_TRUE (untouched.check());

    VorlapsAudioProcessor other;
    restore (other, save (processor));
    EXPECT_FLOAT_EQ (other.apvts.getParameter ("drive")->getValue(), untouched.drive);
    EXPECT_EQ (other.getPresetName(), "kept");
    EXPECT_TRUE (other.stateJustRestored.load());

    // A preset applied from the same text nests just as deep: refused before
    // it is parsed, as for a file.
    runWithStack (1 << 20, [&] { EXPECT_EQ (vorlaps::safexml::parse (deeplyNested (10000)).xml, nullptr); });
}

TEST_F (State, ChunksLargerThanTheLimitAreRefusedUnread)
{
    const Untouched untouched (processor);
    constexpr auto limit = vorlaps::safexml::maxStateChunkBytes;

    // Memory that may not be touched: reading any byte of it would crash.
    const size_t mapped = limit + 4096;
    void* guarded = ::mmap (nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE (guarded, MAP_FAILED);
    processor.setStateInformation (guarded, (int) limit + 1);
    ::munmap (guarded, mapped);
    EXPECT_TRUE (untouched.check());

    // A valid chunk padded to the limit is read; one byte more is not.
    for (const size_t extra : { size_t (1), size_t (0) })
    {
        const juce::String text ("<PARAMS><PARAM id=\"drive\" value=\"20.0\"/></PARAMS>");
        auto block = chunkOf (text + juce::String::repeatedString (" ", (int) (limit + extra - 9) - text.length()));
        ASSERT_EQ (block.getSize(), limit + extra);

        restore (processor, block);
        EXPECT_EQ (juce::exactlyEqual (raw ("drive"), 20.0f), extra == 0) << extra;
    }
}

TEST_F (State, ForeignElementsReachNoParameterNotEvenForAMoment)
{
    struct Recorder : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String& id, float value) override { seen.add (id + "=" + juce::String (value)); }
        juce::StringArray seen;
    } recorder;

    set ("drive", 3.0f);
    processor.apvts.addParameterListener ("drive", &recorder);

    const auto text = juce::String ("<PARAMS><OTHER id=\"drive\" value=\"20\"/><PARAM id=\"drive\" value=\"3.0\"/>"
                                    "<param id=\"drive\" value=\"19\"/></PARAMS>");

    processor.applyStateXml (*juce::parseXML (text));
    restore (processor, chunkOf (text));

    processor.apvts.removeParameterListener ("drive", &recorder);
    EXPECT_TRUE (recorder.seen.isEmpty()) << recorder.seen.joinIntoString (", ");
    EXPECT_FLOAT_EQ (raw ("drive"), 3.0f);

    // The elements themselves are kept and written out again.
    const auto saved = chunkXml (save (processor));
    juce::StringArray kept;
    for (auto* e : saved->getChildIterator())
        if (e->getTagName() != "PARAM" && e->getStringAttribute ("id") == "drive")
            kept.add (e->getTagName() + "=" + e->getStringAttribute ("value"));
    EXPECT_EQ (kept.joinIntoString (" "), "OTHER=20 param=19");
}

// The fullest chunk the plug-in writes, every controller learnt, loads
// again within the reader's bounds on elements and attributes.
TEST_F (State, TheFullestChunkThePluginWritesLoadsAgain)
{
    for (int c = 0; c < 128; ++c)
        processor.ccToParameter[(size_t) c] = c % 82;
    processor.setPresetInfo (juce::String::repeatedString ("n", 200), "user:" + juce::String::repeatedString ("/p", 500));
    const auto chunk = save (processor);

    VorlapsAudioProcessor other;
    restore (other, chunk);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ (other.ccToParameter[(size_t) c].load(), c % 82) << c;
    EXPECT_EQ (other.getPresetName(), processor.getPresetName());
}

// Distinct attribute names by the hundred thousand, on the root, on a PARAM
// and on a foreign element: refused whole, and the next save holds none.
TEST_F (State, AttributeFloodsChangeNothing)
{
    const Untouched untouched (processor);
    const auto sizeBefore = save (processor).getSize();

    juce::MemoryOutputStream names;
    for (int i = 0; i < 100000; ++i)
        names << " n" << i << "=\"1\"";
    const auto flood = names.toString();
    const juce::String drive = "<PARAM id=\"drive\" value=\"20.0\"";

    for (const auto& text : { "<PARAMS" + flood + ">" + drive + "/></PARAMS>",
                              "<PARAMS>" + drive + flood + "/></PARAMS>",
                              "<PARAMS>" + drive + "/><EXTRA" + flood + "/></PARAMS>" })
    {
        restore (processor, chunkOf (text));
        EXPECT_TRUE (untouched.check());
        EXPECT_EQ (save (processor).getSize(), sizeBefore);
    }
}

// The smallest case of a repeated attribute: init_saw with a second value for
// filterAttack. JUCE would keep both, set the parameter from the first and
// write the second, out of range, into the next save. Refused whole.
TEST_F (State, AnElementThatRepeatsAnAttributeIsRefused)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource ("init_saw_xml", size);
    ASSERT_NE (data, nullptr);
    const auto initSaw = juce::String::fromUTF8 (data, size);
    const juce::String attack ("<PARAM id=\"filterAttack\" value=\"0.005\"/>");
    ASSERT_TRUE (initSaw.contains (attack));

    const Untouched untouched (processor);
    const auto before = save (processor);

    for (const auto* repeated : { "<PARAM id=\"filterAttack\" value=\"0.5\" value=\"0\"/>",
                                  "<PARAM id=\"filterAttack\" id=\"lfo1Depth\" value=\"0.5\"/>",
                                  "<PARAM id=\"filterAttack\" value=\"0.5\"/><OTHER a=\"1\" a=\"2\"/>" })
    {
        SCOPED_TRACE (repeated);
        restore (processor, chunkOf (initSaw.replace (attack, repeated)));
        EXPECT_TRUE (untouched.check());
        EXPECT_EQ (save (processor), before);
    }

    // The same chunk with the attribute once is taken.
    restore (processor, chunkOf (initSaw.replace (attack, "<PARAM id=\"filterAttack\" value=\"0.5\"/>")));
    EXPECT_FLOAT_EQ (raw ("filterAttack"), 0.5f);
}

namespace
{
// Distinct attribute names, count of them, on elements of perElement each.
juce::String attributeElements (int count, int perElement)
{
    juce::MemoryOutputStream out;

    for (int i = 0; i < count; ++i)
    {
        if (i % perElement == 0)
            out << (i > 0 ? "/>" : "") << "<E";

        out << " n" << i << "=\"1\"";
    }

    if (count > 0)
        out << "/>";

    return out.toString();
}

// count distinct attributes, as they follow an element's name.
juce::String attributeList (int count)
{
    return count > 0 ? attributeElements (count, count).fromFirstOccurrenceOf ("<E", false, false).dropLastCharacters (2)
                     : juce::String();
}
} // namespace

// A state the plug-in takes comes back from its own save, whatever bound it
// reaches. For each bound, a chunk grows by one unit at a time (found by
// halving) until it is refused: the largest taken is at the limit. It and
// the one below load, save and load again into another processor with the
// same parameters and the same save; one more is refused and changes
// nothing. Each chunk also learns every controller and names its preset, so
// that its save carries all a save adds. Saved as a user preset, under the
// longest name that may be typed, each comes back from the file too.
TEST_F (State, StatesAtEveryLimitComeBackFromTheirSave)
{
    using namespace vorlaps::safexml;

    juce::String learnt ("<MIDILEARN>");
    for (int c = 0; c < 128; ++c)
        learnt << "<MAP cc=\"" << c << "\" param=\"" << processor.parameterList[(size_t) c % processor.parameterList.size()]->getParameterID() << "\"/>";
    learnt << "</MIDILEARN><UISTATE presetName=\"at the limit\" presetSource=\"user:/tmp/limit.xml\" presetDirty=\"1\""
              " activeView=\"2\"/>";

    const auto chunk = [&] (const juce::String& inside, bool onRoot = false)
    {
        return chunkOf ("<PARAMS" + (onRoot ? inside : juce::String()) + "><PARAM id=\"drive\" value=\"20.0\"/>"
                        "<PARAM id=\"filterAttack\" value=\"0\"/><PARAM id=\"octave\" value=\"-1\"/>"
                        + (onRoot ? juce::String() : inside) + learnt + "</PARAMS>");
    };

    // Each set of parameters, PARAMs that name them, foreign elements and the
    // map: 1 + 82 + 130 elements and 2 * 82 + 2 * 128 + 4 attributes. The
    // preset's name on the root belongs to the preset file alone, which
    // holds far fewer: a chunk at its limit has no room for it and needs none.
    const int savedElements = 1 + 82 + 130;
    const int savedAttributes = 2 * 82 + 2 * 128 + 4;
    // What else a save takes of the start tags' bytes: these, and room for
    // a preset name and source, far less than this.
    const std::size_t room = 64 << 10;

    const struct Case
    {
        const char* bound;
        std::function<juce::String (int)> inside;
        int lowest, highest;
        int expected;   // the largest taken, when the bound fixes it; else at least -expected
        bool onRoot = false;   // inside goes into the root's start tag
    } cases[] {
        { "elements", [] (int n) { return juce::String::repeatedString ("<E/>", n); },
          0, maxElements, maxElements - savedElements },
        { "attributes in all", [] (int n) { return attributeElements (n, 32); },
          0, maxAttributes, maxAttributes - savedAttributes },
        { "attributes on a foreign element", [] (int n) { return attributeElements (n, 1000); },
          1, 1000, maxAttributesPerElement },
        { "attributes on a PARAM without a value, which a save fills in",
          [] (int n) { return "<PARAM id=\"lfo1Depth\"" + attributeElements (n, 1000).substring (2); },
          1, 1000, maxAttributesPerElement - 2 },
        { "tag text", [] (int n) { return "<E a=\"" + juce::String::repeatedString ("x", n) + "\"/>"; },
          0, (int) maxTagBytes, -(int) (maxTagBytes - room) },
        { "tag text the writer escapes", [] (int n) { return "<E a='" + juce::String::repeatedString ("\"", n) + "'/>"; },
          0, (int) maxTagBytes, -(int) (maxTagBytes - room) / 6 },   // &quot;
        { "text between tags", [] (int n) { return "<E>" + juce::String::repeatedString ("t", n) + "</E>"; },
          0, (int) maxTextBytes, -(int) (maxTextBytes - 64) },
        { "attributes on a PARAM that repeats an id without a value, which a save fills in",
          [] (int n) { return "<PARAM id=\"octave\"" + attributeList (n) + "/>"; },
          1, 1000, maxAttributesPerElement - 2 },
        { "PARAMs that repeat an id without a value, which a save fills in",
          [] (int n) { return juce::String::repeatedString ("<PARAM id=\"octave\"/>", n); },
          0, maxElements, (maxAttributes - savedAttributes) / 2 },
        { "attributes on the root, which a preset file adds its name to", attributeList,
          0, 1000, maxAttributesPerElement - 1, true },
        { "elements deep in the tree, which a preset file indents",
          [] (int n)
          {
              return juce::String::repeatedString ("<D>", 58)
                   + juce::String::repeatedString ("<E a=\"" + juce::String::repeatedString ("x", 250) + "\"/>", n)
                   + juce::String::repeatedString ("</D>", 58);
          },
          0, maxElements, -2000 },
    };

    VorlapsAudioProcessor probe;
    const auto taken = [&] (const juce::MemoryBlock& block)
    {
        probe.stateJustRestored = false;
        restore (probe, block);
        return probe.stateJustRestored.load();
    };

    const auto values = [] (VorlapsAudioProcessor& p)
    {
        std::vector<float> v;
        for (auto* param : p.parameterList)
            v.push_back (param->getValue());
        return v;
    };

    // The state saved as the editor saves a user preset, read back as the
    // editor reads one, and applied to a fresh processor: the same sound, and
    // a save of that which loads again.
    const juce::TemporaryFile presetFile (".xml");
    const auto longestName = juce::String::repeatedString (juce::String::charToString (0x100000),
                                                           VorlapsAudioProcessor::maxPresetNameLength);
    const auto comesBackFromPresetFile = [&] (VorlapsAudioProcessor& from)
    {
        auto xml = from.captureStateXml();
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (vorlaps::presets::writePresetFile (presetFile.getFile(), *xml, longestName));

        const auto read = readFile (presetFile.getFile());
        ASSERT_EQ (read.problem, Problem::none) << describe (read.problem) << " (" << presetFile.getFile().getSize() << " bytes)";
        EXPECT_TRUE (sameTree (*read.xml, *juce::parseXML (presetFile.getFile())));
        VorlapsAudioProcessor loaded, again;
        ASSERT_TRUE (loaded.applyStateXml (*read.xml));
        EXPECT_EQ (values (loaded), values (from));

        loaded.setPresetInfo (longestName, from.getPresetSource());
        restore (again, save (loaded));
        EXPECT_TRUE (again.stateJustRestored.load());
        EXPECT_EQ (values (again), values (from));
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bound);
        const auto chunkOfCase = [&] (int n) { return chunk (c.inside (n), c.onRoot); };
        ASSERT_TRUE (taken (chunkOfCase (c.lowest)));
        ASSERT_FALSE (taken (chunkOfCase (c.highest + 1)));

        int low = c.lowest, high = c.highest + 1;   // taken, refused
        while (high - low > 1)
        {
            const int mid = low + (high - low) / 2;

            if (taken (chunkOfCase (mid)))
                low = mid;
            else
                high = mid;
        }

        if (c.expected >= 0)
        {
            EXPECT_EQ (low, c.expected);
        }
        else
        {
            EXPECT_GE (low, -c.expected);
        }

        for (const int n : { low, low - 1 })
        {
            SCOPED_TRACE (n);
            VorlapsAudioProcessor first, second;
            restore (first, chunkOfCase (n));
            ASSERT_TRUE (first.stateJustRestored.load());
            EXPECT_FLOAT_EQ (raw (first, "drive"), 20.0f);

            const auto saved = save (first);
            const auto savedText = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, (int) saved.getSize() - 9);
            EXPECT_TRUE (sameTree (*parse (savedText).xml, *juce::parseXML (savedText)));
            restore (second, saved);
            ASSERT_TRUE (second.stateJustRestored.load());
            EXPECT_EQ (values (second), values (first));
            EXPECT_EQ (second.getPresetName(), "at the limit");
            EXPECT_EQ (second.ccToParameter[127].load(), (int) (127 % first.parameterList.size()));
            EXPECT_EQ (save (second), saved);

            comesBackFromPresetFile (first);
        }

        VorlapsAudioProcessor target;
        const Untouched untouched (target);
        const auto before = save (target);
        restore (target, chunkOfCase (low + 1));
        EXPECT_TRUE (untouched.check());
        EXPECT_EQ (save (target), before);
    }
}

namespace
{
// The process on a UTF-8 locale for as long as it lives, as JUCE leaves it
// once an editor has shaped text.
struct Utf8Locale
{
    Utf8Locale() : previous (std::setlocale (LC_ALL, nullptr)) { std::setlocale (LC_ALL, "C.UTF-8"); }
    ~Utf8Locale() { std::setlocale (LC_ALL, previous.c_str()); }
    std::string previous;
};
} // namespace

// Bytes that are no UTF-8 of their own, or a character some locales call
// white space, where markup begins or ends: in text before a comment,
// inside a comment, in an end tag, in CDATA, in a processing instruction,
// in a value before its quote and after a name. A reader that walks
// characters where another walked bytes finds elements, attributes or
// values that the other did not count. Each chunk is refused with nothing
// changed, or taken, and then its save and the preset file written from it
// load again with the same sound.
TEST_F (State, BytesNextToMarkupAreRefusedOrComeBackFromTheirSave)
{
    const Utf8Locale locale;

    const juce::String drive ("<PARAM id=\"drive\" value=\"20.0\"/>");
    const juce::String cutoff ("<PARAM id=\"filterCutoff\" value=\"30\"/>");

    const struct { const char* context; juce::String text; } contexts[] {
        { "text before a comment", "<PARAMS>" + drive + "x@<!--" + cutoff + "--></PARAMS>" },
        { "text before comments that nest", "<PARAMS>" + drive + juce::String::repeatedString ("@<!--<x>", 200) + "--></PARAMS>" },
        { "inside a comment", "<PARAMS>" + drive + "<!--@-->" + cutoff + "<!----></PARAMS>" },
        { "an end tag", "<PARAMS>" + drive + "<E>x</E@>" + cutoff + "</PARAMS>" },
        { "the root's end tag", "<PARAMS>" + drive + "</PARAMS@>" },
        { "CDATA", "<PARAMS>" + drive + "<![CDATA[@]]>" + cutoff + "<![CDATA[]]></PARAMS>" },
        { "a processing instruction", "<?pi @?><PARAMS>" + drive + "</PARAMS><?pi?><PARAMS>" + cutoff + "</PARAMS>" },
        { "a value before its quote", "<PARAMS>" + drive + "<PARAM id=\"outputGain\" value=\"-@\"/></PARAMS>" },
        { "a value before its quote, then another", "<PARAMS>" + drive + "<PARAM id=\"filterCutoff\" value=\"20@\" value=\"30\"/></PARAMS>" },
        { "after an element's name", "<PARAMS>" + drive + "<PARAM@ id=\"filterCutoff\" value=\"30\"/></PARAMS>" },
        { "after an attribute's name", "<PARAMS>" + drive + "<PARAM id=\"filterCutoff\" value=\"20\" x@ value=\"30\"/></PARAMS>" },
        { "after an attribute's name and its '='", "<PARAMS>" + drive + "<PARAM id@=\"filterCutoff\" value=\"30\"/></PARAMS>" },
    };
    const struct { const char* name; const char* bytes; } inserts[] {
        { "C3", "\xc3" }, { "F1", "\xf1" }, { "C9", "\xc9" }, { "B6", "\xb6" }, { "U+2000", "\xe2\x80\x80" },
        { "1000 F1", nullptr },
    };

    const juce::TemporaryFile presetFile (".xml");
    int taken = 0;

    for (const auto& context : contexts)
    {
        for (const auto& insert : inserts)
        {
            SCOPED_TRACE (juce::String (context.context) + ", " + insert.name);
            const std::string bytes = insert.bytes != nullptr ? insert.bytes : std::string (1000, '\xf1');
            auto text = context.text.toStdString();
            for (auto pos = text.find ('@'); pos != std::string::npos; pos = text.find ('@', pos + bytes.size()))
                text.replace (pos, 1, bytes);

            bool wasTaken = false;
            EXPECT_TRUE (refusedOrComesBack (text, presetFile.getFile(), wasTaken));
            taken += wasTaken ? 1 : 0;
        }
    }

    RecordProperty ("taken", taken);
}

// A tree applied as it is (not read from text) may nest deeper than the
// reader takes: the save measure counts the depth of its saves too, so it
// is refused with nothing changed, and one at the limit comes back.
TEST_F (State, ATreeThatNestsDeeperThanTheReaderTakesIsRefused)
{
    const auto nestedPreset = [] (int openElements)
    {
        auto root = std::make_unique<juce::XmlElement> ("PARAMS");
        auto* param = root->createNewChildElement ("PARAM");
        param->setAttribute ("id", "drive");
        param->setAttribute ("value", 20.0);

        auto* inner = root.get();
        for (int level = 1; level <= openElements; ++level)   // the last is empty, and so not open
            inner = inner->createNewChildElement ("x");

        return root;
    };

    const Untouched untouched (processor);
    EXPECT_FALSE (processor.applyStateXml (*nestedPreset (vorlaps::safexml::maxDepth + 1)));
    EXPECT_TRUE (untouched.check());

    ASSERT_TRUE (processor.applyStateXml (*nestedPreset (vorlaps::safexml::maxDepth)));
    VorlapsAudioProcessor other;
    restore (other, save (processor));
    EXPECT_TRUE (other.stateJustRestored.load());
    EXPECT_FLOAT_EQ (raw (other, "drive"), 20.0f);
}
