#pragma once

#include "ui/panels/PresetNavStrip.h"
#include "ui/panels/TabButton.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/PostOnce.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vorlaps::ui
{

// The octave label's text for a choice index of "octave": "OCT 0" at 2,
// "OCT −1" below, "OCT +1" above.
juce::String octaveLabelText (int index);

// The editor's top bar: logo and name, the preset strip, the A/B chip, the
// octave stepper, GLIDE, LEGATO and MASTER. It draws no background of its
// own. The strip's previous, next and browse clicks come out as the header's
// callbacks; everything else goes straight to the parameter tree.
class Header : public juce::Component
{
public:
    // A small square chip with a text, such as "+1".
    class StepChip : public juce::Button
    {
    public:
        explicit StepChip (const juce::String& name);

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    // Two halves, A and B; choosing one changes the chip's picture only.
    class ABChip : public juce::Component
    {
    public:
        ABChip();

        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;

        bool showsA = true;
        bool hover = false;
        bool pressed = false;

    private:
        void paintHalf (juce::Graphics& g, juce::Rectangle<float> half, const juce::String& letter, bool selected);
    };

    // Follows "octave" from whatever thread changes it.
    class OctaveListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        OctaveListener (Header& header, juce::AudioProcessorValueTreeState& tree);
        ~OctaveListener() override;

        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        widgets::PostOnce pending;   // made here, on the message thread
        juce::AudioProcessorValueTreeState& tree;
    };

    explicit Header (juce::AudioProcessorValueTreeState& tree);
    ~Header() override;

    void refreshOctaveLabel();
    void stepOctave (int step);

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void()> onBrowse;

private:
    juce::AudioProcessorValueTreeState& tree;

public:
    widgets::PresetNavStrip presetStrip;
    ABChip abChip;
    StepChip octaveDown;
    StepChip octaveUp;
    juce::Label octaveLabel;
    std::unique_ptr<widgets::KnobWidget> glideKnob;
    widgets::TabButton legatoButton { "LEGATO" };
    std::unique_ptr<widgets::KnobWidget> masterKnob;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> glideAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> legatoAttachment;
    std::unique_ptr<OctaveListener> octaveListener;
    std::vector<int> dividerXs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};

} // namespace vorlaps::ui
