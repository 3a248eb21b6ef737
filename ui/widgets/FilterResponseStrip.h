#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/DragGesture.h"
#include "ui/widgets/PostOnce.h"

#include <array>
#include <memory>

namespace vorlaps::ui::widgets
{

// The strip under the voice scope: an indicative magnitude response of the
// filter model over 20 Hz to 20 kHz, a second response at the cutoff the
// filter envelope reaches, and the filter envelope as a dashed polyline with
// handles. Dragging the cutoff handle sets cutoff (across) and resonance (up
// and down); dragging an envelope handle up or down sets that stage.
// Listens to its eight parameters and also polls them every 66 ms.
class FilterResponseStrip : public juce::Component,
                            public juce::Timer
{
public:
    // Posts a refresh to the message thread whenever one of the parameters
    // changes, from whatever thread changed it.
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (FilterResponseStrip& s);
        void parameterChanged (const juce::String& parameterID, float newValue) override;

        FilterResponseStrip* strip;

    private:
        PostOnce pending;   // made here, on the message thread
    };

    enum Param { cutoff, reso, envAmount, model, attack, decay, sustain, release, numParams };
    enum DragTarget { none, cutoffHandle, attackHandle, decayHandle, sustainHandle, releaseHandle };

    static const std::array<const char*, numParams> parameterIds;

    explicit FilterResponseStrip (juce::AudioProcessorValueTreeState& tree);
    ~FilterResponseStrip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Rebuilds what is out of date and repaints; nothing when nothing changed.
    void refresh();

    // The drawn magnitude (linear) of `filterModel` index m at a frequency.
    static float responseMagnitude (float frequency, float cutoffHz, float resonance, int m) noexcept;

    void computeResponseCurve (juce::Path& path, float cutoffHz, float resonance, int m) const;
    std::array<juce::Point<float>, 4> envelopeHandlePoints() const;
    juce::Point<float> cutoffHandlePoint() const;

    // Mappings of the plot area.
    float frequencyToX (float frequency) const noexcept;
    float xToFrequency (float x) const noexcept;
    float decibelsToY (float dB) const noexcept;

    juce::AudioProcessorValueTreeState* state;
    std::unique_ptr<ParamListener> listener;
    std::array<juce::RangedAudioParameter*, numParams> params {};
    std::array<float, numParams> lastValues;
    juce::Path responsePath;
    juce::Path envelopePath;
    int dragTarget = none;
    juce::Point<int> pressPosition;
    float dragStartValue = 0.0f;
    juce::Rectangle<int> plotArea;
    juce::Rectangle<int> labelRow;   // the frequency labels, below the plot and the handles
    DragGesture gesture;   // closed by its own destructor when the strip goes mid-drag

private:
    float normalised (int index) const noexcept;
    float realValue (int index) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FilterResponseStrip)
};

} // namespace vorlaps::ui::widgets
