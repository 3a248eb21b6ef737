/*
 * Tests the modulation source chip: its fixed size, focus, title, help text and the colour looked
 * up from its source id, the assign menu it builds, and how a chosen menu result writes a
 * modulation slot through the parameter tree. The input tests run the chip inside a drag-and-drop
 * container and check when a menu opens. A click with any button, Return or Space opens one menu,
 * while a press that started a drag opens none. The chip's tree pointer must be set before it
 * acts: without it no menu opens and nothing is written. The last test places a chip in the real
 * editor to show that the editor carries its drag.
 */
#include "WidgetTestSupport.h"

#include "ui/Editor.h"
#include "ui/look/Palette.h"
#include "ui/widgets/SourceChip.h"

#include <type_traits>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::SourceChip;

namespace
{
    // A stand-in for the editor: the drag-and-drop container the chips look for.
    struct DragHost : public juce::Component, public juce::DragAndDropContainer
    {
        // The 400 by 200 area is larger than the chip's fixed 156 by 44, so a chip added here lies
        // wholly inside it.
        DragHost() { setSize (400, 200); }
    };
} // namespace

TEST (SourceChip, ConstructionSettings)
{
    SourceChip chip ("modwheel", "Mod wheel");
    EXPECT_EQ (chip.getWidth(), 156);
    EXPECT_EQ (chip.getHeight(), 44);
    EXPECT_TRUE (chip.getWantsKeyboardFocus());
    EXPECT_EQ (chip.getTitle(), "Mod wheel");
    EXPECT_EQ (chip.getHelpText(), "Drag to a destination, or press Return to choose a modulation destination.");
    EXPECT_EQ (chip.colour, sourceColour ("modwheel"));
    // A chip starts with no tree, and the tests below point it at a processor's apvts before they
    // expect any menu or write.
    EXPECT_EQ (chip.tree, nullptr);
    // The chip is not a TooltipClient, so it gives no tooltip of its own.
    EXPECT_FALSE ((std::is_base_of_v<juce::TooltipClient, SourceChip>));

    // The colour lookup matches ids exactly: "LFO1" differs from "lfo1" only in case, yet finds no
    // colour and falls back to Palette::accent.
    SourceChip unknown ("LFO1", "LFO 1");
    EXPECT_EQ (unknown.colour, Palette::accent);
}

TEST (SourceChip, AssignMenuListsTheFourteenDestinations)
{
    SourceChip chip ("lfo1", "LFO 1");
    const auto menu = chip.buildAssignMenu();

    // The header is "Assign " plus the chip's title, and the items are numbered from 101 in the
    // order of sourceAssignTargets.
    EXPECT_EQ (entriesOf (menu), (std::vector<MenuEntry> {
        { MenuEntry::header, 0, "Assign LFO 1" },
        { MenuEntry::item, 101, "OSC 1 DCW" },
        { MenuEntry::item, 102, "OSC 2 DCW" },
        { MenuEntry::item, 103, "OSC 2 detune" },
        { MenuEntry::item, 104, "OSC 1 level" },
        { MenuEntry::item, 105, "OSC 2 level" },
        { MenuEntry::item, 106, "Filter cutoff" },
        { MenuEntry::item, 107, "Filter resonance" },
        { MenuEntry::item, 108, "Filter envelope" },
        { MenuEntry::item, 109, "Drive" },
        { MenuEntry::item, 110, "Sub level" },
        { MenuEntry::item, 111, "Noise level" },
        { MenuEntry::item, 112, "LFO 1 rate" },
        { MenuEntry::item, 113, "LFO 1 depth" },
        { MenuEntry::item, 114, "Output" },
    }));
    EXPECT_TRUE (allPlainItems (menu));

    // The destinations behind the items; 3, 7, 11, 12, 13, 16, 21 and 22 are not offered.
    const int expected[] { 4, 5, 10, 8, 9, 1, 14, 15, 2, 6, 20, 17, 18, 19 };

    // Item 101 + i picks sourceAssignTargets[i]. For example, item 106 is index 5, "Filter
    // cutoff", destination 1, which the assignment test below relies on.
    for (size_t i = 0; i < widgets::sourceAssignTargets.size(); ++i)
        EXPECT_EQ (widgets::sourceAssignTargets[i].destination, expected[i]) << widgets::sourceAssignTargets[i].label;
}

//==============================================================================
class SourceChipAssign : public ::testing::Test
{
protected:
    VorlapsAudioProcessor processor;
    // The recorder watches the processor's parameters and counts writes and gestures, so tests can
    // check that each write sat inside a gesture.
    ParameterRecorder recorder { processor };
};

TEST_F (SourceChipAssign, ChoosingADestinationAssignsTheChipsSource)
{
    // Each row gives a chip id, the menu item picked, and the source and destination expected in
    // slot 2. For example, item 114 is index 13 of the targets, so its destination is 19.
    const struct { const char* id; int item; int source; int destination; } cases[] {
        { "aftertouch", 114, 4, 19 },
        { "lfo1",       101, 5, 4 },
        { "dcw2Env",    106, 7, 1 },
        { "key",        111, 2, 20 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Slot 2 is cleared to source 0, destination 0 and amount 0, and the recorder is emptied,
        // so the values read back and the gesture check come from this case alone.
        setSlot (processor, 2, 0, 0, 0.0f);
        recorder.clear();

        SourceChip chip (c.id, c.id);
        chip.tree = &processor.apvts;
        chip.handleAssignResult (c.item);

        const auto s = slot (processor, 2);
        EXPECT_EQ (s.source, c.source);
        EXPECT_EQ (s.destination, c.destination);
        // Each assignment here starts at an amount of 0.5.
        EXPECT_FLOAT_EQ (s.amount, 0.5f);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST_F (SourceChipAssign, ResultsThatAssignNothing)
{
    SourceChip chip ("lfo1", "LFO 1");

    chip.handleAssignResult (101);          // no tree yet
    chip.tree = &processor.apvts;
    chip.handleAssignResult (0);            // dismissed
    chip.handleAssignResult (999);          // no such item: destination 0
    // 100 is just below the first item, 101, so it maps to no target either.
    chip.handleAssignResult (100);

    SourceChip unknown ("LFO1", "LFO 1");   // not a source id: source 0
    unknown.tree = &processor.apvts;
    unknown.handleAssignResult (101);

    // None of these five results writes a parameter or even begins a gesture.
    EXPECT_EQ (recorder.totalWrites(), 0);
    EXPECT_EQ (recorder.totalGestures(), 0);
}

//==============================================================================
class SourceChipInput : public ::testing::Test
{
protected:
    // Menus left open would make the next test's openMenus() count wrong, so they are closed after
    // each test as well as before it.
    void TearDown() override { closeMenus(); }

    VorlapsAudioProcessor processor;
    DragHost host;
    SourceChip chip { "lfo1", "LFO 1" };
    // The middle of the 156 by 44 chip.
    const juce::Point<float> centre { 78.0f, 22.0f };

    void SetUp() override
    {
        tolerateX11Errors();
        closeMenus();
        // Adding the chip to the host gives findParentDragContainerFor a container to find when a
        // drag starts.
        host.addAndMakeVisible (chip);
        chip.tree = &processor.apvts;
    }

    void click (juce::ModifierKeys button)
    {
        // The button goes down and up at the same point with no dragged flag, so the chip sees a
        // click.
        chip.mouseDown (mouseEvent (chip, centre, centre, button));
        chip.mouseUp (mouseEvent (chip, centre, centre, {}));
    }
};

TEST_F (SourceChipInput, AClickWithAnyButtonOpensTheMenu)
{
    for (const auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier,
                               juce::ModifierKeys::middleButtonModifier })
    {
        SCOPED_TRACE (button);
        click (button);
        EXPECT_EQ (openMenus(), 1);
        // Releasing the button clears pressed, whichever button was used.
        EXPECT_FALSE (chip.pressed);
        closeMenus();
        EXPECT_EQ (openMenus(), 0);
    }
}

TEST_F (SourceChipInput, AChipWithoutATreeOpensNothing)
{
    chip.tree = nullptr;
    click (juce::ModifierKeys::leftButtonModifier);
    // Return is still consumed and returns true, even though nothing opens without a tree.
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (openMenus(), 0);
}

TEST_F (SourceChipInput, AMovedPressStartsADragAndOpensNoMenu)
{
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    chip.mouseDown (mouseEvent (chip, centre, centre, held));
    EXPECT_TRUE (chip.pressed);
    EXPECT_FALSE (chip.dragStarted);

    // A 3 pixel move with JUCE's dragged flag set starts a drag through the host.
    chip.mouseDrag (mouseEvent (chip, centre.translated (3, 0), centre, held, 1, true));
    EXPECT_TRUE (chip.dragStarted);

    // Even when JUCE would not count the press as dragged, a started drag
    // means no menu.
    chip.mouseUp (mouseEvent (chip, centre.translated (3, 0), centre, {}, 1, false));
    EXPECT_EQ (openMenus(), 0);
    // The release resets both flags, so the next press starts from a clean state.
    EXPECT_FALSE (chip.dragStarted);
    EXPECT_FALSE (chip.pressed);
}

TEST_F (SourceChipInput, WithoutAContainerOnlyJucesDragCountDecides)
{
    SourceChip loose ("key", "Key");
    loose.tree = &processor.apvts;
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    // Moved, and JUCE counts it as dragged: no menu.
    loose.mouseDown (mouseEvent (loose, centre, centre, held));
    loose.mouseDrag (mouseEvent (loose, centre.translated (10, 0), centre, held, 1, true));
    // With no container above it the chip never starts a drag, so dragStarted stays false and only
    // the dragged flag on release keeps the menu shut.
    EXPECT_FALSE (loose.dragStarted);
    loose.mouseUp (mouseEvent (loose, centre.translated (10, 0), centre, {}, 1, true));
    EXPECT_EQ (openMenus(), 0);

    // A jitter JUCE does not count as a drag: the menu opens.
    loose.mouseDown (mouseEvent (loose, centre, centre, held));
    loose.mouseDrag (mouseEvent (loose, centre.translated (1, 0), centre, held, 1, false));
    loose.mouseUp (mouseEvent (loose, centre.translated (1, 0), centre, {}, 1, false));
    EXPECT_EQ (openMenus(), 1);
}

TEST_F (SourceChipInput, ReturnAndSpaceOpenTheMenuOtherKeysPassOn)
{
    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (openMenus(), 1);
    closeMenus();

    EXPECT_TRUE (chip.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (openMenus(), 1);
    closeMenus();

    // Other keys return false so they pass on to other key listeners.
    for (const auto key : { juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('a'),
                            juce::KeyPress (juce::KeyPress::downKey), juce::KeyPress (juce::KeyPress::tabKey) })
        EXPECT_FALSE (chip.keyPressed (key)) << key.getTextDescription();

    EXPECT_EQ (openMenus(), 0);
}

TEST_F (SourceChipInput, LeavingWithTheButtonHeldClearsHoverAndPress)
{
    chip.mouseEnter (mouseEvent (chip, centre, centre, {}));
    EXPECT_TRUE (chip.hovered);
    chip.mouseDown (mouseEvent (chip, centre, centre));
    EXPECT_TRUE (chip.pressed);

    // x = -5 lies left of the chip, outside it.
    chip.mouseExit (mouseEvent (chip, { -5.0f, 22.0f }, centre));
    EXPECT_FALSE (chip.hovered);
    EXPECT_FALSE (chip.pressed);
}

TEST_F (SourceChipInput, AMenuResultAfterTheChipIsGoneIsIgnored)
{
    auto doomed = std::make_unique<SourceChip> ("lfo1", "LFO 1");
    doomed->tree = &processor.apvts;
    host.addAndMakeVisible (*doomed);
    doomed->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (openMenus(), 1);

    doomed.reset();
    closeMenus();   // the menu's callback runs with the chip gone

    // Slot 2 keeps source 0: the callback that runs after the chip is destroyed writes nothing.
    EXPECT_EQ (slot (processor, 2).source, 0);
}

TEST (SourceChipInEditor, TheEditorIsTheContainerThatCarriesTheDrag)
{
    ScopedSettingsLocation settings;
    VorlapsAudioProcessor processor;
    Editor editor (processor);

    SourceChip chip ("dcw1Env", "DCW env osc 1");
    chip.tree = &processor.apvts;
    editor.content.addAndMakeVisible (chip);

    // Walking up from the chip through editor.content finds the editor itself as the drag
    // container.
    EXPECT_EQ (juce::DragAndDropContainer::findParentDragContainerFor (&chip),
               static_cast<juce::DragAndDropContainer*> (&editor));

    const juce::Point<float> from (78, 22);
    const auto held = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    chip.mouseDown (mouseEvent (chip, from, from, held));
    chip.mouseDrag (mouseEvent (chip, from.translated (0, 8), from, held, 1, true));
    // An 8 pixel vertical move with the dragged flag set starts a drag that the editor carries.
    EXPECT_TRUE (chip.dragStarted);
    chip.mouseUp (mouseEvent (chip, from.translated (0, 8), from, {}, 1, true));

    editor.content.removeChildComponent (&chip);
}
