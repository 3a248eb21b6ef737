#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vorlaps::ui
{

// The editor's one layout, in base points.
inline constexpr int editorBaseWidth = 1100;
inline constexpr int editorBaseHeight = 680;

// The display scales the editor is shown at, ascending.
inline constexpr std::array<float, 4> displayScaleSteps { 0.75f, 1.0f, 1.25f, 1.5f };

// The step nearest to x; a tie keeps the lower step, NaN gives 0.75.
float nearestDisplayScale (float x);

// The scale a size stands for: nearestDisplayScale of the mean of the width
// and height ratios to the base size.
float displayScaleForSize (int width, int height);

// The editor's exact size at a scale (1100 x 680 times it, rounded).
juce::Point<int> editorSizeForScale (float scale);

// Whether a size can be taken as a scale at all: both sides above 0 and its
// mean ratio no further than half a step below the smallest step. A smaller
// size (a host that reports 0 x 0 or a sliver while it sets a window up)
// says nothing about the scale wanted; a larger one asks for the largest.
bool sizeNamesDisplayScale (int width, int height);

} // namespace vorlaps::ui
