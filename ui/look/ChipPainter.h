#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vorlaps::ui
{

// The flat rounded chip behind every button, chip and combo box: surface body,
// washes for toggle, hover, press and disabled, then a hairline, accent or
// focus outline. Paints nothing else; callers draw their content on top.
void paintChipBackground (juce::Graphics& g, juce::Rectangle<float> bounds,
                          bool highlighted, bool down, bool on, bool focused, bool enabled);

// A section panel: a rounded rectangle of corner 4 in Palette::panel, outlined
// 1 px in Palette::hairline on the bounds inset by half a point.
void paintSectionPanel (juce::Graphics& g, juce::Rectangle<float> bounds);

} // namespace vorlaps::ui
