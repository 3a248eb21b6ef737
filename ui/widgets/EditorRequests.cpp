/*
 * Walks up the widget's parents to the nearest EditorRequests and asks it to show the matrix.
 */
#include "ui/widgets/EditorRequests.h"

namespace vorlaps::ui::matrix
{

bool requestMatrix (juce::Component& widget)
{
    auto* editor = widget.findParentComponentOfClass<EditorRequests>();

    if (editor == nullptr)
        return false;

    editor->showMatrix();
    return true;
}

} // namespace vorlaps::ui::matrix
