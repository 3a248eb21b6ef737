/*
 * Tests ChoiceDropdown bound to parameters of a fresh VorlapsAudioProcessor tree. It covers the
 * items listed and how the inner combo is set up, and checks that picking an item writes the
 * parameter once inside one gesture. It also checks that the dropdown follows changes made from
 * any thread without writing back, ignores the mouse wheel, derives preferredWidth from its widest
 * item, and leaves the parameter alone once destroyed. The fixture's ParameterRecorder counts
 * writes and gestures per parameter id, so each test can confirm exactly what the dropdown wrote.
 */
#include "WidgetTestSupport.h"

#include "ui/look/TextStyles.h"
#include "ui/widgets/ChoiceDropdown.h"

#include <cmath>
#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::ChoiceDropdown;

namespace
{
    // Collects the item texts and checks that the item ids run 1, 2, 3 in order, so an item id
    // minus one is the choice index the tests compare against.
    juce::StringArray itemsOf (const juce::ComboBox& combo)
    {
        juce::StringArray items;

        for (int i = 0; i < combo.getNumItems(); ++i)
        {
            EXPECT_EQ (combo.getItemId (i), i + 1) << combo.getItemText (i);
            items.add (combo.getItemText (i));
        }

        return items;
    }
} // namespace

class ChoiceDropdownOnTree : public ::testing::Test
{
protected:
    VorlapsAudioProcessor processor;
    // Declared after processor, which it takes in its constructor, so it counts everything written
    // from here on.
    ParameterRecorder recorder { processor };
};

TEST_F (ChoiceDropdownOnTree, ListsTheChoicesInCapitals)
{
    // Items are expected in capitals; help text is "Choose " plus the whole name in lower case and
    // a full stop, for example "LFO shape" gives "Choose lfo shape.".
    const struct { const char* id; const char* name; juce::StringArray items; const char* help; } cases[] {
        { "noiseColour", "Noise colour", { "WHITE", "PINK", "BROWN" },           "Choose noise colour." },
        { "filterModel", "Filter model", { "LADDER", "DIODE", "STATE", "PHASE" }, "Choose filter model." },
        { "driveMode",   "Drive mode",   { "SOFT", "DIODE", "FOLD" },             "Choose drive mode." },
        { "lfo1Shape",   "LFO shape",    { "SINE", "TRI", "SQR", "S&H" },         "Choose lfo shape." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        ChoiceDropdown dropdown (processor.apvts, c.id, c.name);
        EXPECT_EQ (itemsOf (dropdown.combo), c.items);
        // On a fresh processor each combo shows the first choice.
        EXPECT_EQ (dropdown.combo.getSelectedItemIndex(), 0);
        EXPECT_EQ (dropdown.combo.getTitle(), c.name);
        EXPECT_EQ (dropdown.combo.getTooltip(), c.name);
        EXPECT_EQ (dropdown.combo.getHelpText(), c.help);
        EXPECT_EQ (dropdown.combo.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
        EXPECT_TRUE (dropdown.combo.getWantsKeyboardFocus());
        // The combo has no name; its title, tooltip and help text carry the description instead.
        EXPECT_TRUE (dropdown.combo.getName().isEmpty());
        EXPECT_EQ (dropdown.combo.getParentComponent(), &dropdown);
        EXPECT_TRUE (dropdown.combo.isVisible());
    }

    // Building and configuring all four dropdowns writes nothing to the tree.
    EXPECT_EQ (recorder.totalWrites(), 0);
}

TEST_F (ChoiceDropdownOnTree, OtherParametersGiveAnEmptyList)
{
    // A float, a bool and an unknown id all give no items; preferredWidth then falls back to its
    // 88 px floor.
    for (const auto* id : { "filterCutoff", "driveEnabled", "noSuchParameter" })
    {
        ChoiceDropdown dropdown (processor.apvts, id, "Something");
        EXPECT_EQ (dropdown.combo.getNumItems(), 0) << id;
        EXPECT_EQ (dropdown.preferredWidth(), 88) << id;
    }
}

TEST_F (ChoiceDropdownOnTree, PickingAnItemWritesTheIndexInOneGesture)
{
    ChoiceDropdown dropdown (processor.apvts, "lfo1Shape", "LFO shape");

    // A synchronous notification makes the write happen before the checks; id 2 is index 1 because
    // ids start at 1.
    dropdown.combo.setSelectedId (2, juce::sendNotificationSync);   // TRI

    EXPECT_EQ (choiceIndex (processor, "lfo1Shape"), 1);
    EXPECT_EQ (recorder.gestures ("lfo1Shape"), 1);
    EXPECT_EQ (recorder.writes ("lfo1Shape"), 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (ChoiceDropdownOnTree, FollowsTheParameterWithoutWritingBack)
{
    ChoiceDropdown dropdown (processor.apvts, "filterModel", "Filter model");
    auto* parameter = processor.apvts.getParameter ("filterModel");

    // Sets index 3 through the normalised value, the same way a host would.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (3.0f));
    // The combo picks up the change through the message loop, so messages are pumped before
    // checking.
    pumpMessages (2);

    EXPECT_EQ (dropdown.combo.getText(), "PHASE");
    EXPECT_EQ (recorder.writes ("filterModel"), 1);   // only the change made here
    EXPECT_EQ (recorder.gestures ("filterModel"), 0);

    // From another thread the combo box catches up on the message thread.
    std::thread ([parameter] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f)); }).join();
    EXPECT_TRUE (pumpUntil ([&] { return dropdown.combo.getText() == "DIODE"; }));
    EXPECT_EQ (recorder.writes ("filterModel"), 2);
}

TEST_F (ChoiceDropdownOnTree, TheWheelChangesNothing)
{
    ChoiceDropdown dropdown (processor.apvts, "driveMode", "Drive mode");
    dropdown.setSize (100, 22);

    // A wheel step of deltaY -1 at a point inside the combo; the selection must stay at id 1 and
    // nothing may be written.
    dropdown.combo.mouseWheelMove (mouseEvent (dropdown.combo, { 10, 10 }, { 10, 10 }, {}),
                                   juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
    pumpMessages (2);

    EXPECT_EQ (dropdown.combo.getSelectedId(), 1);
    EXPECT_EQ (recorder.totalWrites(), 0);
}

TEST_F (ChoiceDropdownOnTree, TheComboFillsTheDropdownAndThePreferredWidthFitsTheWidestItem)
{
    ChoiceDropdown dropdown (processor.apvts, "filterModel", "Filter model");
    dropdown.setBounds (10, 20, 120, 24);
    EXPECT_EQ (dropdown.combo.getBounds(), juce::Rectangle<int> (0, 0, 120, 24));

    // Style 5 is the font preferredWidth is expected to measure item texts with.
    const auto font = makeFont (5);
    int widest = 0;

    for (const auto* item : { "LADDER", "DIODE", "STATE", "PHASE" })
        widest = juce::jmax (widest, (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, item)));

    // The widest item plus 42, with a floor of 88: a widest item of 40 px gives 82, which becomes
    // 88, while one of 50 px gives 92.
    EXPECT_EQ (dropdown.preferredWidth(), juce::jmax (widest + 42, 88));

    // Wider items than 46 pixels set the width themselves.
    ChoiceDropdown wide (processor.apvts, "drivePosition", "Drive position");
    const auto postFilter = (int) std::ceil (juce::GlyphArrangement::getStringWidth (font, "POST FILTER"));
    // POST FILTER must be wider than 46 px, or the 88 px floor would hide the +42 rule this check
    // relies on.
    ASSERT_GT (postFilter, 46);
    EXPECT_EQ (wide.preferredWidth(), postFilter + 42);
}

TEST_F (ChoiceDropdownOnTree, DestroyingTheDropdownDetachesIt)
{
    auto dropdown = std::make_unique<ChoiceDropdown> (processor.apvts, "noiseColour", "Noise colour");
    dropdown.reset();

    auto* parameter = processor.apvts.getParameter ("noiseColour");
    // A normalised 1.0 selects the last of noiseColour's three choices; index 2 reading back shows
    // the destroyed dropdown neither reset nor overwrote it.
    parameter->setValueNotifyingHost (1.0f);
    pumpMessages (2);
    EXPECT_EQ (choiceIndex (processor, "noiseColour"), 2);
}
