#include "ui/widgets/LfoPreviewStrip.h"

#include "engine/Lfo.h"
#include "engine/ParameterIds.h"
#include "ui/look/Palette.h"

#include <array>
#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    constexpr int pathPoints = 256;
    constexpr float ticksPerSecond = 30.0f;
    constexpr float pixelsPerRateRange = 240.0f;
    constexpr float pixelsPerDepthRange = 200.0f;

    // A scroll smaller than this, in pixels of the screen, is not shown.
    constexpr float minimumScrollDevicePixels = 1.0f;

    constexpr float faintDepth = 0.02f;

    float realValueOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    // The levels the sample-and-hold picture steps through, one per cycle:
    // a fixed spread over the whole range (the sound's levels are random).
    // Sixteen, so that they repeat exactly where the scroll position wraps.
    constexpr std::array<float, 16> sampleAndHoldLevels {
        0.55f, -0.35f, 0.9f, -0.8f, 0.1f, -0.55f, 0.7f, -0.95f,
        0.3f, -0.1f, 0.8f, -0.65f, 0.2f, -0.4f, 0.95f, -0.75f,
    };
} // namespace

//==============================================================================
LfoPreviewStrip::LfoPreviewStrip (juce::AudioProcessorValueTreeState& tree)
    : state (&tree),
      rateParam (tree.getParameter (pid::lfo1Rate)),
      depthParam (tree.getParameter (pid::lfo1Depth)),
      shapeParam (tree.getParameter (pid::lfo1Shape)),
      syncParam (tree.getParameter (pid::lfo1Sync)),
      bpmParam (tree.getParameter (pid::lfoSyncBpm))
{
    setOpaque (true);
    setSize (280, 70);
    startTimer (timerIntervalMs);
}

LfoPreviewStrip::~LfoPreviewStrip()
{
    stopTimer();
}

//==============================================================================
float LfoPreviewStrip::previewRateHz() const
{
    auto rate = rateParam != nullptr ? realValueOf (*rateParam) : 1.0f;

    if (syncParam != nullptr && std::lround (realValueOf (*syncParam)) == 1)
    {
        // Always the parameter's tempo: the preview never asks the host.
        const auto bpm = bpmParam != nullptr ? realValueOf (*bpmParam) : 120.0f;

        if (rateParam != nullptr)
        {
            const auto beats = lfoSyncBeats (rateParam->getValue());
            rate = beats > 0.0f ? bpm / 60.0f / beats : 0.0f;
        }
        else
        {
            rate = bpm / 60.0f / 0.5f;
        }
    }

    return rate;
}

void LfoPreviewStrip::timerCallback()
{
    // One tick is taken as a thirtieth of a second.
    phase += previewRateHz() / ticksPerSecond;

    if (! std::isfinite (phase) || phase < 0.0f)
        phase = 0.0f;
    else if (phase >= phaseWrap)
        phase = std::fmod (phase, phaseWrap);

    if (! pictureChanged())
        return;

    // Only the band the curve sweeps changes: the old curve's and the new one's.
    if (painted.shape < 0)
        repaint();
    else
        repaint (curveBand (painted).getUnion (curveBand (currentPicture())));
}

juce::Rectangle<int> LfoPreviewStrip::curveBand (const Picture& picture) const
{
    const auto ih = juce::jmax ((float) getHeight() - 16.0f, 0.0f);
    const auto cy = ih * 0.5f + 8.0f;
    const auto reach = amplitudeFactor (picture.depth) * ih * 0.4f + 2.0f;   // the stroke's half width and some
    const auto top = (int) std::floor (cy - reach);
    const auto bottom = (int) std::ceil (cy + reach);
    return { 4, top, juce::jmax (getWidth() - 8, 0), bottom - top };
}

juce::Rectangle<int> LfoPreviewStrip::clearOfFrame() const
{
    // The frame's hairline covers the outermost column on either side, and
    // its corners (radius 4) the top and bottom five rows near the sides.
    return getLocalBounds().reduced (2, 5);
}

float LfoPreviewStrip::amplitudeFactor (float depth)
{
    // A depth too small to see still shows the shape, dimmed, at a fixed size.
    return depth < faintDepth ? 0.22f : depth;
}

LfoPreviewStrip::Picture LfoPreviewStrip::currentPicture() const
{
    return { shapeParam != nullptr ? (int) std::lround (realValueOf (*shapeParam)) : 0,
             depthParam != nullptr ? depthParam->getValue() : 0.5f,
             phase };
}

bool LfoPreviewStrip::pictureChanged() const
{
    const auto now = currentPicture();

    if (now.shape != painted.shape || ! juce::exactlyEqual (now.depth, painted.depth))
        return true;

    // The scroll since the last paint, the short way round the wrap, in
    // pixels of the screen (two cycles span the strip's inner width, which
    // the display scale enlarges).
    auto moved = std::abs (now.phase - painted.phase);
    moved = juce::jmin (moved, phaseWrap - moved);
    const auto devicePixelsPerCycle = juce::jmax ((float) getWidth() - 16.0f, 0.0f) * 0.5f
                                    * juce::Component::getApproximateScaleFactorForComponent (this);
    return moved * devicePixelsPerCycle >= minimumScrollDevicePixels;
}

//==============================================================================
float LfoPreviewStrip::shapeValue (int shape, float u)
{
    // The engine's own shapes; the sample-and-hold level is drawn from a
    // fixed spread, one per cycle, as the sound's levels are random.
    const auto cycle = std::floor (u);
    const auto held = sampleAndHoldLevels[(size_t) ((int) cycle & 15)];
    return Lfo::valueAt (shape, u - cycle, held);
}

void LfoPreviewStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto iw = juce::jmax (w - 16.0f, 0.0f);
    const auto ih = juce::jmax (h - 16.0f, 0.0f);

    // Opaque: the corners outside the well are the LFO card's panel. A paint
    // that lies clear of the well's rounded frame (the curve's band, as a
    // tick repaints it) has the well's colour alone for its ground.
    if (clearOfFrame().contains (g.getClipBounds()))
    {
        g.fillAll (Palette::well);
    }
    else
    {
        g.fillAll (Palette::panel);
        g.setColour (Palette::well);
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
        g.setColour (Palette::hairline);
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 4.0f, 1.0f);
    }

    if (iw <= 0.0f)
        return;

    painted = currentPicture();
    const auto shape = painted.shape;
    const auto depth = painted.depth;
    const auto cy = ih * 0.5f + 8.0f;
    const auto amplitude = ih * 0.4f;

    g.setColour (Palette::hairline.withAlpha ((juce::uint8) 0x2E));
    g.drawLine (8.0f, cy, iw + 8.0f, cy, 1.0f);

    const auto faint = depth < faintDepth;
    const auto m = amplitudeFactor (depth);

    juce::Path path;

    for (int i = 0; i < pathPoints; ++i)
    {
        const auto along = (float) i / (float) (pathPoints - 1);
        const auto v = shapeValue (shape, phase + 2.0f * along);
        const juce::Point<float> point (iw * along + 8.0f, cy - m * v * amplitude);

        if (i == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    const auto colour = sourceColour ("lfo1");
    g.setColour (faint ? colour.withAlpha ((juce::uint8) 0x57) : colour);
    g.strokePath (path, juce::PathStrokeType (faint ? 1.0f : 1.5f));
}

//==============================================================================
void LfoPreviewStrip::mouseDown (const juce::MouseEvent& e)
{
    if (rateParam == nullptr || depthParam == nullptr)
        return;

    dragging = true;
    pressPosition = e.getPosition();
    dragStartRate = rateParam->getValue();
    dragStartDepth = depthParam->getValue();
    gesture.begin (rateParam, depthParam);
}

void LfoPreviewStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || rateParam == nullptr || depthParam == nullptr)
        return;

    const auto rate = dragStartRate + (float) (e.x - pressPosition.x) / pixelsPerRateRange;
    const auto depth = dragStartDepth + (float) (pressPosition.y - e.y) / pixelsPerDepthRange;

    rateParam->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, rate));
    depthParam->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, depth));
}

void LfoPreviewStrip::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    gesture.end();
}

} // namespace vorlaps::ui::widgets
