#include "ui/EditorDialog.h"

namespace vorlaps::ui
{

EditorDialog::EditorDialog (const juce::String& title, const juce::String& message, juce::Component& e)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &e),
      editor (e)
{
}

bool EditorDialog::blocks (const juce::Component* target) const
{
    return target != nullptr
        && (target == &editor || editor.isParentOf (target))
        && target != this && ! isParentOf (target);
}

bool EditorDialog::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (target == nullptr || blocks (target))
        return false;

    // JUCE asks only the front modal component: a dialog further down, open
    // in another editor, still holds back what lies in its own.
    for (int i = 0; i < getNumCurrentlyModalComponents(); ++i)
        if (auto* other = dynamic_cast<EditorDialog*> (getCurrentlyModalComponent (i)); other != nullptr && other != this)
            if (other->blocks (target))
                return false;

    return true;
}

void EditorDialog::inputAttemptWhenModal()
{
    const auto* clicked = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();

    for (int i = 0; i < getNumCurrentlyModalComponents(); ++i)
    {
        if (auto* dialog = dynamic_cast<EditorDialog*> (getCurrentlyModalComponent (i)); dialog != nullptr && dialog->blocks (clicked))
        {
            dialog->toFront (true);
            return;
        }
    }
}

} // namespace vorlaps::ui
