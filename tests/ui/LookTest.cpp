/*
 * Checks the plugin's look layer: the palette's washes and source colours, the table of text
 * styles with its embedded typefaces and fonts, the chip painter behind buttons, and the editor's
 * look-and-feel overrides for JUCE buttons, combo boxes and fonts. Painting tests draw into a
 * software ARGB image cleared to transparent. They then probe single pixels or regions with the
 * shared helpers channelsNear, regionIsEmpty and mostOpaquePixel. Most expected colours are built
 * by stacking the palette's own washes with overlay, so they follow the palette rather than fixed
 * numbers.
 */
#include "UiTestSupport.h"

#include "ui/Editor.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

#include <cmath>
#include <initializer_list>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

namespace
{
    // Compares only the colour channels. Both colours are forced fully opaque first, so a text
    // pixel whose alpha is lowered by antialiasing can still match its expected colour within the
    // tolerance.
    bool rgbNear (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        return channelsNear (actual.withAlpha ((juce::uint8) 255), expected.withAlpha ((juce::uint8) 255), tolerance);
    }

    // Composites each layer over the running result in list order, the first layer lowest. An
    // empty list returns base unchanged. This lets an expected state colour be written as a base
    // under a stack of translucent washes.
    juce::Colour overlay (juce::Colour base, std::initializer_list<juce::Colour> layers)
    {
        for (auto layer : layers)
            base = base.overlaidWith (layer);

        return base;
    }
} // namespace

//==============================================================================
TEST (Palette, WashesAreTranslucentAndTheAccentWashIsOneStepOffTheAccent)
{
    // The accent wash is pinned as a whole value; the line after ties it to the accent by channel,
    // its red one below the accent's.
    EXPECT_EQ (Palette::accentWash.getARGB(), 0x1FC7F500u);
    EXPECT_EQ (Palette::accentWash.getRed() + 1, Palette::accent.getRed());
    // The three state washes are checked by alpha alone, so their colour channels may change
    // without failing here.
    EXPECT_EQ (Palette::hoverWash.getAlpha(), 0x12);
    EXPECT_EQ (Palette::pressWash.getAlpha(), 0x3D);
    EXPECT_EQ (Palette::disabledWash.getAlpha(), 0x66);
}

TEST (Palette, SourceColourMatchesIdsExactly)
{
    // The lookup is exact. The lower rows differ from known ids only by case or by a trailing
    // space, and each gets the same value as lfo1. So the fallback and lfo1 cannot be told apart
    // by colour alone.
    const struct { const char* id; juce::uint32 argb; } cases[] {
        { "velocity",   0xFFF2F4E8u },
        { "key",        0xFFA8B2BEu },
        { "modwheel",   0xFF39D4FFu },
        { "aftertouch", 0xFFFF6AC1u },
        { "lfo1",       0xFFC8F500u },
        { "dcw1Env",    0xFF7AB8FFu },
        { "dcw2Env",    0xFFB98CFFu },
        { "LFO1",       0xFFC8F500u },   // case-sensitive: falls back to the accent
        { "Key",        0xFFC8F500u },
        { "dcw1env",    0xFFC8F500u },
        { "",           0xFFC8F500u },
        { "lfo1 ",      0xFFC8F500u },
    };

    for (const auto& c : cases)
        EXPECT_EQ (sourceColour (c.id).getARGB(), c.argb) << "id '" << c.id << "'";

    // An id never in the table is compared against the palette constant itself, tying the fallback
    // to Palette::accent rather than to a number.
    EXPECT_EQ (sourceColour ("no such source"), Palette::accent);
}

//==============================================================================
TEST (TextStyles, TableOfTheTenStyles)
{
    // The columns are typeface index, fallback family, fallback style, height in pixels, tracking
    // in pixels, and whether the style shows labels in capitals. The row position is the style id.
    // Rows 6 and 8 are identical, so two ids give the same look.
    const TextStyle expected[] {
        { 2, "Inter",          "Semi Bold", 12.0f, 0.96f, false },
        { 5, "Inter",          "Bold",      20.0f, 0.0f,  false },
        { 2, "Inter",          "Medium",    13.0f, 0.5f,  true  },
        { 0, "Inter",          "Regular",   14.0f, 0.0f,  false },
        { 0, "Inter",          "Regular",   11.0f, 0.0f,  false },
        { 4, "JetBrains Mono", "Regular",   11.0f, 0.0f,  false },
        { 5, "JetBrains Mono", "Medium",    10.0f, 1.2f,  true  },
        { 5, "JetBrains Mono", "Medium",     9.0f, 1.08f, true  },
        { 5, "JetBrains Mono", "Medium",    10.0f, 1.2f,  true  },
        { 5, "Inter",          "Bold",      28.0f, 0.0f,  false },
    };

    // Walks every id the code claims to have; numTextStyles must be at most 10 for expected[] to
    // stay in range.
    for (int id = 0; id < numTextStyles; ++id)
    {
        const auto& s = textStyle (id);
        const auto& e = expected[id];
        SCOPED_TRACE ("style " + std::to_string (id));
        EXPECT_EQ (s.typefaceIndex, e.typefaceIndex);
        EXPECT_STREQ (s.fallbackFamily, e.fallbackFamily);
        EXPECT_STREQ (s.fallbackStyle, e.fallbackStyle);
        EXPECT_FLOAT_EQ (s.height, e.height);
        EXPECT_FLOAT_EQ (s.tracking, e.tracking);
        EXPECT_EQ (s.uppercaseLabel, e.uppercaseLabel);
    }
}

TEST (TextStyles, IdsOutsideTheTableGiveStyleThree)
{
    for (int id : { -1, 10, -1000, 1000 })
    {
        // The same object comes back, not a copy with equal fields. 10 is the first id past the
        // table, and -1 the first before it.
        EXPECT_EQ (&textStyle (id), &textStyle (3)) << id;
        EXPECT_EQ (textStyle (id).typefaceIndex, 0);
        EXPECT_FLOAT_EQ (textStyle (id).height, 14.0f);
    }
}

TEST (TextStyles, EmbeddedTypefacesAreMadeOnceAndOnlyForTheSixFiles)
{
    for (int index = 0; index < numEmbeddedTypefaces; ++index)
    {
        // Each index is asked for twice and must give back the same pointer both times, so a
        // typeface is built once and then reused.
        const auto first = embeddedTypeface (index);
        ASSERT_NE (first, nullptr) << "typeface " << index;
        EXPECT_EQ (first.get(), embeddedTypeface (index).get()) << "typeface " << index << " made twice";
    }

    // 6 is the first index past the six files and -1 the first before them; both give null rather
    // than a fallback face.
    EXPECT_EQ (embeddedTypeface (6), nullptr);
    EXPECT_EQ (embeddedTypeface (-1), nullptr);

    // Six different faces, not one file six times.
    for (int a = 0; a < numEmbeddedTypefaces; ++a)
        for (int b = a + 1; b < numEmbeddedTypefaces; ++b)
            EXPECT_NE (embeddedTypeface (a).get(), embeddedTypeface (b).get());

    // Only index 1 is checked for its style, which shows the files are not simply loaded in any
    // order.
    EXPECT_TRUE (embeddedTypeface (1)->getStyle().containsIgnoreCase ("italic"));
}

TEST (TextStyles, FontsComeFromTheStylesTypeface)
{
    for (int id = 0; id < numTextStyles; ++id)
    {
        const auto& style = textStyle (id);
        const auto font = makeFont (style);
        SCOPED_TRACE ("style " + std::to_string (id));
        // Pointer equality with the shared typeface shows that makeFont uses the embedded face
        // rather than a face looked up by family name.
        EXPECT_EQ (font.getTypefacePtr().get(), embeddedTypeface (style.typefaceIndex).get());
        EXPECT_FLOAT_EQ (font.getHeight(), style.height);
    }
}

TEST (TextStyles, TrackingInPixelsBecomesAKerningFactorOfTheHeight)
{
    // The kerning factor is tracking divided by height. Style 3 has no tracking, so 0. Style 6
    // gives 1.2 / 10 = 0.12. Style 0 gives 0.96 / 12 = 0.08. Style 7 gives 1.08 / 9, which is also
    // 0.12.
    EXPECT_FLOAT_EQ (makeFont (3).getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ (makeFont (6).getExtraKerningFactor(), 0.12f);
    EXPECT_FLOAT_EQ (makeFont (0).getExtraKerningFactor(), 0.08f);
    EXPECT_FLOAT_EQ (makeFont (7).getExtraKerningFactor(), 1.08f / 9.0f);

    // A style whose typeface is missing keeps its tracking in the fallback.
    const TextStyle missing { 6, "JetBrains Mono", "Medium", 10.0f, 1.2f, true };
    // Typeface index 6 has no embedded face, so the font falls back by name yet still gets 1.2 /
    // 10 = 0.12.
    EXPECT_FLOAT_EQ (makeFont (missing).getExtraKerningFactor(), 0.12f);
}

TEST (TextStyles, MissingTypefaceFallsBackToTheFamilyAndItsStyle)
{
    // Passing null as the typeface forces the fallback path, so the options carry only the family,
    // the style name and the style's height.
    const auto mono = fontOptionsFor (textStyle (5), nullptr);
    EXPECT_EQ (mono.getName(), "JetBrains Mono");
    EXPECT_EQ (mono.getStyle(), "Regular");   // no style name asked for
    EXPECT_FLOAT_EQ (mono.getHeight(), 11.0f);
    EXPECT_EQ (mono.getTypeface(), nullptr);

    const auto label = fontOptionsFor (textStyle (6), nullptr);
    EXPECT_EQ (label.getName(), "JetBrains Mono");
    EXPECT_EQ (label.getStyle(), "Medium");
    EXPECT_FLOAT_EQ (label.getHeight(), 10.0f);

    const auto semiBold = fontOptionsFor (textStyle (0), nullptr);
    EXPECT_EQ (semiBold.getName(), "Inter");
    EXPECT_EQ (semiBold.getStyle(), "Semi Bold");

    // A style pointing at a typeface index that does not exist.
    const TextStyle noFace { 7, "Inter", "Bold", 17.0f, 0.0f, false };
    // Index 7 is past the embedded set, so makeFont reaches the same fallback on its own and keeps
    // family, style name and height.
    const auto font = makeFont (noFace);
    EXPECT_EQ (font.getTypefaceName(), "Inter");
    EXPECT_EQ (font.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (font.getHeight(), 17.0f);

    // With a face given, the options hold that exact face.
    const auto withFace = fontOptionsFor (textStyle (2), embeddedTypeface (2));
    EXPECT_EQ (withFace.getTypeface().get(), embeddedTypeface (2).get());
    EXPECT_FLOAT_EQ (withFace.getHeight(), 13.0f);
    EXPECT_LT (withFace.getPointHeight(), 0.0f);   // a JUCE height, not a point height
}

TEST (TextStyles, StyledTextAndWidth)
{
    // Label styles (6 and 2 here) put the text in capitals. Style 5 does not. Id 42 falls back to
    // style 3, which does not either.
    EXPECT_EQ (styledText (6, "Mixed Case 1"), "MIXED CASE 1");
    EXPECT_EQ (styledText (2, "cutoff"), "CUTOFF");
    EXPECT_EQ (styledText (5, "Mixed Case 1"), "Mixed Case 1");
    EXPECT_EQ (styledText (42, "Mixed"), "Mixed");   // style 3

    // Empty text measures 0 for every id, including -1 and numTextStyles just outside the table.
    for (int id = -1; id <= numTextStyles; ++id)
        EXPECT_EQ (textWidth (id, {}), 0) << "style " << id;

    // Measured as shown: a label style measures the capitals.
    EXPECT_EQ (textWidth (6, "cutoff"), textWidth (6, "CUTOFF"));
    // Style 6 measures capitals with 1.2 px tracking, and style 5 measures the lower case with
    // none; the wider result must come from style 6.
    EXPECT_GT (textWidth (6, "cutoff"), textWidth (5, "cutoff"));

    // Rounded up to a whole pixel.
    const auto exact = juce::GlyphArrangement::getStringWidth (makeFont (3), "Vorlaps 1.5");
    // textWidth must equal the ceiling of JUCE's own measure in the same font: a measure of 63.2
    // would give 64. The next line makes sure the text was measured at all.
    EXPECT_EQ (textWidth (3, "Vorlaps 1.5"), (int) std::ceil (exact));
    EXPECT_GT (exact, 0.0f);
}

//==============================================================================
namespace
{
    // One chip state: the five flags passed to paintChipBackground, and the colour expected at
    // each of three probe rows.
    struct ChipCase
    {
        const char* name;
        bool highlighted, down, on, focused, enabled;
        juce::Colour interior;   // the body away from the edges
        juce::Colour row1;       // second pixel row: the top bar of a toggled chip
        juce::Colour bottomRow;  // last pixel row: the outline over the body
    };

    const juce::Colour onBase { 0xFF2A3035u };   // surface brightened by 0.08
} // namespace

TEST (ChipPainter, StatesProbedAsPixels)
{
    const auto plain = Palette::surface;
    // A toggled chip's body is the brightened base under the accent wash, while its second row is
    // the solid accent ink of the top bar.
    const auto on = overlay (onBase, { Palette::accentWash });
    const auto onInk = Palette::accentInk;

    // Hover and press washes stack over the on body. The on outline is the accent at alpha 0x8C
    // over whatever lies beneath. Disabled dims everything with its wash and swaps the outline for
    // a faint hairline. Focus gives an accentBright outline even when disabled.
    const ChipCase cases[] {
        { "plain", false, false, false, false, true, plain, plain, Palette::hairline },
        { "hover", true, false, false, false, true,
          overlay (plain, { Palette::hoverWash }), overlay (plain, { Palette::hoverWash }), Palette::hairline },
        { "down", false, true, false, false, true,
          overlay (plain, { Palette::pressWash }), overlay (plain, { Palette::pressWash }), Palette::hairline },
        { "on", false, false, true, false, true,
          on, onInk, overlay (on, { Palette::accent.withAlpha ((juce::uint8) 0x8C) }) },
        { "on, hover and down add up", true, true, true, false, true,
          overlay (on, { Palette::hoverWash, Palette::pressWash }),
          overlay (onInk, { Palette::hoverWash, Palette::pressWash }),
          overlay (on, { Palette::hoverWash, Palette::pressWash, Palette::accent.withAlpha ((juce::uint8) 0x8C) }) },
        { "disabled", false, false, false, false, false,
          overlay (plain, { Palette::disabledWash }), overlay (plain, { Palette::disabledWash }),
          overlay (plain, { Palette::disabledWash, Palette::hairline.withAlpha ((juce::uint8) 0x47) }) },
        { "on and disabled: hairline outline, not accent", false, false, true, false, false,
          overlay (on, { Palette::disabledWash }), overlay (onInk, { Palette::disabledWash }),
          overlay (on, { Palette::disabledWash, Palette::hairline.withAlpha ((juce::uint8) 0x47) }) },
        { "focused", false, false, false, true, true, plain, plain, Palette::accentBright },
        { "focused and disabled", false, false, false, true, false,
          overlay (plain, { Palette::disabledWash }), overlay (plain, { Palette::disabledWash }), Palette::accentBright },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Cleared to transparent, so any pixel the painter leaves alone stays zero and shows up in
        // the probes.
        juce::Image image (juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            paintChipBackground (g, { 0.0f, 0.0f, 40.0f, 20.0f }, c.highlighted, c.down, c.on, c.focused, c.enabled);
        }

        // All probes use the middle column, x 20: row 10 for the body, row 1 for the top bar and
        // row 19 for the outline.
        const auto interior = image.getPixelAt (20, 10);
        const auto row1 = image.getPixelAt (20, 1);
        const auto bottom = image.getPixelAt (20, 19);
        EXPECT_TRUE (channelsNear (interior, c.interior, 2)) << describe (interior) << " vs " << describe (c.interior);
        // The 2-px focus outline also covers half of the second row.
        if (! c.focused)
        {
            EXPECT_TRUE (channelsNear (row1, c.row1, 2)) << describe (row1) << " vs " << describe (c.row1);
        }
        EXPECT_TRUE (channelsNear (bottom, c.bottomRow, 2)) << describe (bottom) << " vs " << describe (c.bottomRow);

        // Only the 2-px focus outline reaches the third row from the bottom edge.
        const auto row18 = image.getPixelAt (20, 18);
        // Row 18 may differ from the body only in focused cases, where the 2 px outline reaches
        // it. Any other difference there means something else paints over the body.
        EXPECT_EQ (! channelsNear (row18, c.interior, 2), c.focused) << describe (row18);
    }
}

TEST (ChipPainter, PaintsOnlyInsideItsBounds)
{
    juce::Image image (juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Every flag that adds drawing is set, so the largest paint is checked against bounds of
        // 40 by 20 at (10, 10).
        paintChipBackground (g, { 10.0f, 10.0f, 40.0f, 20.0f }, true, true, true, true, false);
    }

    // The strips leave a one-pixel ring around the bounds unchecked: row 9, row 30, column 9 and
    // column 50. Antialiased edge pixels there are not tested.
    EXPECT_TRUE (regionIsEmpty (image, { 0, 0, 60, 9 }));
    EXPECT_TRUE (regionIsEmpty (image, { 0, 31, 60, 9 }));
    EXPECT_TRUE (regionIsEmpty (image, { 0, 0, 9, 40 }));
    EXPECT_TRUE (regionIsEmpty (image, { 51, 0, 9, 40 }));
    // Even under the disabled wash the centre is fully opaque.
    EXPECT_EQ (image.getPixelAt (30, 20).getAlpha(), 255);
}

TEST (ChipPainter, SectionPanelIsAPanelFillWithAHairlineEdge)
{
    juce::Image image (juce::Image::ARGB, 60, 40, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        paintSectionPanel (g, { 0.0f, 0.0f, 60.0f, 40.0f });
    }

    // Centre pixels are panel colour. The top row and the left column are hairline. Row 1 is panel
    // again, so the edge is one pixel thick, and the corner is partly transparent.
    EXPECT_TRUE (channelsNear (image.getPixelAt (30, 20), Palette::panel, 1));
    EXPECT_TRUE (channelsNear (image.getPixelAt (30, 0), Palette::hairline, 2)) << describe (image.getPixelAt (30, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (0, 20), Palette::hairline, 2));
    EXPECT_TRUE (channelsNear (image.getPixelAt (30, 1), Palette::panel, 1));
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 255);   // rounded corner
}

//==============================================================================
TEST (LookAndFeel, TextButtonFontFollowsLengthCaseAndHeight)
{
    Editor::VorlapsLookAndFeel lf;

    // The rows at height 30 trace a rule. Two characters of any case, or up to five capitals, get
    // style 6 (10 px, 0.12 kerning). Mixed case or six letters get style 3 (14 px, no kerning). At
    // 24 px and below every text gets style 6 kerning. At 18 the font is 18 - 8 = 10 px, and 12
    // and 2 both give 8 px.
    const struct { const char* text; int height; float fontHeight; float kerning; } cases[] {
        { "AB",          30, 10.0f, 0.12f },   // two letters: style 6
        { "Ok",          30, 10.0f, 0.12f },
        { "LOAD",        30, 10.0f, 0.12f },   // short capitals: style 6
        { "Load",        30, 14.0f, 0.0f  },   // mixed case: style 3
        { "LOADS",       30, 10.0f, 0.12f },
        { "LOADED",      30, 14.0f, 0.0f  },   // six letters: style 3 even in capitals
        { "Load preset", 30, 14.0f, 0.0f  },
        { "Load preset", 25, 14.0f, 0.0f  },
        { "Load preset", 24, 10.0f, 0.12f },   // below 25: style 6
        { "Load preset", 20, 10.0f, 0.12f },
        { "Load preset", 18, 10.0f, 0.12f },   // below 20: height - 8
        { "Load preset", 12,  8.0f, 0.12f },   // never below 8
        { "Load preset",  2,  8.0f, 0.12f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        button.setButtonText (c.text);
        const auto font = lf.getTextButtonFont (button, c.height);
        SCOPED_TRACE (juce::String (c.text) + " at " + juce::String (c.height));
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning);
    }
}

TEST (LookAndFeel, ButtonTextColourAndArea)
{
    Editor::VorlapsLookAndFeel lf;

    // Disabled wins over both on and highlighted; highlighted and on each brighten the text on
    // their own.
    const struct { const char* name; bool enabled, on, highlighted; juce::Colour colour; } cases[] {
        { "normal",              true,  false, false, Palette::textPrimary },
        { "highlighted",         true,  false, true,  Palette::textBright },
        { "toggled on",          true,  true,  false, Palette::textBright },
        { "disabled, on",        false, true,  true,  Palette::textDisabled },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("b");
        button.setButtonText ("MMMM");
        button.setSize (80, 30);
        button.setEnabled (c.enabled);
        button.setToggleState (c.on, juce::dontSendNotification);

        juce::Image image (juce::Image::ARGB, 80, 30, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            lf.drawButtonText (g, button, c.highlighted, false);
        }

        // The most opaque pixel lies in a glyph core. Its alpha must pass 200 so that the colour
        // is not judged on a faint edge pixel.
        const auto text = mostOpaquePixel (image, image.getBounds());
        EXPECT_GT (text.getAlpha(), 200);
        EXPECT_TRUE (rgbNear (text, c.colour, 4)) << describe (text);
    }

    // The text stays 8 pixels clear of both sides, however long it is.
    {
        juce::TextButton button ("b");
        // Sixteen W's are far wider than 40 px, yet nothing may land in the 8 px margins; some ink
        // must appear in the 24 px between them.
        button.setButtonText ("WWWWWWWWWWWWWWWW");
        button.setSize (40, 30);
        juce::Image image (juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            lf.drawButtonText (g, button, false, false);
        }
        EXPECT_TRUE (regionIsEmpty (image, { 0, 0, 8, 30 }));
        EXPECT_TRUE (regionIsEmpty (image, { 32, 0, 8, 30 }));
        EXPECT_FALSE (regionIsEmpty (image, { 8, 0, 24, 30 }));
    }

    // Ten pixels wide leaves no room at all.
    {
        juce::TextButton button ("b");
        button.setButtonText ("W");
        // With 8 px kept clear on both sides, a 10 px button has no width left, so nothing is
        // drawn.
        button.setSize (10, 30);
        juce::Image image (juce::Image::ARGB, 10, 30, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            lf.drawButtonText (g, button, false, false);
        }
        EXPECT_TRUE (regionIsEmpty (image, image.getBounds()));
    }
}

TEST (LookAndFeel, ButtonBackgroundIsTheChipOfTheButtonsState)
{
    Editor::VorlapsLookAndFeel lf;
    juce::TextButton button ("b");
    button.setSize (40, 20);
    button.setClickingTogglesState (true);
    button.setToggleState (true, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 40, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colours::red, false, false);   // colour ignored
    }

    // These are the same probes as in the chip test: row 1 is the accent ink top bar and row 10
    // the on body, whatever colour the caller passes in.
    EXPECT_TRUE (channelsNear (image.getPixelAt (20, 1), Palette::accentInk, 2));
    EXPECT_TRUE (channelsNear (image.getPixelAt (20, 10), overlay (onBase, { Palette::accentWash }), 2))
        << describe (image.getPixelAt (20, 10));

    // The image is not cleared before the second paint, so the expected colour at row 10 holds
    // only because the body is painted opaque. The look-and-feel must read the button's enabled
    // state by itself.
    button.setEnabled (false);
    {
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    }
    EXPECT_TRUE (channelsNear (image.getPixelAt (20, 10), overlay (onBase, { Palette::accentWash, Palette::disabledWash }), 2));
}

TEST (LookAndFeel, FontsOfJuceComponents)
{
    Editor::VorlapsLookAndFeel lf;
    juce::ComboBox box;
    juce::Slider slider;
    juce::Label label;
    // Style 9 is 28 px, a height none of the look-and-feel's own fonts uses, so the final check
    // can tell the label's font apart.
    label.setFont (makeFont (9));

    // The combo box font is style 5 (11 px, typeface 4) and the alert title style 1 (20 px,
    // typeface 5). The other alert and menu fonts have the 14 px of style 3.
    EXPECT_FLOAT_EQ (lf.getAlertWindowTitleFont().getHeight(), 20.0f);
    EXPECT_FLOAT_EQ (lf.getAlertWindowMessageFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lf.getAlertWindowFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FLOAT_EQ (lf.getComboBoxFont (box).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (lf.getSliderPopupFont (slider).getHeight(), 11.0f);
    EXPECT_EQ (lf.getComboBoxFont (box).getTypefacePtr().get(), embeddedTypeface (4).get());
    EXPECT_EQ (lf.getAlertWindowTitleFont().getTypefacePtr().get(), embeddedTypeface (5).get());

    // A label keeps the font its owner gave it.
    EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), 28.0f);
}

TEST (LookAndFeel, ComboBoxTextSitsLeftOfTheChevron)
{
    Editor::VorlapsLookAndFeel lf;
    juce::ComboBox box;
    box.setSize (120, 24);
    juce::Label label;
    label.setJustificationType (juce::Justification::centred);

    lf.positionComboBoxText (box, label);

    // In a 120 by 24 box the label takes 8 px on the left and 1 px top and bottom. That leaves 120
    // - 8 - 90 = 22 px on the right for the chevron. Its centred justification is replaced by
    // centred-left, and its font becomes 11 px.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 90, 22));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 11.0f);
    EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
}

TEST (LookAndFeel, ComboBoxChevronDimsWhenDisabled)
{
    Editor::VorlapsLookAndFeel lf;

    for (const bool enabled : { true, false })
    {
        juce::ComboBox box;
        box.setSize (60, 24);
        box.setEnabled (enabled);

        juce::Image image (juce::Image::ARGB, 60, 24, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            lf.drawComboBox (g, 60, 24, false, 0, 0, 60, 24, box);
        }

        // The brightest pixel around the chevron (x 42..50, y 10..14).
        juce::Colour brightest = juce::Colours::black;
        // Only the red channel of the brightest pixel is judged. Enabled, it must be more than 20
        // above the disabled text colour. Disabled, it may be at most 2 above it, allowing for
        // antialiasing.
        for (int y = 8; y < 16; ++y)
            for (int x = 40; x < 52; ++x)
                if (image.getPixelAt (x, y).getBrightness() > brightest.getBrightness())
                    brightest = image.getPixelAt (x, y);

        if (enabled)
        {
            EXPECT_GT (brightest.getRed(), Palette::textDisabled.getRed() + 20) << describe (brightest);
        }
        else
        {
            EXPECT_LE (brightest.getRed(), Palette::textDisabled.getRed() + 2) << describe (brightest);
        }
    }
}
