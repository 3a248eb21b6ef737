#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/DragGesture.h"

namespace vorlaps::ui::widgets
{

// The LFO card's moving picture of the LFO: two cycles of its shape at its
// depth, scrolling at its rate (or at the synced rate, taken from the "sync
// bpm" parameter), in the LFO's source colour. Dragging right raises the rate
// (240 pixels span its range), dragging up raises the depth (200 pixels).
// Polls its parameters on a 33 ms timer and repaints when the picture moved
// by a pixel of the screen or more, or changed its shape or depth.
class LfoPreviewStrip : public juce::Component,
                        public juce::Timer
{
public:
    static constexpr int timerIntervalMs = 33;
    static constexpr float phaseWrap = 16.0f;

    explicit LfoPreviewStrip (juce::AudioProcessorValueTreeState& tree);
    ~LfoPreviewStrip() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    // The rate the picture scrolls at, in cycles per second.
    float previewRateHz() const;

    // The drawn value (−1..1) of a shape at a position u in LFO cycles.
    static float shapeValue (int shape, float u);

    juce::AudioProcessorValueTreeState* state = nullptr;
    juce::RangedAudioParameter* rateParam = nullptr;
    juce::RangedAudioParameter* depthParam = nullptr;
    juce::RangedAudioParameter* shapeParam = nullptr;
    juce::RangedAudioParameter* syncParam = nullptr;
    juce::RangedAudioParameter* bpmParam = nullptr;
    float phase = 0.0f;   // scroll position in LFO cycles, kept below 16
    bool dragging = false;
    juce::Point<int> pressPosition;
    float dragStartRate = 0.0f;
    float dragStartDepth = 0.0f;
    DragGesture gesture;   // closed by its own destructor when the strip goes mid-drag

    // What a paint draws: the shape, the depth and the scroll position. A
    // tick repaints only when the picture differs from the one last painted.
    struct Picture
    {
        int shape = -1;
        float depth = -1.0f;
        float phase = 0.0f;
    };

    Picture currentPicture() const;
    bool pictureChanged() const;

    // The rows a picture's curve covers, across the strip.
    juce::Rectangle<int> curveBand (const Picture& picture) const;

    // The part of the strip that the well's rounded frame does not touch.
    juce::Rectangle<int> clearOfFrame() const;

    // The curve's height as a part of the full swing, at a depth.
    static float amplitudeFactor (float depth);
    Picture painted;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPreviewStrip)
};

} // namespace vorlaps::ui::widgets
