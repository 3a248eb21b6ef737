#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vorlaps::ui::widgets
{

// The change gesture around the writes of one drag. It opens on the press and
// closes on the release, and also when a new press comes before the release
// or when the widget goes away mid-drag, so that a host recording in touch or
// latch mode never sees a write outside a gesture or a gesture left open.
class DragGesture
{
public:
    static constexpr int maxParameters = 2;

    DragGesture() = default;
    ~DragGesture() { end(); }

    // Closes any gesture still open, then opens one on each parameter given.
    void begin (juce::AudioProcessorParameter* first, juce::AudioProcessorParameter* second = nullptr);

    // Closes the open gesture; nothing when none is open.
    void end();

    bool isOpen() const noexcept { return open; }

private:
    std::array<juce::AudioProcessorParameter*, maxParameters> parameters {};
    bool open = false;

    JUCE_DECLARE_NON_COPYABLE (DragGesture)
};

} // namespace vorlaps::ui::widgets
