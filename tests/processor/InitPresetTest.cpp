/*
 * Checks the embedded factory preset files against the processor's parameter layout. init_saw.xml
 * must name all 82 parameters in layout order with a fresh processor's defaults, and applying it
 * must reset every parameter. The 63 other presets must name the 76 parameters left when six are
 * taken out, land their written values and leave those six as they were. A last test reads each
 * file as text and holds it to one line layout and one number format per parameter type. Each test
 * gets a fresh processor from the InitPreset fixture.
 */
#include "presets/Catalogue.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using vorlaps::presets::Catalogue;

namespace
{
// The parameters that every factory preset but "init_saw.xml" leaves alone.
const juce::StringArray omittedByPresets { "subRouting", "driveEnabled", "drivePosition",
                                           "filterEnabled", "lfoSyncBpm", "lfo1Retrig" };

juce::String presetText (const juce::String& xmlFileName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (Catalogue::resourceNameFor (xmlFileName).toRawUTF8(), size);
    // A name with no embedded resource gives an empty string, so callers see a missing file as
    // empty text.
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

std::unique_ptr<juce::XmlElement> presetXml (const juce::String& xmlFileName)
{
    return juce::parseXML (presetText (xmlFileName));
}

// Every embedded factory preset file other than the init preset.
juce::StringArray otherFactoryPresets()
{
    juce::StringArray files;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String file (BinaryData::originalFilenames[i]);
        // Files are filtered by extension and name alone: manifest.xml and init_saw.xml are left
        // out, and two of the tests assert the count.
        if (file.endsWith (".xml") && file != "manifest.xml" && file != "init_saw.xml")
            files.add (file);
    }
    return files;
}

class InitPreset : public ::testing::Test
{
protected:
    // Reads the value in the parameter's own units, not the normalised 0..1 that getValue gives.
    float raw (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    void setNormalised (juce::RangedAudioParameter* p, float normalised) { p->setValueNotifyingHost (normalised); }

    // Moves every parameter away from its default.
    void moveEveryParameter()
    {
        for (auto* p : processor.parameterList)
        {
            const float def = p->getDefaultValue();
            // A default above 0.5 moves to 0.1 and any other default to 0.9. The assert catches a
            // parameter whose steps snap the new value back onto its default, and a failure
            // returns from this helper only.
            setNormalised (p, def > 0.5f ? 0.1f : 0.9f);
            ASSERT_NE (p->getValue(), def) << p->getParameterID();
        }
    }

    juce::StringArray layoutIds() const
    {
        juce::StringArray ids;
        for (auto* p : processor.parameterList)
            ids.add (p->getParameterID());
        return ids;
    }

    static juce::StringArray idsIn (const juce::XmlElement& xml)
    {
        juce::StringArray ids;
        // Takes the id attribute of every direct child whatever its tag. A child without one adds
        // an empty string, and the list then no longer matches the layout.
        for (auto* child : xml.getChildIterator())
            ids.add (child->getStringAttribute ("id"));
        return ids;
    }

    VorlapsAudioProcessor processor;
};
} // namespace

TEST_F (InitPreset, NamesAllParametersInLayoutOrderWithTheDefaultsOfAFreshProcessor)
{
    const auto xml = presetXml ("init_saw.xml");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    ASSERT_EQ (processor.parameterList.size(), 82u);
    EXPECT_EQ (idsIn (*xml), layoutIds());

    int i = 0;
    for (auto* child : xml->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        EXPECT_TRUE (child->hasTagName ("PARAM")) << id;
        ASSERT_TRUE (child->hasAttribute ("value")) << id;
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), raw (id)) << id;
        // i walks parameterList alongside the children, which lines up only because the ids were
        // just compared in layout order.
        auto* p = processor.parameterList[(size_t) i++];
        EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << id; // a fresh processor sits at its defaults
    }
}

TEST_F (InitPreset, ApplyingItReturnsEveryParameterToItsDefault)
{
    moveEveryParameter();

    const auto xml = presetXml ("init_saw.xml");
    ASSERT_NE (xml, nullptr);
    processor.applyStateXml (*xml);

    const VorlapsAudioProcessor fresh;
    for (size_t i = 0; i < processor.parameterList.size(); ++i)
    {
        auto* p = processor.parameterList[i];
        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1.0e-6f) << p->getParameterID();
        // The tolerance scales with the value: a raw 20000 allows about 2.0, and a raw 0 allows
        // 1.0e-4.
        EXPECT_NEAR (raw (p->getParameterID()), fresh.parameterList[i]->convertFrom0to1 (fresh.parameterList[i]->getDefaultValue()),
                     1.0e-4f * (std::abs (raw (p->getParameterID())) + 1.0f))
            << p->getParameterID();
    }
    // Applying the preset leaves the processor not marked as changed.
    EXPECT_FALSE (processor.presetDirty.load());
}

TEST_F (InitPreset, OtherFactoryPresetsNameTheSeventySixParametersInLayoutOrder)
{
    auto expected = layoutIds();
    for (const auto& id : omittedByPresets)
    {
        ASSERT_TRUE (expected.contains (id)) << id;
        expected.removeString (id);
    }
    // The 82 parameters in the layout, less the six omitted, leave 76.
    ASSERT_EQ (expected.size(), 76);

    const auto files = otherFactoryPresets();
    ASSERT_EQ (files.size(), 63);
    for (const auto& file : files)
    {
        const auto xml = presetXml (file);
        ASSERT_NE (xml, nullptr) << file;
        EXPECT_EQ (idsIn (*xml), expected) << file;
    }
}

TEST_F (InitPreset, OtherFactoryPresetsLandTheirValuesAndLeaveTheSixOmittedAlone)
{
    // The six at values other than their defaults, as a player may have set them.
    const std::vector<std::pair<juce::String, float>> kept {
        { "subRouting", 1.0f }, { "driveEnabled", 0.0f }, { "drivePosition", 1.0f },
        { "filterEnabled", 0.0f }, { "lfoSyncBpm", 97.0f }, { "lfo1Retrig", 1.0f },
    };
    for (const auto& [id, value] : kept)
    {
        auto* p = processor.apvts.getParameter (id);
        // convertTo0to1 turns the plain value, such as 97 for lfoSyncBpm, into the normalised one
        // the setter takes. The assert confirms it landed exactly before any preset is applied.
        setNormalised (p, p->convertTo0to1 (value));
        ASSERT_FLOAT_EQ (raw (id), value) << id;
    }

    for (const auto& file : otherFactoryPresets())
    {
        const auto xml = presetXml (file);
        ASSERT_NE (xml, nullptr) << file;
        // Every preset is applied in turn to the same processor, so the six must survive all the
        // loads one after another.
        processor.applyStateXml (*xml);

        for (const auto& [id, value] : kept)
            EXPECT_FLOAT_EQ (raw (id), value) << file << " " << id;

        for (auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute ("id");
            auto* p = processor.apvts.getParameter (id);
            ASSERT_NE (p, nullptr) << file << " " << id;
            const auto written = (float) child->getDoubleAttribute ("value");
            const auto range = p->getNormalisableRange();
            // The tolerance is 1.0e-5 of the full range, for example 0.2 for a range of 0 to
            // 20000.
            EXPECT_NEAR (raw (id), written, 1.0e-5f * (range.end - range.start)) << file << " " << id;
        }
    }
}

namespace
{
enum class Kind { Float, Choice, Switch };

Kind kindOf (juce::RangedAudioParameter* p)
{
    // Choice is tested before Bool, and every other parameter type is treated as Float.
    if (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr)
        return Kind::Choice;
    if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
        return Kind::Switch;
    return Kind::Float;
}

bool isInteger (const juce::String& s)
{
    const auto body = s.startsWith ("-") ? s.substring (1) : s;
    // One optional leading minus, then at least one digit and nothing else: "+1", " 1", "1e3", "-"
    // and "" fail.
    return body.isNotEmpty() && body.containsOnly ("0123456789");
}

// A float written with at least one decimal: "0.0", "-60.0", "0.005".
bool isDecimal (const juce::String& s)
{
    const auto body = s.startsWith ("-") ? s.substring (1) : s;
    // The dot must have a digit before and after it. "1.0.0" has its first dot at index 1 and is
    // all digits once dots are removed, but a second dot at index 3 makes it fail.
    const auto dot = body.indexOfChar ('.');
    return dot > 0 && dot < body.length() - 1 && body.removeCharacters (".").containsOnly ("0123456789")
        && body.indexOfChar (dot + 1, '.') < 0;
}
} // namespace

TEST_F (InitPreset, FactoryFilesFollowTheFactoryTextLayout)
{
    juce::StringArray files { "init_saw.xml" };
    files.addArray (otherFactoryPresets());
    ASSERT_EQ (files.size(), 64);

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.toStdString());
        const auto text = presetText (file);
        ASSERT_TRUE (text.isNotEmpty());
        EXPECT_FALSE (text.containsChar ('\r'));
        EXPECT_TRUE (text.endsWith ("</PARAMS>\n"));

        // The final newline leaves an empty last token, which is asserted and then dropped.
        auto lines = juce::StringArray::fromTokens (text, "\n", "");
        ASSERT_EQ (lines[lines.size() - 1], ""); // the final newline
        lines.remove (lines.size() - 1);

        ASSERT_GE (lines.size(), 3);
        EXPECT_EQ (lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        EXPECT_EQ (lines[1], "<PARAMS>");
        EXPECT_EQ (lines[lines.size() - 1], "</PARAMS>");

        for (int i = 2; i < lines.size() - 1; ++i)
        {
            const auto& line = lines[i];
            const auto id = line.fromFirstOccurrenceOf ("<PARAM id=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto value = line.fromFirstOccurrenceOf ("\" value=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            // Rebuilding the line from its own id and value makes any other indent, spacing,
            // attribute order or extra attribute fail the compare.
            EXPECT_EQ (line, "  <PARAM id=\"" + id + "\" value=\"" + value + "\"/>");

            auto* p = processor.apvts.getParameter (id);
            ASSERT_NE (p, nullptr) << line;
            switch (kindOf (p))
            {
                case Kind::Choice:
                    EXPECT_TRUE (isInteger (value)) << line;
                    EXPECT_GE (value.getIntValue(), 0) << line;
                    // A choice is written as its index, from 0 up to one less than the number of
                    // choices.
                    EXPECT_LT (value.getIntValue(), static_cast<juce::AudioParameterChoice*> (p)->choices.size()) << line;
                    break;
                case Kind::Switch:
                    EXPECT_TRUE (value == "0" || value == "1") << line;
                    break;
                case Kind::Float:
                {
                    // Floats must carry a decimal point, so "0" or "1e-05" fails here even where
                    // the number is right.
                    EXPECT_TRUE (isDecimal (value)) << line;
                    const auto range = p->getNormalisableRange();
                    const auto v = (float) value.getDoubleValue();
                    EXPECT_TRUE (v >= range.start && v <= range.end) << line; // nothing is clamped on loading
                    break;
                }
            }
        }
    }
}

TEST (FactoryTextLayoutChecks, TellIntegersFromDecimals)
{
    // The helpers are checked on their own, so the layout test cannot pass through a check that
    // accepts everything.
    for (const char* s : { "0", "2", "-1", "17" })
        EXPECT_TRUE (isInteger (s)) << s;
    for (const char* s : { "", "0.0", "1e3", "-", "+1", " 1" })
        EXPECT_FALSE (isInteger (s)) << s;
    for (const char* s : { "0.0", "-60.0", "0.005", "20000.0" })
        EXPECT_TRUE (isDecimal (s)) << s;
    for (const char* s : { "0", "-60", "1.", ".5", "1.0.0", "1e-05", "0.5f", "--1.0", "" })
        EXPECT_FALSE (isDecimal (s)) << s;
}
