#include "WidgetTestSupport.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/RoutingRow.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::BipolarBar;
using vorlaps::ui::widgets::RoutingRow;
using vorlaps::ui::widgets::SegCell;

namespace
{
    // Counts the change notifications a combo box sends.
    struct ChangeCounter : public juce::ComboBox::Listener
    {
        explicit ChangeCounter (juce::ComboBox& b) : box (b) { box.addListener (this); }
        ~ChangeCounter() override { box.removeListener (this); }
        void comboBoxChanged (juce::ComboBox*) override { ++changes; }

        juce::ComboBox& box;
        int changes = 0;
    };

    void fillBox (juce::ComboBox& box)
    {
        for (int i = 0; i < 5; ++i)
            box.addItem ("item " + juce::String (i), i + 1);
    }
} // namespace

//==============================================================================
TEST (RoutingRow, ConstructionSettings)
{
    RoutingRow row;

    EXPECT_EQ (row.getWidth(), 680);
    EXPECT_EQ (row.getHeight(), 60);
    EXPECT_EQ (row.slotNumber, 1);
    EXPECT_FALSE (row.active);
    EXPECT_TRUE (row.empty);
    EXPECT_EQ (row.amount, 0.0f);
    EXPECT_FALSE (row.onClear);

    // A new row shows the source button and the bar until its owner sets it empty.
    EXPECT_TRUE (row.sourceButton.isVisible());
    EXPECT_TRUE (row.amountBar.isVisible());
    EXPECT_EQ (row.sourceButton.getButtonText(), "");
    EXPECT_TRUE (row.sourceButton.getWantsKeyboardFocus());
    EXPECT_EQ (row.sourceButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (row.sourceButton.getTitle(), "Modulation source");
    EXPECT_EQ (row.sourceButton.getHelpText(), "Choose the source for this modulation slot.");

    EXPECT_EQ (row.destinationBox.getNumItems(), 0);
    EXPECT_TRUE (row.destinationBox.getWantsKeyboardFocus());
    EXPECT_EQ (row.destinationBox.getTooltip(), "Choose modulation destination");

    EXPECT_EQ (row.amountBar.trackWidth, 156);
    EXPECT_EQ (row.amountBar.value, 0.0f);
    EXPECT_TRUE (row.amountBar.showsText);
    bool clicks = true, childClicks = true;
    row.amountBar.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks) << "the bar is a display only";

    ASSERT_NE (row.linCell, nullptr);
    ASSERT_NE (row.expCell, nullptr);
    EXPECT_EQ (row.linCell->getButtonText(), "LIN");
    EXPECT_EQ (row.linCell->getName(), "LIN");
    EXPECT_EQ (row.expCell->getButtonText(), "EXP");
    EXPECT_TRUE (row.linCell->getToggleState());
    EXPECT_FALSE (row.expCell->getToggleState());
    EXPECT_EQ (row.linCell->getRadioGroupId(), 1);
    EXPECT_EQ (row.expCell->getRadioGroupId(), 1);

    EXPECT_EQ (row.clearButton.getButtonText(), utf8 ("\xe2\x9c\x95"));
    EXPECT_TRUE (row.clearButton.getWantsKeyboardFocus());
    EXPECT_EQ (row.clearButton.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (row.clearButton.getTitle(), "Clear modulation slot");
    EXPECT_EQ (row.clearButton.getTooltip(), "Clear modulation slot");
    EXPECT_EQ (row.clearButton.getHelpText(), "Remove the source, destination, and amount from this modulation slot.");

    // Children in the order of the row, left to right.
    ASSERT_EQ (row.getNumChildComponents(), 6);
    const juce::Component* order[] { &row.sourceButton, &row.destinationBox, &row.amountBar,
                                     row.linCell.get(), row.expCell.get(), &row.clearButton };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (row.getChildComponent (i), order[i]) << i;
}

TEST (RoutingRow, LayoutAtDifferentWidths)
{
    using R = juce::Rectangle<int>;
    const struct { int width; R source, destination, bar, lin, exp, clear; } cases[] {
        // The slide-out's rows.
        { 1036, { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 364, 22, 220, 15 },
                { 592, 12, 40, 36 }, { 632, 12, 40, 36 }, { 680, 12, 32, 36 } },
        // As built: the parts need an inner width of 700, so the clear button gets none.
        { 680,  { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 364, 22, 220, 15 },
                { 592, 12, 40, 36 }, { 632, 12, 36, 36 }, { 668, 12, 0, 36 } },
        // Less than the bar's width left: the bar keeps its size, centred on what is left.
        { 500,  { 48, 12, 140, 36 }, { 196, 12, 160, 36 }, { 316, 22, 220, 15 },
                { 488, 12, 0, 36 }, { 488, 12, 0, 36 }, { 488, 12, 0, 36 } },
        // Inner width 0: everything collapses at the left margin.
        { 10,   { 12, 12, 0, 36 }, { 12, 12, 0, 36 }, { -98, 22, 220, 15 },
                { 12, 12, 0, 36 }, { 12, 12, 0, 36 }, { 12, 12, 0, 36 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        RoutingRow row;
        row.setSize (c.width, 60);

        EXPECT_EQ (row.sourceButton.getBounds(), c.source);
        EXPECT_EQ (row.destinationBox.getBounds(), c.destination);
        EXPECT_EQ (row.amountBar.getBounds(), c.bar);
        EXPECT_EQ (row.linCell->getBounds(), c.lin);
        EXPECT_EQ (row.expCell->getBounds(), c.exp);
        EXPECT_EQ (row.clearButton.getBounds(), c.clear);
    }

    // A row lower than 24 + 15 keeps the bar's height and centres it from the inner top.
    RoutingRow low;
    low.setSize (1036, 30);
    EXPECT_EQ (low.sourceButton.getBounds(), R (48, 12, 140, 6));
    EXPECT_EQ (low.amountBar.getBounds(), R (364, 8, 220, 15));   // (6 - 15) / 2 truncates to -4
}

TEST (RoutingRow, EmptyStateHidesSourceAndBarAndShowsDashesSilently)
{
    RoutingRow row;
    fillBox (row.destinationBox);
    row.destinationBox.setSelectedId (3, juce::dontSendNotification);
    ChangeCounter counter (row.destinationBox);
    int onChanges = 0;
    row.destinationBox.onChange = [&] { ++onChanges; };

    row.setEmpty (true);
    pumpMessages (2);

    EXPECT_TRUE (row.empty);
    EXPECT_FALSE (row.sourceButton.isVisible());
    EXPECT_FALSE (row.amountBar.isVisible());
    EXPECT_EQ (row.destinationBox.getText(), "--");
    EXPECT_EQ (row.destinationBox.getSelectedId(), 0);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (onChanges, 0);

    // Leaving the empty state shows the two again; the box's text is the owner's to set.
    row.setEmpty (false);
    pumpMessages (2);
    EXPECT_FALSE (row.empty);
    EXPECT_TRUE (row.sourceButton.isVisible());
    EXPECT_TRUE (row.amountBar.isVisible());
    EXPECT_EQ (row.destinationBox.getText(), "--");
    EXPECT_EQ (counter.changes, 0);

    // The owner's next selection replaces the dashes.
    row.destinationBox.setSelectedId (2, juce::dontSendNotification);
    EXPECT_EQ (row.destinationBox.getText(), "item 1");
}

TEST (RoutingRow, SettersStoreAndClamp)
{
    RoutingRow row;

    const struct { float in, stored; } amounts[] {
        { 0.5f, 0.5f }, { 1.7f, 1.0f }, { -3.0f, -1.0f }, { -0.004f, -0.004f }, { 0.0f, 0.0f },
    };

    for (const auto& a : amounts)
    {
        row.setAmount (a.in);
        EXPECT_FLOAT_EQ (row.amount, a.stored) << a.in;
        EXPECT_FLOAT_EQ (row.amountBar.value, a.stored) << a.in;
    }

    row.setSourceText ("LFO1");
    EXPECT_EQ (row.sourceButton.getButtonText(), "LFO1");

    row.setActive (true);
    EXPECT_TRUE (row.active);
    row.setSlotNumber (3);
    EXPECT_EQ (row.slotNumber, 3);

    BipolarBar bar;
    EXPECT_EQ (bar.getWidth(), 280);
    EXPECT_EQ (bar.getHeight(), 15);
    bar.setValue (-1.5f);
    EXPECT_EQ (bar.value, -1.0f);
    bar.setTrackWidth (100);
    EXPECT_EQ (bar.trackWidth, 100);
}

TEST (RoutingRow, ClearButtonCallsOnClearOnlyWhenSet)
{
    RoutingRow row;

    // Nothing set: a click does nothing (and does not throw bad_function_call).
    row.clearButton.triggerClick();
    pumpMessages (2);

    int clears = 0;
    row.onClear = [&] { ++clears; };
    row.clearButton.triggerClick();
    pumpMessages (2);
    EXPECT_EQ (clears, 1);

    // The callback is looked up at the moment of the click.
    int later = 0;
    row.onClear = [&] { ++later; };
    row.clearButton.triggerClick();
    pumpMessages (2);
    EXPECT_EQ (clears, 1);
    EXPECT_EQ (later, 1);
}

TEST (RoutingRow, CurveCellsSwitchWithinTheirOwnRowOnly)
{
    // Both rows use radio-group id 1; JUCE's groups span siblings only.
    juce::Component parent;
    RoutingRow first, second;
    parent.addAndMakeVisible (first);
    parent.addAndMakeVisible (second);

    first.expCell->triggerClick();
    pumpMessages (2);
    EXPECT_TRUE (first.expCell->getToggleState());
    EXPECT_FALSE (first.linCell->getToggleState());
    EXPECT_TRUE (second.linCell->getToggleState());
    EXPECT_FALSE (second.expCell->getToggleState());

    // A click on the cell already on keeps it on.
    first.expCell->triggerClick();
    pumpMessages (2);
    EXPECT_TRUE (first.expCell->getToggleState());
    EXPECT_FALSE (first.linCell->getToggleState());
}

//==============================================================================
TEST (BipolarBar, PercentText)
{
    const struct { float value; const char* text; } cases[] {
        { 0.0f,    "0 %" },
        { 0.5f,    "+50 %" },
        { 1.0f,    "+100 %" },
        { -1.0f,   "-100 %" },
        { -0.25f,  "-25 %" },
        { -0.004f, "0 %" },      // rounds to zero: no sign
        { 0.004f,  "0 %" },
        { 0.125f,  "+12 %" },    // halves go to the even neighbour
        { 0.375f,  "+38 %" },
        { -0.125f, "-12 %" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BipolarBar::percentText (c.value), c.text) << c.value;
}

TEST (BipolarBar, PaintFillsFromTheCentre)
{
    // Track 156 in a bar of 220 x 15: centre at 78, the track's rows 4.5 to 10.5.
    const int y = 7;

    const struct { float value; int accentAt; int hairlineAt; } cases[] {
        { 0.5f,  100, 50 },     // right half, half filled: 78 .. 117
        { 0.5f,  110, 130 },
        { -1.0f, 5,   120 },    // the whole left half
        { 1.0f,  150, 30 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        BipolarBar bar;
        bar.setSize (220, 15);
        bar.setTrackWidth (156);
        bar.setValue (c.value);
        const auto image = render (bar);

        EXPECT_EQ (image.getPixelAt (c.accentAt, y), Palette::accent) << describe (image.getPixelAt (c.accentAt, y));
        EXPECT_EQ (image.getPixelAt (c.hairlineAt, y), Palette::hairline) << describe (image.getPixelAt (c.hairlineAt, y));
    }

    // A value that shows as 0 % still leaves a fill thinner than a pixel: no
    // whole pixel of accent beside the centre.
    BipolarBar tiny;
    tiny.setSize (220, 15);
    tiny.setTrackWidth (156);
    tiny.setValue (-0.004f);
    const auto image = render (tiny);
    EXPECT_EQ (image.getPixelAt (76, y), Palette::hairline);
    EXPECT_EQ (image.getPixelAt (80, y), Palette::hairline);

    // The text in textBright right of the track, after the gap of 8.
    EXPECT_TRUE (regionIsEmpty (image, { 157, 0, 7, 15 }));
    const auto text = mostOpaquePixel (image, { 164, 0, 56, 15 });
    EXPECT_GT (text.getAlpha(), 0x80) << describe (text);
    EXPECT_TRUE (channelsNear (text.withAlpha ((juce::uint8) 0xFF), Palette::textBright, 2)) << describe (text);

    // Without text nothing is drawn right of the track.
    tiny.showsText = false;
    EXPECT_TRUE (regionIsEmpty (render (tiny), { 157, 0, 63, 15 }));
}

//==============================================================================
TEST (SegCell, SizesItselfToItsText)
{
    const auto cell = vorlaps::ui::widgets::makeSegCell ("LIN");
    ASSERT_NE (cell, nullptr);
    EXPECT_EQ (cell->getWidth(), juce::jmax (textWidth (2, "LIN") + 24, 43));
    EXPECT_EQ (cell->getHeight(), 32);
    EXPECT_EQ (cell->preferredWidth(), cell->getWidth());
    EXPECT_TRUE (cell->getClickingTogglesState());
    EXPECT_TRUE (cell->getWantsKeyboardFocus());

    // A long label makes the cell wider than the minimum of 43.
    cell->setText ("exponential");
    EXPECT_EQ (cell->getButtonText(), "exponential");
    EXPECT_EQ (cell->getWidth(), textWidth (2, "exponential") + 24);
    EXPECT_GT (cell->getWidth(), 43);
    EXPECT_EQ (cell->getHeight(), 32);

    cell->setText ("");
    EXPECT_EQ (cell->getWidth(), 43);
}

//==============================================================================
TEST (RoutingRow, PaintShowsNumberAndStatusDot)
{
    // At 1036 x 60 the dot column is 36 .. 48: a 6 x 6 dot at (39, 27).
    const juce::Point<int> dotCentre { 42, 30 };

    const struct { bool empty, active; juce::Colour dot; } cases[] {
        { false, true,  Palette::modBlue },
        { false, false, Palette::panel.overlaidWith (Palette::modBlue.withAlpha ((juce::uint8) 0x40)) },
        { true,  true,  Palette::panel },
        { true,  false, Palette::panel },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.empty ? "empty " : "") + (c.active ? "active" : "inactive"));
        RoutingRow row;
        row.setSize (1036, 60);
        row.setEmpty (c.empty);
        row.setActive (c.active);
        row.setSlotNumber (4);

        const auto image = render (row);
        EXPECT_TRUE (channelsNear (image.getPixelAt (dotCentre.x, dotCentre.y), c.dot, 2))
            << describe (image.getPixelAt (dotCentre.x, dotCentre.y)) << " vs " << describe (c.dot);

        // Panel body, hairline outline.
        EXPECT_EQ (image.getPixelAt (30, 4), Palette::panel);
        EXPECT_TRUE (channelsNear (image.getPixelAt (500, 0), Palette::hairline, 2)) << describe (image.getPixelAt (500, 0));

        // "04" in textPrimary in the number column: some pixel there is the text colour.
        bool textFound = false;
        for (int y = 12; y < 48 && ! textFound; ++y)
            for (int x = 12; x < 36 && ! textFound; ++x)
                textFound = channelsNear (image.getPixelAt (x, y), Palette::textPrimary, 8);
        EXPECT_TRUE (textFound);
    }
}
