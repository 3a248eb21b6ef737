/*
 * Implements the draggable handle of one modulation source. A press takes focus and marks the chip
 * pressed. Moving the mouse then starts a drag-and-drop that carries the source id as a string. A
 * release without a drag, or Return or Space, opens a menu built from sourceAssignTargets, and the
 * chosen entry goes to matrix::assignModulation. Painting shows the colour dot, the label shrunk
 * to fit and a four-dot grip that takes the source colour while the chip is hovered or pressed.
 */
#include "ui/widgets/SourceChip.h"

#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/PopupMenus.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ModulationAssignment.h"

namespace vorlaps::ui::widgets
{

SourceChip::SourceChip (const juce::String& id, const juce::String& labelText)
    : sourceId (id),
      label (labelText),
      colour (sourceColour (id))
{
    setSize (156, 44);
    // The chip takes keyboard focus so that Return and Space can open the assign menu.
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle (label);
    setHelpText ("Drag to a destination, or press Return to choose a modulation destination.");
}

juce::PopupMenu SourceChip::buildAssignMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Assign " + label);

    for (const auto& target : sourceAssignTargets)
        menu.addItem (target.itemId, target.label);

    return menu;
}

void SourceChip::showAssignMenu()
{
    // Without a tree there is nothing to assign into, so no menu is shown at all.
    if (tree == nullptr)
        return;

    showMenuFor (buildAssignMenu(), *this, [this] (int result) { handleAssignResult (result); });
}

void SourceChip::handleAssignResult (int itemId)
{
    // An item id of 0 means the menu was dismissed without a choice.
    if (tree == nullptr || itemId == 0)
        return;

    int destination = 0;

    // A linear scan maps the menu item back to its destination; an id that is not in the table
    // leaves the destination at 0.
    for (const auto& target : sourceAssignTargets)
        if (target.itemId == itemId)
            destination = target.destination;

    matrix::assignModulation (*tree, matrix::sourceIndexFor (sourceId), destination);
}

//==============================================================================
void SourceChip::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void SourceChip::mouseExit (const juce::MouseEvent&)
{
    hovered = pressed = false;
    repaint();
}

void SourceChip::mouseDown (const juce::MouseEvent&)
{
    grabKeyboardFocus();
    dragStarted = false;
    pressed = true;
    repaint();
}

void SourceChip::mouseDrag (const juce::MouseEvent&)
{
    // A drag needs an ancestor that is a DragAndDropContainer. Without one, or while a drag is
    // already running, the move is ignored, so the repeated drag events start only one drag.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container == nullptr || container->isDragAndDropActive())
        return;

    dragStarted = true;
    // The description is the source id as a string, the form ValueChip accepts as a drop. The
    // empty image makes JUCE drag a snapshot of the chip, and false keeps the drag out of other
    // JUCE windows.
    container->startDragging (juce::var (sourceId), this, juce::ScaledImage(), false);
}

void SourceChip::mouseUp (const juce::MouseEvent& e)
{
    // Only a plain click opens the menu: both dragStarted and the mouse's own drag check rule it
    // out after any drag.
    if (! dragStarted && ! e.mouseWasDraggedSinceMouseDown())
        showAssignMenu();

    dragStarted = false;
    pressed = false;
    repaint();
}

bool SourceChip::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey || key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        showAssignMenu();
        return true;
    }

    return false;
}

//==============================================================================
void SourceChip::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // b is the grip's left edge, 24 in from the right (an 8-pixel margin plus 16 for the grip) and
    // clamped at 0. A chip 156 wide puts the two grip columns at 132 and 137.
    const auto b = juce::jmax (juce::jmax (w - 8, 0) - 16, 0);

    paintChipBackground (g, juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h),
                         hovered, pressed, false, juce::Component::getCurrentlyFocusedComponent() == this, isEnabled());

    const auto midY = (float) h / 2.0f;

    g.setColour (colour);
    g.fillEllipse (8.0f, midY - 5.0f, 10.0f, 10.0f);

    g.setColour ((hovered || pressed) ? colour : Palette::textPrimary);

    for (const auto x : { (float) b, (float) b + 5.0f })
        for (const auto y : { midY - 4.0f, midY + 1.0f })
            g.fillEllipse (x, y, 3.0f, 3.0f);

    g.setFont (labelFont());
    g.setColour (Palette::textBright);
    g.drawText (label.toUpperCase(), labelArea(), juce::Justification::centredLeft, true);
}

juce::Rectangle<int> SourceChip::labelArea() const
{
    // From the dot's right (plus a gap) to the grip's left (less a gap).
    const auto b = juce::jmax (juce::jmax (getWidth() - 8, 0) - 16, 0);
    // The label starts 18 pixels after the dot's left edge, that is after the 10-pixel dot and an
    // 8-pixel gap, and ends 4 short of the grip. At 156 wide that gives x 26 and a width of 102.
    const auto left = 8 + juce::jmin (b, 18);
    return { left, 0, juce::jmax (b - 4 - left, 0), getHeight() };
}

juce::Font SourceChip::labelFont() const
{
    // A label wider than its area is drawn smaller, down to 8 pixels, before
    // it is cut short.
    auto font = makeFont (8);
    const auto text = label.toUpperCase();
    const auto room = (float) labelArea().getWidth();

    // The font shrinks in half-pixel steps and stops at 8, so the loop ends even when the label
    // never fits; drawText then cuts whatever is still too long.
    while (juce::GlyphArrangement::getStringWidth (font, text) > room && font.getHeight() > 8.0f)
        font.setHeight (juce::jmax (font.getHeight() - 0.5f, 8.0f));

    return font;
}

} // namespace vorlaps::ui::widgets
