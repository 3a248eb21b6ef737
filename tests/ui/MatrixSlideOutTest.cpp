/*
 * Tests the modulation matrix panel: four routing rows, one per slot, each showing that slot's
 * source, destination, amount and curve parameters. Each row writes those parameters back through
 * a source menu, a clear button, curve cells and a destination box with its attachment. The
 * fixture builds the panel over a fresh processor at 1068 by 320, with a ParameterRecorder whose
 * counts of writes and gestures the tests check. Changes reach the rows only through refreshes
 * posted to the message thread, so after setSlot or setCurve a test calls settle or pumpUntil
 * before reading a row.
 */
#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/look/Palette.h"
#include "ui/panels/MatrixSlideOut.h"
#include "ui/widgets/ModulationAssignment.h"

#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::MatrixSlideOut;
using vorlaps::ui::widgets::RoutingRow;

namespace
{
    class MatrixSlideOutTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            panel = std::make_unique<MatrixSlideOut> (processor);
            panel->setSize (1068, 320);
        }

        void TearDown() override
        {
            closeMenus();
            panel.reset();
            pumpMessages (1);
        }

        // Slots are numbered from 1 as in the parameter ids, and the rows array from 0, so row (1)
        // is rows[0]. n is not checked and must be 1 to 4.
        RoutingRow& row (int n) { return *panel->rows[(size_t) n - 1]; }

        // Posts a refresh for every slot parameter written, so let them arrive.
        void settle() { pumpMessages (3); }

        // What a row shows, in one value for comparisons.
        struct Shown
        {
            // True when the slot has no source; expectShown then requires the source button and
            // amount bar to be hidden.
            bool empty;
            juce::String source;
            bool active;
            juce::String destination;
            float amount;
            // The toggle states of the two curve cells; in every case the tests give, exactly one
            // of them is on.
            bool lin, exp;
        };

        // Reads the row's own fields rather than pixels, so it reports the state as soon as a
        // refresh has run, without painting.
        Shown shown (int n)
        {
            auto& r = row (n);
            return { r.empty, r.sourceButton.getButtonText(), r.active, r.destinationBox.getText(),
                     r.amount, r.linCell->getToggleState(), r.expCell->getToggleState() };
        }

        // Also checks the visibility that follows from empty, and that the amount bar holds the
        // same value as the row. A refresh that updates one but not the other fails here.
        void expectShown (int n, const Shown& expected)
        {
            SCOPED_TRACE ("slot " + juce::String (n));
            const auto s = shown (n);
            EXPECT_EQ (s.empty, expected.empty);
            EXPECT_EQ (row (n).sourceButton.isVisible(), ! expected.empty);
            EXPECT_EQ (row (n).amountBar.isVisible(), ! expected.empty);
            EXPECT_EQ (s.source, expected.source);
            EXPECT_EQ (s.active, expected.active);
            EXPECT_EQ (s.destination, expected.destination);
            EXPECT_FLOAT_EQ (s.amount, expected.amount);
            EXPECT_FLOAT_EQ (row (n).amountBar.value, expected.amount);
            EXPECT_EQ (s.lin, expected.lin);
            EXPECT_EQ (s.exp, expected.exp);
        }

        // Converts the curve index to the parameter's normalised range before writing, so index 1
        // selects the second curve choice, the one the tests read as exp. The write happens on the
        // calling thread, which may be a test's own thread.
        void setCurve (int n, int index)
        {
            auto* p = processor.apvts.getParameter ("matrix" + juce::String (n) + "Curve");
            p->setValueNotifyingHost (p->convertTo0to1 ((float) index));
        }

        // Declared before the recorder and the panel, so it is constructed first and destroyed
        // last; both of them refer to it.
        VorlapsAudioProcessor processor;
        ParameterRecorder recorder { processor };
        std::unique_ptr<MatrixSlideOut> panel;
    };
} // namespace

//==============================================================================
TEST_F (MatrixSlideOutTest, ConstructionAndLayout)
{
    EXPECT_EQ (panel->titleLabel.getText(), "MODULATION MATRIX");
    EXPECT_EQ (panel->titleLabel.findColour (juce::Label::textColourId), Palette::textPrimary);
    EXPECT_EQ (panel->titleLabel.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    // Both start true, so the test fails unless getInterceptsMouseClicks writes false into each.
    bool clicks = true, childClicks = true;
    panel->titleLabel.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);

    EXPECT_EQ (panel->closeButton.getButtonText(), utf8 ("\xe2\x9c\x95"));
    EXPECT_TRUE (panel->closeButton.getWantsKeyboardFocus());
    EXPECT_EQ (panel->closeButton.getTitle(), "Close modulation matrix");
    EXPECT_EQ (panel->closeButton.getTooltip(), "Close modulation matrix");
    EXPECT_EQ (panel->closeButton.getHelpText(), "Close the modulation matrix.");

    using R = juce::Rectangle<int>;
    // With 16 px margins the 28 px close button ends at 1068 - 16 = 1052, and the title fills from
    // 16 to 1024 beside it.
    EXPECT_EQ (panel->closeButton.getBounds(), R (1024, 16, 28, 28));
    EXPECT_EQ (panel->titleLabel.getBounds(), R (16, 16, 1008, 28));

    // Rows start at 16 + 28 + 8 = 52 and are 60 high with 8 px between them. The fourth takes what
    // remains: 320 - 16 - 256 = 48.
    const R rows[] { { 16, 52, 1036, 60 }, { 16, 120, 1036, 60 }, { 16, 188, 1036, 60 }, { 16, 256, 1036, 48 } };

    for (int n = 1; n <= 4; ++n)
    {
        SCOPED_TRACE (n);
        ASSERT_NE (panel->rows[(size_t) n - 1], nullptr);
        EXPECT_EQ (row (n).getBounds(), rows[n - 1]);
        EXPECT_EQ (row (n).slotNumber, n);
        EXPECT_TRUE (row (n).isVisible());
        EXPECT_NE (panel->destinationAttachments[(size_t) n - 1], nullptr);
        EXPECT_NE (panel->sourceListeners[(size_t) n - 1], nullptr);
        EXPECT_NE (panel->destinationListeners[(size_t) n - 1], nullptr);
        EXPECT_NE (panel->amountListeners[(size_t) n - 1], nullptr);
        EXPECT_NE (panel->curveListeners[(size_t) n - 1], nullptr);
    }

    // The rows lay their parts out at the panel's width.
    EXPECT_EQ (row (1).clearButton.getBounds(), R (680, 12, 32, 36));

    // Smaller panels: every slice takes at most what is left.
    panel->setSize (200, 150);
    // At 200 by 150 the right edge is 184, so the close button starts at 156. Rows may reach y
    // 134: row 1 gets its full 60, row 2 the 14 left after the gap, and rows 3 and 4 nothing.
    EXPECT_EQ (panel->closeButton.getBounds(), R (156, 16, 28, 28));
    EXPECT_EQ (panel->titleLabel.getBounds(), R (16, 16, 140, 28));
    EXPECT_EQ (row (1).getBounds(), R (16, 52, 168, 60));
    EXPECT_EQ (row (2).getBounds(), R (16, 120, 168, 14));
    EXPECT_EQ (row (3).getBounds(), R (16, 134, 168, 0));
    EXPECT_EQ (row (4).getBounds(), R (16, 134, 168, 0));

    panel->setSize (20, 20);
    // At 20 by 20 the margins leave no area, so the close button and row 1 both collapse to zero
    // size at (16, 16).
    EXPECT_EQ (panel->closeButton.getBounds(), R (16, 16, 0, 0));
    EXPECT_EQ (row (1).getBounds(), R (16, 16, 0, 0));
}

TEST_F (MatrixSlideOutTest, DestinationBoxesListTheDestinationChoices)
{
    auto* dest = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("mod2Dest"));
    ASSERT_NE (dest, nullptr);

    for (int n = 1; n <= 4; ++n)
    {
        auto& box = row (n).destinationBox;
        ASSERT_EQ (box.getNumItems(), dest->choices.size()) << n;

        for (int i = 0; i < box.getNumItems(); ++i)
        {
            // Item ids are the choice index plus 1, because a JUCE combo box keeps id 0 for no
            // selection.
            EXPECT_EQ (box.getItemId (i), i + 1);
            EXPECT_EQ (box.getItemText (i), dest->choices[i]);
        }
    }
}

TEST_F (MatrixSlideOutTest, ShowsTheDefaultSlots)
{
    // Slot 1 is velocity on amp at 0.5; the others have no source.
    expectShown (1, { false, "VEL", true, "amp", 0.5f, true, false });
    // Id 4 is choice index 3, the amp destination held by slot 1.
    EXPECT_EQ (row (1).destinationBox.getSelectedId(), 4);

    for (int n = 2; n <= 4; ++n)
    {
        expectShown (n, { true, "OFF", false, "--", 0.0f, true, false });
        // Empty rows show "--" with no selection, even though their destination parameter still
        // holds a value.
        EXPECT_EQ (row (n).destinationBox.getSelectedId(), 0);
    }
}

TEST_F (MatrixSlideOutTest, FollowsTheSlotParameters)
{
    // Source 5 shows as LFO1, 7 as DCW2 and 3 as MWHL. Destination 4 shows as osc1 dcw and 22 as
    // osc2 pw. The slot 2 cases run in order, each changing one value from the case before.
    const struct { const char* what; int slot, source, destination; float amount; int curve; Shown expected; } cases[] {
        { "source, destination and amount", 2, 5, 4, -0.35f, 0, { false, "LFO1", true, "osc1 dcw", -0.35f, true, false } },
        { "exp curve", 2, 5, 4, -0.35f, 1,                      { false, "LFO1", true, "osc1 dcw", -0.35f, false, true } },
        { "another source", 2, 7, 4, -0.35f, 1,                 { false, "DCW2", true, "osc1 dcw", -0.35f, false, true } },
        { "source off, destination kept", 2, 0, 4, 0.2f, 1,     { true, "OFF", false, "--", 0.2f, false, true } },
        { "last destination", 3, 3, 22, 1.0f, 0,                { false, "MWHL", true, "osc2 pw", 1.0f, true, false } },
        { "slot 1 taken off", 1, 0, 3, 0.5f, 0,                 { true, "OFF", false, "--", 0.5f, true, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // setSlot writes source, destination and amount; the curve is written separately, and
        // settle lets the posted refreshes arrive before the row is read.
        setSlot (processor, c.slot, c.source, c.destination, c.amount);
        setCurve (c.slot, c.curve);
        settle();
        expectShown (c.slot, c.expected);

        // The parameter keeps its destination while an empty row shows "--".
        EXPECT_EQ (choiceIndex (processor, "mod" + juce::String (c.slot) + "Dest"), c.destination);
    }
}

TEST_F (MatrixSlideOutTest, ChangesFromOtherThreadsArriveThroughPostedRefreshes)
{
    // Host automation often writes on the audio thread.
    std::thread writer ([this]
    {
        setSlot (processor, 4, 6, 1, 0.75f);
        setCurve (4, 1);
    });
    writer.join();

    // Nothing is touched off the message thread: the row changes only when
    // the posted refreshes run.
    EXPECT_TRUE (row (4).empty);
    // The source and curve refreshes arrive separately, so the wait is for both; settle then lets
    // any remaining refresh land before the full check.
    ASSERT_TRUE (pumpUntil ([this] { return ! row (4).empty && row (4).expCell->getToggleState(); }));
    settle();
    expectShown (4, { false, "DCW1", true, "cutoff", 0.75f, false, true });
}

TEST_F (MatrixSlideOutTest, ASlotThatGainsASourceShowsItsDestination)
{
    // Slot 2 targets osc 1 DCW without a source: the row shows "--".
    setSlot (processor, 2, 0, 4, 0.0f);
    settle();
    EXPECT_EQ (row (2).destinationBox.getText(), "--");

    // A modulation gesture reuses that slot; only its source and amount
    // change, so the destination box gets no selection from its attachment.
    ASSERT_TRUE (matrix::assignModulation (processor.apvts, 5, 4));
    settle();
    expectShown (2, { false, "LFO1", true, "osc1 dcw", 0.5f, true, false });
    // Id 5 is destination index 4 plus 1, so the row selects the destination itself once the slot
    // has a source.
    EXPECT_EQ (row (2).destinationBox.getSelectedId(), 5);
}

//==============================================================================
TEST_F (MatrixSlideOutTest, SourceMenuListsTheSourcesAndTicksTheCurrentOne)
{
    setSlot (processor, 3, 6, 9, 0.3f);
    settle();

    // Slot 1 holds the default VEL, slot 2 OFF and slot 3 the DCW1 just set. The ticked entry's
    // position equals the source index, and buildSourceMenu takes the row's zero-based index.
    const struct { int slot; int ticked; } cases[] { { 1, 1 }, { 2, 0 }, { 3, 6 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slot);
        const auto menu = panel->buildSourceMenu (c.slot - 1);

        EXPECT_EQ (entriesOf (menu), (std::vector<MenuEntry> {
            { MenuEntry::item, 1, "OFF" },  { MenuEntry::item, 2, "VEL" },  { MenuEntry::item, 3, "KEY" },
            { MenuEntry::item, 4, "MWHL" }, { MenuEntry::item, 5, "AT" },   { MenuEntry::item, 6, "LFO1" },
            { MenuEntry::item, 7, "DCW1" }, { MenuEntry::item, 8, "DCW2" },
        }));

        int j = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++j)
        {
            EXPECT_TRUE (it.getItem().isEnabled) << j;
            EXPECT_EQ (it.getItem().isTicked, j == c.ticked) << j;
            EXPECT_TRUE (it.getItem().action != nullptr) << j;
        }
    }
}

TEST_F (MatrixSlideOutTest, SourceMenuItemsWriteTheSourceInOneGesture)
{
    // item counts menu entries from 0, the same numbering as the source index it writes, so the
    // two columns match in every case.
    const struct { int slot; int item; int source; } cases[] {
        { 1, 5, 5 },     // velocity to LFO 1
        { 1, 1, 1 },     // the source already in force is written as well
        { 1, 0, 0 },     // OFF empties the slot
        { 2, 7, 7 },     // an empty slot's menu still works
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.slot) + " / " + juce::String (c.item));
        const auto id = "mod" + juce::String (c.slot) + "Source";
        const auto destinationBefore = choiceIndex (processor, "mod" + juce::String (c.slot) + "Dest");

        // The current value first, when the case is about writing it again.
        if (c.item == 1)
            setSlot (processor, 1, 1, 3, 0.5f);

        const auto menu = panel->buildSourceMenu (c.slot - 1);
        // Cleared after any setup write, so only the menu action's write and gesture are counted.
        recorder.clear();

        int j = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++j)
            if (j == c.item)
                it.getItem().action();

        EXPECT_EQ (choiceIndex (processor, id), c.source);
        EXPECT_EQ (recorder.gestures (id), 1);
        EXPECT_EQ (recorder.writes (id), 1);
        // A single write in total shows that the action touched neither the destination nor the
        // amount.
        EXPECT_EQ (recorder.totalWrites(), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        EXPECT_EQ (choiceIndex (processor, "mod" + juce::String (c.slot) + "Dest"), destinationBefore);

        settle();
        EXPECT_EQ (row (c.slot).empty, c.source == 0);
        // The button text must be the short label of the written source.
        EXPECT_EQ (row (c.slot).sourceButton.getButtonText(), matrix::modSourceShortLabels[c.source]);
    }
}

TEST_F (MatrixSlideOutTest, SourceMenuActionAfterThePanelIsGoneWritesNothing)
{
    const auto menu = panel->buildSourceMenu (0);
    // The menu outlives the panel that built it; running every action afterwards must write
    // nothing.
    panel.reset();
    recorder.clear();

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        it.getItem().action();

    EXPECT_EQ (recorder.totalWrites(), 0);
}

TEST_F (MatrixSlideOutTest, SourceButtonShowsTheMenuAndADismissWritesNothing)
{
    tolerateX11Errors();
    juce::Component host;
    host.setSize (1068, 320);
    host.addAndMakeVisible (*panel);
    // A focused window, as the editor's: an open menu stays open only while one is.
    putOnDesktop (host);

    recorder.clear();
    row (1).sourceButton.triggerClick();
    // The menu opens only while messages are pumped, so the test waits until exactly one menu is
    // open.
    ASSERT_TRUE (pumpUntil ([] { return openMenus() == 1; }));

    closeMenus();
    EXPECT_EQ (openMenus(), 0);
    pumpMessages (3);
    EXPECT_EQ (recorder.totalWrites(), 0);
    // Source index 1, VEL, is slot 1's default and is still in place after the dismiss.
    EXPECT_EQ (choiceIndex (processor, "mod1Source"), 1);

    // The panel belongs to the fixture and outlives the local host, so it is taken off the desktop
    // and out of the host first.
    host.removeFromDesktop();
    host.removeChildComponent (panel.get());
}

//==============================================================================
TEST_F (MatrixSlideOutTest, CurveCellsWriteTheCurveOnlyWhenItChanges)
{
    // Each step clicks a cell on slot 2, which starts on LIN (index 0). Clicking the cell already
    // on records no write and no gesture.
    const struct { const char* cell; int writes; int curve; } steps[] {
        { "EXP", 1, 1 },
        { "EXP", 0, 1 },     // the curve already in force
        { "LIN", 1, 0 },
        { "LIN", 0, 0 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.cell);
        recorder.clear();
        auto& r = row (2);
        (juce::String (s.cell) == "EXP" ? *r.expCell : *r.linCell).triggerClick();
        settle();

        EXPECT_EQ (choiceIndex (processor, "matrix2Curve"), s.curve);
        EXPECT_EQ (recorder.writes ("matrix2Curve"), s.writes);
        EXPECT_EQ (recorder.gestures ("matrix2Curve"), s.writes);
        EXPECT_EQ (recorder.totalWrites(), s.writes);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
        // After each click exactly one of the two cells is on, matching the curve parameter.
        EXPECT_EQ (r.linCell->getToggleState(), s.curve == 0);
        EXPECT_EQ (r.expCell->getToggleState(), s.curve == 1);
    }

    // The other rows' cells stay as their slots are.
    EXPECT_EQ (choiceIndex (processor, "matrix1Curve"), 0);
    EXPECT_TRUE (row (1).linCell->getToggleState());
}

TEST_F (MatrixSlideOutTest, ClearEmptiesSourceAndAmountAndKeepsDestinationAndCurve)
{
    setSlot (processor, 3, 5, 14, -0.6f);
    setCurve (3, 1);
    settle();
    ASSERT_FALSE (row (3).empty);

    recorder.clear();
    row (3).clearButton.triggerClick();
    settle();

    const auto s = slot (processor, 3);
    EXPECT_EQ (s.source, 0);
    EXPECT_EQ (s.destination, 14);
    EXPECT_FLOAT_EQ (s.amount, 0.0f);
    EXPECT_EQ (choiceIndex (processor, "matrix3Curve"), 1);

    // Clear writes the source before the amount, each in its own gesture, and leaves destination
    // 14 and curve 1 alone.
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ({ "mod3Source", "mod3Amount" }));
    EXPECT_EQ (recorder.gestures ("mod3Source"), 1);
    EXPECT_EQ (recorder.gestures ("mod3Amount"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());

    // The emptied row still shows its exp curve cell on, since the curve was kept.
    expectShown (3, { true, "OFF", false, "--", 0.0f, false, true });

    // Clearing an empty slot writes the same values again and changes nothing.
    recorder.clear();
    row (3).clearButton.triggerClick();
    settle();
    // There are two gestures again, one per parameter, even though neither value changes.
    EXPECT_EQ (recorder.totalGestures(), 2);
    EXPECT_EQ (slot (processor, 3).destination, 14);
}

TEST_F (MatrixSlideOutTest, DestinationBoxWritesThroughItsAttachment)
{
    // An occupied slot: the pick is written in one gesture.
    recorder.clear();
    // sendNotificationSync makes the attachment write at once, so the value can be checked before
    // any pumping. Id 2 is destination index 1.
    row (1).destinationBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (choiceIndex (processor, "mod1Dest"), 1);
    EXPECT_EQ (recorder.writes ("mod1Dest"), 1);
    EXPECT_EQ (recorder.gestures ("mod1Dest"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
    settle();
    expectShown (1, { false, "VEL", true, "cutoff", 0.5f, true, false });

    // An empty slot: the pick is written too, and the row shows "--" again.
    recorder.clear();
    row (2).destinationBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (choiceIndex (processor, "mod2Dest"), 2);
    EXPECT_EQ (recorder.writes ("mod2Dest"), 1);
    settle();
    expectShown (2, { true, "OFF", false, "--", 0.0f, true, false });

    // Picking the destination the slot already has writes nothing; the row
    // still goes back to "--".
    recorder.clear();
    row (2).destinationBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (recorder.totalWrites(), 0);
    settle();
    EXPECT_EQ (row (2).destinationBox.getText(), "--");

    // The other way: a host write reaches the box of an occupied slot.
    setSlot (processor, 1, 1, 19, 0.5f);
    settle();
    // Destination 19 shows as output in the box of occupied slot 1.
    EXPECT_EQ (row (1).destinationBox.getText(), "output");
}

//==============================================================================
TEST_F (MatrixSlideOutTest, RefreshPostedBeforeThePanelIsGoneDoesNothing)
{
    // A change posts refreshes; the panel goes before they are delivered.
    setSlot (processor, 2, 3, 4, 0.5f);
    // The panel is destroyed while the refreshes from setSlot are still queued. The test passes if
    // pumping them, and later changes, touch nothing of it.
    panel.reset();
    pumpMessages (3);

    // Its listeners went with it: later changes post nothing for it either.
    setSlot (processor, 2, 0, 0, 0.0f);
    pumpMessages (3);
    SUCCEED();
}

TEST_F (MatrixSlideOutTest, CloseButtonCallsOnCloseOnlyWhenSet)
{
    // With onClose unset the click must do nothing; once set, one click calls it exactly once.
    panel->closeButton.triggerClick();
    pumpMessages (2);

    int closes = 0;
    panel->onClose = [&] { ++closes; };
    panel->closeButton.triggerClick();
    pumpMessages (2);
    EXPECT_EQ (closes, 1);
}

TEST_F (MatrixSlideOutTest, PaintsAPanelBehindItsRows)
{
    const auto image = render (*panel);

    // These probes lie outside the rows, so only the panel fill is read: x 8 is in the 16 px
    // margin, and y 316 is below the fourth row, which ends at 304.
    EXPECT_EQ (image.getPixelAt (8, 160), Palette::panel);          // the margin left of the rows
    EXPECT_EQ (image.getPixelAt (600, 316), Palette::panel);        // below the short fourth row
    EXPECT_TRUE (channelsNear (image.getPixelAt (534, 0), Palette::hairline, 2)) << describe (image.getPixelAt (534, 0));
    EXPECT_TRUE (channelsNear (image.getPixelAt (0, 160), Palette::hairline, 2)) << describe (image.getPixelAt (0, 160));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    // The title in textPrimary, left in its band.
    bool titleFound = false;
    // Searches the title band, y 16 to 43 and x 16 to 199, for any pixel within 8 per channel of
    // textPrimary, stopping at the first one found.
    for (int y = 16; y < 44 && ! titleFound; ++y)
        for (int x = 16; x < 200 && ! titleFound; ++x)
            titleFound = channelsNear (image.getPixelAt (x, y), Palette::textPrimary, 8);
    EXPECT_TRUE (titleFound);
}
