#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class VorlapsAudioProcessor;

namespace vorlaps::ui::views
{

// The synth page: every section of the sound in three fixed columns, plus
// the button that opens the modulation matrix.
class SingleCanvasView : public juce::Component
{
public:
    // The wide button at the foot of the right-hand column.
    class MatrixButton : public juce::Button
    {
    public:
        MatrixButton();
        ~MatrixButton() override = default;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixButton)
    };

    explicit SingleCanvasView (VorlapsAudioProcessor& processor);
    ~SingleCanvasView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onOpenMatrix;

    // Section cards, in the order of the columns from the top: OscCard,
    // OscCard, DetuneBar, SubStrip, NoiseStrip, VoiceFilterPanel, DriveCard,
    // LfoCard, EnvelopeSourceList, MidiSourceGrid (ui/widgets/OscCard.h,
    // VoiceStrips.h, SectionCards.h).
    std::unique_ptr<juce::Component> osc1Card;
    std::unique_ptr<juce::Component> osc2Card;
    std::unique_ptr<juce::Component> detuneBar;
    std::unique_ptr<juce::Component> subStrip;
    std::unique_ptr<juce::Component> noiseStrip;
    std::unique_ptr<juce::Component> filterPanel;
    std::unique_ptr<juce::Component> driveCard;
    std::unique_ptr<juce::Component> lfoCard;
    std::unique_ptr<juce::Component> envelopeSources;
    std::unique_ptr<juce::Component> midiSources;
    std::unique_ptr<MatrixButton> matrixButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SingleCanvasView)
};

} // namespace vorlaps::ui::views
