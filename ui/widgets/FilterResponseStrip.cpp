/*
 * Draws the filter's magnitude response, the response the envelope reaches and the filter
 * envelope, and drags their handles. The parameter listener and a 66 ms timer both call refresh.
 * Refresh compares the eight normalised values with lastValues, rebuilds the two response paths
 * only when cutoff, resonance, envelope amount or model moved or a path is empty, and otherwise
 * just repaints. Resized sets the plot and label areas and clears both paths, so the next refresh
 * rebuilds them. The mouse handlers pick a handle on press and write its parameters inside one
 * DragGesture until release.
 */
#include "ui/widgets/FilterResponseStrip.h"

#include "engine/ParameterIds.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    constexpr float lowestHz = 20.0f;
    constexpr float highestHz = 20000.0f;
    // The vertical axis runs from −36 dB at the bottom to +12 dB at the top.
    constexpr float bottomDb = -36.0f;
    constexpr float spanDb = 48.0f;
    constexpr int curvePoints = 96;
    constexpr float changeThreshold = 0.00001f;
    // The radii within which a press takes the cutoff handle or an envelope handle.
    constexpr float cutoffGrabRadius = 8.0f;
    constexpr float envelopeGrabRadius = 12.0f;
    // A 200-pixel vertical drag spans an envelope stage's whole normalised range.
    constexpr float envelopeDragSpan = 200.0f;
    constexpr int handleReach = 7;        // the cutoff handle's radius and half its ring
    constexpr int labelRowHeight = 12;

    // Normalised values that stand in for a missing envelope parameter.
    constexpr float envelopeDefaults[] { 0.1f, 0.2f, 0.6f, 0.3f };

    // Three decades, from 20 Hz to 20 kHz.
    float logSpan() noexcept { return std::log10 (highestHz) - std::log10 (lowestHz); }
} // namespace

// The order here is the index order. params, lastValues and the envelope defaults, counted from
// attack, all use it.
const std::array<const char*, FilterResponseStrip::numParams> FilterResponseStrip::parameterIds {
    pid::filterCutoff, pid::filterReso, pid::filterEnvAmount, pid::filterModel,
    pid::filterAttack, pid::filterDecay, pid::filterSustain, pid::filterRelease
};

//==============================================================================
FilterResponseStrip::ParamListener::ParamListener (FilterResponseStrip& s)
    : strip (&s),
      pending ([safe = juce::Component::SafePointer<FilterResponseStrip> (&s)]
               {
                   // Refresh runs only while the strip still exists when the post is handled.
                   if (auto* shown = safe.getComponent())
                       shown->refresh();
               })
{
}

void FilterResponseStrip::ParamListener::parameterChanged (const juce::String&, float)
{
    pending.post();
}

//==============================================================================
FilterResponseStrip::FilterResponseStrip (juce::AudioProcessorValueTreeState& tree)
    : state (&tree)
{
    // −1 lies outside every normalised value, so the first refresh always counts as a change.
    lastValues.fill (-1.0f);

    for (int i = 0; i < numParams; ++i)
        params[(size_t) i] = tree.getParameter (parameterIds[(size_t) i]);

    listener = std::make_unique<ParamListener> (*this);

    for (auto* id : parameterIds)
        tree.addParameterListener (id, listener.get());

    setSize (580, 100);
    // The timer catches changes that reach the parameters without going through the listener.
    startTimer (66);
}

FilterResponseStrip::~FilterResponseStrip()
{
    // Every registration is removed before the listener is destroyed.
    if (listener != nullptr)
        for (auto* id : parameterIds)
            state->removeParameterListener (id, listener.get());

    responsePath.clear();
    envelopePath.clear();
    listener.reset();
    stopTimer();
}

//==============================================================================
float FilterResponseStrip::normalised (int index) const noexcept
{
    if (auto* p = params[(size_t) index])
        return p->getValue();

    return 0.0f;
}

float FilterResponseStrip::realValue (int index) const noexcept
{
    auto* p = params[(size_t) index];

    if (p == nullptr)
        return 0.0f;

    const auto& range = p->getNormalisableRange();
    // Clamps the normalised value, converts it to real units and snaps it to a legal value, so for
    // example the model comes out as a whole step of its range.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getValue())));
}

float FilterResponseStrip::frequencyToX (float frequency) const noexcept
{
    // 200 Hz gives (2.301 − 1.301)/3 = 1/3 of the width. Frequencies outside 20 Hz to 20 kHz are
    // pinned to the edges.
    const auto position = frequency > 0.0f ? (std::log10 (frequency) - std::log10 (lowestHz)) / logSpan() : 0.0f;
    return (float) plotArea.getWidth() * juce::jlimit (0.0f, 1.0f, position) + (float) plotArea.getX();
}

float FilterResponseStrip::xToFrequency (float x) const noexcept
{
    // The inverse of frequencyToX. A width of at least 1 keeps the division defined when the plot
    // is empty.
    const auto position = juce::jlimit (0.0f, 1.0f, (x - (float) plotArea.getX()) / (float) juce::jmax (plotArea.getWidth(), 1));
    return std::pow (10.0f, std::log10 (lowestHz) + logSpan() * position);
}

float FilterResponseStrip::decibelsToY (float dB) const noexcept
{
    const auto ph = (float) plotArea.getHeight();
    // 0 dB gives (0 + 36)/48 = 0.75, so it is drawn a quarter of the height down from the plot's
    // top.
    return (float) plotArea.getY() + ph - ph * juce::jlimit (0.0f, 1.0f, (dB - bottomDb) / spanDb);
}

//==============================================================================
float FilterResponseStrip::responseMagnitude (float frequency, float cutoffHz, float resonance, int m) noexcept
{
    // The frequency as a ratio to the cutoff. A cutoff below 1 Hz counts as 1 Hz, so the division
    // is defined.
    const auto x = frequency / juce::jmax (cutoffHz, 1.0f);

    if (m == 3)
    {
        // Three notches, at half, at and at twice the cutoff.
        auto g = 1.0f;

        for (const auto q : { 0.5f, 1.0f, 2.0f })
        {
            const auto l = std::log (juce::jmax (x / q, 0.0001f));
            // Each notch is a Gaussian dip in log frequency. At x = q the dip depth is 0.65·r +
            // 0.25, so at full resonance the gain there falls to 0.1.
            g *= 1.0f - std::exp (-(l * l) * (6.5f * resonance + 3.5f)) * (0.65f * resonance + 0.25f);
        }

        return g;
    }

    // A four-pole low-pass slope with a resonance bump at the cutoff.
    const auto k = m == 1 ? 5.0f : m == 2 ? 3.25f : 4.0f;
    const auto l = std::log (juce::jmax (x, 0.0001f));
    // At the cutoff (x = 1), the gain is about 0.71 + r·k; one decade above, the slope term is
    // near 0.0001.
    return 1.0f / std::sqrt (1.0f + std::pow (x, 8.0f)) + std::exp (-6.0f * l * l) * resonance * k;
}

void FilterResponseStrip::computeResponseCurve (juce::Path& path, float cutoffHz, float resonance, int m) const
{
    path.clear();

    if (plotArea.isEmpty())
        return;

    const auto lowest = std::log10 (lowestHz);

    for (int i = 0; i < curvePoints; ++i)
    {
        // 96 points spaced evenly in log frequency from 20 Hz to 20 kHz.
        const auto f = std::pow (10.0f, lowest + (float) i / (float) (curvePoints - 1) * logSpan());
        const auto g = responseMagnitude (f, cutoffHz, resonance, m);
        // The gain is floored at 0.0001 (−80 dB) so the log stays finite; decibelsToY then pins
        // such points to the bottom edge.
        const juce::Point<float> point (frequencyToX (f), decibelsToY (20.0f * std::log10 (juce::jmax (g, 0.0001f))));

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }
}

juce::Point<float> FilterResponseStrip::cutoffHandlePoint() const
{
    if (params[cutoff] == nullptr || plotArea.isEmpty())
        return {};

    const auto ph = (float) plotArea.getHeight();
    // The handle sits at the cutoff frequency. Its height follows the normalised resonance: 0 on
    // the bottom edge, 1 on the top.
    return { frequencyToX (realValue (cutoff)), (float) plotArea.getY() + ph - ph * normalised (reso) };
}

std::array<juce::Point<float>, 4> FilterResponseStrip::envelopeHandlePoints() const
{
    if (plotArea.isEmpty())
        return {};

    const auto valueOf = [this] (int index)
    {
        // A null parameter takes its default, found by its offset from attack.
        return params[(size_t) index] != nullptr ? params[(size_t) index]->getValue() : envelopeDefaults[index - attack];
    };

    const auto a = valueOf (attack);
    const auto d = valueOf (decay);
    const auto s = valueOf (sustain);
    const auto r = valueOf (release);
    // The same layout as AdsrRow: a fixed sustain segment of 1 between decay and release. With a =
    // 0.1, d = 0.2 and r = 0.3, total is 1.6.
    const auto total = a + d + 1.0f + r;

    const auto px = (float) plotArea.getX();
    const auto py = (float) plotArea.getY();
    const auto pw = (float) plotArea.getWidth();
    const auto ph = (float) plotArea.getHeight();

    std::array<juce::Point<float>, 4> points;
    points[0] = { px + pw * a / total, py };
    points[1] = { points[0].x + pw * d / total, py + ph * (1.0f - s) };
    points[2] = { points[1].x + pw / total, py + ph * (1.0f - s) };
    points[3] = { points[2].x + pw * r / total, py + ph };
    return points;
}

//==============================================================================
void FilterResponseStrip::timerCallback()
{
    refresh();
}

void FilterResponseStrip::refresh()
{
    std::array<float, numParams> values {};

    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = normalised (i);

    const auto differs = [&] (int i) { return std::abs (values[(size_t) i] - lastValues[(size_t) i]) >= changeThreshold; };

    // Empty paths also count as out of date, as they are after resized, so a resize always
    // rebuilds them.
    const auto curvesOutOfDate = differs (cutoff) || differs (reso) || differs (envAmount) || differs (model)
                              || responsePath.isEmpty() || envelopePath.isEmpty();
    // Envelope changes need only a repaint, because paint recomputes the envelope handles every
    // time.
    const auto pictureOutOfDate = curvesOutOfDate || differs (attack) || differs (decay) || differs (sustain) || differs (release);

    // Nothing to do: no value moved by the threshold and both paths exist.
    if (! pictureOutOfDate)
        return;

    // Stored before the rebuild check, so while the plot is empty a change is recorded but no path
    // is built.
    lastValues = values;

    if (! plotArea.isEmpty() && curvesOutOfDate)
    {
        const auto fc = realValue (cutoff);
        const auto r = realValue (reso);
        const auto e = realValue (envAmount);
        const auto m = juce::roundToInt (realValue (model));

        computeResponseCurve (responsePath, fc, r, m);
        // The envelope amount shifts the cutoff in semitones: 1000 Hz with e = 12 gives 2000 Hz.
        // The result is held to 20 Hz to 20 kHz.
        computeResponseCurve (envelopePath, juce::jlimit (lowestHz, highestHz, fc * std::pow (2.0f, e / 12.0f)), r, m);
    }

    repaint();
}

void FilterResponseStrip::resized()
{
    const auto ih = juce::jmax (getHeight() - 16, 0);
    // The plot is inset 8 pixels and leaves 12 below for the labels. At 100 high, ih = 84, so the
    // plot is 72 tall and ends at y 80.
    plotArea = { 8, 8, juce::jmax (getWidth() - 16, 0), ih - juce::jmin (ih, 12) };

    // The frequency labels sit below the handles' reach, as far as the
    // height allows: at no resonance the cutoff handle rests on the plot's
    // bottom edge, and the release's end always does.
    const auto labelTop = juce::jmin (plotArea.getBottom() + handleReach, getHeight() - 1 - labelRowHeight);
    labelRow = { 0, juce::jmax (labelTop, plotArea.getBottom()), getWidth(), labelRowHeight };

    // Cleared so that the next refresh rebuilds both paths at the new size.
    responsePath.clear();
    envelopePath.clear();
}

//==============================================================================
void FilterResponseStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);

    if (plotArea.getWidth() < 1 || plotArea.getHeight() < 1)
        return;

    const auto px = (float) plotArea.getX();
    const auto py = (float) plotArea.getY();
    const auto pw = (float) plotArea.getWidth();
    const auto ph = (float) plotArea.getHeight();

    // Grid.
    {
        juce::Graphics::ScopedSaveState saved (g);
        // The grid is clipped to the plot, and the saved state lifts the clip at the end of the
        // block.
        g.reduceClipRegion (plotArea);

        g.setColour (Palette::hairline.withAlpha ((juce::uint8) 0x24));

        // Lines at −24, −12, 0 and +12 dB.
        for (const auto dB : { -24.0f, -12.0f, 0.0f, 12.0f })
            g.drawLine (px, decibelsToY (dB), px + pw, decibelsToY (dB), 1.0f);

        // A line at each multiple of 10, 100, 1000 and 10000 Hz, kept only within 20 Hz to 20 kHz.
        for (int decade = 10; decade <= 10000; decade *= 10)
        {
            for (int j = 1; j <= 9; ++j)
            {
                const auto f = j * decade;

                if (f < 20 || f > 20000)
                    continue;

                // Decade lines and the two edges are strongest, the 2 and 5 multiples are lighter,
                // and the rest are faintest.
                const auto alpha = (j == 1 || f == 20 || f == 20000) ? 0.28f
                                 : (j == 2 || j == 5)                 ? 0.18f
                                                                      : 0.1f;
                g.setColour (Palette::hairline.withAlpha (alpha));
                g.fillRect (juce::roundToInt (frequencyToX ((float) f)), plotArea.getY(), 1, plotArea.getHeight());
            }
        }
    }

    // Frequency labels under the plot, each centred on its frequency but
    // kept inside the strip's border.
    g.setFont (makeFont (6));
    g.setColour (Palette::textSecondary);

    for (const auto& [f, label] : { std::pair { 20.0f, "20" }, std::pair { 100.0f, "100" }, std::pair { 1000.0f, "1k" },
                                    std::pair { 10000.0f, "10k" }, std::pair { 20000.0f, "20k" } })
    {
        const auto text = styledText (6, label);
        const auto width = textWidth (6, label);
        // Each label is centred on its frequency but clamped 2 pixels inside the edges. At 20 Hz,
        // x = 8 and a 10-pixel label would start at 3.
        const auto left = juce::jlimit (2, juce::jmax (2, getWidth() - 2 - width), (int) frequencyToX (f) - width / 2);
        g.drawText (text, labelRow.withX (left).withWidth (width), juce::Justification::centred, true);
    }

    // The response the envelope reaches, then the response itself.
    if (params[envAmount] != nullptr && std::abs (realValue (envAmount)) > 0.01f && ! envelopePath.isEmpty())
    {
        g.setColour (Palette::modBlue.withAlpha ((juce::uint8) 0x73));
        g.strokePath (envelopePath, juce::PathStrokeType (1.0f));
    }

    if (! responsePath.isEmpty())
    {
        g.setColour (Palette::accent);
        g.strokePath (responsePath, juce::PathStrokeType (1.5f));
    }

    // The filter envelope: dashed polyline and its four handles.
    const auto points = envelopeHandlePoints();
    juce::Path envelope;
    envelope.startNewSubPath (px, py + ph);

    for (const auto& p : points)
        envelope.lineTo (p);

    juce::Path dashed;
    const float dashes[] { 4.0f, 3.0f };
    // Dashes 4 pixels long with 3-pixel gaps.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, envelope, dashes, 2);
    g.setColour (Palette::modBlue.withAlpha ((juce::uint8) 0xD9));
    g.fillPath (dashed);

    // The handles never reach into the labels' row.
    juce::Graphics::ScopedSaveState aboveLabels (g);
    // The clip stays in force until paint returns, where the saved state restores it.
    g.reduceClipRegion (0, 0, getWidth(), labelRow.getY());

    g.setColour (Palette::modBlue);

    for (const auto& p : points)
        g.fillEllipse (p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);

    // Cutoff handle.
    if (params[cutoff] != nullptr)
    {
        const auto handle = cutoffHandlePoint();
        // A 12-pixel dot with a 2-pixel panel-coloured ring.
        const juce::Rectangle<float> dot (handle.x - 6.0f, handle.y - 6.0f, 12.0f, 12.0f);
        g.setColour (Palette::accent);
        g.fillEllipse (dot);
        g.setColour (Palette::panel);
        g.drawEllipse (dot, 2.0f);
    }
}

//==============================================================================
void FilterResponseStrip::mouseDown (const juce::MouseEvent& e)
{
    // A press that comes before the last release closes that drag first.
    gesture.end();
    dragTarget = none;
    pressPosition = e.getPosition();

    if (! plotArea.isEmpty())
    {
        // The cutoff handle wins over any envelope handle within reach.
        if (params[cutoff] != nullptr && e.position.getDistanceFrom (cutoffHandlePoint()) <= cutoffGrabRadius)
        {
            dragTarget = cutoffHandle;
        }
        else
        {
            const auto points = envelopeHandlePoints();
            auto nearest = envelopeGrabRadius;

            for (int i = 0; i < 4; ++i)
            {
                const auto distance = e.position.getDistanceFrom (points[(size_t) i]);

                // The nearest handle within 12 pixels is taken; on a tie the earlier stage keeps
                // it.
                if (distance <= nearest && (dragTarget == none || distance < nearest))
                {
                    nearest = distance;
                    dragTarget = attackHandle + i;
                }
            }
        }
    }

    if (dragTarget >= attackHandle)
    {
        // Maps the handle to its stage's parameter index.
        const auto stage = attack + dragTarget - attackHandle;
        dragStartValue = normalised (stage);
        gesture.begin (params[(size_t) stage]);
    }
    else if (dragTarget == cutoffHandle)
    {
        // One cutoff drag writes both cutoff and resonance, so both go into one gesture.
        gesture.begin (params[cutoff], params[reso]);
    }
}

void FilterResponseStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == none || plotArea.isEmpty())
        return;

    if (dragTarget == cutoffHandle)
    {
        if (auto* p = params[cutoff])
        {
            const auto& range = p->getNormalisableRange();
            // The x position gives a frequency, clamped to the cutoff parameter's own range and
            // then normalised.
            const auto f = juce::jlimit (range.start, range.end, xToFrequency (e.position.x));
            p->setValueNotifyingHost (range.convertTo0to1 (f));
        }

        // The y position gives the resonance: the plot's top is 1 and its bottom is 0, held within
        // 0..1.
        if (auto* p = params[reso])
            p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, 1.0f - (e.position.y - (float) plotArea.getY())
                                                                           / (float) plotArea.getHeight()));
        return;
    }

    if (auto* p = params[(size_t) (attack + dragTarget - attackHandle)])
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartValue + ((float) pressPosition.y - e.position.y) / envelopeDragSpan));
}

void FilterResponseStrip::mouseUp (const juce::MouseEvent&)
{
    // Closes the drag's gesture and leaves no handle selected, so later drags write nothing.
    gesture.end();
    dragTarget = none;
}

} // namespace vorlaps::ui::widgets
