/*
 * Builds three small voice panels, each bound to parameters of an AudioProcessorValueTreeState: a
 * noise panel with a colour drop-down, a level knob and chip, and a PRE/POST routing bar; a sub
 * panel with a level knob and chip; and a bipolar detune slider for the second oscillator with a
 * value chip and an inline text field. Parameter changes reach the routing bar and the detune bar
 * through tree listeners that only post work, and that work goes through a SafePointer so it does
 * nothing once the component is gone. A press opens a change gesture, drags write normalised
 * values with setValueNotifyingHost, and the release closes the gesture. The layout is worked out
 * in resized, and paint reads the cached title area back.
 */
#include "ui/widgets/VoiceStrips.h"

#include "engine/ParameterIds.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/InlineField.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/ValueChip.h"

#include <cmath>

namespace vorlaps::ui::widgets
{

namespace
{
    // Sets the font for the style number and draws the styled text clipped to the area; the final
    // true lets text that does not fit be shortened with an ellipsis.
    void drawLabel (juce::Graphics& g, int style, const juce::String& text, juce::Rectangle<int> area,
                    juce::Justification justification = juce::Justification::centredLeft)
    {
        g.setFont (makeFont (style));
        g.drawText (styledText (style, text), area, justification, true);
    }

    // The attachment goes back through the out parameter so the caller can store it in its own
    // member. When the tree has no parameter with that id, the knob comes back unbound and the
    // attachment is left untouched.
    std::unique_ptr<KnobWidget> makeLevelKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                               std::unique_ptr<juce::SliderParameterAttachment>& attachment)
    {
        auto knob = std::make_unique<KnobWidget> (0, false, false);
        knob->hideText();
        knob->setLabel ("LEVEL");

        // Passing the tree's undo manager, which may be null, puts knob changes into the same undo
        // history as the other controls.
        if (auto* parameter = tree.getParameter (parameterId))
            attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *knob, tree.undoManager);

        return knob;
    }

    // Horizontal inset of each strip's content from its left and right edges.
    constexpr int stripMargin = 8;
} // namespace

//==============================================================================
NoiseStrip::NoiseStrip (juce::AudioProcessorValueTreeState& t)
    : tree (t)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    colourDropdown = std::make_unique<ChoiceDropdown> (tree, pid::noiseColour, "Noise colour");
    addAndMakeVisible (*colourDropdown);

    routingBar = std::make_unique<RoutingBar> (*this);
    addAndMakeVisible (*routingBar);

    // Starts empty, so if pid::noiseLevel is missing, the later move leaves levelAttachment empty
    // as well.
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    levelKnob = makeLevelKnob (tree, pid::noiseLevel, attachment);
    addAndMakeVisible (*levelKnob);

    levelChip = std::make_unique<ValueChip> (tree, pid::noiseLevel, "LVL");
    addAndMakeVisible (*levelChip);
    levelAttachment = std::move (attachment);

    routingListener = std::make_unique<RoutingListener> (*this);
    // Registered only after routingBar exists; refreshRouting also returns early while the bar is
    // null.
    tree.addParameterListener (pid::noiseRouting, routingListener.get());

    // The listener reports only changes, so the bar needs this first read to show the current
    // value.
    refreshRouting();
}

// Runs before the members are destroyed, so the tree is never left holding a pointer to the
// deleted routingListener.
NoiseStrip::~NoiseStrip()
{
    tree.removeParameterListener (pid::noiseRouting, routingListener.get());
}

void NoiseStrip::refreshRouting()
{
    auto* raw = tree.getRawParameterValue (pid::noiseRouting);

    if (raw == nullptr || routingBar == nullptr)
        return;

    // The raw value, clamped to 0..1, becomes the bar's fill fraction. For example, 0.25 on a 100
    // px bar fills (100 - 4) * 0.25 = 24 px.
    routingBar->value = juce::jlimit (0.0f, 1.0f, raw->load());
    routingBar->repaint();
}

NoiseStrip::RoutingListener::RoutingListener (NoiseStrip& s)
    : pending ([safe = juce::Component::SafePointer<NoiseStrip> (&s)]
               {
                   // A post that runs after the strip has been deleted finds a null SafePointer
                   // and does nothing.
                   if (auto* strip = safe.getComponent())
                       strip->refreshRouting();
               })
{
}

void NoiseStrip::RoutingListener::parameterChanged (const juce::String&, float)
{
    // The tree may call this on whatever thread set the parameter, so it only posts and does no
    // component work here.
    pending.post();
}

void NoiseStrip::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());

    g.setColour (Palette::textPrimary);
    drawLabel (g, 2, "NOISE", titleArea);
}

void NoiseStrip::resized()
{
    // The level knob at the left, centred in the height; beside it two rows:
    // the title with the colour drop-down at its right end, then the routing
    // bar with the level chip at its right end. Nothing overlaps, and the bar
    // keeps the width the two chips leave.
    const auto cy = getHeight() / 2;
    // The width is clamped at 0 so a very narrow strip never yields a negative rectangle.
    juce::Rectangle<int> free (stripMargin, 0, juce::jmax (getWidth() - 2 * stripMargin, 0), getHeight());

    // With a height of 60, cy is 30: the knob spans y 10..50, the top row 8..28 and the bottom row
    // 32..52.
    levelKnob->setBounds (free.getX(), cy - 20, 40, 40);
    // Takes 48 px: the 40 px knob plus an 8 px gap.
    free.removeFromLeft (juce::jmin (free.getWidth(), 48));

    auto top = juce::Rectangle<int> (free.getX(), cy - 22, free.getWidth(), 20);
    // The drop-down gets at least 96 px, or its preferred width if that is larger, but never more
    // than the row.
    colourDropdown->setBounds (top.removeFromRight (juce::jmin (top.getWidth(), juce::jmax (96, colourDropdown->preferredWidth()))));
    top.removeFromRight (juce::jmin (top.getWidth(), 8));
    titleArea = top;

    auto bottom = juce::Rectangle<int> (free.getX(), cy + 2, free.getWidth(), 20);
    levelChip->setBounds (bottom.removeFromRight (juce::jmin (bottom.getWidth(), juce::jmax (76, levelChip->preferredWidth()))));
    bottom.removeFromRight (juce::jmin (bottom.getWidth(), 8));
    // The bar is 16 px high, centred vertically in its 20 px row.
    routingBar->setBounds (bottom.withSizeKeepingCentre (bottom.getWidth(), 16));
}

void NoiseStrip::RoutingBar::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (Palette::well);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 2.0f);
    g.setColour (Palette::hairline);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 2.0f, 1.0f);

    // The fill is inset 2 px on each side and scaled by value; a value of 0 gives a zero-width
    // fill.
    const juce::Rectangle<float> fill (2.0f, 2.0f, juce::jmax (w - 4.0f, 0.0f) * value, juce::jmax (h - 4.0f, 0.0f));
    g.setColour (Palette::accent);
    g.fillRoundedRectangle (fill, 1.0f);

    // The labels in the text colour beside the fill and in the accent's ink
    // over it, so that each stays readable at every value.
    const juce::Rectangle<int> textArea (4, 0, juce::jmax (getWidth() - 8, 0), getHeight());
    const auto fillEnd = juce::roundToInt (fill.getRight());

    // Each pass draws both labels through one clip: right of fillEnd in the text colour, left of
    // it in the accent ink. With a 104 px bar at value 0.5, fillEnd is 2 + 50 = 52.
    for (const auto& [colour, clip] : { std::pair { Palette::textPrimary, getLocalBounds().withTrimmedLeft (fillEnd) },
                                        std::pair { Palette::accentInk, getLocalBounds().withRight (fillEnd) } })
    {
        // Restores the clip after each pass, so the second clip is not cut down by the first.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (clip);
        g.setColour (colour);
        drawLabel (g, 6, "PRE", textArea, juce::Justification::centredLeft);
        drawLabel (g, 6, "POST", textArea, juce::Justification::centredRight);
    }
}

// The press and every drag event write where the pointer is; the release
// closes the one gesture that the press opened.
void NoiseStrip::RoutingBar::mouseDown (const juce::MouseEvent& e)
{
    if (auto* parameter = strip->tree.getParameter (pid::noiseRouting))
    {
        // The gesture opens only when the parameter exists; mouseDrag checks isOpen, so a press
        // that found no parameter writes nothing.
        gesture.begin (parameter);
        writeFromMouse (e);
    }
}

void NoiseStrip::RoutingBar::mouseDrag (const juce::MouseEvent& e)
{
    if (gesture.isOpen())
        writeFromMouse (e);
}

void NoiseStrip::RoutingBar::mouseUp (const juce::MouseEvent&)
{
    gesture.end();
}

void NoiseStrip::RoutingBar::writeFromMouse (const juce::MouseEvent& e)
{
    // The jmax guards against dividing by zero on a zero-width bar. For example, x 30 on a 120 px
    // bar gives 0.25, and drags past either end clamp to 0 or 1.
    const auto normalised = juce::jlimit (0.0f, 1.0f, e.position.x / (float) juce::jmax (getWidth(), 1));

    if (auto* parameter = strip->tree.getParameter (pid::noiseRouting))
        parameter->setValueNotifyingHost (normalised);
}

//==============================================================================
SubStrip::SubStrip (juce::AudioProcessorValueTreeState& t)
    : tree (t)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    levelKnob = makeLevelKnob (tree, pid::subLevel, attachment);
    addAndMakeVisible (*levelKnob);

    levelChip = std::make_unique<ValueChip> (tree, pid::subLevel, "LVL");
    addAndMakeVisible (*levelChip);
    levelAttachment = std::move (attachment);
}

// No tree listener was added, so there is nothing to remove.
SubStrip::~SubStrip() = default;

void SubStrip::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());

    // A label column of up to 70 px at stripMargin: the title in the upper half and the second
    // label in the lower half.
    const auto iw = juce::jmax (getWidth() - 16, 0);
    const auto column = juce::jmin (iw, 70);
    const auto half = getHeight() / 2;

    g.setColour (Palette::textPrimary);
    drawLabel (g, 2, "SUB", { stripMargin, 0, column, half });
    drawLabel (g, 6, juce::String::fromUTF8 ("\xe2\x88\x92" "1 OCT"), { stripMargin, half, column, getHeight() - half });
}

void SubStrip::resized()
{
    const auto iw = juce::jmax (getWidth() - 16, 0);
    const auto ih = juce::jmax (getHeight() - 16, 0);

    juce::Rectangle<int> free (stripMargin, 0, iw, getHeight());
    free.removeFromLeft (juce::jmin (iw, 70));
    free.removeFromLeft (8);

    const auto x = free.getX();
    const auto width = free.getWidth();
    const auto cw = juce::jmin (width, juce::jmax (76, levelChip->preferredWidth()));

    // The y value (ih - 20) / 2 + 8 equals (height - 20) / 2, which centres the 20 px chip. For a
    // height of 56, ih is 40 and the chip sits at y 18.
    levelChip->setBounds (x + width - cw, (ih - 20) / 2 + 8, cw, 20);
    // The knob sits left of the chip with a gap of up to 8 px. Its y, ih / 2 - 12, equals height /
    // 2 - 20, which centres the 40 px knob.
    levelKnob->setBounds (x + (width - cw) - juce::jmin (width - cw, 8) - 40, ih / 2 - 12, 40, 40);
}

//==============================================================================
DetuneBar::DetuneBar (juce::AudioProcessorValueTreeState& t)
    : tree (t),
      parameter (t.getParameter (pid::osc2Detune))
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    listener = std::make_unique<ParamListener> (*this);

    // The parameter may be absent; the listener is added only when it exists, and the destructor
    // checks the same condition.
    if (parameter != nullptr)
        tree.addParameterListener (pid::osc2Detune, listener.get());

    chip = std::make_unique<ValueChip>();
    chip->setCaption ({});
    // Gives the chip its text before the first paint.
    chip->setFallbackText (formatCents (currentCents()));
    addAndMakeVisible (*chip);

    setSize (280, 32);
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

DetuneBar::~DetuneBar()
{
    if (parameter != nullptr)
        tree.removeParameterListener (pid::osc2Detune, listener.get());
}

DetuneBar::ParamListener::ParamListener (DetuneBar& b)
    : pending ([safe = juce::Component::SafePointer<DetuneBar> (&b)]
               {
                   if (auto* bar = safe.getComponent())
                       bar->repaint();
               })
{
}

void DetuneBar::ParamListener::parameterChanged (const juce::String&, float)
{
    pending.post();
}

double DetuneBar::currentCents() const
{
    if (parameter == nullptr)
        return 0.0;

    const auto& range = parameter->getNormalisableRange();
    // For example, with a range of -50..50, a normalised value of 0.75 gives 25 cents before
    // snapping.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
}

void DetuneBar::setCents (double cents)
{
    if (parameter == nullptr || ! std::isfinite (cents))
        return;

    const auto& range = parameter->getNormalisableRange();
    // Clamping in cents before normalising makes out-of-range typed or wheel values land on the
    // nearer end.
    const auto clamped = juce::jlimit ((double) range.start, (double) range.end, cents);
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) clamped)));
}

juce::String DetuneBar::formatCents (double cents)
{
    // Non-finite input shows as 0. The sign of a negative value comes from the number's own text.
    const auto rounded = std::isfinite (cents) ? (long long) std::nearbyint (cents) : 0LL;
    const auto cent = juce::String::fromUTF8 (" \xc2\xa2");

    if (rounded == 0)
        return "0" + cent;

    return (rounded > 0 ? "+" : "") + juce::String (rounded) + cent;
}

void DetuneBar::resized()
{
    // When the bar is narrower than 56 px, x goes negative and centres the chip over the bar; at a
    // width of 40, x is -8.
    const auto x = getWidth() >= 56 ? getWidth() - 56 : (getWidth() - 56) / 2;
    chip->setBounds (x, (getHeight() - 22) / 2, 56, 22);

    if (inlineEditor != nullptr)
        inlineEditor->setBounds (inlineFieldBounds());
}

juce::Rectangle<int> DetuneBar::inlineFieldBounds() const
{
    // The track area left of the chip; 72 px on the right leaves room for the 56 px chip and the
    // gaps around it.
    return { 4, 5, juce::jmax (getWidth() - 72, 0), juce::jmax (getHeight() - 10, 0) };
}

void DetuneBar::paint (juce::Graphics& g)
{
    // The chip column takes 64 px. At a size of 280 x 32, c is 216, the track tw is 208 px from x
    // 4, and th is 22 px from y 5.
    const auto c = juce::jmax (getWidth() - 64, 0);
    const auto tw = (float) juce::jmax (c - 8, 0);
    const auto th = (float) juce::jmax (getHeight() - 10, 0);

    g.setColour (Palette::surface);
    g.fillRoundedRectangle (4.0f, 5.0f, tw, th, 2.0f);
    g.setColour (Palette::hairline.withAlpha ((juce::uint8) 0x52));
    g.drawRoundedRectangle (4.5f, 5.5f, juce::jmax (tw - 1.0f, 0.0f), juce::jmax (th - 1.0f, 0.0f), 2.0f, 1.0f);

    g.setColour (Palette::textPrimary);
    drawLabel (g, 6, "DETUNE", { 8, 0, juce::jmax (c - 16, 0), getHeight() });

    const auto cx = tw / 2.0f + 4.0f;
    const auto cy = th / 2.0f + 5.0f;
    g.fillRect (juce::Rectangle<float> (cx - 0.5f, cy - (th - 3.0f) / 2.0f, 1.0f, th - 3.0f));

    const auto v = currentCents();
    double p = 0.0;

    if (parameter != nullptr)
    {
        const auto& range = parameter->getNormalisableRange();
        const double s = range.start, e = range.end;

        if (e - s > 0.0)
            p = juce::jlimit (-1.0, 1.0, (v - (s + (e - s) / 2.0)) / ((e - s) / 2.0));
    }

    // At a width of 280, half is 102, so p = 0.5 puts the thumb 51 px right of the centre line.
    const auto half = tw / 2.0f - 2.0f;
    const auto offset = (float) p * half;

    g.setColour (Palette::accent);

    // The fill runs from the centre toward the thumb. For a negative p the rectangle starts at the
    // thumb, so its width stays positive.
    if (p >= 0.0)
        g.fillRoundedRectangle (cx, cy - 2.5f, offset, 5.0f, 2.5f);
    else
        g.fillRoundedRectangle (cx + offset, cy - 2.5f, -offset, 5.0f, 2.5f);

    const juce::Rectangle<float> thumb (cx + offset - 6.0f, cy - 6.0f, 12.0f, 12.0f);
    g.fillEllipse (thumb);
    g.setColour (Palette::panel);
    g.drawEllipse (thumb, 2.0f);

    // Only a changed text is handed on: the chip repaints when given one.
    if (const auto text = formatCents (v); text != chip->fallbackText)
        chip->setFallbackText (text);
}

void DetuneBar::mouseDown (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    dragging = true;
    dragStartX = e.getPosition().x;
    // The drag is relative to this normalised start value, so a click alone never moves the value.
    dragStartValue = parameter->getValue();
    gesture.begin (parameter);
    repaint();
}

void DetuneBar::mouseDrag (const juce::MouseEvent& e)
{
    if (parameter == nullptr || ! dragging)
        return;

    // At widths of 72 px or more this equals the track width tw, so a drag across the whole track
    // covers the whole range. At a width of 280, travel is 208, and a drag of +52 px from 0.5
    // gives 0.75.
    const auto travel = getWidth() - juce::jmin (getWidth(), 64) - 8;

    if (travel > 0)
    {
        const auto value = dragStartValue + (double) (e.getPosition().x - dragStartX) / (double) travel;
        parameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, value));
    }
}

void DetuneBar::mouseUp (const juce::MouseEvent&)
{
    // The dragging flag keeps a release without a matching press from ending a gesture that was
    // never begun.
    if (parameter == nullptr || ! dragging)
        return;

    dragging = false;
    gesture.end();
    repaint();
}

void DetuneBar::mouseDoubleClick (const juce::MouseEvent&)
{
    beginInlineEdit();
}

void DetuneBar::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (parameter == nullptr)
        return;

    const auto v = currentCents();
    // Each wheel event is its own gesture and adds deltaY to the value in cents.
    parameter->beginChangeGesture();
    setCents (v + wheel.deltaY);
    parameter->endChangeGesture();
}

void DetuneBar::beginInlineEdit()
{
    if (parameter == nullptr)
        return;

    // The field opens holding the current value rounded to whole cents.
    openInlineField (inlineEditor, *this, inlineFieldBounds(), juce::String ((long long) std::nearbyint (currentCents())),
                     [this] { commitInlineEdit(); }, [this] { cancelInlineEdit(); });
}

void DetuneBar::commitInlineEdit()
{
    if (inlineEditor == nullptr || parameter == nullptr)
    {
        // If the editor or the parameter is gone, the field is dropped without writing anything.
        inlineEditor.reset();
        return;
    }

    // Text that does not start with a number reads as 0.
    const auto typed = inlineEditor->getText().getDoubleValue();

    // "nan" and "inf" read as numbers but are no value: they change nothing.
    if (std::isfinite (typed))
    {
        parameter->beginChangeGesture();
        setCents (typed);
        parameter->endChangeGesture();
    }

    closeInlineField (inlineEditor, *this);
}

void DetuneBar::cancelInlineEdit()
{
    // Closes the field without writing the typed text.
    closeInlineField (inlineEditor, *this);
}

} // namespace vorlaps::ui::widgets
