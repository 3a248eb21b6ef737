#include "presets/PresetFile.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace vorlaps::presets;

// What makes a file a preset: a PARAM child that names a parameter. Other
// elements, unknown ids and PARAMs nested deeper change no sound.
TEST (PresetFile, HoldsAPresetOnlyWithAParamThatNamesAParameter)
{
    VorlapsAudioProcessor processor;

    const struct { const char* text; bool holds; } cases[] {
        { "<PARAMS><PARAM id=\"drive\" value=\"2\"/></PARAMS>", true },
        { "<anything><PARAM id=\"drive\"/></anything>", true },
        { "<PARAMS><PARAM id=\"noSuchThing\" value=\"1\"/><PARAM id=\"filterCutoff\" value=\"9\"/></PARAMS>", true },
        { "<PARAMS/>", false },
        { "<PARAMS><PARAM id=\"noSuchThing\" value=\"1\"/></PARAMS>", false },
        { "<PARAMS><PARAM value=\"1\"/></PARAMS>", false },
        { "<PARAMS><OTHER id=\"drive\" value=\"2\"/></PARAMS>", false },
        { "<PARAMS><X><PARAM id=\"drive\" value=\"2\"/></X></PARAMS>", false },
        { "<PARAMS><PARAM id=\"DRIVE\" value=\"2\"/></PARAMS>", false },
        { "<settings><value name=\"x\"/></settings>", false },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.text);
        ASSERT_NE (xml, nullptr) << c.text;
        EXPECT_EQ (holdsPreset (*xml, processor.apvts), c.holds) << c.text;
    }
}

// Entries of the manifest name files; what is embedded under that name loads
// only when it is a preset: not when it is missing, other XML or no XML.
TEST (PresetFile, FactoryPresetsLoadFromTheEmbeddedFileOfTheirName)
{
    VorlapsAudioProcessor processor;

    const auto murk = readFactoryPreset ("murk.xml", processor.apvts);
    ASSERT_NE (murk, nullptr);
    EXPECT_TRUE (murk->hasTagName ("PARAMS"));
    EXPECT_NE (murk->getChildByAttribute ("id", "filterCutoff"), nullptr);

    for (const auto* name : { "init_saw.xml", "acid.xml", "bed.xml" })
        EXPECT_NE (readFactoryPreset (name, processor.apvts), nullptr) << name;

    for (const auto* name : { "missing.xml", "", "murk", "manifest.xml", "Text400.otf" })
        EXPECT_EQ (readFactoryPreset (name, processor.apvts), nullptr) << name;
}
