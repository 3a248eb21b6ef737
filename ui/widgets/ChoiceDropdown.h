#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vorlaps::ui::widgets
{

// The drop-down list of a choice parameter: its choice names in capitals,
// kept in step with the parameter by JUCE's combo-box attachment.
class ChoiceDropdown : public juce::Component
{
public:
    // name: a short phrase such as "Filter model", used as the title and
    // tooltip.
    ChoiceDropdown (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, const juce::String& name);
    ~ChoiceDropdown() override;

    void resized() override;

    // The width that fits the widest item, the margins and the chevron.
    int preferredWidth() const;

    juce::ComboBox combo;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceDropdown)
};

} // namespace vorlaps::ui::widgets
