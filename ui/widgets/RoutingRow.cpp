/*
 * Draws one row of the modulation matrix and the small widgets it is built from. BipolarBar paints
 * a value from -1 to 1 as a fill growing left or right from a centre tick, with an optional
 * percentage beside the track. SegCell is a toggle chip that sizes itself to its upper-cased text.
 * RoutingRow places a slot number, an activity dot, a source button, a destination box, the amount
 * bar, LIN and EXP cells and a clear button in one line. It reads no parameters: its owner pushes
 * state in through the setters and hears the clear button through onClear.
 */
#include "ui/widgets/RoutingRow.h"

#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    // LIN and EXP share this radio group, so turning one on turns the other off; the id only has
    // to be unique among the row's own children.
    constexpr int curveRadioGroup = 1;
    constexpr int segCellHeight = 32;

    // Row layout: margin, column widths and the gap between controls.
    constexpr int margin = 12;
    constexpr int numberWidth = 24;
    constexpr int dotWidth = 12;
    constexpr int sourceWidth = 140;
    constexpr int destinationWidth = 160;
    constexpr int barWidth = 220;
    constexpr int barHeight = 15;
    // Of the 220 px bar, 156 px are track; after the 8 px gap that leaves 56 px for the percentage
    // text.
    constexpr int barTrackWidth = 156;
    constexpr int cellWidth = 40;
    constexpr int clearWidth = 32;
    constexpr int gap = 8;

    constexpr float dotSize = 6.0f;

    const juce::String emptyDestinationText { "--" };
} // namespace

//==============================================================================
BipolarBar::BipolarBar()
{
    // The bar only displays: clicks pass through to whatever lies under it.
    setInterceptsMouseClicks (false, false);
    setSize (280, 15);
}

void BipolarBar::setValue (float newValue)
{
    // Values outside -1 to 1 are clamped, so the fill never leaves the track.
    value = juce::jlimit (-1.0f, 1.0f, newValue);
    repaint();
}

void BipolarBar::setTrackWidth (int width)
{
    trackWidth = width;
    repaint();
}

// Rounds to whole percent and signs non-zero values: 0.5 gives +50 % and -0.25 gives -25 %.
// Anything that rounds to 0 gives 0 % without the + that %+d would add.
juce::String BipolarBar::percentText (float v)
{
    // nearbyint rounds halves to even in the default rounding mode.
    const auto n = (int) std::nearbyint (v * 100.0f);
    return n == 0 ? juce::String ("0 %") : juce::String::formatted ("%+d %%", n);
}

void BipolarBar::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int track = juce::jmin (w, trackWidth);
    const auto f = (float) track;
    // t is the top of a 6 px track centred vertically; a 15 px bar gives t = 4.5.
    const auto t = ((float) h - 6.0f) / 2.0f;

    g.setColour (Palette::hairline);
    g.fillRoundedRectangle (0.0f, t, f, 6.0f, 1.0f);

    const auto c = f / 2.0f;
    // The fill runs from the centre for |value| of half the track. With a 156 px track c is 78,
    // and 0.5 fills 39 px: from 78 to 117 when positive, from 39 to 78 when negative.
    const auto fill = std::abs (value) * c;

    g.setColour (Palette::accent);

    if (value >= 0.0f)
        g.fillRoundedRectangle (c, t, fill, 6.0f, 1.0f);
    else
        g.fillRoundedRectangle (c - fill, t, fill, 6.0f, 1.0f);

    g.setColour (Palette::textSecondary);
    // A 1 by 10 px tick marks zero, painted after the fill so the fill never covers it.
    g.fillRect (c - 0.5f, (float) h / 2.0f - 5.0f, 1.0f, 10.0f);

    if (! showsText)
        return;

    // The text goes to the right of the track. In a 220 px bar with a 156 px track, space is 64,
    // the gap 8 and the text 56 px wide; a bar no wider than its track leaves no room for text.
    const int space = w - track;
    const int textGap = juce::jmin (space, gap);
    const int textWidthLeft = juce::jmin (space - textGap, 56);

    g.setFont (makeFont (5));
    g.setColour (Palette::textBright);
    g.drawText (percentText (value), juce::Rectangle<int> (track + textGap, 0, textWidthLeft, h),
                juce::Justification::centredLeft, true);
}

//==============================================================================
SegCell::SegCell (const juce::String& label)
    : juce::Button (label)
{
    setButtonText (label);
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setSize (preferredWidth(), segCellHeight);
    repaint();
}

int SegCell::preferredWidth() const
{
    // Text width in style 2 plus 24 px of padding, and never under 43 px.
    return juce::jmax (textWidth (2, getButtonText()) + 24, 43);
}

void SegCell::setText (const juce::String& newText)
{
    setButtonText (newText);
    setSize (preferredWidth(), segCellHeight);
    repaint();
}

void SegCell::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool on = getToggleState();
    const bool enabled = isEnabled();

    paintChipBackground (g, bounds, highlighted, down, on, hasKeyboardFocus (false), enabled);

    const auto colour = ! enabled ? Palette::textDisabled
                                  : (on || highlighted) ? Palette::textBright : Palette::textPrimary;

    juce::AttributedString label;
    // The label is always drawn upper-cased, whatever case it was given in.
    label.append (getButtonText().toUpperCase(), makeFont (2), colour);
    label.setJustification (juce::Justification::centred);
    label.draw (g, bounds);
}

std::unique_ptr<SegCell> makeSegCell (const juce::String& label)
{
    return std::make_unique<SegCell> (label);
}

//==============================================================================
RoutingRow::RoutingRow()
{
    sourceButton.setWantsKeyboardFocus (true);
    sourceButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    sourceButton.setTitle ("Modulation source");
    sourceButton.setHelpText ("Choose the source for this modulation slot.");
    addAndMakeVisible (sourceButton);

    destinationBox.setWantsKeyboardFocus (true);
    destinationBox.setTooltip ("Choose modulation destination");
    addAndMakeVisible (destinationBox);

    amountBar.setTrackWidth (barTrackWidth);
    addAndMakeVisible (amountBar);

    linCell = makeSegCell ("LIN");
    expCell = makeSegCell ("EXP");
    linCell->setRadioGroupId (curveRadioGroup, juce::dontSendNotification);
    expCell->setRadioGroupId (curveRadioGroup, juce::dontSendNotification);
    // LIN starts on, set without notification so no listener hears this initial state.
    linCell->setToggleState (true, juce::dontSendNotification);
    addAndMakeVisible (*linCell);
    addAndMakeVisible (*expCell);

    clearButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    clearButton.setWantsKeyboardFocus (true);
    clearButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    clearButton.setTitle ("Clear modulation slot");
    clearButton.setTooltip ("Clear modulation slot");
    clearButton.setHelpText ("Remove the source, destination, and amount from this modulation slot.");
    // Forwards to onClear only when the owner has set it; clearing the slot itself is left to that
    // callback.
    clearButton.onClick = [this]
    {
        if (onClear)
            onClear();
    };
    addAndMakeVisible (clearButton);

    setSize (680, 60);
}

RoutingRow::~RoutingRow() = default;

// An empty row hides the source and the amount bar and puts the dashes in the destination box.
// Leaving the empty state shows them again but does not change the destination text.
void RoutingRow::setEmpty (bool isEmpty)
{
    empty = isEmpty;
    sourceButton.setVisible (! empty);
    amountBar.setVisible (! empty);

    if (empty)
        destinationBox.setText (emptyDestinationText, juce::dontSendNotification);

    repaint();
}

void RoutingRow::setAmount (float newAmount)
{
    amount = juce::jlimit (-1.0f, 1.0f, newAmount);
    amountBar.setValue (amount);
    repaint();
}

void RoutingRow::setSourceText (const juce::String& text)
{
    sourceButton.setButtonText (text);
}

void RoutingRow::setActive (bool isActive)
{
    active = isActive;
    repaint();
}

void RoutingRow::setSlotNumber (int number)
{
    slotNumber = number;
    repaint();
}

int RoutingRow::numberColumnWidth() const
{
    // Never wider than the inner width, so a row narrower than its margins gets a zero-width
    // number column.
    return juce::jmin (juce::jmax (getWidth() - 2 * margin, 0), numberWidth);
}

int RoutingRow::dotColumnWidth() const
{
    const int innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    // What remains of the inner width after the number column, at most 12 px; it is never negative
    // because the number column never exceeds the inner width.
    return juce::jmin (innerWidth - numberColumnWidth(), dotWidth);
}

void RoutingRow::resized()
{
    // Fixed widths are taken in order from the left. Each removeFromLeft takes at most what is
    // left, so in a narrow row the controls at the right end get narrower, down to zero width.
    const int innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    const int innerHeight = juce::jmax (getHeight() - 2 * margin, 0);
    juce::Rectangle<int> area (margin, margin, innerWidth, innerHeight);

    area.removeFromLeft (numberWidth);
    area.removeFromLeft (dotWidth);

    sourceButton.setBounds (area.removeFromLeft (sourceWidth));

    area.removeFromLeft (gap);
    destinationBox.setBounds (area.removeFromLeft (destinationWidth));

    // The bar keeps its size and is centred on what is left when that is narrower.
    area.removeFromLeft (gap);
    // With 180 px left, (180 - 220) / 2 = -20, so the bar starts 20 px before the area and its 220
    // px are centred on it; with 300 px left the bar starts at the area's left edge.
    const int barX = area.getX() + (juce::jmin (area.getWidth(), barWidth) - barWidth) / 2;
    // Centred in the inner height: a 60 px row gives (36 - 15) / 2 + 12 = 22.
    amountBar.setBounds (barX, (innerHeight - barHeight) / 2 + margin, barWidth, barHeight);
    area.removeFromLeft (barWidth);

    area.removeFromLeft (gap);
    // The cells get 40 px each here, whatever their preferredWidth.
    linCell->setBounds (area.removeFromLeft (cellWidth));
    expCell->setBounds (area.removeFromLeft (cellWidth));

    area.removeFromLeft (gap);
    clearButton.setBounds (area.removeFromLeft (clearWidth));
}

void RoutingRow::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int innerHeight = juce::jmax (h - 2 * margin, 0);

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    g.setColour (Palette::hairline);
    // Inset by half a pixel so the 1 px outline falls on whole pixels instead of spreading across
    // two.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 2.0f, 1.0f);

    const int numberColumn = numberColumnWidth();

    g.setFont (makeFont (6));
    g.setColour (Palette::textPrimary);
    // Two digits with a leading zero, so slot 3 shows as 03.
    g.drawText (styledText (6, juce::String::formatted ("%02d", slotNumber)),
                juce::Rectangle<int> (margin, margin, numberColumn, innerHeight),
                juce::Justification::centredLeft, true);

    // An empty row shows only its number, without the dot.
    if (empty)
        return;

    // In the default 680 by 60 row the dot sits at x 12 + 24 + (12 - 6) / 2 = 39 and y (36 - 6) /
    // 2 + 12 = 27.
    const auto dotX = (float) (margin + numberColumn) + ((float) dotColumnWidth() - dotSize) / 2.0f;
    const auto dotY = ((float) innerHeight - dotSize) / 2.0f + (float) margin;

    // An inactive slot shows the same blue, much fainter.
    g.setColour (active ? Palette::modBlue : Palette::modBlue.withAlpha ((juce::uint8) 0x40));
    g.fillEllipse (dotX, dotY, dotSize, dotSize);
}

} // namespace vorlaps::ui::widgets
