#pragma once

#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

class VorlapsAudioProcessor;

namespace vorlaps::ui::widgets
{

// The large display at the top of the filter panel: an oscilloscope trace of
// the voice over a bar spectrum. While a note sounds it shows the processor's
// real output (with a LIVE badge and an automatic display gain); while nothing
// sounds it shows the computed waveshapes of oscillator 1, oscillator 2 or
// their mix, picked by the selector at the top right. Polls on its own 33 ms
// timer; message thread only.
class VoiceScope : public juce::Component,
                   public juce::Timer
{
public:
    static constexpr int size = 1024;
    static constexpr int selectorWidth = 144;
    static constexpr int selectorHeight = 20;
    static constexpr int selectorTop = 12;

    explicit VoiceScope (VorlapsAudioProcessor& processor);
    ~VoiceScope() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // Reads what the FIFO holds; true when the trace has new content.
    bool pullLiveSamples();

    // The trace becomes two cycles of the computed picture of `mode`.
    void renderComputedWave();

    // What the computed picture is made from: the raw values of the two
    // oscillators' waves, depths and levels, the second one's phase, and `mode`.
    static constexpr int numComputedInputs = 8;
    std::array<float, numComputedInputs> computedInputs() const;

    // Whether the scope and all its parents are visible in a window: what
    // isShowing tells, without asking the window system whether the window is
    // minimised (a round trip to the display server at every tick).
    bool isOnScreen() const;

    // Left edge of the OSC 1 / OSC 2 / MIX selector.
    int selectorX() const noexcept;

    // Spectrum bars drawn over an inner width.
    static int barCount (int innerWidth) noexcept;

    VorlapsAudioProcessor& processor;
    juce::dsp::FFT fft { 10 };
    float window[size] {};
    float samples[size] {};
    float fftData[2 * size] {};
    float spectrum[size / 2] {};
    int idleTicks = 0;
    bool showingComputed = true;
    bool showing = false;
    int mode = 2;                 // 0 OSC 1, 1 OSC 2, 2 MIX
    int triggerIndex = 0;
    float displayGain = 1.0f;
    float displayLevel = 0.0f;

    // What was read from the FIFO at the last tick.
    float incoming[size] {};

    // The inputs of the computed picture in the trace, and whether the
    // spectrum has come to rest on the trace (then an unchanged picture
    // needs no further tick of work).
    std::array<float, numComputedInputs> renderedInputs {};
    std::array<std::atomic<float>*, numComputedInputs - 1> computedParameters {};
    bool spectrumSettled = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VoiceScope)
};

} // namespace vorlaps::ui::widgets
