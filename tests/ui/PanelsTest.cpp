/*
 * Checks the status footer, the settings panel and the tab button, both through the state they
 * expose and by rendering them to images and reading pixels. The footer tests cover the texts of
 * its right-hand group, when the CPU figure causes a repaint, where the group sits and which
 * colour each piece paints in. The panel tests cover child bounds at full and squeezed sizes,
 * texts and fonts, which scale button is ticked, and which callback each click reaches. The tab
 * tests compare renders for letter case and for the text colour in each state.
 */
#include "UiTestSupport.h"
#include "widgets/VisualiserTestSupport.h"

#include "ui/DisplayScale.h"
#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/panels/SettingsPanel.h"
#include "ui/panels/StatusFooter.h"
#include "ui/panels/TabButton.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::SettingsPanel;
using vorlaps::ui::widgets::StatusFooter;
using vorlaps::ui::widgets::TabButton;

namespace
{
    bool rgbNear (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        // Both colours are made opaque first, so an antialiased text pixel with partial alpha is
        // judged on its red, green and blue alone, within the tolerance that channelsNear applies.
        return channelsNear (actual.withAlpha ((juce::uint8) 255), expected.withAlpha ((juce::uint8) 255), tolerance);
    }

    // This is the separator piece that the expected joined strings place between the footer's
    // figures. It is built from UTF-8 bytes so that the literal does not depend on how the source
    // file is encoded.
    const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");

    bool takesClicks (const juce::Component& c)
    {
        bool self = false, children = false;
        // The two flags come back through references. A component counts as taking clicks if
        // either it or its children may receive them.
        c.getInterceptsMouseClicks (self, children);
        return self || children;
    }
} // namespace

//==============================================================================
TEST (StatusFooter, FormatKilohertz)
{
    // The cases cover whole and fractional rates, rounding to one decimal (22050 shows as 22.1),
    // zero, and a rate just under 48000. That last one is expected to show "48.0", not "48", so
    // the decimals are dropped only for a rate that is exactly whole.
    const struct { double rate; const char* text; } cases[] {
        { 48000.0, "48 kHz" }, { 44100.0, "44.1 kHz" }, { 96000.0, "96 kHz" }, { 88200.0, "88.2 kHz" },
        { 192000.0, "192 kHz" }, { 22050.0, "22.1 kHz" }, { 8000.0, "8 kHz" }, { 0.0, "0 kHz" },
        { 47999.9999999, "48.0 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (formatKilohertz (c.rate), c.text) << c.rate;
}

TEST (StatusFooter, TextsOfTheRightHandGroup)
{
    StatusFooter footer;
    // These are the footer's bounds before any setSize. It is expected to ignore clicks for itself
    // and for its children.
    EXPECT_EQ (footer.getBounds(), juce::Rectangle<int> (0, 0, 1100, 28));
    EXPECT_FALSE (takesClicks (footer));

    // Five pieces are expected: rate, separator, voices, separator, CPU. Joining them with "|"
    // makes every piece boundary visible in a failure message; the defaults are 48 kHz, 1 voice
    // and 0.0 %.
    EXPECT_EQ (footer.rightPieces().joinIntoString ("|"), "RATE 48 kHz|" + dot + "|VOICES 1|" + dot + "|CPU 0.0 %");

    footer.setSampleRate (44100.0);
    footer.setVoices (3);
    footer.setCpuPercent (0.4f);
    EXPECT_EQ (footer.rightPieces().joinIntoString ("|"), "RATE 44.1 kHz|" + dot + "|VOICES 3|" + dot + "|CPU 0.4 %");

    footer.setCpuPercent (12.345f);
    // Index 4 is the CPU piece; 12.345 is shown to one decimal as 12.3.
    EXPECT_EQ (footer.rightPieces()[4], "CPU 12.3 %");
}

// The load changes at every audio block; the footer repaints only when the
// figure it shows, or its colour, changes.
TEST (StatusFooter, RepaintsOnlyWhenTheShownLoadChanges)
{
    StatusFooter footer;
    // The count is read after each step as a running total, not reset between steps.
    auto& repaints = RepaintCounter::attachTo (footer);

    // Traced: 0.41 turns "0.0" into "0.4" (1 repaint); 0.43 and 0.38 still show 0.4, so no
    // repaint. 0.46 shows 0.5 (2) and 0.99 shows 1.0 (3). At 1.0 the text stays "1.0" but turns to
    // the accent colour (4). At 1.02 it is still "1.0" in the accent colour.
    const struct { float cpu; int repaintsSoFar; } steps[] {
        { 0.41f, 1 },   // 0.0 % -> 0.4 %
        { 0.43f, 1 },
        { 0.38f, 1 },
        { 0.46f, 2 },   // 0.5 %
        { 0.99f, 3 },   // 1.0 %
        { 1.0f, 4 },    // the same text, in the accent colour
        { 1.02f, 4 },
    };

    for (const auto& s : steps)
    {
        footer.setCpuPercent (s.cpu);
        EXPECT_EQ (repaints.count, s.repaintsSoFar) << s.cpu;
    }
}

// The repaint decision compares loads without formatting them; it must agree
// with the text for every pair, at the rounding ties above all.
TEST (StatusFooter, SameFiguresExactlyWhenTheTextsAreEqual)
{
    // The list holds both signed zeros, small negatives that round to zero, ties at one decimal,
    // values just under a tie, a huge value, a negative one, infinity and NaN. Every pair is
    // compared, NaN with itself included.
    std::vector<float> loads { 0.0f, -0.0f, -0.04f, 0.04f, 0.05f, 0.15f, 0.25f, 0.35f, 0.45f, 1.25f, 2.5f,
                               0.95f, 0.94999f, 99.95f, 99.94999f, 1.0e7f, -1.25f,
                               std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() };

    // Every float near a few tenths' boundaries, so that both sides of each tie are met.
    for (const float boundary : { 0.05f, 0.25f, 0.45f, 12.35f })
    {
        auto x = boundary;

        for (int i = 0; i < 8; ++i)
            x = std::nextafter (x, 0.0f);

        for (int i = 0; i < 16; ++i, x = std::nextafter (x, 100.0f))
            loads.push_back (x);
    }

    // With 83 loads this compares 6889 ordered pairs. ASSERT stops at the first disagreement and
    // prints both formatted figures.
    for (const auto a : loads)
        for (const auto b : loads)
            ASSERT_EQ (StatusFooter::sameCpuFigures (a, b), StatusFooter::cpuFigures (a) == StatusFooter::cpuFigures (b))
                << a << " " << b << ": " << StatusFooter::cpuFigures (a).data() << " " << StatusFooter::cpuFigures (b).data();
}

TEST (StatusFooter, RightGroupEndsSixteenFromTheRightEdge)
{
    StatusFooter footer;

    // The three cases include a long CPU text and a zero rate, so the width of the group changes
    // from case to case.
    for (const auto& [rate, cpu] : { std::pair { 48000.0, 0.0f }, std::pair { 44100.0, 99.9f }, std::pair { 0.0, 1.0f } })
    {
        footer.setSampleRate (rate);
        footer.setCpuPercent (cpu);
        // Joining with no separator gives the text whose measured width is the whole group's
        // width.
        const auto joined = footer.rightPieces().joinIntoString ({});

        for (const int w : { 32, 300, 1100 })
            EXPECT_EQ (footer.rightGroupX (w), w - 16 - textWidth (5, joined)) << w;
    }

    // At 10 px wide the expected x equals the one for 32 px (32 - 16 - width), not 10 - 16 -
    // width.
    EXPECT_EQ (footer.rightGroupX (10), 16 - textWidth (5, footer.rightPieces().joinIntoString ({})));
}

namespace
{
    // Where each piece of the footer is drawn, by rendering it.
    struct FooterPicture
    {
        explicit FooterPicture (StatusFooter& footer)
        {
            // This resizes the footer it is handed to 1100 by 32, so after this call the caller's
            // footer no longer has its default 28 px height.
            footer.setSize (1100, 32);
            image = render (footer);
        }

        juce::Image image;
    };
} // namespace

TEST (StatusFooter, PaintsNameVersionAndFiguresInTheirColours)
{
    StatusFooter footer;
    footer.setSampleRate (44100.0);

    // The CPU piece is in the primary colour below 1 % and in the accent colour from exactly 1 %
    // upward. 0.95 is below 1, so it stays primary whatever its rounded text shows.
    const struct { float cpu; juce::Colour colour; } cases[] {
        { 0.0f, Palette::textPrimary },
        { 0.99f, Palette::textPrimary },
        { 1.0f, Palette::accent },   // from exactly 1 %
        { 12.5f, Palette::accent },
        { 0.95f, Palette::textPrimary },
    };

    for (const auto& c : cases)
    {
        // Each failure is labelled with the load being tested.
        SCOPED_TRACE (c.cpu);
        footer.setCpuPercent (c.cpu);
        const FooterPicture picture (footer);
        const auto& image = picture.image;

        // Hairline across the top.
        EXPECT_TRUE (channelsNear (image.getPixelAt (500, 0), Palette::hairline, 1));

        const auto pieces = footer.rightPieces();
        // The pieces are walked left to right from the group's start, each taking a box as wide as
        // its measured text. The most opaque pixel in a box stands for its text colour, and only
        // piece 4, the CPU figure, changes colour.
        int x = footer.rightGroupX (1100);

        for (int i = 0; i < pieces.size(); ++i)
        {
            const int w = textWidth (5, pieces[i]);
            const auto text = mostOpaquePixel (image, { x, 1, w, 31 });
            const auto expected = i == 4 ? c.colour : Palette::textPrimary;
            EXPECT_TRUE (rgbNear (text, expected, 6)) << "piece " << i << ": " << describe (text);
            x += w;
        }

        // Two pixels past the group's end are left for glyph overhang; from there to the right
        // edge nothing may be painted. Row 0 holds the hairline, so every region starts at y 1.
        EXPECT_TRUE (regionIsEmpty (image, { x + 2, 1, 1100 - x - 2, 31 }));
    }

    // Name in the bright text colour from x 16, version after it.
    const FooterPicture picture (footer);
    const int nameWidth = textWidth (0, "VORLAPS");
    // The name starts at x 16 with text style 0, and columns 0 to 14 must stay blank.
    EXPECT_TRUE (regionIsEmpty (picture.image, { 0, 1, 15, 31 }));
    EXPECT_TRUE (rgbNear (mostOpaquePixel (picture.image, { 16, 1, nameWidth, 31 }), Palette::textBright, 6));

    // The version starts 8 px after the end of the name.
    const int versionX = 16 + nameWidth + 8;
    const int versionWidth = textWidth (5, juce::String ("v") + JucePlugin_VersionString);
    EXPECT_TRUE (rgbNear (mostOpaquePixel (picture.image, { versionX, 1, versionWidth, 31 }), Palette::textPrimary, 6));
    EXPECT_TRUE (regionIsEmpty (picture.image, { versionX + versionWidth + 2, 1, 300, 31 }));
}

//==============================================================================
TEST (SettingsPanel, LayoutAtTheEditorsSize)
{
    SettingsPanel panel;
    // With 16 px margins the content is 288 wide. The four scale buttons are 69 wide with 4 px
    // gaps: 16, 89, 162, 235, and 4 × 69 + 3 × 4 = 288. The title stops at 280, which leaves room
    // for the close button at 282 to 302.
    panel.setSize (320, 568);

    const struct { const juce::Component* child; juce::Rectangle<int> bounds; } cases[] {
        { &panel.closeButton,     { 282, 18, 20, 20 } },
        { &panel.titleLabel,      { 16, 20, 264, 16 } },
        { &panel.displayLabel,    { 16, 56, 288, 16 } },
        { &panel.scaleButtons[0], { 16, 80, 69, 28 } },
        { &panel.scaleButtons[1], { 89, 80, 69, 28 } },
        { &panel.scaleButtons[2], { 162, 80, 69, 28 } },
        { &panel.scaleButtons[3], { 235, 80, 69, 28 } },
        { &panel.presetsLabel,    { 16, 124, 288, 16 } },
        { &panel.revealButton,    { 16, 148, 288, 28 } },
        { &panel.aboutLabel,      { 16, 192, 288, 16 } },
        { &panel.versionLabel,    { 16, 216, 288, 16 } },
        { &panel.frameworkLabel,  { 16, 232, 288, 16 } },
        { &panel.taglineLabel,    { 16, 252, 288, 16 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.child->getName() << " " << c.child->getBounds().toString();
}

TEST (SettingsPanel, ShortPanelSqueezesTheLowerRowsToNothing)
{
    SettingsPanel panel;
    // Content ends at 134 (150 - 16). So the presets label at 124 keeps only 10 px, and every row
    // below it gets zero height.
    panel.setSize (320, 150);   // 118 high inside the margins

    EXPECT_EQ (panel.scaleButtons[0].getBounds(), juce::Rectangle<int> (16, 80, 69, 28));
    EXPECT_EQ (panel.presetsLabel.getBounds(), juce::Rectangle<int> (16, 124, 288, 10));
    EXPECT_EQ (panel.revealButton.getHeight(), 0);
    EXPECT_EQ (panel.taglineLabel.getHeight(), 0);

    // At 20 × 20 no width is left inside the margins, so each scale button gets zero width.
    panel.setSize (20, 20);
    for (auto& button : panel.scaleButtons)
        EXPECT_EQ (button.getWidth(), 0);
}

TEST (SettingsPanel, TextsAndLooks)
{
    SettingsPanel panel;

    EXPECT_EQ (panel.titleLabel.getText(), "SETTINGS");
    EXPECT_EQ (panel.displayLabel.getText(), "DISPLAY");
    EXPECT_EQ (panel.presetsLabel.getText(), "PRESETS");
    EXPECT_EQ (panel.aboutLabel.getText(), "ABOUT");
    EXPECT_EQ (panel.versionLabel.getText(), juce::String ("Vorlaps ") + JucePlugin_VersionString);
    EXPECT_EQ (panel.frameworkLabel.getText(), juce::SystemStats::getJUCEVersion());
    // The close button's text is compared byte for byte as UTF-8.
    EXPECT_EQ (panel.closeButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x9c\x95"));
    EXPECT_EQ (panel.revealButton.getButtonText(), "Reveal user folder");
    EXPECT_EQ (panel.revealButton.getTooltip(), "Reveal user preset folder");
    EXPECT_EQ (panel.revealButton.getTitle(), "Reveal user preset folder");
    EXPECT_EQ (panel.closeButton.getTooltip(), "Close settings");
    // An opaque panel must paint its whole background itself.
    EXPECT_TRUE (panel.isOpaque());

    // The tag line names the method, the filter and the sub, and fits its row.
    const auto tag = panel.taglineLabel.getText();
    EXPECT_TRUE (tag.containsIgnoreCase ("phase distortion"));
    EXPECT_TRUE (tag.containsIgnoreCase ("ladder filter"));
    EXPECT_TRUE (tag.containsIgnoreCase ("sub oscillator"));
    EXPECT_TRUE (tag.endsWith ("."));
    // The tag line is measured in text style 4 and must fit the 288 px content width.
    EXPECT_LE (textWidth (4, tag), 288);

    // The section headings are 10 px high in the primary colour and must not take clicks. The
    // detail labels below are 11 px high in the secondary colour.
    for (auto* label : { &panel.titleLabel, &panel.displayLabel, &panel.presetsLabel, &panel.aboutLabel })
    {
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 10.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), Palette::textPrimary);
        EXPECT_FALSE (takesClicks (*label));
    }

    for (auto* label : { &panel.versionLabel, &panel.frameworkLabel, &panel.taglineLabel })
    {
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 11.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), Palette::textSecondary);
    }

    const char* texts[] { "75", "100", "125", "150" };
    const char* tips[] { "75% editor scale", "100% editor scale", "125% editor scale", "150% editor scale" };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (panel.scaleButtons[i].getButtonText(), texts[i]);
        EXPECT_EQ (panel.scaleButtons[i].getTooltip(), tips[i]);
        EXPECT_EQ (panel.scaleButtons[i].getTitle(), tips[i]);
        // All four buttons share one radio group, so in JUCE ticking one of them unticks the
        // others.
        EXPECT_EQ (panel.scaleButtons[i].getRadioGroupId(), 7331);
    }
}

TEST (SettingsPanel, SelectScaleButtonTicksOnlyTheMatchingStep)
{
    SettingsPanel panel;

    // The value 1.2500001f is one float step above 1.25 and still ticks step 2, while 1.2501 ticks
    // nothing. So the match allows a tolerance below 0.0001. Off-step values, 0, NaN and infinity
    // tick no button.
    const struct { float scale; int ticked; } cases[] {
        { 1.25f, 2 }, { 0.75f, 0 }, { 1.5f, 3 }, { 1.0f, 1 },
        { 1.3f, -1 }, { 1.2501f, -1 }, { 1.2500001f, 2 }, { 0.0f, -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1 }, { std::numeric_limits<float>::infinity(), -1 },
    };

    for (const auto& c : cases)
    {
        // Each case checks all four buttons, so a tick left over from the previous call would
        // fail.
        panel.selectScaleButton (c.scale);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (panel.scaleButtons[(size_t) i].getToggleState(), i == c.ticked) << c.scale << " button " << i;
    }
}

TEST (SettingsPanel, ButtonsReportToTheirCallbacksOnly)
{
    SettingsPanel panel;

    // Nothing set: clicks do nothing.
    panel.scaleButtons[1].triggerClick();
    panel.closeButton.triggerClick();
    panel.revealButton.triggerClick();
    // triggerClick is handled asynchronously in JUCE, so the queue is pumped before checking. With
    // no callbacks set, these clicks must simply do nothing.
    pumpMessages (2);

    std::vector<float> chosen;
    int closes = 0, reveals = 0;
    panel.onScaleChosen = [&] (float s) { chosen.push_back (s); };
    panel.onClose = [&] { ++closes; };
    panel.onRevealFolder = [&] { ++reveals; };

    for (auto& button : panel.scaleButtons)
        button.triggerClick();
    panel.closeButton.triggerClick();
    panel.revealButton.triggerClick();
    pumpMessages (2);

    // Scales are expected in button order, one per click.
    EXPECT_EQ (chosen, std::vector<float> ({ 0.75f, 1.0f, 1.25f, 1.5f }));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (reveals, 1);

    // Clicking a scale does not tick it; the owner does.
    for (auto& button : panel.scaleButtons)
        EXPECT_FALSE (button.getToggleState());
}

TEST (SettingsPanel, PaintsWellWithBlueStripeAndHairlineEdge)
{
    SettingsPanel panel;
    panel.setSize (320, 568);
    const auto image = render (panel);

    // At y 400, columns 0 and 1 are the blue stripe, the well colour starts at column 2, and only
    // the last column, 319, is the hairline. A tolerance of 0 demands exact colours.
    EXPECT_TRUE (channelsNear (image.getPixelAt (0, 400), Palette::modBlue, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (1, 400), Palette::modBlue, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (2, 400), Palette::well, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (200, 400), Palette::well, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (319, 400), Palette::hairline, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (318, 400), Palette::well, 0));
}

//==============================================================================
namespace
{
    juce::Image paintTab (TabButton& button)
    {
        // The only thing this wrapper adds is a name for the tab tests.
        return render (button);
    }

    // The text pixel furthest from the chip's body colour.
    juce::Colour textPixel (const juce::Image& image, juce::Colour body)
    {
        juce::Colour furthest = body;
        float distance = 0.0f;

        // The scan stays 4 px in from every edge, so the chip's border and corners are never taken
        // for text.
        for (int y = 4; y < image.getHeight() - 4; ++y)
            for (int x = 4; x < image.getWidth() - 4; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                const auto d = std::abs (c.getPerceivedBrightness() - body.getPerceivedBrightness());
                if (d > distance)
                {
                    distance = d;
                    furthest = c;
                }
            }

        // If no pixel's brightness differs from the body, the body colour itself is returned.
        return furthest;
    }
} // namespace

TEST (TabButton, Construction)
{
    TabButton tab ("legato");
    EXPECT_EQ (tab.getName(), "legato");
    EXPECT_EQ (tab.getButtonText(), "legato");
    EXPECT_EQ (tab.getTitle(), "legato");
    // The default size is 96 by 56; the tests below resize the tab to 96 by 28 before rendering.
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (0, 0, 96, 56));
    EXPECT_TRUE (tab.getWantsKeyboardFocus());
    EXPECT_EQ (tab.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    tab.triggerClick();
    // Clicks are handled asynchronously, so the queue is pumped before each read. Two clicks show
    // that clicking toggles the state on and then off again.
    pumpMessages (2);
    EXPECT_TRUE (tab.getToggleState());
    tab.triggerClick();
    pumpMessages (2);
    EXPECT_FALSE (tab.getToggleState());
}

TEST (TabButton, LowerCaseTextIsShownInCapitals)
{
    TabButton lower ("legato");
    TabButton upper ("LEGATO");
    lower.setSize (96, 28);
    upper.setSize (96, 28);

    const auto a = paintTab (lower);
    const auto b = paintTab (upper);

    int differing = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 96; ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

    // Identical renders mean that lower-case text is drawn in capitals.
    EXPECT_EQ (differing, 0);
}

TEST (TabButton, TextColourFollowsTheState)
{
    // This is the body a toggled tab is expected to paint: the base colour with the accent wash
    // laid over it.
    const juce::Colour onBody = juce::Colour (0xFF2A3035u).overlaidWith (Palette::accentWash);

    {
        TabButton tab ("IIII");
        tab.setSize (96, 28);
        const auto text = textPixel (paintTab (tab), Palette::surface);
        // Off, the text must be clearly brighter than the disabled colour, but no brighter than
        // the primary colour plus 2.
        EXPECT_GT (text.getRed(), Palette::textDisabled.getRed() + 30) << describe (text);
        EXPECT_LE (text.getRed(), Palette::textPrimary.getRed() + 2) << describe (text);
    }

    {
        TabButton tab ("IIII");
        tab.setSize (96, 28);
        tab.setToggleState (true, juce::dontSendNotification);
        const auto text = textPixel (paintTab (tab), onBody);
        EXPECT_GT (text.getRed(), Palette::textPrimary.getRed() + 4) << describe (text);   // bright
    }

    // Disabled and toggled on: the disabled colour, whatever the toggle says.
    {
        juce::Component parent;
        TabButton tab ("IIII");
        parent.addAndMakeVisible (tab);
        tab.setSize (96, 28);
        tab.setToggleState (true, juce::dontSendNotification);
        // In JUCE a component counts as disabled when any of its parents is disabled, so the tab
        // is disabled while its own flag stays set.
        parent.setEnabled (false);   // a disabled parent disables the button too

        const auto image = paintTab (tab);
        const auto body = onBody.overlaidWith (Palette::disabledWash);
        // The pixel at (2, 14) samples the body, which should be the toggled body with the
        // disabled wash over it.
        EXPECT_TRUE (channelsNear (image.getPixelAt (2, 14), body, 2)) << describe (image.getPixelAt (2, 14));
        const auto text = textPixel (image, body);
        EXPECT_LE (text.getRed(), Palette::textDisabled.getRed() + 2) << describe (text);
        // The text must be no brighter than the disabled colour, yet still stand out from the
        // dimmed body.
        EXPECT_GT (text.getRed(), body.getRed() + 10) << describe (text);
    }
}
