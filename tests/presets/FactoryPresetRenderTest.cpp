// Every factory preset played through the processor at velocity 127 with its
// category's phrase (PresetRender.h): the output is finite and audible, every
// key from the lowest to the highest leaves headroom, and all presets sit
// within one loudness window, so that stepping through them does not jump in
// volume.

#include "presets/PresetRender.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using vorlaps::presets::Catalogue;
namespace render = vorlaps::presetrender;

namespace
{
constexpr double silenceFloorDb = -40.0; // RMS while keys are held must be above this
constexpr double headroomDb = -1.0;      // no sample above this, on any key
constexpr double loudnessWindowDb = 12.0; // between the loudest 400 ms of any two presets

// The embedded preset files, known before the tests run (the cases below are
// made from them).
std::vector<std::string> factoryPresetFiles()
{
    std::vector<std::string> files;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const std::string file (BinaryData::originalFilenames[i]);
        if (file.ends_with (".xml") && file != "manifest.xml")
            files.push_back (file);
    }
    return files;
}

// The category of each preset file, as the manifest lists it.
const std::map<std::string, juce::String>& categories()
{
    static const auto map = [] {
        const auto catalogue = [] {
            vorlaps::test::LogCapture quiet;
            return Catalogue::loadFromManifest();
        }();

        std::map<std::string, juce::String> result;
        for (const auto& category : catalogue.categories)
            for (const auto& entry : category.entries)
                result[entry.xml.toStdString()] = category.id;
        return result;
    }();
    return map;
}

struct Measured
{
    bool rendered = false;
    bool finite = false;
    double rmsDb = -200.0;     // while keys are held
    double loudestDb = -200.0; // the loudest 400 ms
    double peakDb = -200.0;    // the whole render, release included
};

// Renders a preset once per process.
const Measured& measured (const std::string& file)
{
    static std::map<std::string, Measured> cache;
    if (const auto found = cache.find (file); found != cache.end())
        return found->second;

    Measured m;
    const auto category = categories().find (file);
    if (const auto xml = render::embeddedPreset (file); xml != nullptr && category != categories().end())
    {
        const auto phrase = render::phraseFor (category->second);
        const auto audio = render::render (*xml, phrase, 127);
        m.rendered = true;
        m.finite = render::allFinite (audio);
        m.rmsDb = render::rmsDecibels (audio, render::heldStretches (phrase));
        m.loudestDb = render::loudestWindowDecibels (audio);
        m.peakDb = render::peakDecibels (audio);
    }
    return cache.emplace (file, m).first->second;
}

// Every key played alone; the slowest measure, so only the headroom test asks for it.
render::KeyPeak loudestKey (const std::string& file)
{
    const auto category = categories().find (file);
    const auto xml = render::embeddedPreset (file);
    if (xml == nullptr || category == categories().end())
        return {};
    return render::loudestKeyPeak (*xml, render::keyHoldFor (render::phraseFor (category->second)));
}

std::string caseName (const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = info.param;
    for (auto& c : name)
        if (! std::isalnum ((unsigned char) c))
            c = '_';
    return name;
}
} // namespace

class FactoryPresetRender : public ::testing::TestWithParam<std::string>
{
};

TEST_P (FactoryPresetRender, IsFiniteAudibleAndLeavesHeadroomOnEveryKey)
{
    const auto& m = measured (GetParam());
    ASSERT_TRUE (m.rendered) << GetParam() << " is not embedded or not in the manifest";

    EXPECT_TRUE (m.finite);
    EXPECT_GT (m.rmsDb, silenceFloorDb) << "RMS while keys are held";
    EXPECT_LE (m.peakDb, headroomDb) << "peak of the phrase at velocity 127";
    const auto key = loudestKey (GetParam());
    EXPECT_LE (key.peakDb, headroomDb) << "peak of key " << key.note << " played alone at velocity 127";
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetRender, ::testing::ValuesIn (factoryPresetFiles()), caseName);

TEST (FactoryPresetLoudness, AllSixtyFourSitWithinTwelveDecibels)
{
    const auto files = factoryPresetFiles();
    ASSERT_EQ (files.size(), 64u);

    std::string quietest, loudest;
    double lowest = 1000.0, highest = -1000.0;
    for (const auto& file : files)
    {
        const auto& m = measured (file);
        ASSERT_TRUE (m.rendered) << file;
        if (m.loudestDb < lowest)
            lowest = m.loudestDb, quietest = file;
        if (m.loudestDb > highest)
            highest = m.loudestDb, loudest = file;
    }

    EXPECT_LE (highest - lowest, loudnessWindowDb)
        << quietest << " at " << lowest << " dBFS, " << loudest << " at " << highest << " dBFS";
}

// The measures themselves: a known signal gives known numbers, so a preset
// cannot pass through a measure that reads nothing.
TEST (FactoryPresetLoudness, MeasuresReadAKnownSignal)
{
    const render::Phrase phrase { { { 0.0, 0.5, 60 }, { 0.4, 1.0, 62 }, { 1.5, 2.0, 64 } }, 2.5 };
    const auto stretches = render::heldStretches (phrase);
    ASSERT_EQ (stretches.size(), 2u); // the overlapping keys make one stretch
    EXPECT_EQ (stretches[0], std::make_pair (0, 48000));
    EXPECT_EQ (stretches[1], std::make_pair (72000, 96000));

    // A full-scale sine while keys are held, and a louder spike outside them.
    juce::AudioBuffer<float> audio (2, render::toSample (phrase.length));
    audio.clear();
    for (const auto& [first, last] : stretches)
        for (int i = first; i < last; ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, std::sin (2.0f * juce::MathConstants<float>::pi * 440.0f * (float) i / 48000.0f));
    audio.setSample (1, 60000, 2.0f);

    EXPECT_NEAR (render::rmsDecibels (audio, stretches), -3.0103, 0.01);
    EXPECT_NEAR (render::peakDecibels (audio), 6.0206, 0.001);

    // The loudest 400 ms lie inside the one-second sine; a 1 s window spans sine and silence.
    EXPECT_NEAR (render::loudestWindowDecibels (audio), -3.0103, 0.01);
    EXPECT_NEAR (render::loudestWindowDecibels (audio, 1.5), -3.0103 + 10.0 * std::log10 (1.0 / 1.5), 0.05);
    EXPECT_TRUE (render::allFinite (audio));

    audio.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (render::allFinite (audio));
}
