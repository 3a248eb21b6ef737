/*
 * Builds the synth's top bar: a drawn mark and name, the preset strip, an A/B chip, an octave
 * stepper with its label, and the glide, legato and master controls. The preset strip's actions
 * pass through to the header's own optional callbacks. Glide, legato and master follow their
 * parameters through attachments. The octave chips write the octave choice parameter directly, and
 * a listener updates the label afterwards through a deferred call. resized places the left items
 * at fixed offsets and the rest leftwards from the right edge, collecting the divider positions
 * that paint draws.
 */
#include "ui/Header.h"

#include "engine/ParameterIds.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"

namespace vorlaps::ui
{

namespace
{
    const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

    // The choice index shown as OCT 0, also used when the octave parameter is missing; with it,
    // index 0 reads as OCT minus 2 and index 4 as OCT +2.
    constexpr int defaultOctaveIndex = 2;

    juce::AudioParameterChoice* octaveParameter (juce::AudioProcessorValueTreeState& tree)
    {
        // Null when the tree has no octave parameter or it is not a choice parameter; both callers
        // check.
        return dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (pid::octave));
    }
} // namespace

juce::String octaveLabelText (int index)
{
    if (index == defaultOctaveIndex)
        return "OCT 0";

    if (index < defaultOctaveIndex)
        return "OCT " + minusSign + juce::String (defaultOctaveIndex - index);

    return "OCT +" + juce::String (index - defaultOctaveIndex);
}

//==============================================================================
Header::StepChip::StepChip (const juce::String& name)
    : juce::Button (name)
{
    setSize (28, 28);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Only a chip named exactly +1 is titled as the up step; any other name gets the down title.
    setTitle (name == "+1" ? "Octave up" : "Octave down");
}

void Header::StepChip::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    paintChipBackground (g, bounds, highlighted, down, false, hasKeyboardFocus (false), isEnabled());

    g.setColour (! isEnabled() ? Palette::textDisabled : highlighted ? Palette::textBright : Palette::textPrimary);
    g.setFont (makeFont (6));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}

//==============================================================================
Header::ABChip::ABChip()
{
    setSize (48, 28);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("A/B compare");
    setHelpText ("Switch between the A and B comparison slots.");
}

void Header::ABChip::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void Header::ABChip::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    // Leaving also drops the pressed look, so a press dragged off the chip does not stay drawn as
    // held.
    pressed = false;
    repaint();
}

void Header::ABChip::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    pressed = true;
    // The half under the click is selected: on a 48-point chip, x below 24 picks A, otherwise B.
    showsA = e.getPosition().x < getWidth() / 2;
    repaint();
}

void Header::ABChip::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

bool Header::ABChip::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    if (code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        showsA = ! showsA;
        repaint();
        return true;
    }

    // Left picks A and right picks B; the key is consumed even when that side is already shown, so
    // it does not travel on to other controls.
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        const bool wantA = code == juce::KeyPress::leftKey;

        if (showsA != wantA)
        {
            showsA = wantA;
            repaint();
        }

        return true;
    }

    return false;
}

void Header::ABChip::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const bool focused = hasKeyboardFocus (false);

    paintChipBackground (g, getLocalBounds().toFloat(), hover, pressed, false, focused, isEnabled());

    const juce::Rectangle<float> a (0.0f, 0.0f, (float) juce::jmax (w / 2, 0), (float) h);
    // For an odd width the right half takes the extra point: width 49 gives A 24 points and B 25
    // points starting at x 24.
    const juce::Rectangle<float> b ((float) (w / 2), 0.0f, (float) juce::jmax (w - w / 2, 0), (float) h);
    paintHalf (g, a, "A", showsA);
    paintHalf (g, b, "B", ! showsA);

    g.setColour (Palette::hairline);
    // A one-point divider centred on the split, inset 4 points at top and bottom.
    g.fillRect ((float) (w / 2) - 0.5f, 4.0f, 1.0f, (float) (h - 8));

    if (focused)
    {
        g.setColour (Palette::accentBright);
        g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 2.0f, 2.0f);
    }
}

void Header::ABChip::paintHalf (juce::Graphics& g, juce::Rectangle<float> half, const juce::String& letter,
                                bool selected)
{
    if (selected)
    {
        g.setColour (Palette::accentInk);
        g.fillRoundedRectangle (half, 2.0f);
        g.setColour (Palette::accentPale);
    }
    else
    {
        g.setColour (Palette::textPrimary);
    }

    g.setFont (makeFont (6));
    g.drawText (letter, half.toNearestInt(), juce::Justification::centred, false);
}

//==============================================================================
Header::OctaveListener::OctaveListener (Header& h, juce::AudioProcessorValueTreeState& t)
    : pending ([safe = juce::Component::SafePointer<Header> (&h)]
               {
                   // The label refresh runs only while the header still exists.
                   if (safe != nullptr)
                       safe->refreshOctaveLabel();
               }),
      tree (t)
{
}

Header::OctaveListener::~OctaveListener()
{
    tree.removeParameterListener (pid::octave, this);
}

void Header::OctaveListener::parameterChanged (const juce::String&, float)
{
    // Parameter listeners run on whatever thread changed the parameter, so the label is not
    // touched here; the posted call refreshes it later.
    pending.post();
}

//==============================================================================
Header::Header (juce::AudioProcessorValueTreeState& t)
    : tree (t),
      octaveDown (minusSign + "1"),
      octaveUp ("+1")
{
    // Nothing of the header itself takes keys; a click on it leaves the focus.
    setMouseClickGrabsKeyboardFocus (false);

    addAndMakeVisible (presetStrip);
    // The header's own callbacks are looked up at click time, so they may be set after
    // construction and may stay empty.
    presetStrip.onPrevious = [this] { if (onPrevious) onPrevious(); };
    presetStrip.onNext = [this] { if (onNext) onNext(); };
    presetStrip.onBrowse = [this] { if (onBrowse) onBrowse(); };

    addAndMakeVisible (abChip);

    octaveLabel.setJustificationType (juce::Justification::centred);
    octaveLabel.setColour (juce::Label::textColourId, Palette::textPrimary);
    octaveLabel.setFont (makeFont (6));
    octaveLabel.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (octaveLabel);

    octaveDown.setTooltip ("Octave " + minusSign + "1");
    octaveUp.setTooltip ("Octave +1");
    octaveDown.setHelpText ("Lower the oscillator octave by one step.");
    octaveUp.setHelpText ("Raise the oscillator octave by one step.");
    octaveDown.onClick = [this] { stepOctave (-1); };
    octaveUp.onClick = [this] { stepOctave (1); };
    addAndMakeVisible (octaveDown);
    addAndMakeVisible (octaveUp);

    octaveListener = std::make_unique<OctaveListener> (*this, tree);
    // Registered before the first refresh, so no change made after the label is first set is
    // missed.
    tree.addParameterListener (pid::octave, octaveListener.get());

    refreshOctaveLabel();

    glideKnob = std::make_unique<widgets::KnobWidget> (0, false, false);
    glideKnob->hideText();
    glideKnob->setLabel ("GLIDE");
    glideKnob->setTooltipText (juce::String (juce::CharPointer_UTF8 ("portamento time \xc2\xb7 0 = off")));
    addAndMakeVisible (*glideKnob);
    glideAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, pid::glideTime, *glideKnob);

    legatoButton.setTooltip (juce::String (juce::CharPointer_UTF8 (
        "legato \xe2\x80\x94 retrigger envelopes only on note transitions, not on every note.")));
    legatoButton.setHelpText ("Toggle legato envelope retriggering.");
    addAndMakeVisible (legatoButton);
    legatoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, pid::legato, legatoButton);

    masterKnob = std::make_unique<widgets::KnobWidget> (1, false, false);
    masterKnob->hideText();
    masterKnob->setLabel ("MASTER");
    masterKnob->setTooltipText ("master output gain");
    addAndMakeVisible (*masterKnob);
    masterAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, pid::outputGain, *masterKnob);
}

Header::~Header()
{
    // The listener and the attachments go before the controls they serve.
    octaveListener.reset();
    legatoAttachment.reset();
    masterAttachment.reset();
    glideAttachment.reset();
}

void Header::refreshOctaveLabel()
{
    const auto* octave = octaveParameter (tree);
    // Example: with the octave parameter at index 3 the label reads OCT +1.
    octaveLabel.setText (octaveLabelText (octave != nullptr ? octave->getIndex() : defaultOctaveIndex),
                         juce::dontSendNotification);
}

void Header::stepOctave (int step)
{
    auto* octave = octaveParameter (tree);

    if (octave == nullptr)
        return;

    const auto count = octave->choices.size();
    const auto current = octave->getIndex();
    // Clamped to the choice range; at either end the step changes nothing and no gesture reaches
    // the host, e.g. five choices at index 4 with a step of +1 give target 4.
    const auto target = juce::jlimit (0, count - 1, current + step);

    if (target == current)
        return;

    // The begin/end pair marks the step as one gesture for the host's automation.
    octave->beginChangeGesture();
    octave->setValueNotifyingHost (octave->convertTo0to1 ((float) target));
    octave->endChangeGesture();
}

//==============================================================================
void Header::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto centred = [h] (int height) { return (h - height) / 2; };

    dividerXs.clear();

    // Left-side items sit at fixed x positions, clear of the mark and name that paint draws
    // between x 16 and 112.
    presetStrip.setBounds (128, centred (36), 372, 36);
    dividerXs.push_back (516);

    abChip.setBounds (533, centred (28), 48, 28);

    // Right side, laid out leftwards: for a width of 1100 the master knob sits at x 1028, a
    // divider at 1011, legato at 935, glide at 875, a divider at 858, octave up at 814, octave
    // down at 778 and the label at 714.
    auto x = w - 16;
    masterKnob->setBounds (x - 56, centred (56), 56, 56);
    x -= 72;
    x -= 1;
    dividerXs.push_back (x);

    legatoButton.setBounds (x - 76, centred (28), 60, 28);
    x -= 84;
    glideKnob->setBounds (x - 52, centred (52), 52, 52);
    x -= 68;
    x -= 1;
    dividerXs.push_back (x);

    octaveUp.setBounds (x - 44, centred (28), 28, 28);
    x -= 80;
    octaveDown.setBounds (x, centred (28), 28, 28);
    octaveLabel.setBounds (x - 64, centred (28), 56, 28);
}

void Header::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto c = (float) (h / 2);

    g.setColour (Palette::hairline);
    g.fillRect (0, h - 1, w, 1);

    juce::Path mark;
    // A diamond eight points tall, centred on x 20 and on the vertical middle.
    mark.startNewSubPath (20.0f, c - 4.0f);
    mark.lineTo (24.0f, c);
    mark.lineTo (20.0f, c + 4.0f);
    mark.lineTo (16.0f, c);
    mark.closeSubPath();
    g.setColour (Palette::textBright);
    g.fillPath (mark);

    g.setFont (makeFont (0));
    g.drawText (styledText (0, "VORLAPS"), 34, 0, 78, h, juce::Justification::centredLeft, true);

    g.setColour (Palette::hairline);

    // Each divider is 20 points tall and centred vertically.
    for (const auto x : dividerXs)
        g.fillRect (x, (h - 20) / 2, 1, 20);
}

} // namespace vorlaps::ui
