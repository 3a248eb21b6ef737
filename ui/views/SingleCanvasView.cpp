/*
 * Builds the single-page synth editor: it creates each card and strip from the processor or its
 * parameter tree, adds them all as children and lays them out in three fixed-width columns. The
 * matrix button is the one child whose click leaves the view, forwarded through onOpenMatrix.
 * MatrixButton paints its own rounded chip with a focus ring.
 */
#include "ui/views/SingleCanvasView.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "processor/PluginProcessor.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/SectionCards.h"
#include "ui/widgets/VoiceStrips.h"

namespace vorlaps::ui::views
{

SingleCanvasView::SingleCanvasView (VorlapsAudioProcessor& processor)
{
    // Most widgets take only the parameter tree; the oscillator cards and the filter panel take
    // the processor as well.
    auto& tree = processor.apvts;

    osc1Card = std::make_unique<widgets::OscCard> (processor, 1);
    osc2Card = std::make_unique<widgets::OscCard> (processor, 2);
    detuneBar = std::make_unique<widgets::DetuneBar> (tree);
    subStrip = std::make_unique<widgets::SubStrip> (tree);
    noiseStrip = std::make_unique<widgets::NoiseStrip> (tree);
    filterPanel = std::make_unique<widgets::VoiceFilterPanel> (tree, processor);
    driveCard = std::make_unique<widgets::DriveCard> (tree);
    lfoCard = std::make_unique<widgets::LfoCard> (tree);
    envelopeSources = std::make_unique<widgets::EnvelopeSourceList> (tree);
    midiSources = std::make_unique<widgets::MidiSourceGrid> (tree);
    matrixButton = std::make_unique<MatrixButton>();

    // onOpenMatrix is read at click time, so it may be set after construction; when unset a click
    // does nothing.
    matrixButton->onClick = [this]
    {
        if (onOpenMatrix)
            onOpenMatrix();
    };

    for (auto* child : std::initializer_list<juce::Component*> { osc1Card.get(), osc2Card.get(), detuneBar.get(),
                                                                 subStrip.get(), noiseStrip.get(), filterPanel.get(),
                                                                 driveCard.get(), lfoCard.get(), envelopeSources.get(),
                                                                 midiSources.get(), matrixButton.get() })
        addAndMakeVisible (child);
}

// Members go in reverse order of declaration: the matrix button first, the
// first oscillator card last, the callback after all of them.
SingleCanvasView::~SingleCanvasView() = default;

void SingleCanvasView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
}

void SingleCanvasView::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // Layout waits until the view has a size.
    if (w <= 0 || h <= 0)
        return;

    constexpr int margin = 8;
    constexpr int gap = 8;

    // Columns of 280 + 8 + 568 + 8 + 220 = 1084 plus two 8-point margins fill the 1100-wide base;
    // in a narrower view the later columns are clipped to what remains.
    juce::Rectangle<int> columns (margin, 0, juce::jmax (w - 2 * margin, 0), h);

    auto column1 = columns.removeFromLeft (280);
    columns.removeFromLeft (gap);
    auto column2 = columns.removeFromLeft (568);
    columns.removeFromLeft (gap);
    auto column3 = columns.removeFromLeft (220);

    // Column one stacks 200 + 8 + 32 + 8 + 200 + 8 + 52 + 8 + 52 = 568 points from the top; any
    // height below that stays empty.
    osc1Card->setBounds (column1.removeFromTop (200));
    column1.removeFromTop (gap);
    detuneBar->setBounds (column1.removeFromTop (32));
    column1.removeFromTop (gap);
    osc2Card->setBounds (column1.removeFromTop (200));
    column1.removeFromTop (gap);
    subStrip->setBounds (column1.removeFromTop (52));
    column1.removeFromTop (gap);
    noiseStrip->setBounds (column1.removeFromTop (52));

    // The drive card is pinned to the bottom and the filter panel takes the rest: at height 680,
    // 680 - 68 - 8 = 604.
    driveCard->setBounds (column2.removeFromBottom (68));
    column2.removeFromBottom (gap);
    filterPanel->setBounds (column2);

    // The button is pinned first, so on a short view the top stack of 204 + 8 + 128 + 8 + 128 is
    // clipped, down to zero height, above it.
    matrixButton->setBounds (column3.removeFromBottom (44));
    lfoCard->setBounds (column3.removeFromTop (204));
    column3.removeFromTop (gap);
    envelopeSources->setBounds (column3.removeFromTop (128));
    column3.removeFromTop (gap);
    midiSources->setBounds (column3.removeFromTop (128));
}

//==============================================================================
SingleCanvasView::MatrixButton::MatrixButton()
    : juce::Button ("matrix")
{
    setButtonText (juce::String::fromUTF8 ("EXPAND MATRIX  \xe2\x86\x97"));
    setTooltip ("Open the modulation matrix");
    setHelpText ("Open the modulation matrix.");
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SingleCanvasView::MatrixButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Pressed wins over hover: darker when down, slightly brighter when hovered.
    const auto body = down ? Palette::surface.darker (0.12f)
                    : highlighted ? Palette::surface.brighter (0.06f)
                                  : Palette::surface;
    g.setColour (body);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);

    // Inset by half a point so the line falls on pixel centres and stays inside the bounds.
    const juce::Rectangle<float> outline (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f));

    // A focused button gets a 2-point accent ring in place of the hairline.
    if (hasKeyboardFocus (false))
    {
        g.setColour (Palette::accentBright);
        g.drawRoundedRectangle (outline, 4.0f, 2.0f);
    }
    else
    {
        g.setColour (Palette::hairline);
        g.drawRoundedRectangle (outline, 4.0f, 1.0f);
    }

    g.setColour (Palette::textBright);
    g.setFont (makeFont (2));
    // Inset 8 points each side; the final true lets an overlong caption end with an ellipsis.
    g.drawText (getButtonText(),
                juce::Rectangle<float> (8.0f, 0.0f, juce::jmax (w - 16.0f, 0.0f), juce::jmax (h, 0.0f)),
                juce::Justification::centred, true);
}

} // namespace vorlaps::ui::views
