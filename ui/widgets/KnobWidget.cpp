/*
 * Draws and drives a rotary slider whose track, value arc, cap and pointer are placed by
 * knobLayout from one of four size rows, with a caption and formatted value underneath. Everything
 * beyond dragging the value reaches the knob through callbacks set by its setters. The context
 * menu offers modulation sources, MIDI learn, reset, copy, paste and reveal. A press on the
 * modulation ring drags a modulation amount through the begin, set and end callbacks instead of
 * moving the value, and sources can also be dropped on the knob as drag-and-drop descriptions.
 * While learning, setLearning starts pulseTimer and pulseTick advances a phase that fades the
 * value arc.
 */
#include "ui/widgets/KnobWidget.h"

#include "ui/look/Palette.h"
#include "ui/look/PopupMenus.h"
#include "ui/look/TextStyles.h"

#include <cmath>
#include <numbers>

namespace vorlaps::ui::widgets
{

namespace
{
    constexpr float pi = std::numbers::pi_v<float>;
    constexpr float startAngle = 1.25f * pi;   // 7:30
    constexpr float endAngle = 2.75f * pi;     // 4:30
    constexpr float topAngle = 2.0f * pi;      // 12 o'clock
    // Angles follow JUCE's rotary convention, clockwise from 12 o'clock: the 270-degree sweep runs
    // from 1.25π to 2.75π and passes the top at 2π, the centre of a bipolar knob.
    constexpr float sweep = endAngle - startAngle;

    // A press counts as on the modulation ring within this many pixels of its radius; a ring drag
    // moves the amount by one step per pixel, or by a quarter of that with shift or ctrl.
    constexpr float ringHitDistance = 5.0f;
    constexpr float ringDragStep = 0.01f;
    constexpr float fineRingDragStep = 0.0025f;

    // Source numbers 1 to numSources are valid; 0 means none, as sourceOfDescription returns for
    // anything it cannot match.
    constexpr int numSources = 7;
    constexpr float focusOutlineWidth = 2.0f;

    struct SizeRow { KnobGeometry geometry; int width; int height; };

    // Each row holds the dial geometry and the widget's default width and height for one size
    // class, indexed 0 to 3.
    constexpr SizeRow sizeRows[] {
        { { 52.0f, 40.0f, 30.0f, 50.0f }, 52, 85 },
        { { 56.0f, 44.0f, 34.0f, 54.0f }, 56, 89 },
        { { 64.0f, 52.0f, 42.0f, 62.0f }, 64, 97 },
        { { 88.0f, 76.0f, 62.0f, 88.0f }, 96, 138 },
    };

    // Any size class outside 0..3 falls back to row 1 rather than reading past the table.
    const SizeRow& sizeRow (int sizeClass)
    {
        return sizeRows[sizeClass >= 0 && sizeClass <= 3 ? sizeClass : 1];
    }

    // Angle 0 points straight up and grows clockwise: the quarter turn subtracted maps it onto cos
    // and sin, so angle 0 gives (cx, cy - radius) and π/2 gives (cx + radius, cy).
    juce::Point<float> onCircle (float cx, float cy, float radius, float angle)
    {
        return { cx + radius * std::cos (angle - 0.5f * pi), cy + radius * std::sin (angle - 0.5f * pi) };
    }

    // Arcs shorter than a millionth of a radian are skipped, which happens whenever a value or
    // amount sits exactly on the arc's start, such as a bipolar knob at its centre.
    void strokeArc (juce::Graphics& g, float cx, float cy, float radius, float from, float to, float width)
    {
        if (std::abs (to - from) < 1.0e-6f)
            return;

        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);
        g.strokePath (arc, juce::PathStrokeType (width));
    }

    juce::Rectangle<float> circle (float cx, float cy, float radius)
    {
        return { cx - radius, cy - radius, 2.0f * radius, 2.0f * radius };
    }

    // The title carries its arrow; the editor's look draws no second one.
    const juce::String& modulateFromTitle()
    {
        static const juce::String title (juce::String::fromUTF8 ("Modulate from \xe2\x96\xb8"));
        return title;
    }
} // namespace

KnobGeometry knobGeometry (int sizeClass)
{
    return sizeRow (sizeClass).geometry;
}

juce::Rectangle<int> knobBoundsFor (int sizeClass)
{
    const auto& row = sizeRow (sizeClass);
    return { 0, 0, row.width, row.height };
}

// Scales the row's diameters by dialSide / knobSize, so a widget squeezed below the row's dial
// size shrinks every radius by the same factor. Text takes what is left below the dial: with a
// dial side of 56 and a height of 89, the gap is 4, text starts at 60, and the caption gets 12 and
// the value 13 of the 29 pixels left.
KnobLayout knobLayout (int sizeClass, int width, int height)
{
    const auto geometry = knobGeometry (sizeClass);
    const auto w = (float) width;
    const auto h = (float) height;

    KnobLayout l {};
    l.dialSide = juce::jmin (h, w, geometry.knobSize);
    const auto k = l.dialSide / geometry.knobSize;
    l.x0 = (w - l.dialSide) / 2.0f;
    l.y0 = 0.0f;
    l.cx = l.x0 + l.dialSide / 2.0f;
    l.cy = l.dialSide / 2.0f;
    l.trackRadius = k * geometry.trackDiameter / 2.0f;
    l.capRadius = k * geometry.capDiameter / 2.0f;
    l.ringRadius = k * geometry.modRingDiameter / 2.0f;

    // The gap shrinks to zero when the height leaves no room below the dial, so textHeight never
    // goes negative.
    const auto gap = juce::jmin (h - l.dialSide, 4.0f);
    l.textTop = l.dialSide + gap;
    const auto textHeight = h - l.dialSide - gap;
    l.captionHeight = juce::jmin (textHeight, 12.0f);
    l.valueHeight = juce::jmin (textHeight - l.captionHeight, 13.0f);
    return l;
}

//==============================================================================
KnobWidget::KnobWidget (int sizeClassToUse, bool isBipolar, bool isModulated)
    : sizeClass (sizeClassToUse),
      bipolar (isBipolar),
      modulated (isModulated),
      textFormatter (defaultFormatter)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setRotaryParameters (startAngle, endAngle, true);

    // A value drag keeps JUCE's rotary drag: the whole range in 250 pixels
    // of up-and-right movement.

    // No key turns a value drag into JUCE's velocity drag (which would hide
    // the pointer): with ctrl held the knob drags as without it.
    setVelocityModeParameters (1.0, 1, 0.0, false,
                               juce::ModifierKeys::Flags (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));

    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);

    // The size row's default bounds give only the initial size; knobLayout and paint adapt to
    // whatever size a parent sets later.
    const auto bounds = knobBoundsFor (sizeClass);
    setSize (bounds.getWidth(), bounds.getHeight());
}

KnobWidget::~KnobWidget()
{
    follower.reset();
    pulseTimer.stopTimer();
}

juce::String KnobWidget::defaultFormatter (double value)
{
    return juce::String (value, 2);
}

void KnobWidget::setLabel (const juce::String& text)
{
    caption = text;
    setTitle (text);
    repaint();
}

void KnobWidget::setTooltipText (const juce::String& text)
{
    setTooltip (text);
    setHelpText (text);
}

void KnobWidget::setTextFormatter (std::function<juce::String (double)> formatter)
{
    // An empty formatter falls back to defaultFormatter, so paint can always call textFormatter.
    textFormatter = formatter ? std::move (formatter) : std::function<juce::String (double)> (defaultFormatter);
    repaint();
}

void KnobWidget::hideText()
{
    showsText = false;
    repaint();
}

void KnobWidget::setModTarget()
{
    modTarget = true;
}

void KnobWidget::setModulated (bool isModulated)
{
    if (modulated != isModulated)
    {
        modulated = isModulated;
        repaint();
    }
}

void KnobWidget::setFollower (std::unique_ptr<Follower> newFollower)
{
    follower = std::move (newFollower);
}

void KnobWidget::setLearning (bool isLearning)
{
    learning = isLearning;

    if (isLearning)
    {
        pulseTimer.startTimer (pulseIntervalMs);
    }
    else
    {
        pulseTimer.stopTimer();
        // Resetting the phase makes the next learn pulse start from the same brightness.
        pulsePhase = 0.0f;
    }

    repaint();
}

void KnobWidget::setModulationSources (const juce::StringArray& names, std::function<bool (int)> modulateFrom)
{
    sourceNames = names;
    onModulateFrom = std::move (modulateFrom);
}

void KnobWidget::setOnSourceDropped (std::function<bool (int)> callback)
{
    onSourceDropped = std::move (callback);
}

void KnobWidget::setModulationMenuCallbacks (std::function<juce::String()> tooltip, std::function<void()> removeModulation)
{
    tooltipProvider = std::move (tooltip);
    onRemoveModulation = std::move (removeModulation);
}

void KnobWidget::setModAmountCallbacks (std::function<float()> get, std::function<void()> begin,
                                        std::function<void (float)> set, std::function<void()> end)
{
    getModAmount = std::move (get);
    beginModAmountGesture = std::move (begin);
    setModAmount = std::move (set);
    endModAmountGesture = std::move (end);
}

void KnobWidget::setOnMidiLearn (std::function<void()> callback)
{
    onMidiLearn = std::move (callback);
}

void KnobWidget::setLearnQuery (std::function<bool()> query)
{
    learnQuery = std::move (query);
}

void KnobWidget::setOnRevealInMatrix (std::function<void()> callback)
{
    onRevealInMatrix = std::move (callback);
}

// Ring hits need a modulated knob and both amount callbacks. For example, with a ring radius of
// 25, a press 28 pixels from the centre lies 3 pixels off the ring and counts.
bool KnobWidget::isNearModRing (juce::Point<float> position) const
{
    if (! modulated || ! getModAmount || ! setModAmount)
        return false;

    const auto l = knobLayout (sizeClass, getWidth(), getHeight());
    const auto distance = position.getDistanceFrom ({ l.cx, l.cy });
    return std::abs (distance - l.ringRadius) <= ringHitDistance;
}

// A learn query, when set, overrides the flag held here, so a learn state ended elsewhere is seen
// by the menu and by pulseTick.
bool KnobWidget::isLearningNow() const
{
    return learnQuery ? learnQuery() : learning;
}

//==============================================================================
juce::PopupMenu KnobWidget::buildContextMenu() const
{
    juce::PopupMenu menu;

    // Source item ids run up from firstSourceItem in the order of sourceNames; handleMenuResult
    // turns them back into 1-based source numbers.
    if (! sourceNames.isEmpty() && onModulateFrom)
    {
        juce::PopupMenu sources;

        for (int i = 0; i < sourceNames.size(); ++i)
            sources.addItem (firstSourceItem + i, sourceNames[i]);

        const auto tooltip = tooltipProvider ? tooltipProvider() : juce::String();

        // Remove modulation is offered only when the tooltip provider yields text, and that text
        // then heads the menu.
        if (tooltip.isNotEmpty())
        {
            menu.addSectionHeader (tooltip);
            menu.addSubMenu (modulateFromTitle(), sources);

            if (onRemoveModulation)
                menu.addItem (removeModulationItem, "Remove modulation");

            menu.addSeparator();
        }
        else
        {
            menu.addSubMenu (modulateFromTitle(), sources);
        }
    }

    if (onMidiLearn)
        menu.addItem (midiLearnItem, isLearningNow() ? "Cancel MIDI learn" : "MIDI learn");

    menu.addItem (resetItem, "Reset to default");
    menu.addItem (copyItem, "Copy value");
    menu.addItem (pasteItem, "Paste value");

    if (onRevealInMatrix)
    {
        menu.addSeparator();
        menu.addItem (revealItem, "Reveal in matrix");
    }

    return menu;
}

void KnobWidget::showContextMenu()
{
    showMenuFor (buildContextMenu(), *this, [this] (int result)
    {
        if (result != 0)
            handleMenuResult (result);
    });
}

void KnobWidget::handleMenuResult (int itemId)
{
    // Source items are checked before the switch, so item firstSourceItem + 2 becomes source 3.
    // The knob is marked modulated only when the callback accepts.
    if (itemId >= firstSourceItem && itemId < firstSourceItem + sourceNames.size())
    {
        if (onModulateFrom && onModulateFrom (itemId - (firstSourceItem - 1)))
            modulated = true;

        repaint();
        return;
    }

    switch (itemId)
    {
        case midiLearnItem:
            if (onMidiLearn)
                onMidiLearn();
            break;

        case resetItem:
            setValueAsGesture (getDoubleClickReturnValue());
            break;

        case copyItem:
            juce::SystemClipboard::copyTextToClipboard (juce::String (getValue()));
            break;

        case pasteItem:
        {
            const auto text = juce::SystemClipboard::getTextFromClipboard();

            if (text.isEmpty())
                break;

            // "nan" and "inf" read as numbers; they are no value to set.
            const auto value = text.getDoubleValue();

            if (std::isfinite (value))
                setValueAsGesture (value);

            break;
        }

        case revealItem:
            if (onRevealInMatrix)
                onRevealInMatrix();
            break;

        case removeModulationItem:
            if (onRemoveModulation)
            {
                onRemoveModulation();
                modulated = false;
                repaint();
            }
            break;

        default:
            break;
    }
}

void KnobWidget::setValueAsGesture (double newValue)
{
    // The drag notification makes the slider's attachment bracket the write
    // in one change gesture.
    const juce::Slider::ScopedDragNotification gesture (*this);
    // sendNotificationSync runs the value listeners before the drag notification ends, so the
    // write lands inside the gesture that object opens and closes.
    setValue (newValue, juce::sendNotificationSync);
}

//==============================================================================
void KnobWidget::pulseTick()
{
    // When learning has ended elsewhere, the pulse stops itself through setLearning(false).
    if (! isLearningNow())
    {
        setLearning (false);
        return;
    }

    // One cycle takes 30 ticks; the phase wraps once it passes 1, so 1.0333 becomes 0.0333.
    pulsePhase += 1.0f / 30.0f;

    if (pulsePhase > 1.0f)
        pulsePhase -= 1.0f;

    repaint();
}

int KnobWidget::sourceOfDescription (const juce::var& description)
{
    // Integers pass through unchanged, so callers still range-check them. Strings map by their
    // position in ids, from velocity as 1 to dcw2Env as 7, and anything else gives 0.
    if (description.isInt() || description.isInt64())
        return (int) description;

    if (! description.isString())
        return 0;

    static constexpr const char* ids[] { "velocity", "key", "modwheel", "aftertouch", "lfo1", "dcw1Env", "dcw2Env" };
    const auto text = description.toString();

    for (int i = 0; i < numSources; ++i)
        if (text == ids[i])
            return i + 1;

    return 0;
}

//==============================================================================
void KnobWidget::mouseEnter (const juce::MouseEvent& e)
{
    hovered = true;
    repaint();
    juce::Slider::mouseEnter (e);
}

void KnobWidget::mouseExit (const juce::MouseEvent& e)
{
    hovered = false;
    repaint();
    juce::Slider::mouseExit (e);
}

void KnobWidget::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        showContextMenu();
        return;
    }

    // A ring press takes the mouse without calling the slider's mouseDown, so the value is not
    // dragged; the start amount is clamped to -1..1 before use.
    if (isNearModRing (e.position))
    {
        pressed = modAmountDragging = true;
        dragStartAmount = juce::jlimit (-1.0f, 1.0f, getModAmount());
        dragStartY = juce::roundToInt (e.position.y);

        if (beginModAmountGesture)
            beginModAmountGesture();

        repaint();
        return;
    }

    pressed = true;
    repaint();
    juce::Slider::mouseDown (e);
}

void KnobWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (modAmountDragging)
    {
        // Upward movement raises the amount from its value at the press: starting at 0.2, 30
        // pixels up gives 0.5, or 0.275 with shift or ctrl, clamped to -1..1.
        const auto step = (e.mods.isShiftDown() || e.mods.isCtrlDown()) ? fineRingDragStep : ringDragStep;
        const auto amount = juce::jlimit (-1.0f, 1.0f, dragStartAmount + ((float) dragStartY - e.position.y) * step);

        if (setModAmount)
            setModAmount (amount);

        repaint();
        return;
    }

    // Only an enabled knob passes the drag on to the slider.
    if (isEnabled())
        juce::Slider::mouseDrag (e);
}

void KnobWidget::mouseUp (const juce::MouseEvent& e)
{
    // pressed is cleared on both paths, so the hot colour and the halo end with any release.
    pressed = false;

    // A ring drag closes its amount gesture and keeps the release from the slider, which never saw
    // the press.
    if (modAmountDragging)
    {
        modAmountDragging = false;

        if (endModAmountGesture)
            endModAmountGesture();

        repaint();
        return;
    }

    repaint();
    juce::Slider::mouseUp (e);
}

void KnobWidget::mouseDoubleClick (const juce::MouseEvent&)
{
    // The slider's own double-click handling would only repeat this write in
    // a second, empty gesture.
    setValueAsGesture (getDoubleClickReturnValue());
}

void KnobWidget::focusGained (FocusChangeType)
{
    repaint();
}

void KnobWidget::focusLost (FocusChangeType)
{
    repaint();
}

void KnobWidget::resized()
{
    juce::Slider::resized();
}

//==============================================================================
bool KnobWidget::isInterestedInDragSource (const SourceDetails& details)
{
    const auto source = sourceOfDescription (details.description);
    // Only knobs marked by setModTarget accept drops, and only of descriptions naming sources 1 to
    // 7.
    return modTarget && source >= 1 && source <= numSources;
}

void KnobWidget::itemDragEnter (const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void KnobWidget::itemDragExit (const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void KnobWidget::itemDropped (const SourceDetails& details)
{
    // dragOver is cleared first, so the drop highlight goes even when the callback rejects the
    // source.
    dragOver = false;
    const auto source = sourceOfDescription (details.description);

    if (onSourceDropped && source >= 1 && source <= numSources && onSourceDropped (source))
        modulated = true;

    repaint();
}

//==============================================================================
void KnobWidget::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto l = knobLayout (sizeClass, w, h);
    const auto D = l.dialSide;
    // Proportions 0 to 1 map onto the sweep, so 0.5 gives 1.25π + 0.75π = 2π, straight up.
    const auto proportion = (float) valueToProportionOfLength (getValue());
    const auto valueAngle = startAngle + proportion * sweep;

    // Halo.
    if (hovered || pressed || dragOver)
    {
        // The halo sits 2 pixels inside the dial, with its side clamped at zero for a dial under 4
        // pixels.
        const auto side = juce::jmax (D - 4.0f, 0.0f);
        const juce::Rectangle<float> halo (l.x0 + 2.0f, l.y0 + 2.0f, side, side);
        g.setColour (dragOver ? Palette::accentWash : Palette::hoverWash);
        g.fillEllipse (halo);

        if (dragOver)
        {
            g.setColour (Palette::modBlue);
            g.drawEllipse (halo, 1.5f);
        }
        else
        {
            g.setColour (Palette::hairline.withAlpha ((juce::uint8) 0xA6));
            g.drawEllipse (halo, 1.0f);
        }
    }

    // Modulation ring.
    if (modulated || dragOver)
    {
        g.setColour (dragOver ? Palette::modBlue : Palette::modBlue.withAlpha ((juce::uint8) 0x73));
        g.drawEllipse (circle (l.cx, l.cy, l.ringRadius), dragOver ? 1.5f : 1.0f);
    }

    if (modulated)
    {
        if (getModAmount)
        {
            const auto amount = juce::jlimit (-1.0f, 1.0f, getModAmount());
            // Amount -1..1 maps onto the same sweep as the value, and the arc runs between that
            // angle and the top. Amount 0 draws nothing, and amount 1 runs from the top to 4:30.
            const auto amountAngle = (amount + 1.0f) / 2.0f * sweep + startAngle;
            g.setColour (Palette::modBlue.withAlpha ((juce::uint8) (modAmountDragging ? 0xFF : 0xB8)));
            strokeArc (g, l.cx, l.cy, l.ringRadius, juce::jmin (amountAngle, topAngle), juce::jmax (amountAngle, topAngle),
                       modAmountDragging ? 2.25f : 1.75f);
        }

        // The dot at the sweep's start marks a modulated knob even when no amount callback is set.
        const auto dot = onCircle (l.cx, l.cy, l.ringRadius, startAngle);
        g.setColour (Palette::modBlue);
        g.fillEllipse (dot.x - 2.0f, dot.y - 2.0f, 4.0f, 4.0f);
    }

    // Track.
    g.setColour (Palette::hairline);
    strokeArc (g, l.cx, l.cy, l.trackRadius, startAngle, endAngle, 1.5f);

    // Value arc.
    auto arcColour = Palette::accent;

    if (! isEnabled())
        arcColour = Palette::accent.withAlpha ((juce::uint8) 0x80);
    else if (pressed)
        arcColour = Palette::hot;
    else if (hovered)
        arcColour = Palette::accent.brighter (0.1f);

    if (learning)
    {
        // f swings between 0.5 and 1 over a cycle, reaching 1 at phase 0.25 and 0.5 at 0.75, so
        // the arc's alpha dips to half.
        const auto f = (std::sin (2.0f * pi * pulsePhase) * 0.5f + 0.5f) * 0.5f + 0.5f;
        arcColour = arcColour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) arcColour.getAlpha() * f)));
    }

    g.setColour (arcColour);

    // A bipolar arc grows from the top towards the value; a unipolar one grows from the sweep's
    // start.
    if (bipolar)
        strokeArc (g, l.cx, l.cy, l.trackRadius, juce::jmin (valueAngle, topAngle), juce::jmax (valueAngle, topAngle), 1.5f);
    else
        strokeArc (g, l.cx, l.cy, l.trackRadius, startAngle, valueAngle, 1.5f);

    // Cap.
    const auto capBounds = circle (l.cx, l.cy, l.capRadius);
    g.setColour ((hovered || pressed) ? Palette::surface.brighter (0.08f) : Palette::surface);
    g.fillEllipse (capBounds);
    g.setColour (Palette::hairline);
    g.drawEllipse (capBounds, 0.5f);

    if (bipolar)
    {
        g.setColour (Palette::textSecondary);
        // A short tick at the top of the track marks a bipolar knob's centre.
        g.fillRoundedRectangle (l.cx - 1.0f, l.cy - l.trackRadius, 2.0f, 5.0f, 1.0f);
    }

    // Pointer: not rotated, just placed at the value angle.
    {
        const auto pointerW = bipolar ? 3.0f : 5.0f;
        const auto pointerH = bipolar ? 6.0f : 5.0f;
        // Placing the pointer's centre half its height inside the cap radius keeps it within the
        // cap's edge.
        const auto centre = onCircle (l.cx, l.cy, l.capRadius - pointerH / 2.0f, valueAngle);
        g.setColour (Palette::textBright);
        g.fillRoundedRectangle (juce::Rectangle<float> (pointerW, pointerH).withCentre (centre), 1.0f);
    }

    if (juce::Component::getCurrentlyFocusedComponent() == this)
    {
        // The dial fills the knob's width and top, so the outline around it
        // is pulled inside the knob's own bounds, where all four sides show.
        const auto outline = juce::Rectangle<float> (l.x0 - 2.0f, l.y0 - 2.0f, juce::jmax (D + 4.0f, 0.0f), juce::jmax (D + 4.0f, 0.0f))
                                 .getIntersection (getLocalBounds().toFloat().reduced (focusOutlineWidth / 2.0f));

        if (! outline.isEmpty())
        {
            g.setColour (Palette::accentBright);
            g.drawRoundedRectangle (outline, 4.0f, focusOutlineWidth);
        }
    }

    if (! showsText)
        return;

    if (caption.isNotEmpty())
    {
        g.setFont (makeFont (6));
        g.setColour (Palette::textPrimary);
        g.drawText (caption.toUpperCase(),
                    juce::Rectangle<int> (0, juce::roundToInt (l.textTop), w, juce::roundToInt (l.captionHeight)),
                    juce::Justification::centred, true);
    }

    const auto value = getValue();
    // A bipolar knob compares with 0 and shows a fixed placeholder there. Any other knob compares
    // with its double-click return value. At the reference, the text is drawn in the secondary
    // colour.
    const auto reference = bipolar ? 0.0 : getDoubleClickReturnValue();
    const auto atReference = std::abs (value - reference) < 1.0e-6;
    const auto text = (bipolar && atReference) ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94"))
                                               : textFormatter (value);

    g.setFont (makeFont (5));
    g.setColour (atReference ? Palette::textSecondary : Palette::textBright);
    g.drawText (text,
                juce::Rectangle<int> (0, juce::roundToInt (l.textTop + l.captionHeight), w, juce::roundToInt (l.valueHeight)),
                juce::Justification::centred, true);

    if (! isEnabled())
    {
        // Drawn after the text, so the wash covers the caption and value as well as the dial.
        g.setColour (Palette::disabledWash);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.0f);
    }
}

} // namespace vorlaps::ui::widgets
