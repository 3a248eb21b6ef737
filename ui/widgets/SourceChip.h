#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vorlaps::ui::widgets
{

// A destination that a source chip's assign menu offers.
struct SourceAssignTarget
{
    int itemId;
    int destination;   // ModDestination
    const char* label;
};

inline constexpr std::array<SourceAssignTarget, 14> sourceAssignTargets { {
    { 101, 4,  "OSC 1 DCW" },
    { 102, 5,  "OSC 2 DCW" },
    { 103, 10, "OSC 2 detune" },
    { 104, 8,  "OSC 1 level" },
    { 105, 9,  "OSC 2 level" },
    { 106, 1,  "Filter cutoff" },
    { 107, 14, "Filter resonance" },
    { 108, 15, "Filter envelope" },
    { 109, 2,  "Drive" },
    { 110, 6,  "Sub level" },
    { 111, 20, "Noise level" },
    { 112, 17, "LFO 1 rate" },
    { 113, 18, "LFO 1 depth" },
    { 114, 19, "Output" },
} };

// The handle of one modulation source: dragged onto a knob or value chip it
// carries the source id there; clicked (or Return or Space while focused) it
// offers a menu of destinations to put the source on.
class SourceChip : public juce::Component
{
public:
    SourceChip (const juce::String& sourceId, const juce::String& label);
    ~SourceChip() override = default;

    // The assign menu as it is shown (it is shown only while the chip has a
    // tree); handleAssignResult takes its result.
    juce::PopupMenu buildAssignMenu() const;
    void handleAssignResult (int itemId);

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;

    const juce::String sourceId;
    const juce::String label;
    const juce::Colour colour;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    bool hovered = false;
    bool pressed = false;
    bool dragStarted = false;

    // Where the label is drawn, and in what font: style 8, smaller when the
    // label would not fit otherwise.
    juce::Rectangle<int> labelArea() const;
    juce::Font labelFont() const;

private:
    void showAssignMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SourceChip)
};

} // namespace vorlaps::ui::widgets
