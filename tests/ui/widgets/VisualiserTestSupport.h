#pragma once

#include "WidgetTestSupport.h"
#include "support/Screenshots.h"
#include "support/BareProcessor.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace vorlaps::ui::test
{

// Records every repaint a component asks for, without a window: JUCE hands
// each repaint of a visible component to its cached image first.
class RepaintCounter : public juce::CachedComponentImage
{
public:
    // Installs a counter on the component (which owns it from then on) and
    // makes the component visible so that its repaints get this far.
    static RepaintCounter& attachTo (juce::Component& component)
    {
        auto* counter = new RepaintCounter (component);
        component.setCachedComponentImage (counter);
        component.setVisible (true);
        counter->reset();
        return *counter;
    }

    void reset()
    {
        count = 0;
        areas.clear();
    }

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, true); }

    bool invalidateAll() override
    {
        ++count;
        areas.push_back (owner.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        ++count;
        areas.push_back (area);
        return true;
    }

    void releaseResources() override {}

    int count = 0;
    std::vector<juce::Rectangle<int>> areas;

private:
    explicit RepaintCounter (juce::Component& c) : owner (c) {}
    juce::Component& owner;
};


//==============================================================================
// How much of an ink colour a pixel painted over a known ground shows:
// 0 the ground alone, 1 the ink alone (the pixel's projection on the line
// from ground to ink).
inline float inkCoverage (juce::Colour pixel, juce::Colour ink, juce::Colour ground)
{
    const float d[] { (float) ink.getRed() - ground.getRed(), (float) ink.getGreen() - ground.getGreen(),
                      (float) ink.getBlue() - ground.getBlue() };
    const float p[] { (float) pixel.getRed() - ground.getRed(), (float) pixel.getGreen() - ground.getGreen(),
                      (float) pixel.getBlue() - ground.getBlue() };
    const auto length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    return length > 0.0f ? (p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / length : 0.0f;
}

// The most ink within a square of the given radius around a point.
inline float inkNear (const juce::Image& image, juce::Point<float> at, juce::Colour ink, juce::Colour ground,
                      int radius = 1)
{
    float best = 0.0f;
    const auto cx = (int) std::floor (at.x);
    const auto cy = (int) std::floor (at.y);

    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (image.getBounds().contains (x, y))
                best = juce::jmax (best, inkCoverage (image.getPixelAt (x, y), ink, ground));

    return best;
}

// The rows of a column (between top and bottom) where the ink covers more
// than half the pixel.
inline std::vector<int> inkedRows (const juce::Image& image, int x, juce::Colour ink, juce::Colour ground,
                                   int top, int bottom)
{
    std::vector<int> rows;

    for (int y = juce::jmax (top, 0); y < juce::jmin (bottom, image.getHeight()); ++y)
        if (inkCoverage (image.getPixelAt (x, y), ink, ground) > 0.5f)
            rows.push_back (y);

    return rows;
}

// Pictures stacked top to bottom on the page background with a gap between
// them, enlarged by a whole factor (each pixel a square) for looking at.
inline juce::Image contactSheet (const std::vector<juce::Image>& pictures, int zoom, juce::Colour background)
{
    constexpr int gap = 6;
    int width = 1, height = gap;

    for (const auto& p : pictures)
    {
        width = juce::jmax (width, p.getWidth() + 2 * gap);
        height += p.getHeight() + gap;
    }

    juce::Image sheet (juce::Image::ARGB, width * zoom, height * zoom, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (background);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    int y = gap;

    for (const auto& p : pictures)
    {
        g.drawImage (p, gap * zoom, y * zoom, p.getWidth() * zoom, p.getHeight() * zoom,
                     0, 0, p.getWidth(), p.getHeight());
        y += p.getHeight() + gap;
    }

    return sheet;
}

} // namespace vorlaps::ui::test
