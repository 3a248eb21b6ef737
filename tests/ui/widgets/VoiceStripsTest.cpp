/*
 * Tests the noise strip, sub strip and detune bar against a real processor's parameter tree. They
 * check where each control sits, which parameter it shows and writes, and that each write comes
 * inside exactly one host gesture. Values a widget reads from the tree arrive only after the
 * message queue is pumped, including writes made on another thread. The tests also check label
 * contrast at several routings, detune's cents text, drag, wheel and typed entry, and where the
 * thumb is drawn.
 */
#include "WidgetTestSupport.h"
#include "support/Screenshots.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/VoiceStrips.h"

#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::DetuneBar;
using vorlaps::ui::widgets::NoiseStrip;
using vorlaps::ui::widgets::SubStrip;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // Each test gets a fresh fixture, so parameter values and recorded events never carry over
    // between tests.
    class VoiceStripsTest : public ::testing::Test
    {
    protected:
        // The two strips are sized here; the detune bar is never sized by the fixture, so the
        // sizes checked later are the ones it gives itself.
        VoiceStripsTest()
        {
            noise.setSize (280, 52);
            sub.setSize (280, 52);
        }

        // Declared first so it is built before, and destroyed after, every widget and the recorder
        // that hold its tree or its parameters.
        VorlapsAudioProcessor processor;
        NoiseStrip noise { processor.apvts };
        SubStrip sub { processor.apvts };
        DetuneBar detune { processor.apvts };
        // Built last, so it starts listening only after the widgets are constructed and none of
        // their set-up reaches its events.
        ParameterRecorder recorder { processor };
    };

    // The suffix that every formatted cents text is expected to end with, built from UTF-8 bytes.
    const juce::String cent = utf8 (" \xc2\xa2");
} // namespace

//==============================================================================
// At the page's 280 x 52 the knob sits at the left, the title and the colour
// drop-down share the top row, the routing bar and the level chip the bottom
// row: every control is visible, none covers another, and a press on each
// reaches that control.
TEST_F (VoiceStripsTest, NoiseStripControlsAreAllVisibleAndReachable)
{
    // 280 is the page's width and 500 a wider case; the right-hand controls must follow the right
    // edge while the knob stays put.
    for (const auto width : { 280, 500 })
    {
        SCOPED_TRACE (width);
        noise.setSize (width, 52);
        noise.setVisible (true);   // a hidden component hands out no presses
        // The drop-down and chip grow past their minimum widths (96 and 76) only when their
        // content asks for more.
        const auto dw = juce::jmax (96, noise.colourDropdown->preferredWidth());
        const auto cw = juce::jmax (76, noise.levelChip->preferredWidth());
        // An 8-point margin on the right mirrors the knob's 8-point inset on the left.
        const auto right = width - 8;

        EXPECT_EQ (noise.levelKnob->getBounds(), Bounds (8, 6, 40, 40));
        EXPECT_EQ (noise.colourDropdown->getBounds(), Bounds (right - dw, 4, dw, 20));
        EXPECT_EQ (noise.levelChip->getBounds(), Bounds (right - cw, 28, cw, 20));
        // The bar fills what lies between the knob column and the chip: at 280 wide with a 76-wide
        // chip, right is 272 and the width is 272 − 76 − 8 − 56 = 132.
        EXPECT_EQ (noise.routingBar->getBounds(), Bounds (56, 30, right - cw - 8 - 56, 16));
        EXPECT_GE (noise.routingBar->getWidth(), 96) << "room to set the routing";

        const juce::Component* controls[] { noise.levelKnob.get(), noise.colourDropdown.get(),
                                            noise.levelChip.get(), noise.routingBar.get() };

        for (auto* a : controls)
        {
            // Every control must lie wholly inside the strip and overlap no other, or a press
            // could land on the wrong one.
            EXPECT_TRUE (noise.getLocalBounds().contains (a->getBounds()));

            for (auto* b : controls)
                EXPECT_TRUE (a == b || ! a->getBounds().intersects (b->getBounds())) << a->getTitle() << " / " << b->getTitle();
        }

        // The drop-down's arrow, the knob's dial and the bar's middle each take their own press.
        const auto arrow = juce::Point<int> (noise.colourDropdown->getRight() - 14, noise.colourDropdown->getBounds().getCentreY());
        // The point under the arrow may belong to a child of the drop-down rather than to the
        // drop-down itself, so either counts.
        EXPECT_TRUE (noise.colourDropdown->isParentOf (noise.getComponentAt (arrow)) || noise.getComponentAt (arrow) == noise.colourDropdown.get());
        EXPECT_EQ (noise.getComponentAt (noise.levelKnob->getBounds().getCentre()), noise.levelKnob.get());
        EXPECT_EQ (noise.getComponentAt (noise.routingBar->getBounds().getCentre()), noise.routingBar.get());
    }
}

TEST_F (VoiceStripsTest, SubStripLayout)
{
    // The sub strip has no drop-down or bar: the chip sits right-aligned and vertically centred,
    // with the knob just left of it.
    const auto cw = juce::jmax (76, sub.levelChip->preferredWidth());

    EXPECT_EQ (sub.levelChip->getBounds(), Bounds (272 - cw, 16, cw, 20));
    EXPECT_EQ (sub.levelKnob->getBounds(), Bounds (272 - cw - 8 - 40, 6, 40, 40));

    // The exact knob position holds only at the minimum chip width: 272 − 76 − 8 − 40 = 148.
    if (cw == 76)
    {
        EXPECT_EQ (sub.levelKnob->getX(), 148);
    }
}

TEST_F (VoiceStripsTest, StripControlsAndTheirParameters)
{
    EXPECT_EQ (noise.colourDropdown->combo.getTitle(), "Noise colour");
    EXPECT_EQ (noise.levelChip->caption, "LVL");
    EXPECT_EQ (noise.levelChip->paramId, "noiseLevel");
    EXPECT_EQ (sub.levelChip->caption, "LVL");
    EXPECT_EQ (sub.levelChip->paramId, "subLevel");

    for (auto* knob : { noise.levelKnob.get(), sub.levelKnob.get() })
    {
        EXPECT_EQ (knob->getTitle(), "LEVEL");
        EXPECT_EQ (knob->sizeClass, 0);
        EXPECT_FALSE (knob->bipolar);
        EXPECT_FALSE (knob->showsText);
        // A drag description of a modulation source must be refused, since these knobs take no
        // modulation.
        EXPECT_FALSE (knob->isInterestedInDragSource (dropOf ("lfo1"))) << "not wired for modulation";
    }

    // The knobs follow their parameters and write them in one gesture.
    const struct { const char* id; vorlaps::ui::widgets::KnobWidget* knob; } knobs[] {
        { "noiseLevel", noise.levelKnob.get() }, { "subLevel", sub.levelKnob.get() }
    };

    for (const auto& k : knobs)
    {
        SCOPED_TRACE (k.id);
        // Written through the tree as a host would, then read back from the knob to show the knob
        // follows the parameter.
        setReal (processor, k.id, -24.0f);
        EXPECT_NEAR (k.knob->getValue(), -24.0, 1.0e-3);

        recorder.clear();
        // Dragging 20 points upward has to raise the level and wrap its writes in a single
        // begin/end pair.
        dragBy (*k.knob, { 20.0f, 30.0f }, { 20.0f, 10.0f });
        EXPECT_GT (realValue (processor, k.id), -24.0f);
        EXPECT_EQ (recorder.gestures (k.id), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }

    // The noise colour drop-down shows and writes the choice.
    setReal (processor, "noiseColour", 1.0f);
    // Choice index 1 shows as item id 2, because combo box ids are offset by one so that 0 can
    // mean nothing selected.
    EXPECT_EQ (noise.colourDropdown->combo.getSelectedId(), 2);
}

TEST_F (VoiceStripsTest, RoutingBarWritesWhereItIsClickedAndFollowsTheParameter)
{
    auto& bar = *noise.routingBar;   // at the page's 280 x 52
    ASSERT_GT (bar.getWidth(), 0);

    const auto quarter = juce::Point<float> ((float) bar.getWidth() / 4.0f, 8.0f);
    // A press at a quarter of the width writes 0.25 normalised at once; at a width of 132 the
    // press lands at x 33.
    bar.mouseDown (mouseEvent (bar, quarter, quarter));

    EXPECT_NEAR (processor.apvts.getParameter ("noiseRouting")->getValue(), 0.25f, 1.0e-6f);
    // The bar's own value stays put until the parameter's change comes back through the message
    // queue.
    EXPECT_FLOAT_EQ (bar.value, 0.0f) << "the bar waits for the parameter";

    pumpMessages();
    EXPECT_NEAR (bar.value, 0.25f, 1.0e-6f);

    // The drag goes on in the press's gesture, clamped to the bar; the release closes it.
    const juce::Point<float> beyond ((float) bar.getWidth() + 30.0f, 8.0f);
    // Dragging 30 points past the right end clamps to 1; the next drag, 5 points past the left
    // end, clamps to 0.
    bar.mouseDrag (mouseEvent (bar, beyond, quarter, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("noiseRouting")->getValue(), 1.0f);
    bar.mouseDrag (mouseEvent (bar, { -5.0f, 8.0f }, quarter, juce::ModifierKeys::leftButtonModifier, 1, true));
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("noiseRouting")->getValue(), 0.0f);
    // Dragging must not close the gesture the press opened; only the release below ends it.
    EXPECT_EQ (recorder.gestureEnds ("noiseRouting"), 0);
    bar.mouseUp (mouseEvent (bar, { -5.0f, 8.0f }, quarter, {}, 1, true));

    EXPECT_EQ (recorder.gestures ("noiseRouting"), 1);
    // Three writes: the press and the two drags, all in one gesture.
    EXPECT_EQ (recorder.writes ("noiseRouting"), 3);
    EXPECT_TRUE (recorder.allWritesInsideGestures());

    // From another thread: posted to the message thread.
    std::thread host ([this] { setReal (processor, "noiseRouting", 0.8f); });
    // Joining before pumping makes sure the write from the other thread has been made, so the pump
    // delivers its update.
    host.join();
    pumpMessages();
    EXPECT_NEAR (bar.value, 0.8f, 1.0e-6f);
}

TEST_F (VoiceStripsTest, RoutingBarLabelsReadAtEveryValue)
{
    auto& bar = *noise.routingBar;   // at the page's 280 x 52
    const auto luma = [] (juce::Colour c) { return 0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue(); };

    // Where each label's text lies in the bar.
    const auto inner = juce::Rectangle<int> (4, 0, bar.getWidth() - 8, bar.getHeight());
    // PRE is measured from the left of the inner area and POST from the right, each as wide as its
    // text at size 6.
    const struct { const char* text; juce::Rectangle<int> box; } labels[] {
        { "PRE",  inner.withWidth (textWidth (6, "PRE")) },
        { "POST", inner.withTrimmedLeft (inner.getWidth() - textWidth (6, "POST")) },
    };

    // The values include both ends and points near them, so each label is tested over both the
    // fill and the empty well.
    for (const auto value : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
    {
        bar.value = value;
        const auto image = render (bar);

        for (const auto& label : labels)
        {
            SCOPED_TRACE (juce::String (label.text) + " at " + juce::String (value));

            // The text stands out from what lies under it, the fill or the
            // well (read in the row above the text), by a clear step of
            // brightness somewhere in every label.
            float contrast = 0.0f;

            // Each pixel of the text rows is compared with row 2 of the same column, which lies
            // above the text and shows only the background.
            for (int x = label.box.getX(); x < label.box.getRight(); ++x)
                for (int y = 4; y < bar.getHeight() - 4; ++y)
                    contrast = juce::jmax (contrast, std::abs (luma (image.getPixelAt (x, y)) - luma (image.getPixelAt (x, 2))));

            // A brightness step of more than 100 on the 0–255 scale counts as readable.
            EXPECT_GT (contrast, 100.0f);
        }
    }

    // The pictures: half routed, at two display scales.
    bar.value = 0.5f;

    for (const auto scale : { 1.0f, 1.5f })
    {
        // At 1.5 the 280 × 52 strip becomes a 420 × 78 image; the transform below lets the strip
        // paint in its own coordinates.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (noise.getWidth() * scale), juce::roundToInt (noise.getHeight() * scale),
                           true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        noise.paintEntireComponent (g, true);
        EXPECT_TRUE (saveScreenshot (image, "noise-routing-half-x" + juce::String (scale) + ".png"));
    }
}

TEST_F (VoiceStripsTest, StripsStartFromTheCurrentRouting)
{
    setReal (processor, "noiseRouting", 0.6f);
    // A strip built after the parameter is set must read it at construction, with no pump in
    // between.
    NoiseStrip fresh (processor.apvts);
    EXPECT_NEAR (fresh.routingBar->value, 0.6f, 1.0e-6f);
}

//==============================================================================
TEST (DetuneBar, FormatsWholeCents)
{
    // Halves round to the even whole number (2.5 gives +2, 3.5 gives +4, −0.5 gives 0); zero
    // carries no sign, and positives carry a plus.
    const struct { double cents; juce::String text; } cases[] {
        { 0.0, "0" + cent },   { 0.4, "0" + cent },     { -0.4, "0" + cent },
        { 7.0, "+7" + cent },  { -100.0, "-100" + cent }, { -12.4, "-12" + cent },
        { 2.5, "+2" + cent },  { 3.5, "+4" + cent },    { -0.5, "0" + cent },
        { 100.0, "+100" + cent },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DetuneBar::formatCents (c.cents), c.text) << c.cents;
}

TEST_F (VoiceStripsTest, DetuneBarSizeAndChip)
{
    // The bar sized itself to 280 × 32, and its chip takes the right 56 points: 280 − 56 = 224.
    EXPECT_EQ (detune.getWidth(), 280);
    EXPECT_EQ (detune.getHeight(), 32);
    EXPECT_EQ (detune.chip->getBounds(), Bounds (224, 5, 56, 22));
    EXPECT_EQ (detune.chip->caption, juce::String());
    // The chip is bound to no parameter, so its text comes only from the bar setting fallbackText
    // when it paints.
    EXPECT_EQ (detune.chip->parameter, nullptr);

    setReal (processor, "osc2Detune", 7.0f);
    pumpMessages();
    render (detune);   // the chip follows the bar's paint
    EXPECT_EQ (detune.chip->fallbackText, "+7" + cent);
}

TEST_F (VoiceStripsTest, DetuneDragIsRelativeAndOneGesture)
{
    // The 208-point track spans 200 cents, so 52 points is 50 cents and 104 points is 100. Farther
    // drags clamp at the end, and a drag of −52 from 20 lands on −30.
    const struct { float from, to; float start, expected; } cases[] {
        { 100.0f, 152.0f, 0.0f, 50.0f },     // 52 of 208 points: a quarter
        { 100.0f, 204.0f, 0.0f, 100.0f },    // half the travel from the centre: the end
        { 100.0f, 260.0f, 0.0f, 100.0f },
        { 150.0f, 98.0f, 20.0f, -30.0f },
        { 10.0f, 10.0f, 40.0f, 40.0f },      // pressing alone jumps nowhere
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.to));
        setReal (processor, "osc2Detune", c.start);
        recorder.clear();

        dragBy (detune, { c.from, 16.0f }, { c.to, 16.0f });

        EXPECT_NEAR (realValue (processor, "osc2Detune"), c.expected, 1.0e-3f);
        EXPECT_EQ (recorder.gestures ("osc2Detune"), 1);
        EXPECT_EQ (recorder.gestureEnds ("osc2Detune"), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        // After the release the bar must have left its dragging state, so the next case starts
        // clean.
        EXPECT_FALSE (detune.dragging);
    }
}

TEST_F (VoiceStripsTest, DetuneWheelAddsCents)
{
    setReal (processor, "osc2Detune", 10.0f);
    recorder.clear();
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 3.0f;
    // One wheel unit adds one cent: 10 + 3 = 13. The −500 below clamps at −100, and each move
    // makes its own gesture.
    detune.mouseWheelMove (mouseEvent (detune, { 50, 16 }, { 50, 16 }), wheel);
    EXPECT_NEAR (realValue (processor, "osc2Detune"), 13.0f, 1.0e-3f);

    wheel.deltaY = -500.0f;
    detune.mouseWheelMove (mouseEvent (detune, { 50, 16 }, { 50, 16 }), wheel);
    EXPECT_NEAR (realValue (processor, "osc2Detune"), -100.0f, 1.0e-3f);
    EXPECT_EQ (recorder.gestures ("osc2Detune"), 2);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (VoiceStripsTest, DetuneTypedValues)
{
    // Typed entry puts an editor on screen, which needs the X error handler installed first.
    tolerateX11Errors();

    // 250 clamps to 100, and text with no number reads as 0. Non-finite input changes nothing and
    // opens no gesture.
    const struct { const char* typed; float expected; int gestures; } cases[] {
        { "250", 100.0f, 1 },
        { "-12.5 cents", -12.5f, 1 },
        { "abc", 0.0f, 1 },      // no number reads as 0
        { "nan", 33.0f, 0 },     // no value: nothing changes
        { "inf", 33.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        setReal (processor, "osc2Detune", 33.0f);
        recorder.clear();

        detune.beginInlineEdit();
        ASSERT_NE (detune.inlineEditor, nullptr);
        EXPECT_EQ (detune.inlineEditor->getText(), "33");
        // The editor covers the track: it starts at x 4, is 208 wide and has the chip's height.
        EXPECT_EQ (detune.inlineEditor->getBounds(), Bounds (4, 5, 208, 22));

        detune.inlineEditor->setText (c.typed, false);
        detune.commitInlineEdit();

        // Committing must delete the editor, so the next case can open a new one.
        EXPECT_EQ (detune.inlineEditor, nullptr);
        EXPECT_NEAR (realValue (processor, "osc2Detune"), c.expected, 1.0e-3f);
        EXPECT_EQ (recorder.gestures ("osc2Detune"), c.gestures);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }

    // Escape leaves the value and removes the field.
    setReal (processor, "osc2Detune", 5.0f);
    detune.beginInlineEdit();
    detune.inlineEditor->setText ("60", false);
    detune.cancelInlineEdit();
    EXPECT_EQ (detune.inlineEditor, nullptr);
    EXPECT_NEAR (realValue (processor, "osc2Detune"), 5.0f, 1.0e-3f);
}

TEST_F (VoiceStripsTest, DetuneThumbSitsAtTheValue)
{
    // At 280 wide the track is 208 long from x 4: centre 108, half length 102.
    const struct { float cents; float thumbX; } cases[] { { 0.0f, 108.0f }, { -100.0f, 6.0f }, { 100.0f, 210.0f }, { 50.0f, 159.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);
        // The thumb's centre is 108 + cents × 102 / 100; for 50 cents that is 108 + 51 = 159.
        setReal (processor, "osc2Detune", c.cents);
        const auto image = render (detune);

        // The thumb's accent fill, just off its centre (the centre mark is there at 0).
        EXPECT_TRUE (channelsNear (image.getPixelAt ((int) c.thumbX - 3, 14), Palette::accent, 8))
            << describe (image.getPixelAt ((int) c.thumbX - 3, 14));
    }
}

TEST_F (VoiceStripsTest, DetuneFollowsTheHostOnTheMessageThread)
{
    pumpMessages();
    std::thread host ([this] { setReal (processor, "osc2Detune", -40.0f); });
    host.join();

    // Rendering happens inside the wait, because the chip's text changes only when the bar paints
    // after the posted update.
    EXPECT_TRUE (pumpUntil ([&] { render (detune); return detune.chip->fallbackText == "-40" + cent; }));
    EXPECT_NEAR (detune.currentCents(), -40.0, 1.0e-3);
}
