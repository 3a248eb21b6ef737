// Pictures of each control in its states, checked at a few pixels, and
// written as contact sheets (screenshots/controls-*.png) for a look by eye.

#include "WidgetTestSupport.h"
#include "support/Screenshots.h"

#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/ModulationAssignment.h"
#include "ui/widgets/SourceChip.h"
#include "ui/widgets/ValueChip.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::ChoiceDropdown;
using vorlaps::ui::widgets::KnobWidget;
using vorlaps::ui::widgets::SourceChip;
using vorlaps::ui::widgets::ValueChip;

namespace
{
    // At 4x a point sampled at a unit pixel's centre lies well inside a stroke, away from its
    // antialiased edges.
    constexpr int checkScale = 4;   // pixel checks: strokes of 1 px become 4 px wide
    constexpr int sheetScale = 3;

    // The component painted at a scale into a transparent image with a
    // margin around it, clipped to its bounds as its parent would clip it.
    juce::Image renderScaled (juce::Component& component, int scale, int margin = 0)
    {
        // The margin is added on every side in component units, then multiplied by the scale along
        // with the size.
        juce::Image image (juce::Image::ARGB, (component.getWidth() + 2 * margin) * scale,
                           (component.getHeight() + 2 * margin) * scale, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // scaled applies after the translation, so the margin offset also grows to margin × scale
        // pixels, which matches the image size.
        g.addTransform (juce::AffineTransform::translation ((float) margin, (float) margin).scaled ((float) scale));
        // The clip is in component coordinates under the transform, so anything drawn outside the
        // bounds (such as a halo) is cut off, as a parent would cut it.
        g.reduceClipRegion (component.getLocalBounds());
        // Paints the component with its children; true makes it ignore the component's own alpha
        // level.
        component.paintEntireComponent (g, true);
        return image;
    }

    // A point of the component in a render at checkScale.
    juce::Colour at (const juce::Image& image, float x, float y)
    {
        // Floors the scaled coordinate: unit x 28 becomes pixel 112, the corner of that unit
        // pixel's 4 × 4 block, and x 0.5 becomes 2, inside a 1 px edge stroke.
        return image.getPixelAt ((int) std::floor (x * checkScale), (int) std::floor (y * checkScale));
    }

    ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
    {
        if (channelsNear (actual, expected, tolerance))
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << describe (actual) << " where " << describe (expected) << " was expected";
    }

    ::testing::AssertionResult nearRgb (juce::Colour actual, juce::Colour expected, int tolerance = 4)
    {
        // Both alphas are forced to 255, so only red, green and blue are compared, as suits
        // antialiased text whose alpha varies.
        return near (actual.withAlpha ((juce::uint8) 255), expected.withAlpha ((juce::uint8) 255), tolerance);
    }

    // The pixel of a region that stands out most from the given colour: on a
    // chip where only text is drawn over the body, the text colour.
    juce::Colour mostDifferentPixel (const juce::Image& image, juce::Rectangle<int> region, juce::Colour from)
    {
        juce::Colour best = from;
        // Starting at -1 means the first pixel always wins, even when it equals from; an empty
        // region returns from itself.
        int bestDistance = -1;
        // Clipping to the image means a region that overhangs it never reads out of range.
        region = region.getIntersection (image.getBounds());

        for (int y = region.getY(); y < region.getBottom(); ++y)
        {
            for (int x = region.getX(); x < region.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Manhattan distance over red, green and blue; alpha is left out.
                const auto d = std::abs (c.getRed() - from.getRed()) + std::abs (c.getGreen() - from.getGreen())
                             + std::abs (c.getBlue() - from.getBlue());

                // The strict comparison keeps the first pixel found among equally distant ones.
                if (d > bestDistance)
                {
                    bestDistance = d;
                    best = c;
                }
            }
        }

        return best;
    }

    // A contact sheet: each picture over the panel colour, captioned.
    class Sheet
    {
    public:
        explicit Sheet (int columnsToUse) : columns (columnsToUse) {}

        void add (const juce::String& caption, juce::Component& component, int margin = 4)
        {
            // The picture is rendered now, so later state changes on the same component do not
            // alter this cell.
            cells.push_back ({ caption, renderScaled (component, sheetScale, margin) });
        }

        void write (const juce::String& name) const
        {
            int cellW = 0, cellH = 0;

            for (const auto& cell : cells)
            {
                // Cells are at least 120 px wide so captions fit; the cell height is that of the
                // tallest picture.
                cellW = juce::jmax (cellW, cell.image.getWidth(), 120);
                cellH = juce::jmax (cellH, cell.image.getHeight());
            }

            constexpr int gap = 12, captionH = 22;
            // Ceiling division: 7 cells in 3 columns need 3 rows.
            const auto rows = ((int) cells.size() + columns - 1) / columns;
            // With 3 columns of 120 px and a gap of 12, the sheet is 3 × 132 + 12 = 408 px wide.
            juce::Image sheet (juce::Image::ARGB, columns * (cellW + gap) + gap, rows * (cellH + captionH + gap) + gap,
                               true, juce::SoftwareImageType());
            juce::Graphics g (sheet);
            g.fillAll (Palette::background);

            for (size_t i = 0; i < cells.size(); ++i)
            {
                // Cells fill row by row: cell 4 in a 3-column sheet lands in column 1 of row 1.
                const auto x = gap + (int) (i % (size_t) columns) * (cellW + gap);
                const auto y = gap + (int) (i / (size_t) columns) * (cellH + captionH + gap);
                g.setColour (Palette::panel);
                g.fillRect (x, y, cellW, cellH);
                // Each picture is centred across its cell and aligned to its top.
                g.drawImageAt (cells[i].image, x + (cellW - cells[i].image.getWidth()) / 2, y);
                g.setColour (Palette::textSecondary);
                g.setFont (makeFont (4).withHeight (14.0f));
                g.drawText (cells[i].caption, x, y + cellH + 2, cellW, captionH - 4, juce::Justification::centred, true);
            }

            const auto folder = screenshotFolder();
            // createDirectory also succeeds when the folder already exists.
            ASSERT_TRUE (folder.createDirectory());
            const auto file = folder.getChildFile (name);
            // The old file is deleted first, because FileOutputStream appends to an existing file
            // rather than replacing it.
            file.deleteFile();
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
        }

    private:
        struct Cell { juce::String caption; juce::Image image; };
        int columns;
        std::vector<Cell> cells;
    };

    // Shows a control in a window of its own and gives it (or a part of it)
    // the keyboard focus.
    class FocusedOnScreen
    {
    public:
        explicit FocusedOnScreen (juce::Component& c) : FocusedOnScreen (c, c) {}

        // Remembers the current parent so the destructor can hand the control back to it.
        FocusedOnScreen (juce::Component& c, juce::Component& target) : control (c), previousParent (c.getParentComponent())
        {
            tolerateX11Errors();
            // The host is 40 px larger than the control, which is placed at (20, 20), leaving a 20
            // px border on each side.
            host.setBounds (100, 100, c.getWidth() + 40, c.getHeight() + 40);
            host.addAndMakeVisible (c);
            c.setTopLeftPosition (20, 20);
            host.addToDesktop (0);
            host.setVisible (true);
            pumpMessages();
            host.toFront (true);
            // Keeps grabbing until the target itself (false: not one of its children) holds focus;
            // focused stays false if pumpUntil gives up, and the tests ASSERT on it.
            focused = pumpUntil ([&] { target.grabKeyboardFocus(); return target.hasKeyboardFocus (false); });
        }

        ~FocusedOnScreen()
        {
            // The control leaves the host and is moved back to (0, 0) under its old parent before
            // the window is taken down; pumping afterwards lets the desktop removal settle before
            // the next render.
            host.removeChildComponent (&control);
            control.setTopLeftPosition (0, 0);

            if (previousParent != nullptr)
                previousParent->addAndMakeVisible (control);

            host.removeFromDesktop();
            pumpMessages (2);
        }

        bool focused = false;

    private:
        juce::Component host;
        juce::Component& control;
        juce::Component* previousParent;
    };

    juce::MouseEvent hoverEvent (juce::Component& c)
    {
        // A point just inside the component is enough for mouseEnter and mouseExit.
        return mouseEvent (c, { 1, 1 }, { 1, 1 }, {});
    }
} // namespace

//==============================================================================
class ControlPictures : public ::testing::Test
{
protected:
    VorlapsAudioProcessor processor;
    // The editor's look and feel, set on controls that draw parts of themselves through it: the
    // dropdowns and the chip's inline editor.
    Editor::VorlapsLookAndFeel lookAndFeel;
};

TEST_F (ControlPictures, Knob)
{
    constexpr float pi = std::numbers::pi_v<float>;
    Sheet sheet (5);

    // Size class 1 with texts: dial centre (28, 28), track radius 22, cap
    // radius 17, ring radius 27.
    KnobWidget knob (1, false, false);
    // The attachment sets the knob's range and value from osc1DcwDepth and keeps them in step, so
    // setReal below moves the knob.
    juce::SliderParameterAttachment attachment (*processor.apvts.getParameter ("osc1DcwDepth"), knob);
    knob.setLabel ("Depth");
    knob.setTextFormatter ([] (double v) { return widgets::formatParameterValue ("osc1DcwDepth", v); });
    setReal (processor, "osc1DcwDepth", 0.5f);

    // These points follow the geometry above: x 6 and x 50 are 22 px left and right of centre on
    // the track, (28, 28) is the cap centre, and y 47.5 is 19.5 px below centre, past the cap but
    // short of the track, where only a halo shows.
    const auto arcAtNine = [] (const juce::Image& i) { return at (i, 6.0f, 28.0f); };
    const auto trackAtThree = [] (const juce::Image& i) { return at (i, 50.0f, 28.0f); };
    const auto capCentre = [] (const juce::Image& i) { return at (i, 28.0f, 28.0f); };
    const auto haloOnly = [] (const juce::Image& i) { return at (i, 28.0f, 47.5f); };

    {
        SCOPED_TRACE ("normal");
        const auto image = renderScaled (knob, checkScale);
        EXPECT_TRUE (near (arcAtNine (image), Palette::accent));
        EXPECT_TRUE (near (trackAtThree (image), Palette::hairline));
        EXPECT_TRUE (near (capCentre (image), Palette::surface));
        EXPECT_TRUE (near (at (image, 28.0f, 13.5f), Palette::textBright));        // pointer at 12 o'clock
        EXPECT_EQ (haloOnly (image).getAlpha(), 0);
        // The 3 × 3 unit corner stays transparent because nothing is drawn outside the round dial
        // there.
        EXPECT_TRUE (regionIsEmpty (image, { 0, 0, checkScale * 3, checkScale * 3 }));

        const auto plain = render (knob);
        // Rows 60 to 71 hold the caption and rows 72 to 84 the value; the most opaque pixel of
        // each row band gives its text colour.
        EXPECT_TRUE (nearRgb (mostOpaquePixel (plain, { 0, 60, 56, 12 }), Palette::textPrimary));   // caption
        EXPECT_TRUE (nearRgb (mostOpaquePixel (plain, { 0, 72, 56, 13 }), Palette::textBright));    // value, off its default
        sheet.add ("normal 50%", knob);
    }

    {
        SCOPED_TRACE ("at its default");
        setReal (processor, "osc1DcwDepth", 0.0f);
        const auto plain = render (knob);
        EXPECT_TRUE (nearRgb (mostOpaquePixel (plain, { 0, 72, 56, 13 }), Palette::textSecondary));

        const auto image = renderScaled (knob, checkScale);
        // Pointer at the start angle (lower left), no value arc.
        EXPECT_TRUE (near (at (image, 17.75f, 38.25f), Palette::textBright));
        EXPECT_TRUE (near (arcAtNine (image), Palette::hairline));
        sheet.add ("default 0%", knob);
        // Restores 50% so the following states are drawn with a value arc.
        setReal (processor, "osc1DcwDepth", 0.5f);
    }

    {
        SCOPED_TRACE ("hover");
        knob.mouseEnter (hoverEvent (knob));
        const auto image = renderScaled (knob, checkScale);
        EXPECT_TRUE (near (arcAtNine (image), Palette::accent.brighter (0.1f)));
        EXPECT_TRUE (near (capCentre (image), Palette::surface.brighter (0.08f)));
        EXPECT_TRUE (near (haloOnly (image), Palette::hoverWash, 4));
        sheet.add ("hover", knob);
        knob.mouseExit (hoverEvent (knob));
    }

    {
        SCOPED_TRACE ("pressed");
        // The pressed flag is set directly, with no mouse event.
        knob.pressed = true;
        const auto image = renderScaled (knob, checkScale);
        EXPECT_TRUE (near (arcAtNine (image), Palette::hot));
        EXPECT_TRUE (near (capCentre (image), Palette::surface.brighter (0.08f)));
        sheet.add ("pressed", knob);
        knob.pressed = false;
    }

    {
        SCOPED_TRACE ("focus");
        FocusedOnScreen screen (knob);
        ASSERT_TRUE (screen.focused);
        const auto image = renderScaled (knob, checkScale);
        // The outline is sampled half a unit inside the left, right and top edges, and at y 58
        // below the dial.
        EXPECT_TRUE (near (at (image, 28.0f, 58.0f), Palette::accentBright));   // lower side of the outline
        EXPECT_TRUE (near (at (image, 0.5f, 28.0f), Palette::accentBright));    // left side
        EXPECT_TRUE (near (at (image, 55.5f, 28.0f), Palette::accentBright));   // right side
        EXPECT_TRUE (near (at (image, 28.0f, 0.5f), Palette::accentBright));    // upper side
        sheet.add ("focus", knob);
    }

    // This wiring must come before the drop below, which is then expected to mark the knob as
    // modulated.
    matrix::wireKnob (knob, processor, "osc1DcwDepth", 4);

    {
        SCOPED_TRACE ("modulated");
        knob.itemDropped (dropOf ("lfo1"));
        ASSERT_TRUE (knob.modulated);
        const auto image = renderScaled (knob, checkScale);

        // The plain ring at 3 o'clock; the amount (0.5: from 12 o'clock to
        // 2.375 pi) over it at 2.2 pi; the dot at the start angle.
        EXPECT_TRUE (near (at (image, 55.0f, 28.0f), Palette::modBlue.withAlpha ((juce::uint8) 0x73)));
        // Knob angles start at 12 o'clock while cos and sin start at 3 o'clock, hence the −0.5π:
        // 2.2π − 0.5π = 1.7π, a point up and to the right on the ring of radius 27.
        const auto a = 2.2f * pi - 0.5f * pi;
        const auto amountPixel = at (image, 28.0f + 27.0f * std::cos (a), 28.0f + 27.0f * std::sin (a));
        EXPECT_TRUE (nearRgb (amountPixel, Palette::modBlue));
        // The amount's alpha over the ring's alpha composes as a + b(255 − a)/255: 184 + 115 × 71
        // / 255 ≈ 216.
        EXPECT_NEAR (amountPixel.getAlpha(), 0xB8 + 0x73 * (255 - 0xB8) / 255, 4);
        // 1.25π is the start angle, which puts the dot at the lower left of the ring.
        const auto d = 1.25f * pi - 0.5f * pi;
        EXPECT_TRUE (near (at (image, 28.0f + 27.0f * std::cos (d), 28.0f + 27.0f * std::sin (d)), Palette::modBlue));
        // The value arc underneath stays in the plain accent colour.
        EXPECT_TRUE (near (arcAtNine (image), Palette::accent));
        sheet.add ("modulated +50%", knob);

        knob.modAmountDragging = true;
        knob.pressed = true;
        const auto dragging = renderScaled (knob, checkScale);
        // While the amount is being dragged, the amount arc shows at full modBlue instead of the
        // blended alpha.
        EXPECT_TRUE (near (at (dragging, 28.0f + 27.0f * std::cos (a), 28.0f + 27.0f * std::sin (a)), Palette::modBlue));
        sheet.add ("amount drag", knob);
        knob.modAmountDragging = false;
        knob.pressed = false;

        // Changed only for the picture and then put back to 0.5.
        setReal (processor, "mod2Amount", -0.75f);
        sheet.add ("modulated -75%", knob);
        setReal (processor, "mod2Amount", 0.5f);
    }

    {
        SCOPED_TRACE ("drag over");
        knob.itemDragEnter (dropOf ("key"));
        const auto image = renderScaled (knob, checkScale);
        EXPECT_TRUE (near (haloOnly (image), Palette::accentWash, 4));
        // While a source is dragged over the knob, the ring just inside the right edge turns
        // modBlue and the halo takes the accent wash.
        EXPECT_TRUE (near (at (image, 55.1f, 28.0f), Palette::modBlue));
        sheet.add ("drop over", knob);
        knob.itemDragExit (dropOf ("key"));
        // Removing the assignment here means the learning and disabled states are drawn
        // unmodulated.
        knob.handleMenuResult (KnobWidget::removeModulationItem);
    }

    {
        SCOPED_TRACE ("learning");
        // midiLearnItem toggles learning on; the second call below toggles it off again.
        knob.handleMenuResult (KnobWidget::midiLearnItem);
        ASSERT_TRUE (knob.learning);

        knob.pulsePhase = 0.25f;   // the pulse at its brightest
        EXPECT_TRUE (near (arcAtNine (renderScaled (knob, checkScale)), Palette::accent));
        sheet.add ("learning, bright", knob);

        knob.pulsePhase = 0.75f;   // at its faintest: half the alpha, over the track
        EXPECT_TRUE (near (arcAtNine (renderScaled (knob, checkScale)),
                           Palette::hairline.overlaidWith (Palette::accent.withAlpha ((juce::uint8) 128))));
        sheet.add ("learning, faint", knob);

        knob.handleMenuResult (KnobWidget::midiLearnItem);
        EXPECT_FALSE (knob.learning);
    }

    {
        SCOPED_TRACE ("disabled");
        knob.setEnabled (false);
        const auto image = renderScaled (knob, checkScale);
        // When disabled, the arc is drawn at half alpha over the track, with the disabled wash
        // laid over the whole knob.
        const auto arc = Palette::hairline.overlaidWith (Palette::accent.withAlpha ((juce::uint8) 0x80));
        EXPECT_TRUE (near (arcAtNine (image), arc.overlaidWith (Palette::disabledWash)));
        EXPECT_TRUE (near (haloOnly (image), Palette::disabledWash, 4));
        sheet.add ("disabled", knob);

        knob.hideText();
        const auto textless = renderScaled (knob, checkScale);
        EXPECT_TRUE (near (arcAtNine (textless), arc));
        EXPECT_EQ (haloOnly (textless).getAlpha(), 0);
        // With text hidden, neither the wash nor the halo shows, and rows 60 to 88, where the
        // caption and value were, stay transparent.
        EXPECT_TRUE (regionIsEmpty (textless, { 0, 60 * checkScale, 56 * checkScale, 29 * checkScale }));
        sheet.add ("disabled, no text", knob);
        knob.setEnabled (true);
        sheet.add ("no text", knob);
    }

    {
        SCOPED_TRACE ("bipolar");
        KnobWidget detune (1, true, false);
        juce::SliderParameterAttachment detuneAttachment (*processor.apvts.getParameter ("osc2Detune"), detune);
        detune.setLabel ("Detune");
        detune.setTextFormatter ([] (double v) { return widgets::formatParameterValue ("osc2Detune", v); });

        // At 0: no value arc, the centre tick, a dash in the secondary colour.
        const auto zero = renderScaled (detune, checkScale);
        EXPECT_TRUE (near (arcAtNine (zero), Palette::hairline));
        EXPECT_TRUE (near (trackAtThree (zero), Palette::hairline));
        // The centre tick sits at 12 o'clock, 19.5 px above centre.
        EXPECT_TRUE (near (at (zero, 28.0f, 8.5f), Palette::textSecondary));
        EXPECT_TRUE (near (at (zero, 28.0f, 14.0f), Palette::textBright));          // the narrow pointer
        EXPECT_TRUE (nearRgb (mostOpaquePixel (render (detune), { 0, 72, 56, 13 }), Palette::textSecondary));
        sheet.add ("bipolar at 0", detune);

        // At its minimum the whole left half is lit.
        setReal (processor, "osc2Detune", -100.0f);
        // At the minimum, 9 o'clock on the track is lit while 3 o'clock stays hairline.
        const auto low = renderScaled (detune, checkScale);
        EXPECT_TRUE (near (arcAtNine (low), Palette::accent));
        EXPECT_TRUE (near (trackAtThree (low), Palette::hairline));
        EXPECT_TRUE (nearRgb (mostOpaquePixel (render (detune), { 0, 72, 56, 13 }), Palette::textBright));
        sheet.add ("bipolar at min", detune);

        setReal (processor, "osc2Detune", 50.0f);
        const auto high = renderScaled (detune, checkScale);
        EXPECT_TRUE (near (arcAtNine (high), Palette::hairline));
        // At +50, a track point 45° clockwise from 12 o'clock is lit, while 9 o'clock is not.
        EXPECT_TRUE (near (at (high, 28.0f + 22.0f * std::cos (0.25f * pi), 28.0f - 22.0f * std::sin (0.25f * pi)),
                           Palette::accent));
        sheet.add ("bipolar +50", detune);
    }

    sheet.write ("controls-knob.png");

    Sheet sizes (4);

    for (int sizeClass = 0; sizeClass <= 3; ++sizeClass)
    {
        // Only size class 3 gets true as its third argument; each size gets one letter of "ADSR"
        // as its label and no parameter, just a range and value set by hand.
        KnobWidget sized (sizeClass, false, sizeClass == 3);
        sized.setLabel (juce::String ("ADSR").substring (sizeClass, sizeClass + 1));
        sized.setRange (0.0, 1.0);
        sized.setValue (0.7);
        sizes.add ("size class " + juce::String (sizeClass), sized);
    }

    sizes.write ("controls-knob-sizes.png");
}

//==============================================================================
TEST_F (ControlPictures, ValueChip)
{
    Sheet sheet (4);
    ValueChip chip (processor.apvts, "filterCutoff", "Cutoff");
    // Just below the top outline, sampled at y 0.5 in the check that follows.
    const auto bodyPixel = [] (const juce::Image& i) { return at (i, 44.0f, 2.5f); };
    const auto valueArea = juce::Rectangle<int> (4, 2, 79, 18) * checkScale;   // clear of outline and stripe

    {
        SCOPED_TRACE ("normal");
        const auto image = renderScaled (chip, checkScale);
        EXPECT_TRUE (near (bodyPixel (image), Palette::surface));
        EXPECT_TRUE (near (at (image, 44.0f, 0.5f), Palette::hairline));
        EXPECT_TRUE (nearRgb (mostDifferentPixel (image, valueArea, Palette::surface), Palette::textBright, 12));
        // The bottom edge at y 21 is plain outline, which means no modulation stripe is drawn.
        EXPECT_TRUE (near (at (image, 44.0f, 21.0f), Palette::hairline));           // no stripe
        sheet.add ("normal", chip);
    }

    {
        SCOPED_TRACE ("hover");
        chip.mouseEnter (hoverEvent (chip));
        // Hover lays the hover wash over the surface.
        EXPECT_TRUE (near (bodyPixel (renderScaled (chip, checkScale)), Palette::surface.overlaidWith (Palette::hoverWash)));
        sheet.add ("hover", chip);
        chip.mouseExit (hoverEvent (chip));
    }

    {
        SCOPED_TRACE ("dragging");
        chip.mouseDown (mouseEvent (chip, { 40, 11 }, { 40, 11 }));
        // Pressing the mouse starts a drag; the body then takes the press wash until mouseUp.
        EXPECT_TRUE (near (bodyPixel (renderScaled (chip, checkScale)), Palette::surface.overlaidWith (Palette::pressWash)));
        sheet.add ("dragging", chip);
        chip.mouseUp (mouseEvent (chip, { 40, 11 }, { 40, 11 }, {}));
    }

    {
        SCOPED_TRACE ("focus");
        FocusedOnScreen screen (chip);
        ASSERT_TRUE (screen.focused);
        EXPECT_TRUE (near (at (renderScaled (chip, checkScale), 44.0f, 0.5f), Palette::accentBright));
        sheet.add ("focus", chip);
    }

    {
        SCOPED_TRACE ("drop over");
        chip.itemDragEnter (dropOf ("lfo1"));
        const auto image = renderScaled (chip, checkScale);
        EXPECT_TRUE (near (bodyPixel (image),
                           Palette::surface.overlaidWith (Palette::hoverWash).overlaidWith (Palette::accentWash)));
        EXPECT_TRUE (near (at (image, 44.0f, 0.5f), Palette::modBlue));
        sheet.add ("drop over", chip);
        // Dropping lfo1 here is what the next block relies on for modSourceId.
        chip.itemDropped (dropOf ("lfo1"));
    }

    {
        SCOPED_TRACE ("modulated");
        ASSERT_EQ (chip.modSourceId, "lfo1");
        const auto image = renderScaled (chip, checkScale);
        EXPECT_TRUE (near (at (image, 44.0f, 21.0f), sourceColour ("lfo1")));
        // The stripe along the bottom takes the source's colour and starts at x 2.
        EXPECT_TRUE (near (at (image, 1.0f, 21.0f), Palette::hairline));           // the stripe starts at x 2
        sheet.add ("lfo1 dropped", chip);

        ValueChip wheel (processor.apvts, "drive", "Drive");
        wheel.itemDropped (dropOf ("modwheel"));
        EXPECT_TRUE (near (at (renderScaled (wheel, checkScale), 44.0f, 21.0f), sourceColour ("modwheel")));
        sheet.add ("modwheel dropped", wheel);
    }

    {
        SCOPED_TRACE ("disabled");
        chip.setEnabled (false);
        const auto image = renderScaled (chip, checkScale);
        const auto body = Palette::surface.overlaidWith (Palette::disabledWash);
        EXPECT_TRUE (near (bodyPixel (image), body));
        // The value text is drawn in textDisabled on the washed body.
        EXPECT_TRUE (nearRgb (mostDifferentPixel (image, valueArea, body), Palette::textDisabled, 12));
        sheet.add ("disabled", chip);
        chip.setEnabled (true);
    }

    {
        SCOPED_TRACE ("typing");
        // The inline editor draws through this look and feel, so it is set before Return opens the
        // editor.
        chip.setLookAndFeel (&lookAndFeel);
        chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_NE (chip.inlineEditor, nullptr);
        sheet.add ("typing", chip);
        chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));   // replaced, still open
        chip.inlineEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        // The editor goes away only after the loop runs, so messages are pumped until it has gone
        // and only then is the look and feel cleared.
        pumpUntil ([&] { return chip.inlineEditor == nullptr; });
        chip.setLookAndFeel (nullptr);
    }

    {
        SCOPED_TRACE ("narrow");
        // The caption goes first, then the value font shrinks, then an ellipsis.
        ValueChip narrow (processor.apvts, "filterCutoff", "Cutoff");
        narrow.setSize (60, 22);
        const auto image = renderScaled (narrow, checkScale);
        // At 60 px wide no pixel near textPrimary remains, meaning the caption has been dropped.
        EXPECT_FALSE (nearRgb (mostDifferentPixel (image, juce::Rectangle<int> (4, 0, 52, 22) * checkScale, Palette::surface),
                               Palette::textPrimary, 12));
        sheet.add ("60 px: no caption", narrow);

        narrow.setSize (44, 22);
        sheet.add ("44 px: smaller", narrow);
        narrow.setSize (30, 22);
        sheet.add ("30 px: cut", narrow);
    }

    {
        ValueChip toggle (processor.apvts, "driveEnabled", "Drive");
        sheet.add ("switch", toggle);
        ValueChip choice (processor.apvts, "lfo1Shape", "Shape");
        sheet.add ("choice", choice);
        ValueChip amount (processor.apvts, "mod1Amount", {});
        sheet.add ("no caption", amount);
        // A chip built without a tree shows its fallback text.
        ValueChip detune;
        detune.setFallbackText ("+7.0 Hz");
        sheet.add ("unbound", detune);
    }

    sheet.write ("controls-value-chip.png");
}

//==============================================================================
TEST_F (ControlPictures, SourceChip)
{
    Sheet sheet (3);
    SourceChip chip ("aftertouch", "Aftertouch");
    // The chip is given the tree by hand.
    chip.tree = &processor.apvts;
    const auto body = [] (const juce::Image& i) { return at (i, 70.0f, 3.0f); };
    // The sample points are a spot on the body near the top and one dot of the grip at the right
    // end.
    const auto grip = [] (const juce::Image& i) { return at (i, 133.5f, 19.5f); };

    {
        SCOPED_TRACE ("normal");
        const auto image = renderScaled (chip, checkScale);
        EXPECT_TRUE (near (at (image, 13.0f, 22.0f), sourceColour ("aftertouch")));   // the dot
        EXPECT_TRUE (near (grip (image), Palette::textPrimary));
        EXPECT_TRUE (near (at (image, 138.5f, 24.5f), Palette::textPrimary));        // the lower right grip dot
        EXPECT_TRUE (near (body (image), Palette::surface));
        EXPECT_TRUE (nearRgb (mostDifferentPixel (image, juce::Rectangle<int> (26, 0, 98, 44) * checkScale, Palette::surface),
                              Palette::textBright, 12));
        // This spot between the label and the grip stays plain surface.
        EXPECT_TRUE (near (at (image, 128.0f, 22.0f), Palette::surface));            // between the label and the grip
        sheet.add ("normal", chip);
    }

    {
        SCOPED_TRACE ("hover");
        chip.mouseEnter (hoverEvent (chip));
        const auto image = renderScaled (chip, checkScale);
        // On hover the grip takes the source's colour.
        EXPECT_TRUE (near (grip (image), sourceColour ("aftertouch")));
        EXPECT_TRUE (near (body (image), Palette::surface.overlaidWith (Palette::hoverWash)));
        sheet.add ("hover", chip);

        chip.pressed = true;
        // Pressed stacks the press wash on top of the hover wash.
        EXPECT_TRUE (near (body (renderScaled (chip, checkScale)),
                           Palette::surface.overlaidWith (Palette::hoverWash).overlaidWith (Palette::pressWash)));
        sheet.add ("pressed", chip);
        chip.mouseExit (hoverEvent (chip));
    }

    {
        SCOPED_TRACE ("focus");
        FocusedOnScreen screen (chip);
        ASSERT_TRUE (screen.focused);
        EXPECT_TRUE (near (at (renderScaled (chip, checkScale), 70.0f, 0.5f), Palette::accentBright));
        sheet.add ("focus", chip);
    }

    {
        SCOPED_TRACE ("disabled");
        chip.setEnabled (false);
        EXPECT_TRUE (near (body (renderScaled (chip, checkScale)), Palette::surface.overlaidWith (Palette::disabledWash)));
        sheet.add ("disabled", chip);
        chip.setEnabled (true);
    }

    {
        SCOPED_TRACE ("unknown id");
        SourceChip unknown ("LFO1", "Not a source");
        // An id outside the known set, such as this "LFO1", draws its dot in the accent colour.
        EXPECT_TRUE (near (at (renderScaled (unknown, checkScale), 13.0f, 22.0f), Palette::accent));
        sheet.add ("unknown id", unknown);
    }

    for (const auto& [id, label] : { std::pair { "lfo1", "LFO 1" }, { "dcw1Env", "DCW env osc 1" }, { "dcw2Env", "DCW env osc 2" },
                                     { "velocity", "Velocity" }, { "key", "Key" }, { "modwheel", "Mod wheel" } })
    {
        SourceChip other (id, label);
        // Each known id draws its dot in its own sourceColour.
        EXPECT_TRUE (near (at (renderScaled (other, checkScale), 13.0f, 22.0f), sourceColour (id))) << id;
        sheet.add (id, other);
    }

    // A label far too long for 100 px, shown to see how the chip fits it.
    SourceChip small ("lfo1", "A long label that does not fit");
    small.setSize (100, 30);
    sheet.add ("100 x 30", small);

    sheet.write ("controls-source-chip.png");
}

//==============================================================================
TEST_F (ControlPictures, ChoiceDropdown)
{
    Sheet sheet (3);
    ChoiceDropdown dropdown (processor.apvts, "filterModel", "Filter model");
    // The look and feel is set before sizing and rendering, because the combo draws through it.
    dropdown.setLookAndFeel (&lookAndFeel);
    dropdown.setSize (dropdown.preferredWidth(), 24);
    const auto w = (float) dropdown.getWidth();
    // The chevron is sampled 14 px in from the right edge, at y 14.
    const auto chevron = [w] (const juce::Image& i) { return at (i, w - 14.0f, 14.0f); };

    {
        SCOPED_TRACE ("normal");
        const auto image = renderScaled (dropdown, checkScale);
        EXPECT_TRUE (near (chevron (image), Palette::textPrimary, 8));
        // Between the item text and the chevron only the surface shows.
        EXPECT_TRUE (near (at (image, w - 30.0f, 3.0f), Palette::surface));
        EXPECT_TRUE (nearRgb (mostDifferentPixel (image, juce::Rectangle<int> (8, 1, (int) w - 38, 22) * checkScale, Palette::surface),
                              juce::Colours::white, 40));   // the item text, in the combo box's own colour
        sheet.add ("LADDER", dropdown);
    }

    {
        SCOPED_TRACE ("focus");
        // Focus goes to the inner combo, and the outline is expected along the top edge of the
        // whole dropdown.
        FocusedOnScreen screen (dropdown, dropdown.combo);
        ASSERT_TRUE (screen.focused);
        EXPECT_TRUE (near (at (renderScaled (dropdown, checkScale), w / 2.0f, 0.5f), Palette::accentBright));
        sheet.add ("focus", dropdown);
    }

    {
        SCOPED_TRACE ("disabled");
        dropdown.setEnabled (false);
        const auto image = renderScaled (dropdown, checkScale);
        EXPECT_TRUE (near (chevron (image), Palette::textDisabled.overlaidWith (juce::Colours::transparentBlack), 8));
        sheet.add ("disabled", dropdown);
        dropdown.setEnabled (true);
    }

    for (const auto& [id, name] : { std::pair { "noiseColour", "Noise colour" }, { "driveMode", "Drive mode" },
                                    { "lfo1Shape", "LFO shape" } })
    {
        ChoiceDropdown other (processor.apvts, id, name);
        other.setLookAndFeel (&lookAndFeel);
        other.setSize (other.preferredWidth(), 24);
        sheet.add (id, other);
        // Each dropdown's look and feel is cleared before it goes out of scope, just as the first
        // one's is before the sheet is written.
        other.setLookAndFeel (nullptr);
    }

    dropdown.setLookAndFeel (nullptr);
    sheet.write ("controls-dropdown.png");
}
