/*
 * Paints the shared chip and section-panel backgrounds in Palette colours, layering translucent
 * washes in a fixed order over the body and finishing with one outline.
 */
#include "ui/look/ChipPainter.h"

#include "ui/look/Palette.h"

namespace vorlaps::ui
{

namespace
{
    constexpr float chipCorner = 2.0f;
    constexpr float panelCorner = 4.0f;

    juce::Rectangle<float> outlineBounds (juce::Rectangle<float> r)
    {
        // Insets by half a pixel so that a 1 px stroke falls on whole pixels inside the bounds;
        // width and height stop at zero for bounds under 1 px.
        return { r.getX() + 0.5f, r.getY() + 0.5f,
                 juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f) };
    }
} // namespace

void paintChipBackground (juce::Graphics& g, juce::Rectangle<float> r,
                          bool highlighted, bool down, bool on, bool focused, bool enabled)
{
    const auto fill = [&] (juce::Colour colour)
    {
        g.setColour (colour);
        g.fillRoundedRectangle (r, chipCorner);
    };

    // The washes follow in the order toggle, hover, press, disabled, each tinting over the ones
    // before, so a toggled chip that is hovered and pressed gets all three.
    fill (on ? Palette::surface.brighter (0.08f) : Palette::surface);

    if (on)
    {
        fill (Palette::accentWash);
        g.setColour (Palette::accentInk);
        // A 2 px accent bar across the top edge marks the on state.
        g.fillRect (juce::Rectangle<float> (r.getX(), r.getY(), r.getWidth(), 2.0f));
    }

    if (highlighted)
        fill (Palette::hoverWash);

    if (down)
        fill (Palette::pressWash);

    if (! enabled)
        fill (Palette::disabledWash);

    // Focus replaces every other outline with a 2 px accent ring and returns early, so a focused
    // chip shows that ring even when it is disabled or on.
    if (focused)
    {
        g.setColour (Palette::accentBright);
        g.drawRoundedRectangle (outlineBounds (r), chipCorner, 2.0f);
        return;
    }

    if (! enabled)
        g.setColour (Palette::hairline.withAlpha ((juce::uint8) 0x47));
    else if (on)
        g.setColour (Palette::accent.withAlpha ((juce::uint8) 0x8C));
    else
        g.setColour (Palette::hairline);

    g.drawRoundedRectangle (outlineBounds (r), chipCorner, 1.0f);
}

void paintSectionPanel (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setColour (Palette::panel);
    g.fillRoundedRectangle (bounds, panelCorner);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (bounds.reduced (0.5f), panelCorner, 1.0f);
}

} // namespace vorlaps::ui
