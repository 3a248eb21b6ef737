#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/VoiceScope.h"

#include <array>
#include <memory>

class VorlapsAudioProcessor;

namespace vorlaps::ui::widgets
{

class ChoiceDropdown;
class SourceChip;
class ValueChip;

// The filter section: the voice scope above, then the filter's model,
// response picture and chips in a panel of their own.
class VoiceFilterPanel : public juce::Component
{
public:
    VoiceFilterPanel (juce::AudioProcessorValueTreeState& tree, VorlapsAudioProcessor& processor);
    ~VoiceFilterPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& tree;
    std::unique_ptr<VoiceScope> scope;
    std::unique_ptr<FilterResponseStrip> responseStrip;
    std::unique_ptr<ChoiceDropdown> modelDropdown;
    std::unique_ptr<ValueChip> onChip;
    std::unique_ptr<ValueChip> cutoffChip;
    std::unique_ptr<ValueChip> resoChip;
    std::unique_ptr<ValueChip> envChip;
    std::unique_ptr<ValueChip> attackChip;
    std::unique_ptr<ValueChip> decayChip;
    std::unique_ptr<ValueChip> sustainChip;
    std::unique_ptr<ValueChip> releaseChip;

private:
    // The top of the panel below the scope.
    int panelTop() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceFilterPanel)
};

// The drive stage: mode, curve picture, on switch and amount.
class DriveCard : public juce::Component
{
public:
    explicit DriveCard (juce::AudioProcessorValueTreeState& tree);
    ~DriveCard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& tree;
    std::unique_ptr<ChoiceDropdown> modeDropdown;
    std::unique_ptr<DriveThumbnail> thumbnail;
    std::unique_ptr<ValueChip> onChip;
    std::unique_ptr<ValueChip> amountChip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveCard)
};

// The LFO: its source chip, preview, rate, depth, shape and tempo sync.
class LfoCard : public juce::Component
{
public:
    explicit LfoCard (juce::AudioProcessorValueTreeState& tree);
    ~LfoCard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& tree;
    std::unique_ptr<SourceChip> sourceChip;
    std::unique_ptr<LfoPreviewStrip> previewStrip;
    std::unique_ptr<ValueChip> rateChip;
    std::unique_ptr<ValueChip> depthChip;
    std::unique_ptr<ChoiceDropdown> shapeDropdown;
    std::unique_ptr<ValueChip> syncChip;
    std::unique_ptr<ValueChip> bpmChip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoCard)
};

// The source chips of the two DCW envelopes.
class EnvelopeSourceList : public juce::Component
{
public:
    explicit EnvelopeSourceList (juce::AudioProcessorValueTreeState& tree);
    ~EnvelopeSourceList() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::unique_ptr<SourceChip> dcw1Chip;
    std::unique_ptr<SourceChip> dcw2Chip;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeSourceList)
};

// The source chips of what the player does: velocity, key, mod wheel and
// aftertouch.
class MidiSourceGrid : public juce::Component
{
public:
    explicit MidiSourceGrid (juce::AudioProcessorValueTreeState& tree);
    ~MidiSourceGrid() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::array<std::unique_ptr<SourceChip>, 4> chips;   // VEL, KEY, MOD W, A.T.

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiSourceGrid)
};

} // namespace vorlaps::ui::widgets
