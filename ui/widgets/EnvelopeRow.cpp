/*
 * The timer polls the four normalised values into lastValues and repaints only the curve area when
 * one of them moves. Paint draws only from lastValues, so a change is drawn at the next tick, not
 * at once. Resized chooses the layout from the height: compact curve only, knobs only, or curve
 * band over the knobs. The knobs turn the parameters through slider attachments.
 */
#include "ui/widgets/EnvelopeRow.h"

#include "ui/look/Palette.h"
#include "ui/widgets/KnobWidget.h"

#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    // Shown before the first tick, and for a value below 0.
    constexpr float defaultShape[] { 0.1f, 0.1f, 0.7f, 0.2f };
    constexpr const char* knobLabels[] { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
    // Smaller moves than this do not count as a change, so float noise never triggers a repaint.
    constexpr float changeThreshold = 0.00001f;
} // namespace

AdsrRow::AdsrRow (juce::RangedAudioParameter* attack, juce::RangedAudioParameter* decay,
                  juce::RangedAudioParameter* sustain, juce::RangedAudioParameter* release)
    : params { attack, decay, sustain, release }
{
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        knobs[i] = std::make_unique<KnobWidget> (0, false, false);
        knobs[i]->setLabel (knobLabels[i]);
        addAndMakeVisible (*knobs[i]);

        // A shown knob turns what the curve draws.
        if (params[i] != nullptr)
            attachments[i] = std::make_unique<juce::SliderParameterAttachment> (*params[i], *knobs[i]);
    }

    setSize (280, 141);
    startTimer (timerIntervalMs);
}

AdsrRow::~AdsrRow()
{
    // The timer stops first, so no tick runs while members are torn down. The attachments then go
    // before the knobs they are bound to, and the knobs go in reverse order.
    stopTimer();

    for (auto& attachment : attachments)
        attachment.reset();

    for (auto it = knobs.rbegin(); it != knobs.rend(); ++it)
        it->reset();
}

//==============================================================================
void AdsrRow::timerCallback()
{
    bool changed = false;

    for (size_t i = 0; i < params.size(); ++i)
    {
        // A null parameter reads as 0.
        const auto value = params[i] != nullptr ? params[i]->getValue() : 0.0f;

        if (std::abs (value - lastValues[i]) > changeThreshold)
        {
            lastValues[i] = value;
            changed = true;
        }
    }

    // In the knobs-only band curveArea is empty, so a change repaints nothing.
    if (const auto area = curveArea(); changed && ! area.isEmpty())
        repaint (area);
}

juce::Rectangle<int> AdsrRow::curveArea() const
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The compact curve spans the whole row; the full form's band ends at
    // y 40 at the most, and its stroke reaches a little below that.
    if (h < compactBelow)
        return { 0, 0, w, h };

    // The full form repaints at most the top 42 pixels, which hold the band and its stroke.
    if (h >= fullFrom)
        return { 0, 0, w, juce::jmin (h, 42) };

    return {};
}

//==============================================================================
void AdsrRow::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);

    float v[4];

    for (size_t i = 0; i < 4; ++i)
        v[i] = lastValues[i] < 0.0f ? defaultShape[i] : lastValues[i];

    const auto a = v[0], d = v[1], s = v[2], r = v[3];
    // With a = 0.1, d = 0.1 and r = 0.2, total is 1.4, and the attack segment spans uw·0.1/1.4 of
    // the width.
    const auto total = a + d + 1.0f + r;   // the 1 is a fixed sustain segment

    float left, top, bottom, height, uw;

    if (getHeight() < compactBelow)
    {
        height = juce::jmax (h - 8.0f, 0.0f);
        left = 6.0f;
        top = 4.0f;
        bottom = height + 4.0f;
        uw = juce::jmax (w - 12.0f, 0.0f);
    }
    else if (getHeight() >= fullFrom)
    {
        // The band is the height left after the 16-pixel margin and 93 pixels for the knobs,
        // capped at 32. At 141 pixels high this gives 125 − 93 = 32; at 125 it gives 16.
        height = juce::jmin (juce::jmax (h - 16.0f, 0.0f) - 93.0f, 32.0f);
        left = 8.0f;
        top = 8.0f;
        bottom = height + 8.0f;
        uw = juce::jmax (w - 16.0f, 0.0f);
    }
    else
    {
        return;
    }

    juce::Path path;
    auto x = left;
    path.startNewSubPath (x, bottom);
    x += uw * a / total;
    path.lineTo (x, top);
    x += uw * d / total;
    // The sustain level is drawn from the top: s = 1 sits on the top line and s = 0 on the bottom.
    const auto sustainY = top + height * (1.0f - s);
    path.lineTo (x, sustainY);
    x += uw / total;
    path.lineTo (x, sustainY);
    x += uw * r / total;
    path.lineTo (x, bottom);

    g.setColour (Palette::accent);
    g.strokePath (path, juce::PathStrokeType (1.5f));
}

void AdsrRow::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto c = juce::jmax (h - 16, 0);
    const auto g = juce::jmax (w - 16, 0);

    if (h < compactBelow)
    {
        for (auto& knob : knobs)
        {
            knob->setVisible (false);
            knob->setBounds ({});
        }

        return;
    }

    int y = 0, height = h;

    if (h >= fullFrom)
    {
        // The same band as paint uses. At 141 high, c = 125, band = 32 and gap = 8, so the knobs
        // start at y 48 and are 85 tall.
        const auto band = juce::jmin (c - 93, 32, c);
        const auto gap = juce::jmin (c - band, 8);
        y = band + gap + 8;
        height = c - band - gap;
    }

    auto left = g;
    auto x = 8;

    for (auto& knob : knobs)
    {
        // Each knob gets a quarter of the inner width, and never more than is left. At 280 wide, g
        // = 264, so each knob is 66 wide, starting at x 8; any remainder of g/4 stays empty.
        const auto width = juce::jmin (left, g / 4);
        knob->setBounds (x, y, width, height);
        knob->setVisible (true);
        x += width;
        left -= width;
    }
}

} // namespace vorlaps::ui::widgets
