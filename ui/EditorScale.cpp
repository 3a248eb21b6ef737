/*
 * Keeps the editor's size tied to one display scale. A scale the user picks goes through
 * setDisplayScale, which stores it and resizes to that scale's exact size. A size the editor finds
 * itself at goes through takeScaleFromSize: it adopts the scale that the size names, and otherwise
 * asks asynchronously, one request at a time, for the exact size back, giving up after repeated
 * refusals. The constrainer snaps drag resizes to scale sizes, and layoutContent maps the fixed
 * base layout onto the size with a transform.
 */
#include "ui/DisplayScale.h"
#include "ui/Editor.h"

namespace vorlaps::ui
{

namespace
{
    // A size that comes back within this time of the editor resizing away
    // from it is the host (or the window system) refusing the new size.
    constexpr juce::uint32 refusalWindowMs = 1000;

    // Refusals in a row after which the editor stops asking for its size.
    constexpr int maxResnapRefusals = 2;
} // namespace

void Editor::setDisplayScale (float scale)
{
    displayScale = nearestDisplayScale (scale);
    saveDisplayScale();

    // The user's choice: whatever a host refused before is asked again.
    resnapRefusals = 0;
    lastResnapFrom = {};

    resizeToScale();
}

void Editor::resizeToScale()
{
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
    // The content always keeps its base size and only the scale transform makes it fill the
    // editor, so children lay themselves out in base points.
    content.setBounds (0, 0, editorBaseWidth, editorBaseHeight);
    content.setTransform (juce::AffineTransform::scale (displayScale));
}

void Editor::takeScaleFromSize()
{
    const juce::Point<int> size { getWidth(), getHeight() };

    // A zero or negative size names no scale and gets no re-snap.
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

    if (size == editorSizeForScale (displayScale) || resnapPending)
        return;

    // Example: the host puts back 1200 x 700 within a second of each re-snap away from it, so the
    // count rises each time; on the third refusal in a row (count 3) no further resize is asked. A
    // different size, or one arriving after the window, sets the count back to 0.
    const bool refused = size == lastResnapFrom && juce::Time::getMillisecondCounter() - lastResnapTime < refusalWindowMs;
    resnapRefusals = refused ? resnapRefusals + 1 : 0;

    if (resnapRefusals > maxResnapRefusals)
        return;

    resnapPending = true;
    lastResnapFrom = size;

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<Editor> (this)]
    {
        if (auto* editor = safe.getComponent())
        {
            editor->resnapPending = false;
            // The refusal window runs from this resize.
            editor->lastResnapTime = juce::Time::getMillisecondCounter();
            editor->saveDisplayScale();
            editor->resizeToScale();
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
