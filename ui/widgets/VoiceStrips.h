#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/DragGesture.h"
#include "ui/widgets/PostOnce.h"

#include <memory>

namespace vorlaps::ui::widgets
{

class ChoiceDropdown;
class KnobWidget;
class ValueChip;

// The noise source: colour, level, and how much of it goes in before or
// after the filter.
class NoiseStrip : public juce::Component
{
public:
    // The PRE-POST bar of the noise routing amount.
    class RoutingBar : public juce::Component
    {
    public:
        explicit RoutingBar (NoiseStrip& s) : strip (&s) {}

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;

        NoiseStrip* strip;
        float value = 0.0f;

    private:
        void writeFromMouse (const juce::MouseEvent& e);

        DragGesture gesture;   // one per drag; closed by its own destructor when the bar goes mid-drag
    };

    // Refreshes the bar, on the message thread, when the routing changes.
    class RoutingListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit RoutingListener (NoiseStrip& s);
        void parameterChanged (const juce::String& parameterId, float newValue) override;

    private:
        PostOnce pending;   // made here, on the message thread
    };

    explicit NoiseStrip (juce::AudioProcessorValueTreeState& tree);
    ~NoiseStrip() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refreshRouting();

    juce::AudioProcessorValueTreeState& tree;
    std::unique_ptr<ChoiceDropdown> colourDropdown;
    std::unique_ptr<RoutingBar> routingBar;
    std::unique_ptr<RoutingListener> routingListener;
    std::unique_ptr<KnobWidget> levelKnob;
    std::unique_ptr<ValueChip> levelChip;
    std::unique_ptr<juce::SliderParameterAttachment> levelAttachment;

private:
    juce::Rectangle<int> titleArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoiseStrip)
};

// The sub oscillator's level, an octave below the first oscillator.
class SubStrip : public juce::Component
{
public:
    explicit SubStrip (juce::AudioProcessorValueTreeState& tree);
    ~SubStrip() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& tree;
    std::unique_ptr<KnobWidget> levelKnob;
    std::unique_ptr<ValueChip> levelChip;
    std::unique_ptr<juce::SliderParameterAttachment> levelAttachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubStrip)
};

// A sideways bipolar slider for the second oscillator's detune in cents,
// with its value in a chip at the right end.
class DetuneBar : public juce::Component
{
public:
    // Repaints the bar, on the message thread, when the detune changes.
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (DetuneBar& b);
        void parameterChanged (const juce::String& parameterId, float newValue) override;

    private:
        PostOnce pending;   // made here, on the message thread
    };

    explicit DetuneBar (juce::AudioProcessorValueTreeState& tree);
    ~DetuneBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    void beginInlineEdit();
    void commitInlineEdit();
    void cancelInlineEdit();

    double currentCents() const;
    void setCents (double cents);

    // "0 ¢", "+7 ¢", "-12 ¢".
    static juce::String formatCents (double cents);

    juce::AudioProcessorValueTreeState& tree;
    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<ParamListener> listener;
    std::unique_ptr<ValueChip> chip;
    std::unique_ptr<juce::TextEditor> inlineEditor;
    bool dragging = false;
    double dragStartValue = 0.0;
    int dragStartX = 0;
    DragGesture gesture;   // closed by its own destructor when the bar goes mid-drag

private:
    juce::Rectangle<int> inlineFieldBounds() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetuneBar)
};

} // namespace vorlaps::ui::widgets
