#include "UiTestSupport.h"
#include "support/Screenshots.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/views/SingleCanvasView.h"

#include <cstdlib>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::views::SingleCanvasView;

namespace
{
    void writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }
} // namespace

// The page at the display scales 1.0 and 1.5, with a sound whose value texts
// are long (so that every chip's caption has to make room for its value), for
// looking at: the noise strip, the filter card, the drive and LFO rows and the
// MIDI grid with all their captions.
TEST (SynthPageScreenshot, AtScalesOneAndOneAndAHalf)
{
    VorlapsAudioProcessor processor;

    for (const auto& [id, value] : { std::pair { "noiseLevel", -60.0f }, std::pair { "drive", 24.0f },
                                     std::pair { "lfo1Rate", 20.0f }, std::pair { "lfo1Depth", 1.0f },
                                     std::pair { "filterEnvAmount", -48.0f }, std::pair { "filterCutoff", 12000.0f },
                                     std::pair { "noiseRouting", 0.4f } })
        if (auto* parameter = processor.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    Editor::VorlapsLookAndFeel lookAndFeel;
    SingleCanvasView page (processor);
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (1100, 568);
    pumpMessages();

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& [scale, name] : { std::pair { 1.0f, "synth-page-1.0.png" }, std::pair { 1.5f, "synth-page-1.5.png" } })
    {
        const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, scale);
        EXPECT_EQ (image.getWidth(), juce::roundToInt (1100 * scale));
        writePng (image, folder.getChildFile (name));
    }

    page.setLookAndFeel (nullptr);
}

// The synth page with all its cards, as the editor shows it at scale 1.0.
TEST (SynthPageScreenshot, WholePageWithItsCards)
{
    VorlapsAudioProcessor processor;
    Editor::VorlapsLookAndFeel lookAndFeel;
    SingleCanvasView page (processor);
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (1100, 568);
    pumpMessages();

    const auto image = render (page);
    page.setLookAndFeel (nullptr);

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("synth-page.png");
    file.deleteFile();

    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat png;
        ASSERT_TRUE (png.writeImageToStream (image, out));
    }

    EXPECT_GT (file.getSize(), 0);

    // Page background in the margins and gaps, panels where the cards are.
    const struct { const char* what; juce::Point<int> at; juce::Colour colour; } probes[] {
        { "left margin",              { 4, 300 },    Palette::background },
        { "gap under oscillator 1",   { 150, 204 },  Palette::background },
        { "oscillator 1 header",      { 200, 12 },   Palette::panel },
        { "oscillator 2 header",      { 200, 260 },  Palette::panel },
        { "gap under the scope",      { 580, 260 },  Palette::background },
        { "filter panel",             { 580, 268 },  Palette::panel },
        { "drive card",               { 580, 506 },  Palette::panel },
        { "LFO card",                 { 960, 14 },   Palette::panel },
        { "free space in column 3",   { 1000, 500 }, Palette::background },
        { "matrix button body",       { 880, 546 },  Palette::surface },
    };

    for (const auto& p : probes)
        EXPECT_TRUE (channelsNear (image.getPixelAt (p.at.x, p.at.y), p.colour, 0))
            << p.what << ": " << describe (image.getPixelAt (p.at.x, p.at.y));
}
