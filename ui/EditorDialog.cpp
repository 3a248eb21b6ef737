#include "ui/EditorDialog.h"

#include <utility>

namespace vorlaps::ui
{

EditorDialog::EditorDialog (const juce::String& title, const juce::String& message, juce::Component& editor)
    : juce::AlertWindow (title, message, juce::MessageBoxIconType::NoIcon, &editor)
{
}

EditorDialog::~EditorDialog()
{
    // A dialog that goes while open (its editor closed, or a new one took
    // its place) leaves nothing held back.
    if (layer != nullptr)
        layer->remove (*this);
}

void EditorDialog::open (DialogLayer& l, std::function<void (int)> f)
{
    layer = &l;
    finished = std::move (f);

    // A focus container of its own, the dialog hands the keys to its first
    // child that takes them, or keeps them when none does.
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);

    for (int i = 0; i < getNumButtons(); ++i)
    {
        auto* button = getButton (i);
        button->setWantsKeyboardFocus (false);
        button->onClick = [this, result = button->getCommandID()] { dismiss (result); };
    }

    setWantsKeyboardFocus (! containsAnyExtraComponents());
    setVisible (true);
    layer->add (*this);
    grabKeyboardFocus();

    // The window hands the keys, when it gets them back from the window
    // system, to what held them as it lost them: a control behind the
    // dialog, after a menu item chosen with the mouse. It is told that the
    // dialog holds them now. (A window that has not had them back yet hands
    // them to the control; the editor then passes them on to the dialog.)
    if (auto* peer = getPeer(); peer != nullptr && hasKeyboardFocus (true))
    {
        peer->handleFocusLoss();
        peer->handleFocusGain();
    }
}

void EditorDialog::dismiss (int result)
{
    if (layer == nullptr || ! finished)
        return;

    // Out of the layer before it hides, so that the keys it gives up go on
    // to the dialog now in front, if any.
    layer->remove (*this);
    setVisible (false);

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<EditorDialog> (this),
                                      done = std::exchange (finished, {}), result]
                                     {
                                         if (safe != nullptr)
                                             done (result);
                                     });
}

//==============================================================================
DialogLayer::DialogLayer()
{
    setVisible (false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void DialogLayer::add (juce::Component& dialog)
{
    remove (dialog);
    dialogs.emplace_back (&dialog);
    arrange();
}

void DialogLayer::remove (juce::Component& dialog)
{
    std::erase_if (dialogs, [&dialog] (const auto& d) { return d == nullptr || d == &dialog; });
    arrange();
}

juce::Component* DialogLayer::front() const
{
    for (auto d = dialogs.rbegin(); d != dialogs.rend(); ++d)
        if (*d != nullptr)
            return d->getComponent();

    return nullptr;
}

void DialogLayer::arrange()
{
    auto* dialog = front();
    setVisible (dialog != nullptr);

    if (dialog == nullptr)
        return;

    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());

    toFront (false);
    dialog->toFront (false);
}

void DialogLayer::mouseDown (const juce::MouseEvent&)
{
    if (auto* dialog = front())
        dialog->grabKeyboardFocus();
}

} // namespace vorlaps::ui
