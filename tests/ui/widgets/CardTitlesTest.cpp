/*
 * Checks that each card and strip paints its texts exactly as a bare section panel with only that
 * text drawn on it would look. Each Title row gives a card, the panel to repaint, the text, a
 * style index that goes to both makeFont and styledText, a colour, a box, an alignment, and a
 * sub-rectangle to compare. readsAsExpected renders the card, draws the expected text into an
 * image of the same size, and counts the pixels that differ inside the compared rectangle only. A
 * second test rebuilds the noise strip's routing bar from its well, outline and two end labels and
 * compares every pixel of it.
 */
#include "WidgetTestSupport.h"

#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/SectionCards.h"
#include "ui/widgets/VoiceStrips.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using namespace vorlaps::ui::widgets;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // One painted text of a card: what it must read, in which style, colour,
    // place and alignment, over a panel painted on `panel`.
    struct Title
    {
        const char* what;
        juce::Component* card;
        Bounds panel;
        juce::String text;
        // The same index is passed to makeFont and to styledText, so the expected text gets the
        // card's font and text transform.
        int style;
        juce::Colour colour;
        // This box is given to drawText with clipping on; compared may be smaller where a child
        // such as a drop-down covers part of it.
        Bounds area;
        juce::Justification justification;
        Bounds compared;   // the part of the area that no child covers
    };

    // The card as painted, and the expected text alone on a bare panel, agree
    // pixel for pixel where the text goes.
    ::testing::AssertionResult readsAsExpected (const Title& t)
    {
        // The render includes the card's children, so compared has to leave out any pixels the
        // children paint.
        const auto actual = render (*t.card);

        // The image starts cleared and has the same size as the render, so pixel coordinates match
        // one for one.
        juce::Image expected (juce::Image::ARGB, actual.getWidth(), actual.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (expected);
            // Only the panel and this one text are drawn, so any other text on the card has to lie
            // outside compared.
            paintSectionPanel (g, t.panel.toFloat());
            g.setColour (t.colour);
            g.setFont (makeFont (t.style));
            g.drawText (styledText (t.style, t.text), t.area, t.justification, true);
        }

        int differing = 0;

        // There is no tolerance: one differing pixel fails the check, so the card must use exactly
        // this font, colour, box and clip.
        for (int y = t.compared.getY(); y < t.compared.getBottom(); ++y)
            for (int x = t.compared.getX(); x < t.compared.getRight(); ++x)
                if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    ++differing;

        if (differing > 0)
            return ::testing::AssertionFailure() << differing << " pixels differ";

        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (CardTitles, EveryCardReadsItsOwnTexts)
{
    VorlapsAudioProcessor processor;
    auto& tree = processor.apvts;

    OscCard osc1 (processor, 1), osc2 (processor, 2);
    NoiseStrip noise (tree);
    SubStrip sub (tree);
    VoiceFilterPanel filter (tree, processor);
    DriveCard drive (tree);
    LfoCard lfo (tree);
    EnvelopeSourceList envelopes (tree);
    MidiSourceGrid midi (tree);

    // Sizes are set before the table is built, because the drop-down positions read below depend
    // on each card's layout at these sizes.
    osc1.setSize (280, 200);
    osc2.setSize (280, 200);
    noise.setSize (280, 52);
    sub.setSize (280, 52);
    filter.setSize (568, 492);
    drive.setSize (568, 68);
    lfo.setSize (220, 204);
    envelopes.setSize (220, 128);
    midi.setSize (220, 128);

    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;
    const auto primary = Palette::textPrimary;
    // The filter titles sit in the lower panel, which starts at y 264; the title row at y 272 is 8
    // px inside it.
    const Bounds filterPanel (0, 264, 568, 228);
    // Comparison starts one pixel past the model drop-down, so its pixels are skipped: with the
    // drop-down ending at x 200, columns 201 to 559 of the slope text are compared.
    const auto afterDropdown = filter.modelDropdown->getRight() + 1;

    // The noise title sits right of the level knob, before the colour drop-down;
    // the LFO title before the shape drop-down on its title row.
    const Bounds noiseTitle (56, 4, noise.colourDropdown->getX() - 8 - 56, 20);
    // Starts 8 px in and ends 8 px short of the drop-down: with the drop-down at x 150 the width
    // is 134 and the title spans x 8 to 141.
    const Bounds lfoTitle (8, 8, lfo.shapeDropdown->getX() - 16, 20);

    // Some cards appear twice (sub, filter), each row checking a different text on the same card.
    const Title titles[] {
        { "osc 1",     &osc1,      { 0, 0, 280, 200 }, "OSC 1",     2, primary, { 8, 8, 264, 16 },   left,  { 8, 8, 264, 16 } },
        { "osc 2",     &osc2,      { 0, 0, 280, 200 }, "OSC 2",     2, primary, { 8, 8, 264, 16 },   left,  { 8, 8, 264, 16 } },
        { "noise",     &noise,     { 0, 0, 280, 52 },  "NOISE",     2, primary, noiseTitle,          left,  noiseTitle },
        { "sub",       &sub,       { 0, 0, 280, 52 },  "SUB",       2, primary, { 8, 0, 70, 26 },    left,  { 8, 0, 70, 26 } },
        { "sub octave", &sub,      { 0, 0, 280, 52 },  utf8 ("\xe2\x88\x92" "1 OCT"), 6, primary, { 8, 26, 70, 26 }, left, { 8, 26, 70, 26 } },
        { "filter",    &filter,    filterPanel,        "FILTER",    2, primary, { 8, 272, 60, 20 },  left,  { 8, 272, 60, 20 } },
        { "filter slope", &filter, filterPanel,        "24 dB LP",  6, primary, { 68, 272, 492, 20 }, right,
          { afterDropdown, 272, 560 - afterDropdown, 20 } },
        { "drive",     &drive,     { 0, 0, 568, 68 },  "DRIVE",     2, Palette::textBright, { 16, 8, 48, 52 }, left, { 16, 8, 48, 52 } },
        { "lfo",       &lfo,       { 0, 0, 220, 204 }, "LFO 1",     2, primary, lfoTitle,            left,  lfoTitle },
        { "envelopes", &envelopes, { 0, 0, 220, 128 }, "ENVELOPES", 6, primary, { 8, 8, 204, 16 },   left,  { 8, 8, 204, 16 } },
        { "midi",      &midi,      { 0, 0, 220, 128 }, "MIDI",      6, primary, { 8, 8, 204, 16 },   left,  { 8, 8, 204, 16 } },
    };

    // EXPECT rather than ASSERT, so each failing card is reported and labelled by its what.
    for (const auto& t : titles)
        EXPECT_TRUE (readsAsExpected (t)) << t.what;

    // A wrong text is told apart.
    auto wrong = titles[6];
    // Removing the space changes the glyph layout, so this check failing shows that the pixel
    // comparison can tell a wrong text from the right one.
    wrong.text = "24dB LP";
    EXPECT_FALSE (readsAsExpected (wrong));
}

TEST (CardTitles, RoutingBarReadsPreAndPost)
{
    VorlapsAudioProcessor processor;
    NoiseStrip noise (processor.apvts);
    // The width is chosen so the routing bar's layout gives it more than 100 px, which is checked
    // before rendering.
    noise.setSize (600, 52);

    // The bar alone: its well, outline, fill (empty at routing 0) and its two end labels.
    auto& bar = *noise.routingBar;
    // ASSERT stops here, before the pixel loop, if the bar comes out narrower.
    ASSERT_GT (bar.getWidth(), 100);
    const auto actual = render (bar);

    juce::Image expected (juce::Image::ARGB, actual.getWidth(), actual.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (expected);
        const auto w = (float) bar.getWidth(), h = (float) bar.getHeight();
        g.setColour (Palette::well);
        // The well fills the whole bar; the outline is inset by 0.5 px so its 1 px stroke lands on
        // whole pixels.
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
        g.setColour (Palette::hairline);
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 2.0f, 1.0f);
        g.setColour (Palette::textPrimary);
        g.setFont (makeFont (6));
        // Both labels are placed 4 px in from their ends; no fill is drawn because routing starts
        // at 0.
        const Bounds text (4, 0, bar.getWidth() - 8, bar.getHeight());
        g.drawText ("PRE", text, juce::Justification::centredLeft, true);
        g.drawText ("POST", text, juce::Justification::centredRight, true);
    }

    // ASSERT_EQ stops at the first differing pixel and reports its x, y, where readsAsExpected
    // counts all the differing pixels instead.
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            ASSERT_EQ (actual.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << ", " << y;
}
