#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlaps::ui
{

// A dialog of one editor (a name to ask for, a question, a notice), lying
// inside that editor and modal for it alone. JUCE keeps one modal state for
// the whole process, and a host loads several instances into one process:
// left to JUCE, a dialog open in one editor would take the keys typed into
// another instance's editor and answer its clicks by bringing itself forward.
// So the dialog blocks only what lies in its own editor; keys and clicks
// aimed anywhere else reach their target as if it were not open, unless
// another editor's dialog blocks that target in turn.
class EditorDialog final : public juce::AlertWindow
{
public:
    EditorDialog (const juce::String& title, const juce::String& message, juce::Component& editor);

    // Whether input aimed at `target` is held back by this dialog: it lies
    // in the dialog's editor, outside the dialog.
    bool blocks (const juce::Component* target) const;

    bool canModalEventBeSentToComponent (const juce::Component* target) override;

    // A click held back: the dialog that holds back what was clicked (this
    // one, or another editor's further down) takes the keys. JUCE would
    // bring every modal component's window forward instead, another
    // instance's among them.
    void inputAttemptWhenModal() override;

private:
    juce::Component& editor;
};

} // namespace vorlaps::ui
