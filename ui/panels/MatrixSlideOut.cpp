/*
 * Shows the modulation matrix as one RoutingRow per slot and keeps each row in step with that
 * slot's source, destination, amount and curve parameters. The constructor builds, wires and
 * refreshes each slot in that order. Wiring attaches the destination box and hangs a ParamListener
 * on each parameter that exists. A parameter change on any thread posts a refreshSlot call to the
 * message thread, guarded by a SafePointer. User actions (source menu, curve cells, clear) only
 * write parameters inside change gestures. The row then updates through that same listener path,
 * not by being set directly.
 */
#include "ui/panels/MatrixSlideOut.h"

#include "engine/ParameterIds.h"
#include "ui/look/Palette.h"
#include "ui/look/PopupMenus.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ModulationAssignment.h"

namespace vorlaps::ui::widgets
{

namespace
{
    // Pixel layout values. With four slots, resized needs 2*16 + 28 + 8 + 4*60 + 3*8 = 332 px of
    // height to show every row in full.
    constexpr int margin = 16;
    constexpr int titleBandHeight = 28;
    constexpr int closeButtonWidth = 28;
    constexpr int rowHeight = 60;
    constexpr int gap = 8;

    // Wrapping the write in begin and end marks it to the host as one discrete user edit rather
    // than part of a drag.
    void writeWithGesture (juce::AudioProcessorParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    // Maps index i of n choices to i / (n - 1), so with 3 choices index 1 gives 0.5. One or no
    // choice gives 0, which avoids dividing by zero, and the clamp pins out-of-range indices to
    // the ends.
    float choiceToNormalised (const juce::AudioParameterChoice& choice, int index)
    {
        const int last = choice.choices.size() - 1;
        return last > 0 ? juce::jlimit (0.0f, 1.0f, (float) index / (float) last) : 0.0f;
    }
} // namespace

//==============================================================================
MatrixSlideOut::ParamListener::ParamListener (juce::AudioProcessorParameter& p, std::function<void()> f)
    : parameter (p), pending (std::move (f))
{
    // Paired with the removal in the destructor. A listener must therefore not outlive its
    // parameter.
    parameter.addListener (this);
}

MatrixSlideOut::ParamListener::~ParamListener()
{
    parameter.removeListener (this);
}

void MatrixSlideOut::ParamListener::parameterValueChanged (int, float)
{
    // May run on the audio thread or a host thread, so it touches no component and only posts.
    pending.post();
}

//==============================================================================
MatrixSlideOut::MatrixSlideOut (VorlapsAudioProcessor& p)
    : processor (p)
{
    titleLabel.setText ("MODULATION MATRIX", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, Palette::textPrimary);
    // Style 2 is a label style, but a Label is not passed through styledText, so the title is
    // written in upper case here.
    titleLabel.setFont (makeFont (2));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    closeButton.setButtonText (juce::String::fromUTF8 ("\xe2\x9c\x95"));
    closeButton.setWantsKeyboardFocus (true);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.setTitle ("Close modulation matrix");
    closeButton.setTooltip ("Close modulation matrix");
    closeButton.setHelpText ("Close the modulation matrix.");
    closeButton.onClick = [this]
    {
        // An empty onClose makes the button do nothing.
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    // buildSlot must come first, because wireSlot attaches to the row's box and refreshSlot reads
    // the row.
    for (int slot = 0; slot < pid::numModSlots; ++slot)
    {
        buildSlot (slot);
        wireSlot (slot);
        refreshSlot (slot);
    }
}

// Members are destroyed in reverse declaration order: first the listeners, then the box
// attachments, then the rows whose boxes they use. Reordering the member declarations would break
// this.
MatrixSlideOut::~MatrixSlideOut() = default;

//==============================================================================
juce::RangedAudioParameter* MatrixSlideOut::slotParameter (const SlotIds& ids, int slot) const
{
    // A slot outside the id table gives null before any lookup. An id the tree does not know also
    // gives null.
    return juce::isPositiveAndBelow (slot, (int) std::size (ids)) ? processor.apvts.getParameter (ids[slot]) : nullptr;
}

juce::AudioParameterChoice* MatrixSlideOut::slotChoice (const SlotIds& ids, int slot) const
{
    // Null when the parameter is missing or is not a choice parameter.
    return dynamic_cast<juce::AudioParameterChoice*> (slotParameter (ids, slot));
}

// Returns null for a missing parameter, so that slot simply gets no listener.
std::unique_ptr<MatrixSlideOut::ParamListener> MatrixSlideOut::refreshOn (juce::AudioProcessorParameter* parameter, int slot)
{
    if (parameter == nullptr)
        return nullptr;

    // The posted call can arrive after the panel is deleted. The SafePointer then turns it into
    // nothing.
    return std::make_unique<ParamListener> (*parameter, [safe = juce::Component::SafePointer<MatrixSlideOut> (this), slot]
    {
        if (safe != nullptr)
            safe->refreshSlot (slot);
    });
}

void MatrixSlideOut::buildSlot (int slot)
{
    auto row = std::make_unique<RoutingRow>();
    // Rows show slot numbers from 1, while slot indices start at 0.
    row->setSlotNumber (slot + 1);
    row->sourceButton.onClick = [this, slot] { showSourceMenu (slot); };

    // Each choice index i gets item id i + 1, because a ComboBox id of 0 means no selection. Empty
    // choice names get no item, so a parameter resting on such an index leaves the box with
    // nothing selected.
    if (auto* destination = slotChoice (pid::modDest, slot))
    {
        row->destinationBox.clear (juce::dontSendNotification);

        for (int i = 0; i < destination->choices.size(); ++i)
            if (destination->choices[i].isNotEmpty())
                row->destinationBox.addItem (destination->choices[i], i + 1);
    }

    // A pick that leaves the parameter as it was writes nothing and so
    // brings no refresh: show the slot again at once, so that an empty slot
    // goes back to "--".
    row->destinationBox.onChange = [this, slot] { refreshSlot (slot); };

    // Curve index 0 is LIN and index 1 is EXP, matching the toggle states set in refreshSlot.
    row->linCell->onClick = [this, slot] { selectCurve (slot, 0); };
    row->expCell->onClick = [this, slot] { selectCurve (slot, 1); };
    row->onClear = [this, slot] { clearSlot (slot); };

    addAndMakeVisible (*row);
    rows[(size_t) slot] = std::move (row);
}

void MatrixSlideOut::wireSlot (int slot)
{
    const auto s = (size_t) slot;

    // Without a destination parameter, the box stays unattached and unlistened.
    if (auto* destination = slotParameter (pid::modDest, slot))
    {
        destinationAttachments[s] = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
            processor.apvts, destination->getParameterID(), rows[s]->destinationBox);
        // The listener is in addition to the attachment, so that a destination change also re-runs
        // the rest of refreshSlot.
        destinationListeners[s] = refreshOn (destination, slot);
    }

    amountListeners[s] = refreshOn (slotParameter (pid::modAmount, slot), slot);
    sourceListeners[s] = refreshOn (slotParameter (pid::modSource, slot), slot);
    curveListeners[s] = refreshOn (slotParameter (pid::matrixCurve, slot), slot);
}

void MatrixSlideOut::refreshSlot (int slot)
{
    // Precondition: slot is in range and its row is already built.
    auto& row = *rows[(size_t) slot];
    const auto& labels = matrix::modSourceShortLabels;

    const auto* source = slotChoice (pid::modSource, slot);
    // A missing source parameter counts as index 0, the empty state.
    const int s = source != nullptr ? source->getIndex() : 0;

    // Clamped to the label table, so an index past its end shows the last label.
    row.setSourceText (labels[juce::jlimit (0, labels.size() - 1, s)]);
    row.setActive (s > 0);
    row.setEmpty (s == 0);

    // A slot that gains a source while its destination stays as it was gets
    // no selection from the box's attachment: show the destination here.
    if (s > 0)
        if (const auto* destination = slotChoice (pid::modDest, slot))
            if (row.destinationBox.getSelectedId() != destination->getIndex() + 1)
                row.destinationBox.setSelectedId (destination->getIndex() + 1, juce::dontSendNotification);

    const auto* amount = slotParameter (pid::modAmount, slot);
    // The stored normalised value is clamped, then converted to the parameter's own units, then
    // clamped to -1..1 for display. For a -1..1 range, a normalised 0.75 shows as 0.5. A missing
    // parameter shows 0.
    const float a = amount != nullptr ? amount->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, amount->getValue())) : 0.0f;
    row.setAmount (juce::jlimit (-1.0f, 1.0f, a));

    const auto* curve = slotChoice (pid::matrixCurve, slot);
    // A missing curve parameter shows as LIN.
    const int c = curve != nullptr ? curve->getIndex() : 0;
    row.linCell->setToggleState (c == 0, juce::dontSendNotification);
    row.expCell->setToggleState (c == 1, juce::dontSendNotification);

    repaint();
}

// Item ids are j + 1, because a menu result of 0 means dismissed. Each item does its own write
// through its action, so showSourceMenu ignores the result.
juce::PopupMenu MatrixSlideOut::buildSourceMenu (int slot)
{
    juce::PopupMenu menu;
    auto* source = slotChoice (pid::modSource, slot);

    if (source == nullptr)
        return menu;

    const auto& labels = matrix::modSourceShortLabels;
    const int current = source->getIndex();

    for (int j = 0; j < labels.size(); ++j)
    {
        juce::PopupMenu::Item item (labels[j]);
        item.itemID = j + 1;
        item.isEnabled = true;
        item.isTicked = j == current;
        item.action = [safe = juce::Component::SafePointer<MatrixSlideOut> (this), source, j]
        {
            // Only the panel is checked before writing. The captured source pointer is used as it
            // stands.
            if (safe != nullptr)
                writeWithGesture (*source, choiceToNormalised (*source, j));
        };
        menu.addItem (std::move (item));
    }

    return menu;
}

void MatrixSlideOut::showSourceMenu (int slot)
{
    // Leaves without opening anything rather than showing an empty menu.
    if (slotChoice (pid::modSource, slot) == nullptr)
        return;

    showMenuFor (buildSourceMenu (slot), rows[(size_t) slot]->sourceButton, [] (int) {});
}

void MatrixSlideOut::clearSlot (int slot)
{
    // Normalised 0 is the first source choice, which is the empty state. The destination and curve
    // are kept.
    if (auto* source = slotParameter (pid::modSource, slot))
        writeWithGesture (*source, 0.0f);

    if (auto* amount = slotParameter (pid::modAmount, slot))
        writeWithGesture (*amount, amount->convertTo0to1 (0.0f));
}

void MatrixSlideOut::selectCurve (int slot, int curve)
{
    auto* parameter = slotChoice (pid::matrixCurve, slot);

    // An unchanged curve writes nothing, so re-clicking the lit cell opens no gesture.
    if (parameter == nullptr || parameter->getIndex() == curve)
        return;

    writeWithGesture (*parameter, choiceToNormalised (*parameter, curve));
}

//==============================================================================
void MatrixSlideOut::resized()
{
    // Clamped so that a panel smaller than its margins lays out zero-sized areas rather than
    // negative ones.
    const int innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    const int innerHeight = juce::jmax (getHeight() - 2 * margin, 0);
    juce::Rectangle<int> area (margin, margin, innerWidth, innerHeight);

    auto top = area.removeFromTop (titleBandHeight);
    closeButton.setBounds (top.removeFromRight (closeButtonWidth));
    titleLabel.setBounds (top);

    area.removeFromTop (gap);

    for (int slot = 0; slot < pid::numModSlots; ++slot)
    {
        // Rows are always built in the constructor, but a null row would still keep its band empty
        // here.
        if (rows[(size_t) slot] != nullptr)
            rows[(size_t) slot]->setBounds (area.removeFromTop (rowHeight));

        // Gaps go only between rows, so none is taken after the last one.
        if (slot + 1 < pid::numModSlots)
            area.removeFromTop (gap);
    }
}

void MatrixSlideOut::paint (juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();

    g.setColour (Palette::panel);
    g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    g.setColour (Palette::hairline);
    // The half-pixel offset and the 1 px shrink place the 1 px outline on whole pixels inside the
    // bounds.
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0), 4.0f, 1.0f);
}

} // namespace vorlaps::ui::widgets
