#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/DragGesture.h"
#include "ui/widgets/PostOnce.h"

#include <memory>

namespace vorlaps::ui::widgets
{

// The drive card's picture of the drive curve: output against input from −1
// to 1 for the current amount and mode. Dragging it up or down changes the
// amount (200 pixels span the range); a double-click opens a field for typing
// the amount in dB. The curves are display formulas that follow the drive
// stage's three modes; they indicate the shape, they do not measure the sound.
class DriveThumbnail : public juce::Component
{
public:
    // Repaints the thumbnail, on the message thread, when the amount or the
    // mode changes. Changes that arrive while a repaint is still queued share it.
    class ParamListener : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit ParamListener (DriveThumbnail& t);
        void parameterChanged (const juce::String& parameterId, float newValue) override;

    private:
        PostOnce pending;   // made here, on the message thread
    };

    explicit DriveThumbnail (juce::AudioProcessorValueTreeState& tree);
    ~DriveThumbnail() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* driveParam = nullptr;   // dB, 0 to 24
    juce::RangedAudioParameter* modeParam = nullptr;    // 0 soft, 1 diode, 2 fold
    std::unique_ptr<ParamListener> listener;
    bool dragging = false;
    int pressY = 0;
    double dragStartValue = 0.0;
    std::unique_ptr<juce::TextEditor> inlineEditor;
    DragGesture gesture;   // closed by its own destructor when the thumbnail goes mid-drag

private:
    void beginInlineEdit();
    void commitInlineEdit();
    void cancelInlineEdit();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DriveThumbnail)
};

} // namespace vorlaps::ui::widgets
