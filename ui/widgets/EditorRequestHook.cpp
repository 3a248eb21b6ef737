/*
 * Finds the nearest parent that is an EditorRequests and asks it to show the matrix for the
 * destination; returns false when there is none.
 */
#include "ui/widgets/EditorRequestHook.h"

namespace vorlaps::ui::matrix
{

bool requestMatrix (juce::Component& widget, int destination)
{
    auto* editor = widget.findParentComponentOfClass<EditorRequests>();

    if (editor == nullptr)
        return false;

    editor->showMatrixFor (destination);
    return true;
}

} // namespace vorlaps::ui::matrix
