/*
 * Tests for the knob widget. The first tests cover it on its own: the size of each size class and
 * how the dial and text are laid out, construction defaults, how drag descriptions map to source
 * numbers, and the MIDI-learn pulse. The WiredKnob fixture binds a knob to the processor's
 * "osc1DcwDepth" parameter through a slider attachment and matrix::wireKnob with destination 4.
 * Its ParameterRecorder counts writes and gestures while tests drive menu results, mouse drags and
 * drops. KnobMidiLearn also prepares the processor, so that processBlock can finish a learn from a
 * controller message.
 */
#include "WidgetTestSupport.h"

#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/ModulationAssignment.h"

#include <cmath>
#include <functional>
#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::KnobWidget;

namespace
{
    // Caption of the source submenu, built from explicit UTF-8 bytes so that it compares equal to
    // the menu text byte for byte.
    const juce::String modulateFrom = juce::String::fromUTF8 ("Modulate from \xe2\x96\xb8");

    // Stands for the editor around a knob: takes what the knob asks of it.
    struct RequestRecorder : juce::Component, matrix::EditorRequests
    {
        // Counts calls, so a test can tell which of several nested editors received the knob's
        // request.
        void showMatrix() override { ++requests; }
        int requests = 0;
    };

    // Swaps the system clipboard text for one paste case and restores the previous text on
    // destruction. Without it, each case's clipboard text would leak into the next case and into
    // the machine's clipboard.
    struct ScopedClipboard
    {
        explicit ScopedClipboard (const juce::String& text) : previous (juce::SystemClipboard::getTextFromClipboard())
        {
            juce::SystemClipboard::copyTextToClipboard (text);
        }

        ~ScopedClipboard() { juce::SystemClipboard::copyTextToClipboard (previous); }

        juce::String previous;
    };
} // namespace

//==============================================================================
TEST (KnobGeometry, SizeClassesAndTheirLayout)
{
    // One row per size class. captionTop, valueTop and valueBottom are absolute y positions. For
    // class 1 this gives a caption height of 72 - 60 = 12 and a value height of 85 - 72 = 13. Only
    // class 3 has a dial narrower than the widget: 88 in 96, so it is inset by x0 = 4 and centred
    // at 4 + 44 = 48.
    const struct
    {
        int sizeClass;
        int width, height;
        float dial, x0, track, cap, ring, captionTop, valueTop, valueBottom;
    } rows[] {
        { 0, 52, 85,  52, 0, 20, 15, 25, 56, 68, 81 },
        { 1, 56, 89,  56, 0, 22, 17, 27, 60, 72, 85 },
        { 2, 64, 97,  64, 0, 26, 21, 31, 68, 80, 93 },
        { 3, 96, 138, 88, 4, 38, 31, 44, 92, 104, 117 },
        { 7, 56, 89,  56, 0, 22, 17, 27, 60, 72, 85 },    // unknown classes behave as class 1
        { -1, 56, 89, 56, 0, 22, 17, 27, 60, 72, 85 },
    };

    // The last two rows show that size classes outside 0 to 3 (7 and -1) fall back to class 1's
    // numbers.
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.sizeClass);
        // The constructor alone must set the size from the class, with no setBounds by the caller.
        KnobWidget knob (r.sizeClass, false, false);
        EXPECT_EQ (knob.getWidth(), r.width);
        EXPECT_EQ (knob.getHeight(), r.height);
        // knobBoundsFor must agree with the constructor: the same width and height, at the origin.
        EXPECT_EQ (widgets::knobBoundsFor (r.sizeClass), juce::Rectangle<int> (0, 0, r.width, r.height));

        // Laying out at the knob's own nominal size must reproduce every number in the row.
        const auto l = widgets::knobLayout (r.sizeClass, r.width, r.height);
        EXPECT_FLOAT_EQ (l.dialSide, r.dial);
        EXPECT_FLOAT_EQ (l.x0, r.x0);
        // The centre sits half a dial in from x0 and half a dial down from the top, so a row's cx
        // and cy follow from its dial and x0.
        EXPECT_FLOAT_EQ (l.cx, r.x0 + r.dial / 2.0f);
        EXPECT_FLOAT_EQ (l.cy, r.dial / 2.0f);
        EXPECT_FLOAT_EQ (l.trackRadius, r.track);
        EXPECT_FLOAT_EQ (l.capRadius, r.cap);
        EXPECT_FLOAT_EQ (l.ringRadius, r.ring);
        EXPECT_FLOAT_EQ (l.textTop, r.captionTop);
        // Caption and value heights are checked through their stacked positions, not directly.
        EXPECT_FLOAT_EQ (l.textTop + l.captionHeight, r.valueTop);
        EXPECT_FLOAT_EQ (l.textTop + l.captionHeight + l.valueHeight, r.valueBottom);
    }

    // A knob squeezed below its dial size scales the dial; a flat one has no text.
    const auto small = widgets::knobLayout (1, 28, 89);
    // A class-1 knob only 28 wide gets a 28 px dial. Its ring scales in the same ratio: 27 * 28 /
    // 56 = 13.5.
    EXPECT_FLOAT_EQ (small.dialSide, 28.0f);
    EXPECT_FLOAT_EQ (small.ringRadius, 13.5f);
    // At 40 high, the dial takes the whole height and both text rows collapse to zero.
    const auto flat = widgets::knobLayout (1, 56, 40);
    EXPECT_FLOAT_EQ (flat.dialSide, 40.0f);
    EXPECT_FLOAT_EQ (flat.captionHeight, 0.0f);
    EXPECT_FLOAT_EQ (flat.valueHeight, 0.0f);
}

TEST (KnobWidget, ConstructionSettings)
{
    // Both flags on. The checks below show they land in modulated and bipolar, while modTarget
    // stays false until the knob is wired.
    KnobWidget knob (1, true, true);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // Start and end angles differ by 1.5π radians, a 270 degree sweep, and stopAtEnd keeps the
    // dial from wrapping past either end.
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 3.9269909f);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 8.6393805f);
    EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    EXPECT_TRUE (knob.getWantsKeyboardFocus());
    EXPECT_TRUE (knob.modulated);
    EXPECT_TRUE (knob.bipolar);
    EXPECT_FALSE (knob.modTarget);
    EXPECT_TRUE (knob.showsText);

    // setLabel sets both the drawn caption and the accessible title. setTooltipText sets both the
    // tooltip and the help text.
    knob.setLabel ("Depth");
    knob.setTooltipText ("DCW depth");
    EXPECT_EQ (knob.caption, "Depth");
    EXPECT_EQ (knob.getTitle(), "Depth");
    EXPECT_EQ (knob.getTooltip(), "DCW depth");
    EXPECT_EQ (knob.getHelpText(), "DCW depth");

    EXPECT_EQ (knob.textFormatter (1.0 / 3.0), "0.33");
    knob.setTextFormatter ([] (double v) { return juce::String (v, 3) + " x"; });
    EXPECT_EQ (knob.textFormatter (0.5), "0.500 x");
    knob.setTextFormatter ({});
    EXPECT_EQ (knob.textFormatter (0.5), "0.50");
}

TEST (KnobWidget, DropDescriptionsName)
{
    // Names map to sources 1 to 7 and are case sensitive, so "LFO1" and the prefix "lfo" give 0.
    // Integers, int64 included, pass through unchanged, even 9. A double such as 2.5 and a void
    // var give 0.
    const struct { juce::var description; int source; } cases[] {
        { "velocity", 1 }, { "key", 2 }, { "modwheel", 3 }, { "aftertouch", 4 },
        { "lfo1", 5 }, { "dcw1Env", 6 }, { "dcw2Env", 7 },
        { "LFO1", 0 }, { "", 0 }, { "lfo", 0 },
        { 5, 5 }, { 9, 9 }, { (juce::int64) 3, 3 }, { 2.5, 0 }, { juce::var(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KnobWidget::sourceOfDescription (c.description), c.source) << c.description.toString();
}

// Fifteen ticks reach 0.5, so each tick adds 1/30. Thirty-one ticks in all give 31/30, which wraps
// to 1/30.
TEST (KnobWidget, LearnPulseStepsAThirtiethPerTickAndWraps)
{
    // This knob is never wired to a processor, so only its own learning flag drives the pulse.
    KnobWidget knob (1, false, false);

    knob.setLearning (true);
    EXPECT_TRUE (knob.learning);
    EXPECT_FLOAT_EQ (knob.pulsePhase, 0.0f);

    for (int i = 0; i < 15; ++i)
        knob.pulseTick();

    EXPECT_NEAR (knob.pulsePhase, 0.5f, 1.0e-5f);

    for (int i = 0; i < 16; ++i)
        knob.pulseTick();

    EXPECT_NEAR (knob.pulsePhase, 1.0f / 30.0f, 1.0e-4f);   // past 1, wrapped
    EXPECT_TRUE (knob.learning);                              // no query: the flag alone decides

    // Turning learning off also resets the phase, so the next learn starts its pulse from zero.
    knob.setLearning (false);
    EXPECT_FALSE (knob.learning);
    EXPECT_FLOAT_EQ (knob.pulsePhase, 0.0f);
}

//==============================================================================
// A DCW knob as the oscillator card builds it: bound to its parameter and
// wired to the matrix and to MIDI learn.
class WiredKnob : public ::testing::Test
{
protected:
    // Member order matters. The attachment refers to both the processor and the knob, so it must
    // be built after both and destroyed before them.
    VorlapsAudioProcessor processor;
    KnobWidget knob { 1, false, false };
    // Keeps the knob's slider value and the parameter in step in both directions. Later tests rely
    // on this to read a drag's effect from the parameter.
    juce::SliderParameterAttachment attachment { *processor.apvts.getParameter ("osc1DcwDepth"), knob };
    ParameterRecorder recorder { processor };

    void SetUp() override
    {
        // Wires the knob as matrix destination 4. The recorder is cleared afterwards so that
        // writes made during wiring are not counted against any test.
        matrix::wireKnob (knob, processor, "osc1DcwDepth", 4);
        recorder.clear();
    }

    // Points on a vertical line through the dial's centre, at a distance from the ring.
    juce::Point<float> besideRing (float outwards) const
    {
        // Uses the layout the knob itself draws with, so besideRing(0) lies exactly on the ring. A
        // negative distance moves inside the ring, towards the centre.
        const auto l = widgets::knobLayout (knob.sizeClass, knob.getWidth(), knob.getHeight());
        return { l.cx, l.cy - l.ringRadius - outwards };
    }

    void modulateFromLfo (float amount)
    {
        // Chooses LFO 1 from the source submenu. In a fresh processor this fills slot 2, so the
        // amount to set afterwards is mod2Amount.
        knob.handleMenuResult (KnobWidget::firstSourceItem + 4);
        setReal (processor, "mod2Amount", amount);
        recorder.clear();
    }
};

TEST_F (WiredKnob, MenuOfAKnobWithoutCallbacksHoldsTheValueItemsOnly)
{
    // This knob is neither wired nor attached, so it has no matrix or learn callbacks.
    KnobWidget plain (1, false, false);
    // The item ids are fixed: 2 is learn, 3 reset, 4 copy, 5 paste, 6 reveal and 7 remove
    // modulation. Source items are 100 plus the source number.
    const auto menu = plain.buildContextMenu();

    EXPECT_EQ (entriesOf (menu), (std::vector<MenuEntry> {
        { MenuEntry::item, 3, "Reset to default" },
        { MenuEntry::item, 4, "Copy value" },
        { MenuEntry::item, 5, "Paste value" },
    }));
    // No item is ticked, disabled or coloured. Only the ids and texts carry the menu's meaning.
    EXPECT_TRUE (allPlainItems (menu));
}

TEST_F (WiredKnob, MenuOfAnUnmodulatedKnob)
{
    // Unmodulated, the menu leads with the source submenu and holds no Remove item.
    const auto menu = knob.buildContextMenu();

    EXPECT_EQ (entriesOf (menu), (std::vector<MenuEntry> {
        { MenuEntry::subMenu, 0, modulateFrom },
        { MenuEntry::item, 2, "MIDI learn" },
        { MenuEntry::item, 3, "Reset to default" },
        { MenuEntry::item, 4, "Copy value" },
        { MenuEntry::item, 5, "Paste value" },
        { MenuEntry::separator, 0, {} },
        { MenuEntry::item, 6, "Reveal in matrix" },
    }));
    EXPECT_TRUE (allPlainItems (menu));

    // Asserted, not expected, because a null submenu would make the next line dereference null.
    const auto* sources = subMenuOf (menu, modulateFrom);
    ASSERT_NE (sources, nullptr);
    EXPECT_EQ (entriesOf (*sources), (std::vector<MenuEntry> {
        { MenuEntry::item, 101, "Velocity" },
        { MenuEntry::item, 102, "Key" },
        { MenuEntry::item, 103, "Mod wheel" },
        { MenuEntry::item, 104, "Aftertouch" },
        { MenuEntry::item, 105, "LFO 1" },
        { MenuEntry::item, 106, "DCW env osc 1" },
        { MenuEntry::item, 107, "DCW env osc 2" },
    }));
}

TEST_F (WiredKnob, MenuOfAModulatedKnobLeadsWithTheModulation)
{
    // Choosing LFO 1 from the menu gives the new slot an amount of 0.5, which the header shows as
    // "+50 %".
    knob.handleMenuResult (105);
    ASSERT_TRUE (knob.modulated);

    const auto menu = knob.buildContextMenu();
    EXPECT_EQ (entriesOf (menu), (std::vector<MenuEntry> {
        { MenuEntry::header, 0, "Modulating: LFO 1" + utf8 (" \xc2\xb7 ") + "+50 %" },
        { MenuEntry::subMenu, 0, modulateFrom },
        { MenuEntry::item, 7, "Remove modulation" },
        { MenuEntry::separator, 0, {} },
        { MenuEntry::item, 2, "MIDI learn" },
        { MenuEntry::item, 3, "Reset to default" },
        { MenuEntry::item, 4, "Copy value" },
        { MenuEntry::item, 5, "Paste value" },
        { MenuEntry::separator, 0, {} },
        { MenuEntry::item, 6, "Reveal in matrix" },
    }));
    EXPECT_TRUE (allPlainItems (menu));
}

TEST_F (WiredKnob, ARightClickShowsTheMenuAndTurnsNothing)
{
    // Starts with no open menu, so openMenus() counts only the menu this test opens.
    tolerateX11Errors();
    closeMenus();

    // After an ordinary turn, whose drag state the slider keeps.
    const juce::Point<float> centre (28, 28);
    // A left drag first leaves drag state inside the slider. The right-button drag that follows
    // must reuse none of it.
    dragBy (knob, centre, centre.translated (0, -20));
    recorder.clear();

    // A right press opens the menu. The 50 px drag after it must change no value and start no
    // gesture.
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    knob.mouseDown (mouseEvent (knob, centre, centre, right));
    knob.mouseDrag (mouseEvent (knob, centre.translated (0, -50), centre, right, 1, true));
    knob.mouseUp (mouseEvent (knob, centre.translated (0, -50), centre, {}, 1, true));

    EXPECT_EQ (openMenus(), 1);
    // The press flag must not stay set once the right click has turned into a menu.
    EXPECT_FALSE (knob.pressed);

    // Dismissed: nothing happens, and a knob gone before its menu closes hears nothing.
    auto doomed = std::make_unique<KnobWidget> (1, false, false);
    matrix::wireKnob (*doomed, processor, "osc2DcwDepth", 5);
    doomed->showContextMenu();
    doomed.reset();
    closeMenus();

    EXPECT_EQ (openMenus(), 0);
    EXPECT_EQ (recorder.totalWrites(), 0);
    EXPECT_EQ (recorder.totalGestures(), 0);
}

TEST_F (WiredKnob, ModulateFromAndRemoveModulationWriteTheMatrix)
{
    knob.handleMenuResult (105);
    EXPECT_TRUE (knob.modulated);
    // Slot 2 now holds source 5 (LFO 1) and destination 4.
    EXPECT_EQ (slot (processor, 2).source, 5);
    EXPECT_EQ (slot (processor, 2).destination, 4);

    // Removing the modulation clears the source and the amount but leaves the destination in
    // place.
    knob.handleMenuResult (7);
    EXPECT_FALSE (knob.modulated);
    EXPECT_EQ (slot (processor, 2).source, 0);
    EXPECT_EQ (slot (processor, 2).destination, 4);
    EXPECT_FLOAT_EQ (slot (processor, 2).amount, 0.0f);
    EXPECT_TRUE (recorder.allWritesInsideGestures());

    // With no slot to take the source, the knob stays unmodulated.
    for (int n = 1; n <= 4; ++n)
        setSlot (processor, n, 1, 10 + n, 0.5f);

    recorder.clear();
    knob.handleMenuResult (103);
    EXPECT_FALSE (knob.modulated);
    EXPECT_EQ (recorder.totalWrites(), 0);
}

TEST_F (WiredKnob, TheRingFollowsTheMatrixWhereverItChanges)
{
    // A preset that modulates the DCW of oscillator 1 from slot 3, and one that does not.
    const auto presetModulating = [] (bool dcw)
    {
        VorlapsAudioProcessor other;
        if (dcw)
            setSlot (other, 3, 6, 4, 0.3f);
        return other.captureStateXml();
    };
    const auto withDcw = presetModulating (true);
    const auto withoutDcw = presetModulating (false);

    // Each step changes the matrix by a different route. The expected state depends on the step
    // before it: the undo brings back the preset that the removal cleared.
    const struct { const char* what; std::function<void()> change; bool modulated; } steps[] {
        { "a preset that modulates it",   [&] { processor.applyStateXml (*withDcw); },               true },
        { "the slot cleared elsewhere",   [&] { matrix::removeModulation (processor.apvts, 4); },      false },
        { "undone",                       [&] { processor.undoManager.undo(); },                      true },
        { "a preset without it",          [&] { processor.applyStateXml (*withoutDcw); },            false },
        { "the host, from its thread",    [&] { std::thread ([&] { setSlot (processor, 2, 5, 4, -0.4f); }).join(); }, true },
        { "the slot's source turned off", [&] { setSlot (processor, 2, 0, 4, -0.4f); },               false },
        { "another destination",          [&] { setSlot (processor, 1, 2, 4, 0.2f); setSlot (processor, 1, 2, 9, 0.2f); }, false },
    };

    // The tree takes parameter changes over on a timer of its own; each step
    // waits for that, so that an undo finds the step before it recorded.
    const auto treeInStep = [this]
    {
        for (auto* parameter : processor.apvts.processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            // Looks up the tree node by parameter id to compare its stored value.
            const auto node = processor.apvts.state.getChildWithProperty ("id", ranged->paramID);

            if (! juce::approximatelyEqual ((float) node.getProperty ("value"), ranged->convertFrom0to1 (ranged->getValue())))
                return false;
        }

        return true;
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        // Each step gets its own undo transaction, so the undo step reverts only the removal
        // before it and the preset's slot returns.
        processor.undoManager.beginNewTransaction();
        step.change();
        // Polls the message loop until both the knob and the tree have caught up, because neither
        // updates synchronously for every route.
        EXPECT_TRUE (pumpUntil ([&] { return knob.modulated == step.modulated && treeInStep(); }));
    }

    // With no modulation left, the band around the dial turns the knob again.
    ASSERT_FALSE (knob.modulated);
    // Without modulation the ring is no handle. A drag starting on it is a value drag: 125 of the
    // 250 px full range gives 0.5.
    setReal (processor, "osc1DcwDepth", 0.0f);
    recorder.clear();
    const auto onRing = besideRing (0.0f);
    dragBy (knob, onRing, onRing.translated (0.0f, -125.0f));
    EXPECT_NEAR (realValue (processor, "osc1DcwDepth"), 0.5f, 1.0e-5f);
    // Every write went to osc1DcwDepth, so no slot amount moved.
    EXPECT_EQ (recorder.totalWrites(), recorder.writes ("osc1DcwDepth"));
}

TEST_F (WiredKnob, TheRingsAmountFollowsTheSlot)
{
    // Slot 3 now has source 6 and destination 4, and it is set before the second knob is wired.
    setSlot (processor, 3, 6, 4, 0.3f);
    KnobWidget other (1, false, false);
    // A knob wired after the slot exists reads it at once, with no message pump.
    matrix::wireKnob (other, processor, "osc1DcwDepth", 4);
    EXPECT_TRUE (other.modulated);
    EXPECT_TRUE (other.modTarget);
    EXPECT_NEAR (other.getModAmount(), 0.3f, 1.0e-6f);

    // A change to the amount is visible through getModAmount straight away, with no pump in
    // between.
    setReal (processor, "mod3Amount", -0.6f);
    EXPECT_NEAR (other.getModAmount(), -0.6f, 1.0e-6f);

    // A knob gone before the refresh it was sent arrives hears nothing of it.
    auto doomed = std::make_unique<KnobWidget> (1, false, false);
    matrix::wireKnob (*doomed, processor, "osc2DcwDepth", 5);
    setSlot (processor, 4, 5, 5, 0.5f);
    doomed.reset();
    pumpMessages();
    EXPECT_TRUE (other.modulated);
}

TEST_F (WiredKnob, RevealInMatrixAsksTheEditorAroundItForTheMatrix)
{
    // Two nested requesters. The knob should ask only the nearest editor above it.
    RequestRecorder outer, inner;
    juce::Component panel;
    outer.addChildComponent (inner);
    inner.addChildComponent (panel);
    panel.addChildComponent (knob);

    knob.handleMenuResult (6);
    EXPECT_EQ (inner.requests, 1);
    EXPECT_EQ (outer.requests, 0);

    // Once it is detached, the knob has no editor above it, so the request goes nowhere.
    panel.removeChildComponent (&knob);
    knob.handleMenuResult (6);   // in no editor: nothing happens
    EXPECT_EQ (inner.requests, 1);
    EXPECT_EQ (outer.requests, 0);
}

TEST_F (WiredKnob, ResetCopyAndPasteAreOneGestureEach)
{
    setReal (processor, "osc1DcwDepth", 0.25f);
    recorder.clear();

    // Copy puts the formatted value on the clipboard, two decimals here, and writes no parameter.
    knob.handleMenuResult (4);
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "0.25");
    EXPECT_EQ (recorder.totalWrites(), 0);

    // Reset to default returns the parameter to 0.0 as one gesture. Paste then restores 0.25 as a
    // second gesture, so writes and gestures both total 2.
    knob.handleMenuResult (3);
    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 0.0f);
    EXPECT_EQ (recorder.gestures ("osc1DcwDepth"), 1);

    knob.handleMenuResult (5);
    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 0.25f);
    EXPECT_EQ (recorder.gestures ("osc1DcwDepth"), 2);
    EXPECT_EQ (recorder.writes ("osc1DcwDepth"), 2);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (WiredKnob, PasteTakesTheLeadingNumberLimitedToTheRange)
{
    // The paste path reads the leading number and limits it to 0 to 1: 7 becomes 1 and -3 becomes
    // 0. Text with no number reads as 0 and is still written. Empty text, NaN and infinities write
    // nothing, and 1e999 is beyond double range, so the value stays at 0.4.
    const struct { const char* clipboard; bool writes; float expected; } cases[] {
        { "0.75",     true,  0.75f },
        { " 0.6 dB",  true,  0.6f },
        { "7",        true,  1.0f },
        { "-3",       true,  0.0f },
        { "abc",      true,  0.0f },   // not a number: 0, limited to the range
        { "",         false, 0.4f },
        { "nan",      false, 0.4f },   // numbers that are no value: nothing
        { "NaN",      false, 0.4f },
        { "inf",      false, 0.4f },
        { "-inf",     false, 0.4f },
        { "1e999",    false, 0.4f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clipboard);
        // Each case starts from 0.4 with a cleared recorder, so cases that write nothing can be
        // told apart.
        setReal (processor, "osc1DcwDepth", 0.4f);
        recorder.clear();

        ScopedClipboard clipboard (c.clipboard);
        knob.handleMenuResult (5);

        EXPECT_NEAR (realValue (processor, "osc1DcwDepth"), c.expected, 1.0e-6f);
        // The slider follows the parameter through the attachment, so both must agree after the
        // paste.
        EXPECT_NEAR (knob.getValue(), c.expected, 1.0e-6);
        EXPECT_EQ (recorder.gestures ("osc1DcwDepth"), c.writes ? 1 : 0);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

//==============================================================================
TEST_F (WiredKnob, RingDragMovesTheSlotAmountInOneGesture)
{
    // A ring drag changes the slot amount at 1.0 per 100 px up. Shift or ctrl slows it to 0.25 per
    // 100 px. Down subtracts: 0.5 minus 50 px becomes 0.0. Results are clamped to -1 and 1.
    const struct
    {
        const char* what;
        float start;
        float pixelsUp;
        juce::ModifierKeys::Flags modifier;
        float expected;
    } cases[] {
        { "100 px up add 1.0",           -0.5f, 100.0f,  juce::ModifierKeys::noModifiers,    0.5f },
        { "with shift 0.25",             -0.5f, 100.0f,  juce::ModifierKeys::shiftModifier,  -0.25f },
        { "with ctrl 0.25",              -0.5f, 100.0f,  juce::ModifierKeys::ctrlModifier,   -0.25f },
        { "down takes away",              0.5f, -50.0f,  juce::ModifierKeys::noModifiers,    0.0f },
        { "clamped at 1",                 0.5f, 300.0f,  juce::ModifierKeys::noModifiers,    1.0f },
        { "clamped at -1",                0.5f, -300.0f, juce::ModifierKeys::noModifiers,   -1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a fresh LFO modulation with its own start amount.
        modulateFromLfo (c.start);

        // 4 px outside the ring.
        const auto from = besideRing (4.0f);
        dragBy (knob, from, from.translated (0.0f, -c.pixelsUp), juce::ModifierKeys (c.modifier));

        // One gesture on mod2Amount, begun and ended once. The knob's own value is never written,
        // and both drag flags are clear afterwards.
        EXPECT_NEAR (realValue (processor, "mod2Amount"), c.expected, 1.0e-5f);
        EXPECT_EQ (recorder.gestures ("mod2Amount"), 1);
        EXPECT_EQ (recorder.gestureEnds ("mod2Amount"), 1);
        EXPECT_EQ (recorder.writes ("osc1DcwDepth"), 0);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        EXPECT_FALSE (knob.modAmountDragging);
        EXPECT_FALSE (knob.pressed);
    }
}

TEST_F (WiredKnob, APressAwayFromTheRingTurnsTheKnob)
{
    modulateFromLfo (0.5f);

    // 6 px from the ring, inside it: an ordinary value drag, 125 px up is
    // half of the range.
    const auto from = besideRing (-6.0f);
    // The band reaches 5 px on either side of the ring. At 6 px inside it no longer counts.
    EXPECT_FALSE (knob.isNearModRing (from));
    EXPECT_TRUE (knob.isNearModRing (besideRing (-5.0f)));
    EXPECT_TRUE (knob.isNearModRing (besideRing (5.0f)));

    dragBy (knob, from, from.translated (0.0f, -125.0f));

    // The value moves by 125/250 = 0.5 while the amount stays at the 0.5 set above.
    EXPECT_NEAR (realValue (processor, "osc1DcwDepth"), 0.5f, 1.0e-5f);
    EXPECT_NEAR (realValue (processor, "mod2Amount"), 0.5f, 1.0e-6f);
    EXPECT_EQ (recorder.gestures ("osc1DcwDepth"), 1);
    EXPECT_EQ (recorder.writes ("mod2Amount"), 0);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (WiredKnob, ValueDragsSweepTheRangeIn250PixelsWhateverTheModifier)
{
    // As JUCE's rotary horizontal-vertical drag: up and right both add.
    const struct { const char* what; juce::Point<float> move; juce::ModifierKeys::Flags modifier; float expected; } cases[] {
        { "up",           { 0.0f, -125.0f },  juce::ModifierKeys::noModifiers,   0.5f },
        { "right",        { 125.0f, 0.0f },   juce::ModifierKeys::noModifiers,   0.5f },
        { "up and right", { 50.0f, -50.0f },  juce::ModifierKeys::noModifiers,   0.4f },
        { "200 px up",    { 0.0f, -200.0f },  juce::ModifierKeys::noModifiers,   0.8f },
        { "with ctrl",    { 0.0f, -125.0f },  juce::ModifierKeys::ctrlModifier,  0.5f },
        { "with shift",   { 0.0f, -125.0f },  juce::ModifierKeys::shiftModifier, 0.5f },
        { "past the end", { 0.0f, -300.0f },  juce::ModifierKeys::noModifiers,   1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setReal (processor, "osc1DcwDepth", 0.0f);
        recorder.clear();

        // (28, 28) is the dial centre for class 1, where cx = 0 + 56/2 and cy = 56/2.
        const juce::Point<float> from (28.0f, 28.0f);
        dragBy (knob, from, from + c.move, juce::ModifierKeys (c.modifier));

        EXPECT_NEAR (realValue (processor, "osc1DcwDepth"), c.expected, 1.0e-5f);
        EXPECT_EQ (recorder.gestures ("osc1DcwDepth"), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        EXPECT_FALSE (knob.pressed);
    }
}

TEST_F (WiredKnob, TheRingIsNoHandleWithoutModulationOrAmountCallbacks)
{
    // Not modulated: the ring is not there.
    EXPECT_FALSE (knob.isNearModRing (besideRing (0.0f)));

    // Modulated but with no amount callbacks: a value drag.
    KnobWidget bare (1, false, true);
    juce::SliderParameterAttachment bareAttachment (*processor.apvts.getParameter ("osc2DcwDepth"), bare);
    const auto l = widgets::knobLayout (1, bare.getWidth(), bare.getHeight());
    const juce::Point<float> onRing (l.cx, l.cy - l.ringRadius);
    EXPECT_FALSE (bare.isNearModRing (onRing));

    // A value drag: 50/250 = 0.2.
    dragBy (bare, onRing, onRing.translated (0.0f, -50.0f));
    EXPECT_NEAR (realValue (processor, "osc2DcwDepth"), 0.2f, 1.0e-5f);
    EXPECT_EQ (recorder.gestures ("osc2DcwDepth"), 1);
}

TEST_F (WiredKnob, DoubleClickReturnsToTheDefaultInOneGesture)
{
    setReal (processor, "osc1DcwDepth", 0.8f);
    recorder.clear();

    // The click count of 2 makes this a double click. It must reset to the default 0.0 in a single
    // gesture.
    knob.mouseDoubleClick (mouseEvent (knob, { 28, 28 }, { 28, 28 }, juce::ModifierKeys::leftButtonModifier, 2));

    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 0.0f);
    EXPECT_EQ (recorder.gestures ("osc1DcwDepth"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (WiredKnob, HoverAndPressFollowTheMouse)
{
    const juce::Point<float> centre (28, 28);
    knob.mouseEnter (mouseEvent (knob, centre, centre, {}));
    EXPECT_TRUE (knob.hovered);

    knob.mouseDown (mouseEvent (knob, centre, centre));
    EXPECT_TRUE (knob.pressed);
    knob.mouseUp (mouseEvent (knob, centre, centre, {}));
    EXPECT_FALSE (knob.pressed);

    knob.mouseExit (mouseEvent (knob, centre, centre, {}));
    EXPECT_FALSE (knob.hovered);
}

//==============================================================================
TEST_F (WiredKnob, DroppingLfoOnTheDcwKnobFillsTheFirstFreeSlot)
{
    // The drag description "lfo1" names source 5, which a wired modulation target accepts.
    ASSERT_TRUE (knob.isInterestedInDragSource (dropOf ("lfo1")));

    // Entering sets the highlight flag, and dropping clears it while filling slot 2 with source 5,
    // destination 4 and amount 0.5.
    knob.itemDragEnter (dropOf ("lfo1"));
    EXPECT_TRUE (knob.dragOver);
    knob.itemDropped (dropOf ("lfo1"));
    EXPECT_FALSE (knob.dragOver);
    EXPECT_TRUE (knob.modulated);

    EXPECT_EQ (choiceIndex (processor, "mod2Source"), 5);
    EXPECT_EQ (choiceIndex (processor, "mod2Dest"), 4);
    EXPECT_FLOAT_EQ (realValue (processor, "mod2Amount"), 0.5f);
    EXPECT_TRUE (recorder.allWritesInsideGestures());

    // "key" afterwards replaces the source of the same slot, amount kept.
    setReal (processor, "mod2Amount", -0.7f);
    // A second drop on an already modulated knob replaces the source in the same slot and keeps
    // its amount. Slot 3 stays empty.
    knob.itemDropped (dropOf ("key"));
    EXPECT_EQ (choiceIndex (processor, "mod2Source"), 2);
    EXPECT_NEAR (realValue (processor, "mod2Amount"), -0.7f, 1.0e-6f);
    EXPECT_EQ (choiceIndex (processor, "mod3Source"), 0);
}

TEST_F (WiredKnob, DropsThatNameNoSourceAreRefused)
{
    // sourceOfDescription returns any integer unchanged, yet 8 is refused while 7 below is
    // accepted. So the drop path also bounds the number to the seven sources.
    for (const auto& description : { juce::var ("LFO1"), juce::var ("filterCutoff"), juce::var (""),
                                     juce::var (0), juce::var (8), juce::var() })
    {
        SCOPED_TRACE (description.toString());
        EXPECT_FALSE (knob.isInterestedInDragSource (dropOf (description)));

        // Even a drop delivered without the interest check must write nothing.
        knob.itemDropped (dropOf (description));
        EXPECT_FALSE (knob.modulated);
        EXPECT_EQ (recorder.totalWrites(), 0);
    }

    // An integer source is a source.
    EXPECT_TRUE (knob.isInterestedInDragSource (dropOf (7)));

    // A knob that is no modulation target takes nothing.
    KnobWidget plain (1, false, false);
    // An unwired knob is no modulation target, so it refuses even a valid source.
    EXPECT_FALSE (plain.isInterestedInDragSource (dropOf ("lfo1")));
}

//==============================================================================
// MIDI learn as the user meets it: armed from the menu, completed by the
// audio thread when a controller moves.
class KnobMidiLearn : public WiredKnob
{
protected:
    void SetUp() override
    {
        WiredKnob::SetUp();
        // processBlock needs a prepared processor. TearDown releases it again.
        processor.prepareToPlay (44100.0, 512);
    }

    void TearDown() override
    {
        processor.releaseResources();
    }

    // Sends one controller change on channel 1 at sample 10 of a 512-sample stereo block. The call
    // runs on the test thread in place of the audio thread.
    void sendController (int controller, int value)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), 10);
        processor.processBlock (buffer, midi);
    }

    // Returns the text of the learn item, or an empty string if the menu holds none.
    juce::String learnItemText (const KnobWidget& k) const
    {
        for (const auto& entry : entriesOf (k.buildContextMenu()))
            if (entry.id == KnobWidget::midiLearnItem)
                return entry.text;

        return {};
    }
};

TEST_F (KnobMidiLearn, AControllerBindsAndTheKnobStopsPulsing)
{
    // Arming sets the processor's learn state and the knob's flag together, and the menu then
    // offers to cancel.
    knob.handleMenuResult (KnobWidget::midiLearnItem);

    EXPECT_TRUE (processor.isLearning ("osc1DcwDepth"));
    EXPECT_TRUE (knob.learning);
    EXPECT_EQ (learnItemText (knob), "Cancel MIDI learn");

    knob.pulseTick();
    EXPECT_TRUE (knob.learning);
    EXPECT_GT (knob.pulsePhase, 0.0f);

    // The first controller to arrive is bound, and its value 127 drives the parameter to the top
    // of its range, 1.0.
    sendController (20, 127);

    EXPECT_FALSE (processor.isLearning ("osc1DcwDepth"));
    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 1.0f);

    // The menu follows the processor at once, the pulse at its next tick.
    EXPECT_EQ (learnItemText (knob), "MIDI learn");
    // On a wired knob, the tick reads the processor's learn state. It clears the flag and resets
    // the phase once the learn has finished.
    knob.pulseTick();
    EXPECT_FALSE (knob.learning);
    EXPECT_FLOAT_EQ (knob.pulsePhase, 0.0f);

    // The controller now drives the parameter; nothing is armed any more.
    sendController (20, 0);
    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 0.0f);
    EXPECT_EQ (processor.learnArmedIndex.load(), -1);

    // Choosing "MIDI learn" again is a new learn, not a cancel.
    knob.handleMenuResult (KnobWidget::midiLearnItem);
    EXPECT_TRUE (processor.isLearning ("osc1DcwDepth"));
    EXPECT_TRUE (knob.learning);
}

TEST_F (KnobMidiLearn, ChoosingTheItemAgainBeforeAControllerCancels)
{
    knob.handleMenuResult (KnobWidget::midiLearnItem);
    // A second choice while still armed cancels the learn instead of arming again.
    knob.handleMenuResult (KnobWidget::midiLearnItem);

    EXPECT_FALSE (knob.learning);
    EXPECT_EQ (processor.learnArmedIndex.load(), -1);
    EXPECT_EQ (learnItemText (knob), "MIDI learn");

    // With nothing bound, controller 21 leaves the depth at its default.
    sendController (21, 64);
    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 0.0f);   // nothing was bound
}

TEST_F (KnobMidiLearn, ArmingASecondKnobEndsTheFirstOnesLearn)
{
    KnobWidget level (1, false, false);
    // A second knob on another parameter, wired as destination 8.
    matrix::wireKnob (level, processor, "osc1Level", 8);

    knob.handleMenuResult (KnobWidget::midiLearnItem);
    // Only one parameter can be armed at a time, so arming the level knob disarms the depth knob.
    // Its menu updates at once, and its pulse stops at the next tick.
    level.handleMenuResult (KnobWidget::midiLearnItem);

    EXPECT_FALSE (processor.isLearning ("osc1DcwDepth"));
    EXPECT_TRUE (processor.isLearning ("osc1Level"));
    EXPECT_EQ (learnItemText (knob), "MIDI learn");
    EXPECT_EQ (learnItemText (level), "Cancel MIDI learn");

    knob.pulseTick();
    level.pulseTick();
    EXPECT_FALSE (knob.learning);
    EXPECT_TRUE (level.learning);

    // Controller 22 binds to the level only: 127 sends osc1Level to 6.0, and the depth stays at 0.
    sendController (22, 127);
    EXPECT_FLOAT_EQ (realValue (processor, "osc1Level"), 6.0f);
    EXPECT_FLOAT_EQ (realValue (processor, "osc1DcwDepth"), 0.0f);
}
