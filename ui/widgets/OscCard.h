#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/EnvelopeRow.h"
#include "ui/widgets/PostOnce.h"

#include <array>
#include <memory>

class VorlapsAudioProcessor;

namespace vorlaps::ui::widgets
{

class KnobWidget;
class ValueChip;

// The icon of a wave (0 saw ... 8 pwm) in a 28 x 9 box; any other index
// gives the saw's. Built once and shared.
const juce::Path& waveIconPath (int wave);

// The tooltip text of a wave; empty for an index outside 0 to 8.
juce::String waveDescription (int wave);

// The small toggle button that selects one wave of an oscillator.
class WaveCell : public juce::Button
{
public:
    explicit WaveCell (int wave);
    ~WaveCell() override = default;

    const int wave;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveCell)
};

// The panel of one phase-distortion oscillator: wave cells, the DCW
// envelope with its chips, and the DCW, LEVEL and DRIFT knobs.
class OscCard : public juce::Component
{
public:
    // Refreshes the wave cells, on the message thread, when the wave changes.
    class WaveListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit WaveListener (OscCard& c);
        void parameterChanged (const juce::String& parameterId, float newValue) override;

    private:
        PostOnce pending;   // made here, on the message thread
    };

    static constexpr int numWaveCells = 8;

    OscCard (VorlapsAudioProcessor& processor, int index);
    ~OscCard() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refreshWaveCells();
    void selectWave (int wave);

    juce::AudioProcessorValueTreeState& tree;
    const int index;
    std::array<std::unique_ptr<WaveCell>, numWaveCells> waveCells;
    int waveGroupId = 0;
    std::unique_ptr<WaveListener> waveListener;

    // The picture of the DCW envelope, kept low enough that its own knobs stay hidden.
    std::unique_ptr<AdsrRow> envelopeRow;
    std::array<std::unique_ptr<ValueChip>, 4> envelopeChips;   // A, D, S, R

    std::unique_ptr<KnobWidget> dcwKnob;
    std::unique_ptr<KnobWidget> levelKnob;
    std::unique_ptr<KnobWidget> driftKnob;
    std::array<std::unique_ptr<ValueChip>, 3> knobChips;       // DCW, LVL, DRIFT

    // Declared last, so they go before the knobs: DRIFT, LEVEL, DCW.
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 3> attachments;

private:
    juce::String waveParameterId() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscCard)
};

} // namespace vorlaps::ui::widgets
