#include "ui/widgets/BlankPanel.h"

#include "ui/look/ChipPainter.h"

namespace vorlaps::ui::widgets
{

BlankPanel::BlankPanel (const juce::String& name)
    : juce::Component (name)
{
    // Nothing in it takes the keyboard, so a click leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);
}

void BlankPanel::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());
}

} // namespace vorlaps::ui::widgets
