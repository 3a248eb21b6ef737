#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vorlaps::ui::matrix
{

// What a widget can ask of the editor that holds it. The editor implements
// it; a widget finds it among its own parents, so that with several editors
// open (several plug-in instances in one host) a request reaches the editor
// that holds the widget, whichever editors were opened or closed before.
// Message thread only.
class EditorRequests
{
public:
    virtual ~EditorRequests() = default;

    // Shows the modulation matrix.
    virtual void showMatrix() = 0;
};

// Asks the editor around `widget` to show the matrix. Returns false, having
// done nothing, when the widget lies in no editor.
bool requestMatrix (juce::Component& widget);

} // namespace vorlaps::ui::matrix
