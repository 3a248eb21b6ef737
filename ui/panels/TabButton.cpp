/*
 * Draws a toggle chip. The constructor makes each click flip the state and gives the button a
 * default size of 96×56. paintButton paints the shared chip background and picks a text colour
 * from the enabled, hover and on states.
 */
#include "ui/panels/TabButton.h"

#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui::widgets
{

TabButton::TabButton (const juce::String& label)
    : juce::Button (label)
{
    setButtonText (label);
    setTitle (label);
    setClickingTogglesState (true);
    setSize (96, 56);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TabButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool on = getToggleState();
    const bool focused = hasKeyboardFocus (false);
    const bool enabled = isEnabled();

    paintChipBackground (g, bounds, highlighted, down, on, focused, enabled);

    // Disabled overrides everything; hover or on gives bright text.
    g.setColour (! enabled ? Palette::textDisabled
                           : (highlighted || on) ? Palette::textBright : Palette::textPrimary);
    g.setFont (makeFont (2));
    g.drawText (getButtonText().toUpperCase(), bounds, juce::Justification::centred, true);
}

} // namespace vorlaps::ui::widgets
