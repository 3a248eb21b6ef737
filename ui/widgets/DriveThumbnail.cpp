/*
 * Draws the drive curve and edits the drive amount. The listener turns each parameter change into
 * a queued repaint on the message thread. Mouse presses and drags write the normalised amount
 * inside one DragGesture. A double-click opens an inline field whose text is read in dB, clamped
 * to the parameter's range and written in its own one-shot gesture. Paint reads both parameters
 * each time and samples the chosen mode's display curve at 96 points.
 */
#include "ui/widgets/DriveThumbnail.h"

#include "engine/ParameterIds.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/InlineField.h"

#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    const juce::String driveId { pid::drive };
    const juce::String modeId { pid::driveMode };

    constexpr int curvePoints = 96;
    // A 200-pixel vertical move spans the whole normalised range from 0 to 1.
    constexpr double pixelsPerRange = 200.0;

    // Converts the normalised value to real units: dB for the amount, the mode index for the mode.
    float realValueOf (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    // The displayed output of a mode for an input u in −1..1 at linear gain g (>= 1).
    float curveValue (int mode, float g, float u)
    {
        switch (mode)
        {
            // Newton's method on y − c + 0.1·(e − 0.7/e) = 0, where e = exp(38.46·y); the divisor
            // is that function's derivative.
            case 1:
            {
                // The diode's implicit curve, two Newton steps from y = c.
                const float c = 0.5f * g * u;
                float y = c;

                for (int step = 0; step < 2; ++step)
                {
                    // The clamp keeps exp finite however large y gets between steps.
                    const float e = std::exp (juce::jlimit (-30.0f, 30.0f, 38.461536f * y));
                    y -= (y - c + 0.1f * (e - 0.7f / e)) / (3.8461537f * (e + 0.7f / e) + 1.0f);
                }

                // Dividing by g brings the curve back into the box at high drive.
                return 2.0f / juce::jmax (g, 1.0f) * y * 0.9f;
            }

            case 2:
            {
                // The fold gets faster as the gain rises: g = 1 gives k = 1, and g = 2 gives k =
                // 7.
                const float k = (g - 1.0f) * 6.0f + 1.0f;
                return 0.7f * std::sin (k * u);
            }

            default:
                // Scaled by tanh(g) rather than g, so that the curve fills the box.
                return g > 1.000001f ? std::tanh (u * g) / std::tanh (g) : u;
        }
    }
} // namespace

//==============================================================================
DriveThumbnail::ParamListener::ParamListener (DriveThumbnail& t)
    : pending ([safe = juce::Component::SafePointer<DriveThumbnail> (&t)]
               {
                   // The post may run after the thumbnail is gone; the safe pointer then yields
                   // null and nothing is repainted.
                   if (auto* shown = safe.getComponent())
                       shown->repaint();
               })
{
}

void DriveThumbnail::ParamListener::parameterChanged (const juce::String&, float)
{
    pending.post();
}

//==============================================================================
DriveThumbnail::DriveThumbnail (juce::AudioProcessorValueTreeState& tree)
    : state (&tree),
      driveParam (tree.getParameter (driveId)),
      modeParam (tree.getParameter (modeId))
{
    // The listener exists before it is registered on either parameter.
    listener = std::make_unique<ParamListener> (*this);
    state->addParameterListener (driveId, listener.get());
    state->addParameterListener (modeId, listener.get());

    setSize (160, 36);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

DriveThumbnail::~DriveThumbnail()
{
    // Both registrations are removed before the listener is destroyed, so the tree never calls
    // into a freed listener.
    if (listener != nullptr)
    {
        state->removeParameterListener (driveId, listener.get());
        state->removeParameterListener (modeId, listener.get());
    }

    inlineEditor.reset();
    listener.reset();
}

//==============================================================================
void DriveThumbnail::mouseDown (const juce::MouseEvent& e)
{
    if (driveParam == nullptr)
        return;

    dragging = true;
    pressY = e.y;
    // The drag is relative to this value, not to where the press lands.
    dragStartValue = driveParam->getValue();
    gesture.begin (driveParam);
}

void DriveThumbnail::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || driveParam == nullptr)
        return;

    // From 0.5, a move of 50 pixels up gives 0.5 + 50/200 = 0.75. The result is held within 0..1.
    const auto value = juce::jlimit (0.0, 1.0, dragStartValue + (pressY - e.y) / pixelsPerRange);
    driveParam->setValueNotifyingHost ((float) value);
}

void DriveThumbnail::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    gesture.end();
}

void DriveThumbnail::mouseDoubleClick (const juce::MouseEvent&)
{
    if (driveParam == nullptr)
        return;

    beginInlineEdit();
}

//==============================================================================
void DriveThumbnail::beginInlineEdit()
{
    // The field is inset 4 pixels at the sides and 6 at the top and bottom. It starts with the
    // amount in dB to one decimal.
    openInlineField (inlineEditor, *this,
                     { 4, 6, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight() - 12, 0) },
                     juce::String (realValueOf (*driveParam), 1),
                     [this] { commitInlineEdit(); }, [this] { cancelInlineEdit(); });
}

void DriveThumbnail::commitInlineEdit()
{
    if (inlineEditor == nullptr || driveParam == nullptr)
    {
        inlineEditor.reset();
        return;
    }

    // Text that is not a number reads as 0.
    auto typed = inlineEditor->getText().trimStart().getDoubleValue();

    // "nan" reads as a number but is none: it counts as 0 dB like any other non-number.
    if (std::isnan (typed))
        typed = 0.0;

    const auto& range = driveParam->getNormalisableRange();
    // The typed dB value is clamped to the range before it is normalised; for a range of 0 to 24,
    // typing 30 gives 24 and so 1.0.
    const auto real = juce::jlimit ((double) range.start, (double) range.end, typed);
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) real));

    // A typed value is one complete edit, so it gets its own begin and end around the single
    // write.
    driveParam->beginChangeGesture();
    driveParam->setValueNotifyingHost (normalised);
    driveParam->endChangeGesture();

    closeInlineField (inlineEditor, *this);
}

void DriveThumbnail::cancelInlineEdit()
{
    closeInlineField (inlineEditor, *this);
}

//==============================================================================
void DriveThumbnail::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.0f, 1.0f);

    const auto iw = juce::jmax (w - 8.0f, 0.0f);
    const auto ih = juce::jmax (h - 8.0f, 0.0f);

    if (iw <= 0.0f || ih <= 0.0f)
        return;

    const auto driveDb = driveParam != nullptr ? realValueOf (*driveParam) : 0.0f;
    // Converts dB to linear gain, never below 1: 12 dB gives about 3.98, and a negative amount
    // counts as 1.
    const auto gain = juce::jmax (std::pow (10.0f, driveDb / 20.0f), 1.0f);
    // The mode value is rounded and held to 0..2, so an odd value still picks one of the three
    // curves.
    const auto mode = modeParam != nullptr ? juce::jlimit (0, 2, (int) std::lround (realValueOf (*modeParam))) : 0;
    // The curve is centred in the inner box, which has a 4-pixel margin; 0.45 of its height keeps
    // the peaks just inside.
    const auto cy = ih * 0.5f + 4.0f;
    const auto amplitude = ih * 0.45f;

    juce::Path curve;

    for (int i = 0; i < curvePoints; ++i)
    {
        const auto t = (float) i / (float) (curvePoints - 1);
        // t from 0 to 1 maps to an input from −1 to 1. The output is clamped so that no curve
        // leaves the box.
        const auto v = juce::jlimit (-1.0f, 1.0f, curveValue (mode, gain, 2.0f * t - 1.0f));
        const juce::Point<float> point (4.0f + iw * t, cy - amplitude * v);

        if (i == 0)
            curve.startNewSubPath (point);
        else
            curve.lineTo (point);
    }

    g.setColour (Palette::accent);
    g.strokePath (curve, juce::PathStrokeType (1.5f));

    g.setColour (Palette::textSecondary.withAlpha ((juce::uint8) 0x66));
    // A faint zero line runs through the centre.
    g.fillRect (juce::Rectangle<float> (4.0f, cy, iw, 0.5f));
}

} // namespace vorlaps::ui::widgets
