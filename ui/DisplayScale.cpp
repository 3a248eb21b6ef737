/*
 * Converts editor sizes to display scales and back by averaging the width and height ratios to the
 * base size and snapping the result to the nearest step.
 */
#include "ui/DisplayScale.h"

#include <cmath>

namespace vorlaps::ui
{

namespace
{
    float meanRatio (int width, int height)
    {
        // For example, 1375 x 850 gives (1.25 + 1.25) / 2 = 1.25.
        return ((float) width / (float) editorBaseWidth + (float) height / (float) editorBaseHeight) / 2.0f;
    }
} // namespace

float nearestDisplayScale (float x)
{
    auto best = displayScaleSteps.front();
    auto bestDistance = std::abs (x - best);

    for (const auto step : displayScaleSteps)
    {
        const auto distance = std::abs (x - step);

        // The strict comparison keeps the earlier, lower step on a tie, so 0.875 gives 0.75.
        if (distance < bestDistance)
        {
            best = step;
            bestDistance = distance;
        }
    }

    return best;
}

float displayScaleForSize (int width, int height)
{
    return nearestDisplayScale (meanRatio (width, height));
}

juce::Point<int> editorSizeForScale (float scale)
{
    return { juce::roundToInt ((float) editorBaseWidth * scale),
             juce::roundToInt ((float) editorBaseHeight * scale) };
}

bool sizeNamesDisplayScale (int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;

    constexpr auto halfStep = (displayScaleSteps[1] - displayScaleSteps[0]) / 2.0f;
    const auto ratio = meanRatio (width, height);

    // Here halfStep is 0.125, so any ratio from 0.625 upward qualifies, with no upper limit.
    return ratio >= displayScaleSteps.front() - halfStep;
}

} // namespace vorlaps::ui
