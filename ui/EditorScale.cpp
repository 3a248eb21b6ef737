#include "ui/DisplayScale.h"
#include "ui/Editor.h"

namespace vorlaps::ui
{

void Editor::setDisplayScale (float scale)
{
    displayScale = nearestDisplayScale (scale);
    saveDisplayScale();

    const auto size = editorSizeForScale (displayScale);
    setSize (size.x, size.y);

    layoutContent();
    settingsPanel.selectScaleButton (displayScale);
}

void Editor::saveDisplayScale()
{
    if (settingsFile == nullptr)
        return;

    settingsFile->setValue ("displayScale", (double) displayScale);
    settingsFile->saveIfNeeded();
}

void Editor::layoutContent()
{
    content.setBounds (0, 0, editorBaseWidth, editorBaseHeight);
    content.setTransform (juce::AffineTransform::scale (displayScale));
}

void Editor::takeScaleFromSize()
{
    const juce::Point<int> size { getWidth(), getHeight() };

    if (size.x <= 0 || size.y <= 0)
        return;

    if (sizeNamesDisplayScale (size.x, size.y))
    {
        const auto scale = displayScaleForSize (size.x, size.y);

        if (! juce::approximatelyEqual (scale, displayScale))
        {
            displayScale = scale;
            saveDisplayScale();
            settingsPanel.selectScaleButton (displayScale);
        }
    }

    if (size == editorSizeForScale (displayScale))
        return;

    // A host that will not take the exact size puts its own back; asking
    // again would only start the same exchange over.
    if (size == lastResnapFrom)
        return;

    lastResnapFrom = size;

    if (resnapPending)
        return;

    resnapPending = true;

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Editor> (this)]
    {
        if (auto* editor = safe.getComponent())
        {
            editor->resnapPending = false;
            editor->setDisplayScale (editor->displayScale);
        }
    });
}

void Editor::SnapScaleConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                                const juce::Rectangle<int>& limits, bool isStretchingTop,
                                                bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    juce::ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                   isStretchingBottom, isStretchingRight);

    const auto size = editorSizeForScale (displayScaleForSize (bounds.getWidth(), bounds.getHeight()));
    bounds.setSize (size.x, size.y);

    if (isStretchingLeft && ! isStretchingRight)
        bounds.setX (previousBounds.getRight() - bounds.getWidth());

    if (isStretchingTop && ! isStretchingBottom)
        bounds.setY (previousBounds.getBottom() - bounds.getHeight());
}

} // namespace vorlaps::ui
