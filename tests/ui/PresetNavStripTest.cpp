/*
 * Tests for the preset navigation strip. A fixture builds one strip at its default size and wires
 * each callback to append a tagged string to a list, so each test checks what the strip did by the
 * contents and order of that list. Presses go straight to mouseDown and painting goes to an
 * offscreen image, so most tests need no window. Only the right-click menu test puts a window on
 * the desktop. The cases cover layout geometry, position text, the context menu, inline rename
 * (marker stripping, trimming, the length limit, commit and cancel), which presses count, and what
 * is painted while renaming.
 */
#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/look/Palette.h"
#include "ui/panels/PresetNavStrip.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::PresetNavStrip;

namespace
{
    // A strip whose callbacks record what they were called with.
    class PresetNavStripTest : public ::testing::Test
    {
    protected:
        PresetNavStripTest()
        {
            // The name is stored after a "rename:" prefix, which is why the length check in the
            // limit test subtracts that prefix's length.
            strip.onRename = [this] (juce::String name) { calls.add ("rename:" + name); };
            strip.onSave = [this] { calls.add ("save"); };
            strip.onSaveAs = [this] { calls.add ("saveAs"); };
            strip.onLoadFromFile = [this] { calls.add ("load"); };
            strip.onRevealFolder = [this] { calls.add ("reveal"); };
        }

        void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            // The same point serves as both the event position and the mouse-down position, and
            // the event is delivered without any window or peer.
            strip.mouseDown (mouseEvent (strip, at, at, mods));
        }

        // The strip's own painting, without its children.
        juce::Image paintOwn()
        {
            // The image starts cleared, so any region the strip does not paint stays empty for
            // regionIsEmpty.
            juce::Image image (juce::Image::ARGB, strip.getWidth(), strip.getHeight(), true, juce::SoftwareImageType());
            juce::Graphics g (image);
            // Only paint is called, not the full component paint, so child buttons and the rename
            // field never draw into the image.
            strip.paint (g);
            return image;
        }

        PresetNavStrip strip;
        juce::StringArray calls;
    };

    const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST_F (PresetNavStripTest, LayoutAtItsOwnSize)
{
    EXPECT_EQ (strip.getWidth(), 372);
    EXPECT_EQ (strip.getHeight(), 36);
    // Called explicitly because the strip has no parent that would trigger a layout.
    strip.resized();

    // The widths add up: 28 for previous, an 8 gap and a 204 name area end at 240, where next
    // begins. Then 240 + 28 = 268, an 8 gap gives 276, and 276 + 96 = 372, the strip's full width.
    EXPECT_EQ (strip.prevButton.getBounds(), juce::Rectangle<int> (0, 0, 28, 36));
    EXPECT_EQ (strip.nextButton.getBounds(), juce::Rectangle<int> (240, 0, 28, 36));
    EXPECT_EQ (strip.browseButton.getBounds(), juce::Rectangle<int> (276, 4, 96, 28));
    // The name area is the lower half of the 36-pixel height, from y 18 with height 18. The top
    // half holds the position line.
    EXPECT_EQ (strip.nameArea(), juce::Rectangle<int> (36, 18, 204, 18));

    strip.beginRename();
    ASSERT_NE (strip.getRenameEditor(), nullptr);
    // The editor covers exactly the name area, so it replaces the painted name line.
    EXPECT_EQ (strip.getRenameEditor()->getBounds(), juce::Rectangle<int> (36, 18, 204, 18));

    EXPECT_EQ (strip.prevButton.getTitle(), "Previous preset");
    EXPECT_EQ (strip.nextButton.getTitle(), "Next preset");
    EXPECT_EQ (strip.browseButton.getTitle(), "Browse presets");
    EXPECT_EQ (strip.getTooltip(), utf8 ("Click name to rename \xc2\xb7 right-click for Save / Load / Reveal folder"));
}

TEST_F (PresetNavStripTest, PositionText)
{
    // Index and count are zero-padded to two digits; three-digit values appear unpadded.
    const struct { int index; int count; const char* text; } cases[] {
        { 7, 64, "PRESET 07 / 64" },
        { 1, 1, "PRESET 01 / 01" },
        { 64, 64, "PRESET 64 / 64" },
        { 100, 120, "PRESET 100 / 120" },
    };

    for (const auto& c : cases)
    {
        strip.setPresetPosition (c.index, c.count);
        EXPECT_EQ (strip.positionText(), c.text);
        EXPECT_EQ (strip.getPresetIndex(), c.index);
        EXPECT_EQ (strip.getPresetCount(), c.count);
    }
}

TEST_F (PresetNavStripTest, MenuItemsAndWhatEachCalls)
{
    const auto menu = strip.buildPresetMenu();
    const std::vector<MenuEntry> expected {
        { MenuEntry::item, 1, "Save preset" },
        { MenuEntry::item, 2, utf8 ("Save preset as\xe2\x80\xa6") },
        { MenuEntry::separator, 0, {} },
        { MenuEntry::item, 3, utf8 ("Load preset from file\xe2\x80\xa6") },
        { MenuEntry::separator, 0, {} },
        { MenuEntry::item, 4, "Reveal user preset folder" },
    };
    EXPECT_EQ (entriesOf (menu), expected);
    EXPECT_TRUE (allPlainItems (menu));

    // Results 0 and 5 fall outside the item IDs 1 to 4, so they add nothing and the list ends with
    // four entries.
    for (int result : { 0, 1, 2, 3, 4, 5 })
        strip.handleMenuResult (result);

    EXPECT_EQ (calls, (juce::StringArray { "save", "saveAs", "load", "reveal" }));

    // Unset callbacks are skipped.
    PresetNavStrip bare;
    // With no callbacks set, each result must simply return; the test passes by not crashing.
    for (int result : { 1, 2, 3, 4 })
        bare.handleMenuResult (result);
}

TEST_F (PresetNavStripTest, RenameStartsFromTheNameWithoutTheModifiedMarker)
{
    // Only a single trailing space-and-asterisk is stripped, and only once.
    const struct { const char* shown; const char* field; } cases[] {
        { "init *", "init" },
        { "init", "init" },
        { "a * *", "a *" },        // one marker only
        { "star*", "star*" },       // no space: not the marker
        { "", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        strip.setPresetName (c.shown);
        // The point (100, 27) lies inside the name area, which spans x 36 to 240 and y 18 to 36.
        press ({ 100.0f, 27.0f });

        auto* field = strip.getRenameEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_EQ (field->getText(), c.field);
        // The whole text is selected, so typing replaces the name rather than appending to it.
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getText().length()));
        EXPECT_EQ (field->getParentComponent(), &strip);
        strip.cancelRename();
    }

    EXPECT_TRUE (calls.isEmpty());
}

// The field takes a name as long as a save leaves room for, and no more,
// typed or pasted; a longer name the preset already has is kept whole.
TEST_F (PresetNavStripTest, TheRenameFieldTakesNoLongerNameThanASaveLeavesRoomFor)
{
    constexpr int longest = VorlapsAudioProcessor::maxPresetNameLength;
    // A character far above the 16-bit range, so the limit is checked in characters, not in
    // encoded units.
    const auto wide = juce::String::charToString (0x100000);

    // In the third case, a 4-character name with the caret at its end plus longest typed
    // characters is cut to longest in total. In the fifth, the whole over-long name is selected
    // and replaced by 5 characters.
    const struct { int shownLength; bool atTheEnd; int typedLength; int fieldLength; } cases[] {
        { 4, false, longest + 100, longest },        // pasted over the selected name
        { 4, false, longest, longest },
        { 4, true, longest, longest },               // after it
        { longest + 10, true, 5, longest + 10 },     // already longer: kept, nothing more taken
        { longest + 10, false, 5, 5 },               // replaced
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shownLength);
        strip.setPresetName (juce::String::repeatedString ("n", c.shownLength));
        strip.beginRename();
        auto* field = strip.getRenameEditor();
        ASSERT_NE (field, nullptr);

        if (c.atTheEnd)
            field->moveCaretToEnd();

        field->insertTextAtCaret (juce::String::repeatedString (wide, c.typedLength));
        EXPECT_EQ (field->getText().length(), c.fieldLength);

        field->onReturnKey();
        // For the fourth case, the last entry is 7 prefix characters plus longest + 10.
        EXPECT_EQ (calls[calls.size() - 1].length(), (int) std::strlen ("rename:") + c.fieldLength);
    }
}

TEST_F (PresetNavStripTest, ReturnCommitsTheTrimmedNameOnce)
{
    strip.setPresetName ("init *");
    strip.beginRename();
    strip.getRenameEditor()->onReturnKey();
    // Lets queued messages run before checking that the field has gone.
    pumpMessages (2);

    EXPECT_EQ (calls, (juce::StringArray { "rename:init" }));
    EXPECT_EQ (strip.getPresetName(), "init");
    EXPECT_EQ (strip.getRenameEditor(), nullptr);

    // The loss of focus that removing the field may bring commits nothing more.
    strip.commitRename();
    EXPECT_EQ (calls.size(), 1);

    strip.beginRename();
    strip.getRenameEditor()->setText ("  Deep Bass  ");
    // The surrounding spaces are trimmed before the name is stored and reported.
    strip.getRenameEditor()->onFocusLost();   // clicking elsewhere commits like Return
    EXPECT_EQ (calls, (juce::StringArray { "rename:init", "rename:Deep Bass" }));
    EXPECT_EQ (strip.getPresetName(), "Deep Bass");
}

TEST_F (PresetNavStripTest, EmptyRenameAndEscapeChangeNothing)
{
    strip.setPresetName ("murk");

    strip.beginRename();
    // Whitespace trims to an empty name, so the field closes, the old name stays and no callback
    // fires.
    strip.getRenameEditor()->setText ("   ");
    strip.getRenameEditor()->onReturnKey();
    EXPECT_EQ (strip.getRenameEditor(), nullptr);
    EXPECT_EQ (strip.getPresetName(), "murk");

    strip.beginRename();
    strip.getRenameEditor()->setText ("other");
    strip.getRenameEditor()->onEscapeKey();
    EXPECT_EQ (strip.getRenameEditor(), nullptr);
    EXPECT_EQ (strip.getPresetName(), "murk");

    EXPECT_TRUE (calls.isEmpty());

    // Without an owner's callback the strip still takes the name.
    PresetNavStrip bare;
    bare.beginRename();
    bare.getRenameEditor()->setText ("solo");
    bare.commitRename();
    EXPECT_EQ (bare.getPresetName(), "solo");
}

TEST_F (PresetNavStripTest, OnlyPressesOnTheNameLineCount)
{
    strip.setPresetName ("murk");

    // Top line, arrows, browse and outside the name area: nothing, whatever the button.
    const juce::Point<float> elsewhere[] { { 100.0f, 5.0f }, { 100.0f, 17.0f }, { 10.0f, 27.0f },
                                           { 35.0f, 27.0f }, { 240.0f, 27.0f }, { 300.0f, 27.0f } };

    for (const auto& at : elsewhere)
    {
        press (at);
        press (at, rightButton);
        EXPECT_EQ (strip.getRenameEditor(), nullptr) << at.toString();
    }

    EXPECT_EQ (openMenus(), 0);

    // These are the first and last pixels inside the 204 by 18 name area starting at (36, 18).
    const juce::Point<float> onName[] { { 36.0f, 18.0f }, { 239.0f, 35.0f } };

    for (const auto& at : onName)
    {
        press (at);
        EXPECT_NE (strip.getRenameEditor(), nullptr) << at.toString();
        strip.cancelRename();
    }

    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (PresetNavStripTest, RightPressOnTheNameOpensTheMenuAndDismissingItCallsNothing)
{
    tolerateX11Errors();

    juce::Component window;
    window.setSize (400, 60);
    window.addAndMakeVisible (strip);
    // A focused window, as the editor's: an open menu stays open only while one is.
    putOnDesktop (window);

    press ({ 100.0f, 27.0f }, rightButton);
    // The menu opens asynchronously, so messages are pumped until it is counted.
    EXPECT_TRUE (pumpUntil ([] { return openMenus() == 1; }));
    EXPECT_EQ (strip.getRenameEditor(), nullptr);

    closeMenus();
    EXPECT_EQ (openMenus(), 0);
    EXPECT_TRUE (calls.isEmpty());

    window.removeFromDesktop();
}

TEST_F (PresetNavStripTest, NameLineIsNotPaintedWhileRenaming)
{
    strip.setPresetPosition (7, 64);
    strip.setPresetName ("murk");

    const juce::Rectangle<int> topLine { 36, 0, 204, 18 };
    const juce::Rectangle<int> nameLine { 36, 18, 204, 18 };

    auto image = paintOwn();
    EXPECT_FALSE (regionIsEmpty (image, topLine));
    EXPECT_FALSE (regionIsEmpty (image, nameLine));

    // No background of its own.
    EXPECT_TRUE (regionIsEmpty (image, { 200, 0, 40, 36 }));

    strip.beginRename();
    image = paintOwn();
    EXPECT_FALSE (regionIsEmpty (image, topLine));
    // While the field is open the strip leaves the name line blank, but the position line above it
    // is still drawn.
    EXPECT_TRUE (regionIsEmpty (image, nameLine));
}
