#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace vorlaps::ui
{

// A rate in Hz as kilohertz: whole numbers without decimals ("48 kHz"),
// anything else with one decimal place ("44.1 kHz").
juce::String formatKilohertz (double rate);

} // namespace vorlaps::ui

namespace vorlaps::ui::widgets
{

// The bar along the bottom of the synth page: product name and version on
// the left, sample rate, voice count and CPU load on the right.
class StatusFooter : public juce::Component
{
public:
    StatusFooter();
    ~StatusFooter() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override {}

    // Each stores its value and repaints, unless the value is the one shown.
    void setSampleRate (double newRate);
    void setVoices (int newVoices);
    void setCpuPercent (float newPercent);

    double getSampleRate() const noexcept { return sampleRate; }
    int getVoices() const noexcept { return voices; }
    float getCpuPercent() const noexcept { return cpuPercent; }

    // The five pieces of the right-hand group, in drawing order.
    juce::StringArray rightPieces() const;
    juce::String cpuText() const;

    // The load's figures as the text shows them ("%.1f"), in place.
    using CpuFigures = std::array<char, 48>;
    static CpuFigures cpuFigures (float percent);

    // Whether two loads show the same figures, without formatting either.
    static bool sameCpuFigures (float a, float b) noexcept;

    // Left edge of the right-hand group for a footer of the given width.
    int rightGroupX (int width) const;

private:
    double sampleRate = 48000.0;
    int voices = 1;
    float cpuPercent = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusFooter)
};

} // namespace vorlaps::ui::widgets
