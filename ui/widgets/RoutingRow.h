#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vorlaps::ui::widgets
{

// A read-only bar for a value from -1 to 1: a track filled from its centre
// to the value, a centre tick, and the value as a percentage to its right.
class BipolarBar : public juce::Component
{
public:
    BipolarBar();
    ~BipolarBar() override = default;

    void paint (juce::Graphics& g) override;

    // Clamped to -1..1.
    void setValue (float newValue);
    void setTrackWidth (int width);

    // "+50 %", "-25 %", "0 %": the value in whole per cent, halves to even.
    static juce::String percentText (float value);

    float value = 0.0f;
    int trackWidth = 216;
    bool showsText = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BipolarBar)
};

// One cell of a segmented selector: a toggle drawn as a chip with its label
// in capitals.
class SegCell : public juce::Button
{
public:
    explicit SegCell (const juce::String& label);
    ~SegCell() override = default;

    // Sets the label and sizes the cell to it.
    void setText (const juce::String& newText);
    int preferredWidth() const;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegCell)
};

std::unique_ptr<SegCell> makeSegCell (const juce::String& label);

// One slot of the modulation matrix as a row: number and status dot, source
// button, destination box, amount bar, LIN / EXP curve cells and a clear
// button. The row knows no parameter; its owner fills the box, sets the
// callbacks and keeps the row in step with the slot.
class RoutingRow : public juce::Component
{
public:
    RoutingRow();
    ~RoutingRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // An empty slot (no source) hides the source button and the amount bar
    // and shows "--" in the destination box, without a change notification.
    void setEmpty (bool isEmpty);
    void setAmount (float newAmount);
    void setSourceText (const juce::String& text);
    void setActive (bool isActive);
    void setSlotNumber (int number);

    std::function<void()> onClear;
    int slotNumber = 1;
    bool active = false;
    bool empty = true;
    float amount = 0.0f;

    juce::TextButton sourceButton;
    juce::ComboBox destinationBox;
    BipolarBar amountBar;
    std::unique_ptr<SegCell> linCell;
    std::unique_ptr<SegCell> expCell;
    juce::TextButton clearButton;

private:
    // The inner area's number and dot columns, as the layout and paint share them.
    int numberColumnWidth() const;
    int dotColumnWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RoutingRow)
};

} // namespace vorlaps::ui::widgets
