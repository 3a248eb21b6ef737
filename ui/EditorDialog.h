#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace vorlaps::ui
{

class DialogLayer;

// A dialog of one editor (a name to ask for, a question, a notice, a file to
// choose), lying inside that editor and holding back that editor alone. It
// takes no part in JUCE's modal state, which is one for the whole process:
// a host loads several instances into one process, and a dialog modal there
// would bring its window in front of another instance's at every click into
// that one, and take keys typed into it. Instead the dialog lies over a
// DialogLayer, which keeps the clicks from the rest of its editor, and the
// editor keeps its keys in the dialog (Editor::keepKeysInDialog).
class EditorDialog : public juce::AlertWindow
{
public:
    EditorDialog (const juce::String& title, const juce::String& message, juce::Component& editor);
    ~EditorDialog() override;

    // Shows the dialog (a child of the layer's parent) over the layer and
    // gives it the keys. A button pressed, or its shortcut key, closes it:
    // `finished` runs with the button's result soon after, while the dialog
    // still exists. Its buttons take no keys, so that a field in the dialog
    // keeps them.
    void open (DialogLayer& layer, std::function<void (int result)> finished);

    // Closes the dialog as its button with this result would.
    void dismiss (int result);

private:
    DialogLayer* layer = nullptr;
    std::function<void (int)> finished;
};

// Lies over all that an editor shows while one of its dialogs is open, just
// behind the newest of them: a click on it reaches nothing behind and gives
// that dialog the keys back. It knows the editor's open dialogs in the order
// they opened; the newest one is the one in front.
class DialogLayer final : public juce::Component
{
public:
    DialogLayer();

    void add (juce::Component& dialog);
    void remove (juce::Component& dialog);

    // The newest open dialog; null when none is open.
    juce::Component* front() const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

private:
    void arrange();

    std::vector<juce::Component::SafePointer<juce::Component>> dialogs;
};

} // namespace vorlaps::ui
