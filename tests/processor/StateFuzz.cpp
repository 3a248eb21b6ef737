// Random and mutated state chunks: setStateInformation must absorb every one
// of them without crashing, and the parameters must stay inside their ranges.

#include "presets/PresetFile.h"
#include "processor/PluginProcessor.h"
#include "processor/SafeXml.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

TEST (StateFuzz, RandomAndMutatedChunksAreAbsorbed)
{
    VorlapsAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    processor.ccToParameter[7] = 3;
    processor.setPresetInfo ("seed", "factory:init_saw.xml");

    juce::MemoryBlock valid;
    processor.getStateInformation (valid);

    std::mt19937 rng (20261212);
    std::uniform_int_distribution<int> byte (0, 255);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock chunk;
        switch (round % 4)
        {
            case 0: // pure noise
            {
                const int n = (int) (rng() % 300);
                for (int i = 0; i < n; ++i)
                {
                    const auto b = (char) byte (rng);
                    chunk.append (&b, 1);
                }
                break;
            }
            case 1: // a valid chunk with flipped bytes
            {
                chunk = valid;
                auto* data = static_cast<juce::uint8*> (chunk.getData());
                const int flips = 1 + (int) (rng() % 16);
                for (int i = 0; i < flips; ++i)
                    data[rng() % chunk.getSize()] = (juce::uint8) byte (rng);
                break;
            }
            case 2: // a valid chunk cut short
                chunk = valid;
                chunk.setSize (rng() % valid.getSize());
                break;
            default: // valid XML with wild values
            {
                const char* values[] { "nan", "inf", "-inf", "1e39", "-1e39", "", "abc", "99999", "-5", "0x10" };
                const char* ids[] { "drive", "octave", "filterCutoff", "mod1Dest", "legato", "glideTime", "x" };
                juce::String xml ("<PARAMS>");
                for (int i = 0; i < 10; ++i)
                    xml << "<PARAM id=\"" << ids[rng() % 7] << "\" value=\"" << values[rng() % 10] << "\"/>";
                xml << "<MIDILEARN><MAP cc=\"" << (int) (rng() % 300) - 50 << "\" param=\"" << ids[rng() % 7]
                    << "\"/></MIDILEARN><UISTATE activeView=\"" << values[rng() % 10] << "\"/></PARAMS>";
                juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), chunk);
                break;
            }
        }

        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.processBlock (buffer, midi);

        if (round % 100 == 0)
            for (auto* p : processor.parameterList)
            {
                const float v = p->getValue();
                ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getParameterID();
            }
    }
}

namespace
{
int depthOf (const juce::XmlElement& root)
{
    // Breadth first, so that measuring needs no recursion either.
    int depth = 0;
    juce::Array<const juce::XmlElement*> level { &root };
    while (! level.isEmpty())
    {
        ++depth;
        juce::Array<const juce::XmlElement*> next;
        for (auto* e : level)
            for (auto* child : e->getChildIterator())
                if (! child->isTextElement())
                    next.add (child);
        level.swapWith (next);
    }
    return depth;
}

juce::MemoryBlock chunkOfText (const juce::String& text)
{
    juce::MemoryBlock block;
    const auto length = (juce::uint32) text.getNumBytesAsUTF8();
    block.append ("VC2!", 4);
    const auto le = juce::ByteOrder::swapIfBigEndian (length);
    block.append (&le, 4);
    block.append (text.toRawUTF8(), length);
    block.append ("", 1);
    return block;
}
} // namespace

TEST (StateFuzz, DeepAndOversizeChunksChangeNothing)
{
    VorlapsAudioProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    processor.apvts.getParameter ("drive")->setValueNotifyingHost (0.3f);
    processor.setPresetInfo ("kept", "factory:kept.xml");
    const float drive = processor.apvts.getParameter ("drive")->getValue();

    const auto repeat = [] (const char* s, int n) { return juce::String::repeatedString (s, n); };
    const juce::String param ("<PARAM id=\"drive\" value=\"20.0\"/>");

    const struct { const char* name; juce::String text; } cases[] {
        { "nested in PARAMS", "<PARAMS>" + param + repeat ("<x>", 200000) + repeat ("</x>", 200000) + "</PARAMS>" },
        { "nested in a learn map", "<PARAMS>" + param + "<MIDILEARN>" + repeat ("<MAP>", 100000) + "</MIDILEARN></PARAMS>" },
        { "nested and never closed", "<PARAMS>" + param + repeat ("<x a=\"1\">", 150000) },
        { "nested between comments", "<PARAMS>" + param + repeat ("<x><!-- </x> -->", 100000) + "</PARAMS>" },
        { "nested in an entity name", "<PARAMS>" + param + "&" + repeat ("<x>", 100000) + ";</PARAMS>" },
        { "nested in a DOCTYPE entity", "<!DOCTYPE PARAMS [<!ENTITY e \"" + repeat ("&lt;x>", 10) + "\">]><PARAMS>" + param + "&e;</PARAMS>" },
        { "65 levels", "<PARAMS>" + param + repeat ("<x>", 64) + repeat ("</x>", 64) + "</PARAMS>" },
        { "oversize", "<PARAMS>" + param + "</PARAMS>" + repeat (" ", 16 << 20) },
    };

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;

    for (const auto& c : cases)
    {
        const auto chunk = chunkOfText (c.text);
        processor.stateJustRestored = false;
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.processBlock (buffer, midi);
        EXPECT_EQ (processor.apvts.getParameter ("drive")->getValue(), drive) << c.name;
        EXPECT_EQ (processor.getPresetName(), "kept") << c.name;
        EXPECT_FALSE (processor.stateJustRestored.load()) << c.name;
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    VorlapsAudioProcessor other;
    other.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (other.apvts.getParameter ("drive")->getValue(), drive);
    EXPECT_EQ (other.getPresetName(), "kept");
}

TEST (StateFuzz, NestingIsTakenUpToTheLimitWhateverStandsBetweenTheTags)
{
    // Elements opened and closed at random, among empty elements, comments,
    // CDATA, references and text that hold markup: taken when no more than
    // the limit are open at once and all are closed, and then no deeper.
    using vorlaps::safexml::Problem;
    const char* between[] { "<b/>", "<!-- <a> -->", "<![CDATA[<a>]]>", "&lt;a&gt;", "x", " ", "<b c='&lt;a>'/>", "<?pi <a>?><b/>" };
    std::mt19937 rng (99);
    int taken = 0;

    for (int round = 0; round < 20000; ++round)
    {
        juce::String text ("<r>");
        int open = 1, deepest = 1;

        for (int i = 50 + (int) (rng() % 400); --i >= 0;)
        {
            const auto pick = rng() % 8;

            if (pick < 3)
            {
                text << "<a>";
                deepest = juce::jmax (deepest, ++open);
            }
            else if (pick == 3 && open > 1)
            {
                text << "</a>";
                --open;
            }
            else
            {
                text << between[rng() % std::size (between)];
            }
        }

        const bool closed = rng() % 2 == 0;
        if (closed)
            text << juce::String::repeatedString ("</a>", open - 1) << "</r>";

        const auto parsed = vorlaps::safexml::parse (text);
        const auto expected = deepest > vorlaps::safexml::maxDepth ? Problem::tooDeep : closed ? Problem::none : Problem::notXml;
        ASSERT_EQ (parsed.problem, expected) << text;

        if (parsed.xml != nullptr)
        {
            ++taken;
            // An empty element below the deepest open one is a level more.
            ASSERT_LE (depthOf (*parsed.xml), vorlaps::safexml::maxDepth + 1) << text;
        }
    }

    EXPECT_GT (taken, 100);
}

TEST (StateFuzz, EverythingJuceWritesPassesTheDepthCheck)
{
    // Trees with awkward names and values, as JUCE writes them: none of them
    // may be refused, or a saved preset or project would not load again.
    std::mt19937 rng (5);
    const juce::String awkward[] { "<", ">", "&", "\"", "'", "]]>", "-->", "<!--", "?>", "\t", "\r\n", "\x01",
                                   juce::String::fromUTF8 ("\xc3\xa9\xe2\x80\x94\xf0\x9f\x8e\xb9"), "&amp;", "a b" };

    for (int round = 0; round < 2000; ++round)
    {
        juce::ValueTree root ("PARAMS");
        auto node = root;
        const int depth = 1 + (int) (rng() % 63);
        for (int level = 1; level < depth; ++level)
        {
            juce::String value;
            for (int i = 0; i < 4; ++i)
                value << awkward[rng() % std::size (awkward)];
            node.setProperty ("v" + juce::String (level), value, nullptr);
            juce::ValueTree child (level % 2 ? "PARAM" : "x.y-z_1");
            node.appendChild (child, nullptr);
            node = child;
        }

        const auto xml = root.createXml();
        const auto text = xml->toString();
        ASSERT_EQ (vorlaps::safexml::parse (text).problem, vorlaps::safexml::Problem::none) << text;
    }
}

// Mutated chunks with repeated, escaped, missing and out-of-range attributes,
// foreign elements and long text: whatever the plug-in takes comes back from
// its save with the same parameters, and saves the same again.
TEST (StateFuzz, WhateverIsTakenComesBackFromItsSave)
{
    VorlapsAudioProcessor first, second;
    first.ccToParameter[7] = 3;
    first.setPresetInfo ("seed", "factory:init_saw.xml");

    juce::MemoryBlock valid;
    first.getStateInformation (valid);
    const auto base = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize())
                          ->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    const char* ids[] { "drive", "octave", "filterAttack", "lfo1Depth", "mod1Dest", "legato", "x", "" };
    const char* values[] { "0", "0.5", "-1", "12.0", "1e39", "nan", "", "abc", "&#48;.25", "3.000000000000000000001" };
    const juce::String awkward[] { "\"", "'", "&amp;", "&lt;", ">", "&#9;", "&#10;", "\\", "^",
                                   juce::String::fromUTF8 ("\xc3\xa9\xe2\x80\x94\xf0\x9f\x8e\xb9"), "x" };
    std::mt19937 rng (31);
    const auto pick = [&] (auto& array) -> const auto& { return array[rng() % std::size (array)]; };
    const auto awkwardText = [&] (int n)
    {
        juce::String text;
        for (int i = 0; i < n; ++i)
            text << pick (awkward);
        return text.replace ("'", "&apos;");
    };

    const juce::TemporaryFile presetFile (".xml");
    const auto longestName = juce::String::repeatedString (juce::String::charToString (0x100000),
                                                           VorlapsAudioProcessor::maxPresetNameLength);
    int taken = 0;

    for (int round = 0; round < 600; ++round)
    {
        auto text = base;
        const int edits = 1 + (int) (rng() % 6);

        for (int e = 0; e < edits; ++e)
        {
            juce::String piece;
            switch (rng() % 8)
            {
                case 0: piece << "<PARAM id=\"" << pick (ids) << "\" value=\"" << pick (values) << "\"/>"; break;
                case 1: piece << "<PARAM id=\"" << pick (ids) << "\" v" << (int) (rng() % 3) << "='" << awkwardText (5) << "'/>"; break;
                case 2: piece << "<PARAM id=\"" << pick (ids) << "\" value=\"0.5\" value=\"" << pick (values) << "\"/>"; break;
                case 3: piece << "<E a='" << awkwardText ((int) (rng() % 2000)) << "'><F/>text &amp; more</E>"; break;
                case 4: piece << "<UISTATE presetName='" << awkwardText ((int) (rng() % 50)) << "' activeView=\"2\"/>"; break;
                case 5: piece << "<E" << (int) (rng() % 70) << " " << awkwardText (1) << "=\"1\"/>"; break;
                case 6:   // a PARAM without a value, with up to as many attributes as an element may hold
                {
                    piece << "<PARAM id=\"" << pick (ids) << "\"";
                    for (int a = 60 + (int) (rng() % 6); --a >= 0;)
                        piece << " a" << a << "=\"1\"";
                    piece << "/>";
                    break;
                }
                default:   // PARAMs without a value, repeated
                    piece << juce::String::repeatedString ("<PARAM id=\"" + juce::String (pick (ids)) + "\"/>", (int) (rng() % 2400));
                    break;
            }

            // Among the root's children, after its start tag.
            const int at = text.indexOf (">") + 1;
            text = text.substring (0, at) + piece + text.substring (at);
        }

        juce::MemoryBlock chunk;
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
        chunk.append ("VC2!", 4);
        chunk.append (&length, 4);
        chunk.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
        chunk.append ("", 1);

        first.stateJustRestored = false;
        first.setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (! first.stateJustRestored.load())
            continue;

        ++taken;
        juce::MemoryBlock saved, again;
        first.getStateInformation (saved);
        second.stateJustRestored = false;
        second.setStateInformation (saved.getData(), (int) saved.getSize());
        ASSERT_TRUE (second.stateJustRestored.load()) << text;

        // Within a rounding: JUCE does not apply a value that lies that
        // close to the parameter's current one.
        for (size_t i = 0; i < first.parameterList.size(); ++i)
            ASSERT_NEAR (second.parameterList[i]->getValue(), first.parameterList[i]->getValue(), 1.0e-6f)
                << first.parameterList[i]->getParameterID() << " in " << text;

        second.getStateInformation (again);
        ASSERT_TRUE (again == saved) << text;

        // Saved as a user preset, under the longest name that may be typed,
        // read as the editor reads a preset file and applied: the same sound.
        auto preset = first.captureStateXml();
        ASSERT_TRUE (vorlaps::presets::writePresetFile (presetFile.getFile(), *preset, longestName));
        const auto read = vorlaps::safexml::readFile (presetFile.getFile());
        ASSERT_NE (read.xml, nullptr) << text;
        ASSERT_TRUE (second.applyStateXml (*read.xml)) << text;
        for (size_t i = 0; i < first.parameterList.size(); ++i)
            ASSERT_NEAR (second.parameterList[i]->getValue(), first.parameterList[i]->getValue(), 1.0e-6f)
                << first.parameterList[i]->getParameterID() << " in " << text;
    }

    EXPECT_GT (taken, 100);
}

// Saved states, mutated byte by byte where a reader of bytes and one of
// characters part ways: bytes of 0x80 and up, zero bytes, the markup
// characters, and the starts and ends of comments, CDATA and processing
// instructions. Each is refused with nothing changed, or taken, and then
// the parameters are the same after loading its own save and after loading
// the preset file written from it.
TEST (StateFuzz, MutatedSavesAreRefusedOrComeBackFromTheirSave)
{
    VorlapsAudioProcessor seed;
    for (int c = 0; c < 128; c += 3)
        seed.ccToParameter[(size_t) c] = c % (int) seed.parameterList.size();
    seed.setPresetInfo (juce::String::fromUTF8 ("caf\xc3\xa9 \xe2\x80\x94 <&> \"q\""), "user:/tmp/a 'b'.xml");
    seed.apvts.getParameter ("filterCutoff")->setValueNotifyingHost (0.3f);

    // The state's chunk, and its preset file (laid out, its name on the root).
    const juce::TemporaryFile presetFile (".xml");
    std::vector<std::string> bases;
    {
        juce::MemoryBlock chunk;
        seed.getStateInformation (chunk);
        bases.emplace_back (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);

        auto xml = seed.captureStateXml();
        ASSERT_TRUE (vorlaps::presets::writePresetFile (presetFile.getFile(), *xml, seed.getPresetName()));
        bases.push_back (presetFile.getFile().loadFileAsString().toStdString());
    }

    const std::string tokens[] { std::string (1, '\0'), "<", ">", "&", ";", "\"", "'", "<!--", "-->", "]]>", "<![CDATA[",
                                 "<?", "?>", "&#", "&amp;", "=", " ", "/", "\xe2\x80\x80", "\xef\xbf\xbe", "\xed\xa0\x80",
                                 "\xc0\xbc", "\xf4\x90\x80\x80" };
    std::mt19937 rng (20261214);
    const auto mutate = [&] (std::string text)
    {
        for (int n = 1 + (int) (rng() % 3); --n >= 0;)
        {
            const auto at = (size_t) (rng() % text.size());

            switch (rng() % 4)
            {
                case 0:   text[at] = (char) (0x80 + rng() % 0x80); break;   // a byte of 0x80 and up in place of one
                case 1:   text.insert (at, 1, (char) (0x80 + rng() % 0x80)); break;
                case 2:   text.insert (at, tokens[rng() % std::size (tokens)]); break;
                default:  text.erase (at, 1 + rng() % 3); break;
            }
        }

        return text;
    };

    int taken = 0, refused = 0;

    for (int round = 0; round < 5000; ++round)
    {
        const auto text = mutate (bases[(size_t) round % bases.size()]);
        bool wasTaken = false;
        ASSERT_TRUE (refusedOrComesBack (text, presetFile.getFile(), wasTaken)) << round << ": " << text;
        (wasTaken ? taken : refused) += 1;
    }

    EXPECT_GT (taken, 50);
    EXPECT_GT (refused, 50);
}
