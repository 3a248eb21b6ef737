#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace vorlaps::ui::widgets
{

class KnobWidget;

// The picture of an ADSR envelope (an oscillator's DCW envelope) drawn from
// its four parameters, polled on a 50 ms timer. Below 52 pixels high it draws
// a compact curve; from 125 up a curve band with four knobs under it; in
// between only its knobs. The knobs turn the four parameters.
class AdsrRow : public juce::Component,
                public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 50;
    static constexpr int compactBelow = 52;    // heights under this draw the compact curve
    static constexpr int fullFrom = 125;       // heights from this draw the curve band and knobs

    AdsrRow (juce::RangedAudioParameter* attack, juce::RangedAudioParameter* decay,
             juce::RangedAudioParameter* sustain, juce::RangedAudioParameter* release);
    ~AdsrRow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    std::array<juce::RangedAudioParameter*, 4> params;          // attack, decay, sustain, release; any may be null
    std::array<std::unique_ptr<KnobWidget>, 4> knobs;           // ATTACK, DECAY, SUSTAIN, RELEASE
    std::array<float, 4> lastValues { -1.0f, -1.0f, -1.0f, -1.0f };   // normalised, at the last tick

    // Declared last, so they go before the knobs.
    std::array<std::unique_ptr<juce::SliderParameterAttachment>, 4> attachments;

private:
    // The part of the row that shows the values: what a tick repaints.
    juce::Rectangle<int> curveArea() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdsrRow)
};

} // namespace vorlaps::ui::widgets
