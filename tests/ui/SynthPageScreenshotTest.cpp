/*
 * Renders the synth page to PNG files in the screenshot folder for looking at, and checks what can
 * be checked automatically: the snapshot's size at each scale, the colours at probe points, and
 * that knobs keep their pixels when a chip's value text changes width. Each test builds a
 * processor and a page with the editor's look and feel, sizes it 1100 by 568 and pumps the message
 * loop so posted updates are painted, and clears the page's look and feel before the local objects
 * go out of scope.
 */
#include "UiTestSupport.h"
#include "support/Screenshots.h"

#include "processor/PluginProcessor.h"
#include "ui/DisplayScale.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/views/SingleCanvasView.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/OscCard.h"

#include <cstdlib>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::views::SingleCanvasView;

namespace
{
    // The file is deleted first because a JUCE FileOutputStream writes after the end of a file
    // that already exists; a failed assertion here returns from this helper only, not from the
    // test.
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

    // Values are in each parameter's own units and are converted to its normalised range; an id
    // the processor lacks is skipped.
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
        // The snapshot is scaled, so its width is 1100 at scale 1.0 and 1650 at 1.5.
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

    // Rendered at scale 1.0, so the probes below use page coordinates.
    const auto image = render (page);
    // Cleared as soon as the image exists, since the page is not painted again here.
    page.setLookAndFeel (nullptr);

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("synth-page.png");
    writePng (image, file);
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

// The two oscillator cards at every display scale, each with a chip's value
// changed between two texts of different widths: OSC 2 DCW from 39 % to
// 100 %, and OSC 1 LEVEL from 0.0 dB to -60.0 dB. Every other knob, in both
// cards, stays pixel for pixel where it was. The pictures show both values
// one above the other, for looking at.
TEST (SynthPageScreenshot, KnobsStandStillBetweenTwoValuesOfTheirChipsAtEveryScale)
{
    VorlapsAudioProcessor processor;
    Editor::VorlapsLookAndFeel lookAndFeel;
    SingleCanvasView page (processor);
    page.setLookAndFeel (&lookAndFeel);
    page.setSize (1100, 568);
    pumpMessages();

    // A child that is not an OscCard makes the reference cast throw.
    auto& card1 = dynamic_cast<widgets::OscCard&> (*page.osc1Card);
    auto& card2 = dynamic_cast<widgets::OscCard&> (*page.osc2Card);
    // Every snapshot covers just the area holding both cards.
    const auto cards = card1.getBounds().getUnion (card2.getBounds());

    // From and to are in each parameter's own units; the knob named in each case is the one whose
    // text changes, and it is left out of the comparison.
    const struct { const char* id; float from; float to; const widgets::KnobWidget* changed; const char* name; } cases[] {
        { "osc2DcwDepth", 0.39f, 1.0f,   card2.dcwKnob.get(),   "osc-cards-dcw" },
        { "osc1Level",    0.0f,  -60.0f, card1.levelKnob.get(), "osc-cards-level" },
    };

    const auto folder = screenshotFolder();
    ASSERT_TRUE (folder.createDirectory());

    for (const auto scale : displayScaleSteps)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.id) + " at scale " + juce::String (scale, 2));
            auto* parameter = processor.apvts.getParameter (c.id);
            // The normalised value is kept so it can be restored after each case and the next case
            // starts from the same sound.
            const auto original = parameter->getValue();

            const auto snapshotAt = [&] (float value)
            {
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
                pumpMessages (2);
                return page.createComponentSnapshot (cards, true, scale);
            };

            const auto before = snapshotAt (c.from);
            const auto after = snapshotAt (c.to);
            parameter->setValueNotifyingHost (original);
            pumpMessages (2);

            for (const auto* card : { &card1, &card2 })
            {
                for (const auto* knob : { card->dcwKnob.get(), card->levelKnob.get(), card->driftKnob.get() })
                {
                    if (knob == c.changed)
                        continue;

                    // The knob's bounds are mapped into page coordinates, moved to the snapshot's
                    // origin, scaled and rounded outward to whole pixels, then clipped to the
                    // image; a knob at page x 100 with the cards at x 8 starts at 92, which is 138
                    // at scale 1.5.
                    const auto area = (page.getLocalArea (knob, knob->getLocalBounds()) - cards.getPosition()).toFloat()
                                          .transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer()
                                          .getIntersection (before.getBounds());
                    auto same = true;

                    // Both loops stop at the first pixel that differs.
                    for (int y = area.getY(); y < area.getBottom() && same; ++y)
                        for (int x = area.getX(); x < area.getRight() && same; ++x)
                            same = before.getPixelAt (x, y) == after.getPixelAt (x, y);

                    EXPECT_TRUE (same) << "card " << card->index << " " << knob->getTitle() << " moved";
                }
            }

            // Before sits above after, with a 4-pixel white strip between them.
            juce::Image both (juce::Image::ARGB, before.getWidth(), before.getHeight() * 2 + 4, true);
            {
                juce::Graphics g (both);
                g.fillAll (juce::Colours::white);
                g.drawImageAt (before, 0, 0);
                g.drawImageAt (after, 0, before.getHeight() + 4);
            }

            // The scale is written with two decimals, giving names such as
            // "osc-cards-dcw-1.50.png".
            EXPECT_TRUE (saveScreenshot (both, juce::String (c.name) + "-" + juce::String (scale, 2) + ".png"));
        }
    }

    page.setLookAndFeel (nullptr);
}
