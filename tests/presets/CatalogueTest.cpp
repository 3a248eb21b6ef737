/*
 * Tests for the preset catalogue. One group loads the embedded manifest through
 * Catalogue::loadFromManifest and checks it against a fixed table of categories, entries,
 * flagships and signature log lines. Another reads each signature pair and checks it against the
 * parameter values in the embedded preset XML, using rule tables that map a label and unit to a
 * parameter id. The rest feed hand-built manifest text or bytes to loadFromManifestText and
 * loadFromManifestData. Those tests check that bad input is logged, as captured by LogCapture, and
 * never fatal. Each test that inspects log lines holds its own LogCapture for the duration of the
 * load.
 */
#include "presets/Catalogue.h"
#include "processor/Parameters.h"
#include "support/LogCapture.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

using vorlaps::presets::Catalogue;

namespace juce
{
// Log lines in failure messages, one per line.
static void PrintTo (const StringArray& lines, std::ostream* os)
{
    *os << "[" << lines.joinIntoString ("\n ").toStdString() << "]";
}
} // namespace juce

namespace
{
using vorlaps::test::LogCapture;

// Joined into the expected "not available" log line, so the comparison holds only if the catalogue
// writes this same character between the two clauses.
const juce::String emDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
// Separator inside several shipped category names, as in "BASS " + middleDot + " REESE"; the name
// comparison needs it character for character.
const juce::String middleDot (juce::CharPointer_UTF8 ("\xc2\xb7"));

// Reads the bytes embedded under "manifest_xml". An absent resource gives an empty string, which
// parseXML rejects, so the form test then fails on its ASSERT_NE instead of reading a null
// pointer.
juce::String shippedManifestText()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("manifest_xml", size);
    return data != nullptr ? juce::String::fromUTF8 (data, size) : juce::String();
}

// A manifest around the given category elements.
juce::String manifest (const juce::String& body)
{
    // The loader reads nothing unless the root is presetManifest, so every hand-built case is
    // wrapped in this root with version 1.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presetManifest version=\"1\">\n" + body + "\n</presetManifest>\n";
}

// One category holding the given preset elements.
juce::String category (const juce::String& presets)
{
    // The category carries an id, a name and a count, so it logs no "missing id" or "missing name"
    // line; tests built on it see only the lines their own presets cause.
    return manifest ("<category id=\"c\" name=\"C\" displayCount=\"1\">" + presets + "</category>");
}

// One expected category of the shipped manifest: its id, display name, declared count and entry
// display names in manifest order.
struct CategoryRow
{
    const char* id;
    juce::String name;
    int displayCount;
    std::vector<const char*> displayNames;
};

// Compared by index, so the catalogue must keep the manifest's order of categories and entries.
// The counts add up to 4+8+5+7+5+11+3+6+3+8+4 = 64, the total checked below.
const std::vector<CategoryRow> shippedCategories {
    { "init", "INIT", 4, { "init", "init pd", "init reese", "init sub" } },
    { "bass-reese", "BASS " + middleDot + " REESE", 8,
      { "murk", "vorlap vision", "hollow point", "squelchwork", "diode dread", "foldback", "ghost in the patch", "iron bell" } },
    { "bass-sub", "BASS " + middleDot + " SUB & DEEP", 5, { "foundation", "wood sub", "knock", "lung", "slide" } },
    { "bass-pd", "BASS " + middleDot + " PD CHARACTER", 7,
      { "bone china", "sinepulse stab", "ironwood", "throb", "hollow pwm", "vowel", "phase pit" } },
    { "bass-aggressive", "BASS " + middleDot + " AGGRESSIVE", 5, { "snarl", "mover", "wob", "speaker", "concrete" } },
    { "leads", "LEADS", 11,
      { "acid", "crier", "sync lead", "whistle", "square buzz", "vibrato", "folded horn", "pressure", "ribbon", "reedy", "filter cry" } },
    { "keys", "KEYS", 3, { "glass ghost", "clav", "tine" } },
    { "drones", "DRONES", 6, { "tide", "cathedral", "bed", "beat pattern", "wind", "choir" } },
    { "percussion", "PERCUSSION", 3, { "kick", "snare body", "hat" } },
    { "fx", "FX", 8, { "lift", "drop", "modem", "sweep", "bell", "static", "air", "sonar" } },
    { "experimental", "EXPERIMENTAL", 4, { "whistle test", "broken radio", "cassette", "resonant wire" } },
};

// Spaces become underscores and ".xml" is appended, so "hollow point" maps to "hollow_point.xml".
// "init" and "glass ghost" are the two entries whose files are named otherwise.
juce::String expectedFileFor (const juce::String& displayName)
{
    if (displayName == "init")
        return "init_saw.xml";
    if (displayName == "glass ghost")
        return "fm_ghost.xml";
    return displayName.replaceCharacter (' ', '_') + ".xml";
}

// The shipped catalogue, read without its log lines reaching the test output.
Catalogue shippedCatalogue()
{
    // The capture must outlive the load so that the loader's lines go to it and not to the test
    // output; it is destroyed when the copy is returned.
    LogCapture quiet;
    return Catalogue::loadFromManifest();
}

// Lets an expected list mix plain literals with concatenations such as the emDash line in one
// braced list.
juce::StringArray linesOf (std::initializer_list<juce::String> lines)
{
    juce::StringArray array;
    for (const auto& line : lines)
        array.add (line);
    return array;
}

// The line the loader writes when a signature's pair count is neither 0 nor 6; for example, 4
// pairs gives "... has 4 signature pairs (expected 0 or 6)".
juce::String signatureLine (const Catalogue::Entry& entry)
{
    return "preset manifest: '" + entry.displayName + "' has " + juce::String ((int) entry.signature.size())
         + " signature pairs (expected 0 or 6)";
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The shipped manifest.

TEST (ShippedCatalogue, CategoriesEntriesAndFilesAreTheFactoryList)
{
    const auto catalogue = shippedCatalogue();

    // ASSERT rather than EXPECT: with differing sizes, the indexed loop below would read past the
    // end of one vector.
    ASSERT_EQ (catalogue.categories.size(), shippedCategories.size());
    for (size_t c = 0; c < shippedCategories.size(); ++c)
    {
        const auto& row = shippedCategories[c];
        const auto& category = catalogue.categories[c];
        SCOPED_TRACE (row.id);
        EXPECT_EQ (category.id, row.id);
        EXPECT_EQ (category.name, row.name);
        EXPECT_EQ (category.displayCount, row.displayCount);
        // The shipped data must keep its declared count equal to its real entry count, because the
        // loader itself never checks this (see DisplayCountReadsLikeAtoi).
        EXPECT_EQ (category.displayCount, (int) category.entries.size());

        ASSERT_EQ (category.entries.size(), row.displayNames.size());
        for (size_t e = 0; e < row.displayNames.size(); ++e)
        {
            const auto& entry = category.entries[e];
            EXPECT_EQ (entry.displayName, row.displayNames[e]);
            EXPECT_EQ (entry.xml, expectedFileFor (row.displayNames[e]));
            // Every shipped entry needs an embedded file, no preview, and a one-line description
            // that is not empty.
            EXPECT_TRUE (entry.available) << entry.xml;
            EXPECT_TRUE (entry.previewSrc.isEmpty()) << entry.xml;
            EXPECT_TRUE (entry.description.isNotEmpty()) << entry.xml;
            EXPECT_FALSE (entry.description.containsAnyOf ("\r\n")) << entry.xml;
        }
    }

    // The 64 is the sum of the counts in shippedCategories.
    EXPECT_EQ (catalogue.totalEntries(), 64);
}

TEST (ShippedCatalogue, SixFlagships)
{
    const auto catalogue = shippedCatalogue();

    juce::StringArray flagships;
    // Collected in allEntries order, so the expected list follows category order: two from
    // bass-reese, then bass-pd, bass-aggressive, leads and drones.
    for (const auto* entry : catalogue.allEntries())
        if (entry->flagship)
            flagships.add (entry->displayName);

    EXPECT_EQ (flagships, juce::StringArray ({ "murk", "vorlap vision", "bone china", "snarl", "acid", "tide" }));
}

TEST (ShippedCatalogue, SeventeenSignaturesAndTheirLogLinesAreTheOnlyLogOutput)
{
    // The capture starts before the load, so every line the loader writes lands in log.lines.
    LogCapture log;
    const auto catalogue = Catalogue::loadFromManifest();

    juce::StringArray expected;
    for (const auto* entry : catalogue.allEntries())
        if (! entry->signature.empty())
        {
            // No shipped signature has more than four pairs, so each signature that is not empty
            // falls short of the expected 6 and must produce exactly one log line.
            EXPECT_LE (entry->signature.size(), 4u) << entry->displayName;
            for (const auto& [label, value] : entry->signature)
            {
                // Upper case matches the labels in numberRules and choiceRules, which pairIsTrue
                // compares exactly.
                EXPECT_TRUE (label.isNotEmpty() && label == label.toUpperCase()) << label;
                EXPECT_TRUE (value.isNotEmpty()) << entry->displayName;
            }
            expected.add (signatureLine (*entry));
        }

    EXPECT_EQ (expected.size(), 17);
    // Equality of the whole list: any extra line, any missing line or any change in order fails
    // the test.
    EXPECT_EQ (log.lines, expected);
}

TEST (ShippedCatalogue, AllEntriesListsEveryEntryInOrderByAddress)
{
    const auto catalogue = shippedCatalogue();
    const auto all = catalogue.allEntries();

    // ASSERT, because the loop indexes all[i++] once per entry and would run past a shorter
    // vector.
    ASSERT_EQ ((int) all.size(), catalogue.totalEntries());
    size_t i = 0;
    for (const auto& category : catalogue.categories)
        for (const auto& entry : category.entries)
            EXPECT_EQ (all[i++], &entry);
}

TEST (ShippedCatalogue, ManifestTextKeepsItsFixedForm)
{
    const auto text = shippedManifestText();
    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "presetManifest");
    EXPECT_EQ (root->getStringAttribute ("version"), "1");
    // In the raw text the ampersand of a category name stays escaped; the parsed name in
    // shippedCategories holds a plain "&".
    EXPECT_TRUE (text.contains ("SUB &amp; DEEP"));
    EXPECT_TRUE (text.contains ("<!--"));
    EXPECT_FALSE (text.containsIgnoreCase ("<preview"));

    // Every preset element names its attributes in the order xml, flagship, displayName.
    int presets = 0;
    // A line-based check, which counts on each preset element starting its own line with all three
    // attributes on that line.
    for (const auto& line : juce::StringArray::fromLines (text))
        if (line.trim().startsWith ("<preset "))
        {
            ++presets;
            const auto xmlAt = line.indexOf ("xml=\"");
            const auto flagshipAt = line.indexOf ("flagship=\"");
            const auto nameAt = line.indexOf ("displayName=\"");
            // indexOf returns -1 for a missing attribute, so xmlAt > 0 requires xml to be present,
            // and a missing flagship or displayName breaks the chain of comparisons.
            EXPECT_TRUE (xmlAt > 0 && xmlAt < flagshipAt && flagshipAt < nameAt) << line;
            EXPECT_TRUE (line.contains ("flagship=\"true\"") || line.contains ("flagship=\"false\"")) << line;
        }
    // Must agree with the 64 entries the catalogue reports, so no preset element is written in
    // another layout that this scan would skip.
    EXPECT_EQ (presets, 64);
}

// ---------------------------------------------------------------------------------------------
// Signatures tell the truth about their preset's settings.

namespace
{
// Maps each PARAM's id to its value as a double; a repeated id keeps the last value. It returns an
// empty map when the resource is missing or does not parse, which the caller asserts against.
std::map<juce::String, double> presetValues (const juce::String& xmlFileName)
{
    std::map<juce::String, double> values;
    int size = 0;
    const char* data = BinaryData::getNamedResource (Catalogue::resourceNameFor (xmlFileName).toRawUTF8(), size);
    if (data == nullptr)
        return values;

    if (const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size)))
        for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");

    return values;
}

// A number with its unit, such as "700 hz", "1.2 khz", "-6 db", "78%" or "90°":
// the value, the unit and half a step of the last shown digit.
struct Reading
{
    double value = 0.0;
    juce::String unit;
    double halfStep = 0.5;
};

// strtod reads the leading number, the trimmed rest is the unit, and the digits after '.' set the
// half step. "1.2 khz" gives value 1.2, unit "khz" and halfStep 0.05; "700 hz" gives halfStep 0.5.
// With no leading number, value is 0 and the whole text becomes the unit.
Reading readNumber (const juce::String& text)
{
    Reading r;
    const char* start = text.toRawUTF8();
    char* end = nullptr;
    r.value = std::strtod (start, &end);
    // The characters strtod consumed, kept only to count the decimals.
    const juce::String number (start, (size_t) (end - start));
    r.unit = juce::String::fromUTF8 (end).trim();
    const int decimals = number.contains (".") ? number.length() - 1 - number.indexOf (".") : 0;
    r.halfStep = 0.5 * std::pow (10.0, -decimals);
    return r;
}

// A label can have several rules that differ by unit (CUTOFF in hz or khz, DETUNE in ct or hz); a
// rule applies only when both label and unit match. For example, "0.7 khz" scales to 700, "78%" to
// 0.78 and a glide in ms to a thousandth of its value.
struct NumberRule
{
    const char* label;
    const char* unit;
    double scale; // shown value * scale = raw value
    const char* paramId;
};

// Labels shown as a number: the parameter each one shows, in which unit.
const std::vector<NumberRule> numberRules {
    { "CUTOFF", "hz", 1.0, "filterCutoff" },
    { "CUTOFF", "khz", 1000.0, "filterCutoff" },
    { "RESO", "%", 0.01, "filterReso" },
    { "ENV", "st", 1.0, "filterEnvAmount" },
    { "DETUNE", "ct", 1.0, "osc2Detune" },
    { "DETUNE", "hz", 1.0, "osc2DetuneHz" },
    { "PHASE", "\xc2\xb0", 1.0, "osc2PhaseOffset" },
    { "DRIVE", "db", 1.0, "drive" },
    { "SUB", "db", 1.0, "subLevel" },
    { "NOISE", "db", 1.0, "noiseLevel" },
    { "GLIDE", "ms", 0.001, "glideTime" },
    { "LFO", "hz", 1.0, "lfo1Rate" },
    { "DCW", "%", 0.01, "osc1DcwDepth" },
};

// The shown text is looked up in names; its index must equal the preset's integer value for
// paramId.
struct ChoiceRule
{
    const char* label;
    const char* paramId;
    const juce::StringArray* names;
};

// Labels shown as the name of a choice.
const std::vector<ChoiceRule> choiceRules {
    { "MODE", "mode", &modeChoices },
    { "FILTER", "filterModel", &filterModelChoices },
    { "SHAPER", "driveMode", &driveModeChoices },
    { "WAVE", "osc1Wave", &waveChoices },
};

// A choice or switch value of a preset (written as an integer).
int indexOf (std::map<juce::String, double>& params, const char* id)
{
    // operator[] inserts 0 for an absent id, so a missing switch reads as index 0; that is why the
    // map is taken by non-const reference. lround rounds to the nearest integer.
    return (int) std::lround (params[id]);
}

::testing::AssertionResult pairIsTrue (const juce::String& label, const juce::String& value,
                                       std::map<juce::String, double>& params)
{
    // Only the text "on" with syncOsc2 rounding to 1 passes; any other SYNC text fails.
    if (label == "SYNC")
    {
        if (value == "on" && indexOf (params, "syncOsc2") == 1)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "SYNC " << value << " but syncOsc2 is " << params["syncOsc2"];
    }

    for (const auto& rule : choiceRules)
        if (label == rule.label)
        {
            const auto shown = rule.names->indexOf (value);
            // The value must be a known name (shown >= 0) and the parameter present, so a missing
            // choice cannot pass by reading as index 0.
            if (shown >= 0 && params.count (rule.paramId) && indexOf (params, rule.paramId) == shown)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << label << " shows " << value << " but " << rule.paramId << " is "
                                                 << params[rule.paramId];
        }

    // Number rules are tried only after SYNC and the choice labels. The unit is compared with the
    // rule's unit read as UTF-8, so units that are not ASCII match as well.
    const auto reading = readNumber (value);
    for (const auto& rule : numberRules)
        if (label == rule.label && reading.unit == juce::CharPointer_UTF8 (rule.unit))
        {
            if (! params.count (rule.paramId))
                return ::testing::AssertionFailure() << rule.paramId << " is not in the preset";

            // The detune shown must be the one the detune mode plays, and a
            // shown LFO rate must be the free-running one.
            if (label == "DETUNE" && indexOf (params, "detuneMode") != (reading.unit == "hz" ? 1 : 0))
                return ::testing::AssertionFailure() << "DETUNE " << value << " in detune mode " << params["detuneMode"];
            if (label == "LFO" && indexOf (params, "lfo1Sync") != 0)
                return ::testing::AssertionFailure() << "LFO " << value << " on a synced LFO";

            const double raw = params[rule.paramId];
            const double shown = reading.value * rule.scale;
            // Half a step of the last shown digit in raw units, plus 1e-6 for floating error. "0.7
            // khz" allows 50 either side of 700; "700 hz" allows 0.5, so 800 fails.
            const double tolerance = reading.halfStep * rule.scale + 1.0e-6;
            if (std::abs (raw - shown) <= tolerance)
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << label << " shows " << value << " but " << rule.paramId << " is " << raw;
        }

    // Reached for an unknown label or a known label with an unknown unit, as with "WIDTH".
    return ::testing::AssertionFailure() << "no rule reads " << label << " = " << value;
}
} // namespace

TEST (ShippedCatalogue, EverySignatureValueIsThePresetsOwnSetting)
{
    const auto catalogue = shippedCatalogue();

    for (const auto* entry : catalogue.allEntries())
    {
        if (entry->signature.empty())
            continue;

        auto params = presetValues (entry->xml);
        // Stops the test: an entry with a signature but no readable parameters would make every
        // pair fail for the same reason.
        ASSERT_FALSE (params.empty()) << entry->xml;

        for (const auto& [label, value] : entry->signature)
            EXPECT_TRUE (pairIsTrue (label, value, params)) << entry->displayName;
    }
}

TEST (SignatureCheck, CatchesAnUntruePair)
{
    // detuneMode 0 makes the cents detune the one that plays, lfo1Sync 1 marks the LFO as synced,
    // and syncOsc2 0 turns sync off; the false cases below rely on these values.
    std::map<juce::String, double> params { { "filterCutoff", 700.0 }, { "drive", 4.0 }, { "detuneMode", 0.0 },
                                            { "osc2Detune", 9.0 }, { "osc2DetuneHz", 0.0 }, { "mode", 1.0 },
                                            { "syncOsc2", 0.0 }, { "lfo1Sync", 1.0 }, { "lfo1Rate", 2.0 } };

    EXPECT_TRUE (pairIsTrue ("CUTOFF", "700 hz", params));
    EXPECT_TRUE (pairIsTrue ("CUTOFF", "0.7 khz", params));
    EXPECT_TRUE (pairIsTrue ("MODE", "ring", params));
    EXPECT_FALSE (pairIsTrue ("CUTOFF", "800 hz", params));
    EXPECT_FALSE (pairIsTrue ("CUTOFF", "1.7 khz", params));
    // drive is 4, and "6 db" allows only 0.5 either side of 6.
    EXPECT_FALSE (pairIsTrue ("DRIVE", "6 db", params));
    EXPECT_FALSE (pairIsTrue ("DETUNE", "0 hz", params)); // the cents detune is the one that plays
    EXPECT_FALSE (pairIsTrue ("MODE", "mix", params));
    EXPECT_FALSE (pairIsTrue ("SYNC", "on", params));
    EXPECT_FALSE (pairIsTrue ("LFO", "2 hz", params)); // synced: the rate is not what plays
    EXPECT_FALSE (pairIsTrue ("WIDTH", "3", params));
}

// ---------------------------------------------------------------------------------------------
// Manifests with problems: logged, never fatal.

TEST (CatalogueFailures, MissingOrUnreadableManifestGivesAnEmptyCatalogueAndOneLine)
{
    struct Case
    {
        const char* name;
        const char* data;
        int size;
        const char* line;
    };

    const char* text = "no markup here";
    // A zero or negative size is reported like a null pointer, as not embedded. Text that is not
    // XML and a manifest cut mid-tag (the 34 bytes are the whole literal) are reported as a parse
    // failure.
    const Case cases[] {
        { "null", nullptr, 0, "preset manifest: manifest_xml not embedded in BinaryData" },
        { "size 0", text, 0, "preset manifest: manifest_xml not embedded in BinaryData" },
        { "negative size", text, -1, "preset manifest: manifest_xml not embedded in BinaryData" },
        { "not xml", text, (int) std::strlen (text), "preset manifest: failed to parse embedded manifest_xml" },
        { "cut short", "<presetManifest version=\"1\"><categ", 34, "preset manifest: failed to parse embedded manifest_xml" },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        const auto catalogue = Catalogue::loadFromManifestData (c.data, c.size);
        EXPECT_TRUE (catalogue.categories.empty()) << c.name;
        EXPECT_EQ (catalogue.totalEntries(), 0) << c.name;
        // Exactly one line per case, with a new capture in each iteration so no lines carry over.
        EXPECT_EQ (log.lines, juce::StringArray (juce::String (c.line))) << c.name;
    }
}

TEST (CatalogueFailures, TheSizeBoundsTheText)
{
    // Only the given bytes are read: what follows them in the buffer does not belong to the manifest.
    const juce::String full = category ("<preset xml=\"murk.xml\" flagship=\"false\" displayName=\"murk\"/>");
    const juce::String extra = full + "<presetManifest/>";
    LogCapture log;
    // The byte count of full leaves out the "<presetManifest/>" that follows it in the same
    // buffer; one entry and no log line are expected.
    const auto catalogue = Catalogue::loadFromManifestData (extra.toRawUTF8(), (int) full.getNumBytesAsUTF8());
    EXPECT_EQ (catalogue.totalEntries(), 1);
    EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
}

TEST (CatalogueFailures, WrongRootReadsNothing)
{
    LogCapture log;
    // The children are valid, but a root with another tag yields no categories and one line that
    // names the tag found.
    const auto catalogue = Catalogue::loadFromManifestText (
        "<presets><category id=\"c\" name=\"C\" displayCount=\"1\"><preset xml=\"murk.xml\" displayName=\"murk\"/></category></presets>");
    EXPECT_TRUE (catalogue.categories.empty());
    EXPECT_EQ (log.lines, juce::StringArray (juce::String ("preset manifest: root element is 'presets', expected 'presetManifest'")));
}

TEST (CatalogueFailures, RootTagIsComparedWithoutCase)
{
    for (const char* tag : { "PresetManifest", "PRESETMANIFEST", "presetmanifest" })
    {
        LogCapture log;
        const auto catalogue = Catalogue::loadFromManifestText (
            juce::String ("<") + tag + "><CATEGORY id=\"c\" name=\"C\"><Preset xml=\"murk.xml\" displayName=\"murk\"/></CATEGORY></" + tag + ">");
        ASSERT_EQ (catalogue.categories.size(), 1u) << tag;
        ASSERT_EQ (catalogue.categories[0].entries.size(), 1u) << tag;
        EXPECT_TRUE (catalogue.categories[0].entries[0].available) << tag;
        EXPECT_TRUE (log.lines.isEmpty()) << tag << ": " << log.lines.joinIntoString ("\n");
    }
}

TEST (CatalogueFailures, CategoryWithoutIdAndNameIsKeptWithItsEntries)
{
    LogCapture log;
    // The first category has neither id nor name, and the second has only an id; both are kept.
    // The lines come per category, the id first and then the name, each naming the id in quotes,
    // which is '' when empty.
    const auto catalogue = Catalogue::loadFromManifestText (manifest (
        "<category displayCount=\"2\"><preset xml=\"murk.xml\" displayName=\"murk\"/><preset xml=\"acid.xml\" displayName=\"acid\"/></category>"
        "<category id=\"named\"/>"));

    ASSERT_EQ (catalogue.categories.size(), 2u);
    EXPECT_TRUE (catalogue.categories[0].id.isEmpty());
    EXPECT_TRUE (catalogue.categories[0].name.isEmpty());
    EXPECT_EQ (catalogue.categories[0].displayCount, 2);
    EXPECT_EQ (catalogue.categories[0].entries.size(), 2u);
    EXPECT_EQ (catalogue.categories[1].id, "named");
    EXPECT_EQ (log.lines, juce::StringArray ({ "preset manifest: category missing id",
                                               "preset manifest: category '' missing name",
                                               "preset manifest: category 'named' missing name" }));
}

TEST (CatalogueFailures, EntriesWithMissingAttributesStayListed)
{
    LogCapture log;
    // Each entry's lines follow the order missing xml, missing displayName, unavailable. An entry
    // without a displayName names itself by its xml, and an empty xml is looked up and found
    // unavailable.
    const auto catalogue = Catalogue::loadFromManifestText (category (
        "<preset flagship=\"true\" displayName=\"nameless file\"/>"
        "<preset xml=\"murk.xml\"/>"
        "<preset/>"));

    ASSERT_EQ (catalogue.totalEntries(), 3);
    const auto& entries = catalogue.categories[0].entries;

    EXPECT_TRUE (entries[0].xml.isEmpty());
    EXPECT_EQ (entries[0].displayName, "nameless file");
    EXPECT_TRUE (entries[0].flagship);
    EXPECT_FALSE (entries[0].available);

    EXPECT_EQ (entries[1].xml, "murk.xml");
    EXPECT_TRUE (entries[1].displayName.isEmpty());
    EXPECT_TRUE (entries[1].available);

    EXPECT_FALSE (entries[2].available);

    EXPECT_EQ (log.lines, linesOf ({
        "preset manifest: entry 'nameless file' missing xml attribute",
        "preset manifest: referenced xml '' not available " + emDash + " entry 'nameless file' marked unavailable",
        "preset manifest: entry with xml='murk.xml' missing displayName attribute",
        "preset manifest: entry '' missing xml attribute",
        "preset manifest: entry with xml='' missing displayName attribute",
        "preset manifest: referenced xml '' not available " + emDash + " entry '' marked unavailable",
    }));
}

TEST (CatalogueFailures, FilesThatAreNotEmbeddedAreMarkedUnavailable)
{
    struct Case
    {
        const char* xml;
        bool available;
    };

    const Case cases[] {
        { "murk.xml", true },
        { "fm_ghost.xml", true },
        { "glass_ghost.xml", false }, // the display name's file is not the embedded one
        { "Murk.xml", false },
        { "murk_xml", true },         // no '.' to turn into '_': names the resource as it is
        { "murk.XML", false },
        { "nope.xml", false },
        { "manifest.xml", true },     // embedded, so available, though not a preset
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        const auto catalogue = Catalogue::loadFromManifestText (
            category (juce::String ("<preset xml=\"") + c.xml + "\" flagship=\"false\" displayName=\"x\"/>"));
        ASSERT_EQ (catalogue.totalEntries(), 1) << c.xml;
        EXPECT_EQ (catalogue.categories[0].entries[0].available, c.available) << c.xml;

        // An available entry logs nothing; an unavailable one logs one line with its file name and
        // its display name 'x'.
        const juce::StringArray expected = c.available
            ? juce::StringArray()
            : juce::StringArray ("preset manifest: referenced xml '" + juce::String (c.xml) + "' not available " + emDash
                                 + " entry 'x' marked unavailable");
        EXPECT_EQ (log.lines, expected) << c.xml;
    }
}

TEST (CatalogueFailures, FlagshipReadsLikeJuceBooleanAttributes)
{
    struct Case
    {
        const char* attribute; // nullptr: no attribute
        bool flagship;
    };

    // Leading whitespace is skipped and the first character decides: 1, t, T, y or Y give true. So
    // "on", "x", an empty value and a missing attribute give false.
    const Case cases[] {
        { "true", true }, { "True", true }, { " True", true }, { "yes", true }, { "Y", true }, { "1", true },
        { "\t\ny", true }, { "false", false }, { "0", false }, { "on", false }, { "no", false }, { "", false },
        { " ", false }, { "x", false }, { nullptr, false },
    };

    for (const auto& c : cases)
    {
        const juce::String flagship = c.attribute != nullptr ? " flagship=\"" + juce::String (c.attribute) + "\"" : juce::String();
        const auto catalogue = Catalogue::loadFromManifestText (category ("<preset xml=\"murk.xml\"" + flagship + " displayName=\"murk\"/>"));
        ASSERT_EQ (catalogue.totalEntries(), 1);
        EXPECT_EQ (catalogue.categories[0].entries[0].flagship, c.flagship) << (c.attribute ? c.attribute : "(none)");
    }
}

TEST (CatalogueFailures, DisplayCountReadsLikeAtoi)
{
    struct Case
    {
        const char* attribute; // nullptr: no attribute
        int count;
    };

    // Leading whitespace and one sign are taken, then digits up to the first other character, so
    // "3.9" gives 3, "0x10" gives 0 and "- 3" gives 0. A missing attribute gives 0.
    const Case cases[] {
        { "4", 4 }, { "12abc", 12 }, { "abc", 0 }, { "", 0 }, { " 7", 7 }, { "+7", 7 }, { "-3", -3 },
        { "  -0012 ", -12 }, { "3.9", 3 }, { "- 3", 0 }, { "0x10", 0 }, { nullptr, 0 },
    };

    for (const auto& c : cases)
    {
        LogCapture log;
        const juce::String count = c.attribute != nullptr ? " displayCount=\"" + juce::String (c.attribute) + "\"" : juce::String();
        const auto catalogue = Catalogue::loadFromManifestText (manifest ("<category id=\"c\" name=\"C\"" + count + "/>"));
        ASSERT_EQ (catalogue.categories.size(), 1u);
        EXPECT_EQ (catalogue.categories[0].displayCount, c.count) << (c.attribute ? c.attribute : "(none)");
        EXPECT_TRUE (log.lines.isEmpty()); // the count is never checked against the entries
    }
}

TEST (CatalogueFailures, FirstDescriptionSignatureAndPreviewAreTaken)
{
    LogCapture log;
    // Comments, loose text and unknown elements are ignored without a log line. The first
    // description matches without case, takes the text of its children and is trimmed at both
    // ends. Only the first signature counts, pair elements of any case are read and others
    // skipped, and a missing label or value becomes empty. Only the first preview's src is kept.
    const auto catalogue = Catalogue::loadFromManifestText (category (
        "<preset xml=\"murk.xml\" flagship=\"false\" displayName=\"murk\">"
        "  <!-- a comment --> loose text <unknown a=\"b\"/>"
        "  <DESCRIPTION>\n   dark <b>and</b> low \t\n</DESCRIPTION>"
        "  <description>second</description>"
        "  <signature><pair label=\"A\" value=\"1\"/><other/><pair label=\"B\"/><PAIR value=\"3\"/></signature>"
        "  <signature><pair label=\"Z\" value=\"26\"/></signature>"
        "  <preview src=\"presets/previews/murk.png\"/><preview src=\"second.png\"/>"
        "</preset>"));

    ASSERT_EQ (catalogue.totalEntries(), 1);
    const auto& entry = catalogue.categories[0].entries[0];
    EXPECT_EQ (entry.description, "dark and low");
    ASSERT_EQ (entry.signature.size(), 3u);
    EXPECT_EQ (entry.signature[0], std::make_pair (juce::String ("A"), juce::String ("1")));
    EXPECT_EQ (entry.signature[1], std::make_pair (juce::String ("B"), juce::String()));
    EXPECT_EQ (entry.signature[2], std::make_pair (juce::String(), juce::String ("3")));
    EXPECT_EQ (entry.previewSrc, "presets/previews/murk.png");
    EXPECT_EQ (log.lines, juce::StringArray (juce::String ("preset manifest: 'murk' has 3 signature pairs (expected 0 or 6)")));
}

TEST (CatalogueFailures, SignatureCountsOtherThanSixAreLogged)
{
    for (int pairs = 0; pairs <= 7; ++pairs)
    {
        juce::String signature ("<signature>");
        for (int i = 0; i < pairs; ++i)
            signature << "<pair label=\"L" << i << "\" value=\"" << i << "\"/>";
        signature << "</signature>";

        LogCapture log;
        const auto catalogue = Catalogue::loadFromManifestText (
            category ("<preset xml=\"murk.xml\" flagship=\"false\" displayName=\"murk\">" + signature + "</preset>"));
        ASSERT_EQ (catalogue.totalEntries(), 1);
        EXPECT_EQ ((int) catalogue.categories[0].entries[0].signature.size(), pairs);

        // Of counts 0 to 7, only 0 and 6 log nothing; every other count logs one line with the
        // number.
        const juce::StringArray expected = (pairs == 0 || pairs == 6)
            ? juce::StringArray()
            : juce::StringArray ("preset manifest: 'murk' has " + juce::String (pairs) + " signature pairs (expected 0 or 6)");
        EXPECT_EQ (log.lines, expected) << pairs << " pairs";
    }
}

TEST (CatalogueFailures, EmptyFieldsWhenTheManifestGivesNothing)
{
    LogCapture log;
    const auto catalogue = Catalogue::loadFromManifestText (category ("<preset xml=\"murk.xml\" displayName=\"murk\"/>"));
    ASSERT_EQ (catalogue.totalEntries(), 1);
    const auto& entry = catalogue.categories[0].entries[0];
    EXPECT_FALSE (entry.flagship);
    EXPECT_TRUE (entry.description.isEmpty());
    EXPECT_TRUE (entry.signature.empty());
    EXPECT_TRUE (entry.previewSrc.isEmpty());
    EXPECT_TRUE (entry.available);
    EXPECT_TRUE (log.lines.isEmpty());

    // A root with no children gives no categories and an empty allEntries.
    const auto empty = Catalogue::loadFromManifestText ("<presetManifest version=\"1\"/>");
    EXPECT_TRUE (empty.categories.empty());
    EXPECT_TRUE (empty.allEntries().empty());
}
