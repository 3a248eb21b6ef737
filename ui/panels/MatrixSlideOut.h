#pragma once

#include "engine/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui/widgets/PostOnce.h"
#include "ui/widgets/RoutingRow.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace vorlaps::ui::widgets
{

// The modulation-matrix panel: the four slots of the matrix as four rows,
// each kept in step with its slot's parameters (mod<N>Source, mod<N>Dest,
// mod<N>Amount, matrix<N>Curve). An occupied slot's source is chosen from a
// menu, any slot's destination from its box; the curve cells switch LIN and
// EXP, the clear button empties the slot. Amounts are shown, not edited.
class MatrixSlideOut : public juce::Component
{
public:
    // Posts a function to the message thread whenever its parameter changes,
    // from whatever thread changed it, with one message waiting at a time.
    class ParamListener : public juce::AudioProcessorParameter::Listener
    {
    public:
        ParamListener (juce::AudioProcessorParameter& parameter, std::function<void()> function);
        ~ParamListener() override;

        void parameterValueChanged (int parameterIndex, float newValue) override;
        void parameterGestureChanged (int, bool) override {}

    private:
        juce::AudioProcessorParameter& parameter;
        PostOnce pending;   // made here, on the message thread

        JUCE_DECLARE_NON_COPYABLE (ParamListener)
    };

    explicit MatrixSlideOut (VorlapsAudioProcessor& processor);
    ~MatrixSlideOut() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The source menu of a slot (0 to 3) as its source button shows it: one
    // item per source, OFF first, the current one ticked; each item writes the
    // slot's source inside a change gesture. Empty without the parameter.
    juce::PopupMenu buildSourceMenu (int slot);

    std::function<void()> onClose;

private:
    VorlapsAudioProcessor& processor;

public:
    juce::Label titleLabel;
    juce::TextButton closeButton;
    std::array<std::unique_ptr<RoutingRow>, pid::numModSlots> rows;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>, pid::numModSlots> destinationAttachments;
    std::array<std::unique_ptr<ParamListener>, pid::numModSlots> sourceListeners;
    std::array<std::unique_ptr<ParamListener>, pid::numModSlots> destinationListeners;
    std::array<std::unique_ptr<ParamListener>, pid::numModSlots> amountListeners;
    std::array<std::unique_ptr<ParamListener>, pid::numModSlots> curveListeners;

private:
    void buildSlot (int slot);
    void wireSlot (int slot);
    void refreshSlot (int slot);
    void showSourceMenu (int slot);
    void clearSlot (int slot);
    void selectCurve (int slot, int curve);

    // One of the slot parameters' id tables of engine/ParameterIds.h (index 0 is slot 1).
    using SlotIds = const char* const[pid::numModSlots];
    juce::RangedAudioParameter* slotParameter (const SlotIds& ids, int slot) const;
    juce::AudioParameterChoice* slotChoice (const SlotIds& ids, int slot) const;
    std::unique_ptr<ParamListener> refreshOn (juce::AudioProcessorParameter* parameter, int slot);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixSlideOut)
};

} // namespace vorlaps::ui::widgets
