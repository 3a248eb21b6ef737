/*
 * Builds the panel of one oscillator and the wave icons it shows. The constructor creates eight
 * wave cells in a radio group of the card's own, an envelope picture with four value chips, and
 * three knobs that are attached to their parameters and wired to the modulation matrix. Choosing a
 * cell writes the wave parameter in a change gesture. The tree listener then posts one refresh to
 * the message thread, which sets every cell's toggle from the parameter rather than from the
 * click. The icons are built once into a shared table, and each cell scales its own copy to fit
 * its bounds.
 */
#include "ui/widgets/OscCard.h"

#include "engine/ModRouting.h"
#include "engine/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ColumnWidths.h"
#include "ui/widgets/EnvelopeRow.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/ModulationAssignment.h"
#include "ui/widgets/ValueChip.h"

#include <atomic>

namespace vorlaps::ui::widgets
{

namespace
{
    // Each card's cells form a radio group of their own.
    std::atomic<int> lastWaveGroupId { 4000 };

    // The first point starts the sub-path and each later point gets a straight line to it; an
    // empty list gives an empty path.
    juce::Path polyline (std::initializer_list<juce::Point<float>> points)
    {
        juce::Path p;
        bool first = true;

        for (auto pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);

            first = false;
        }

        return p;
    }

    // Draws in a 28 by 9 box where y 0.5 is the top line and 8.5 the bottom. Indexes 1 to 8 have
    // shapes of their own; 0 and any other index fall to the default, a diagonal from the top left
    // to the bottom right with a vertical line back up at x 28.
    juce::Path makeWaveIcon (int wave)
    {
        switch (wave)
        {
            case 1: return polyline ({ { 0, 0.5f }, { 14, 0.5f }, { 14, 8.5f }, { 28, 8.5f } });
            case 2: return polyline ({ { 0, 8.5f }, { 7, 8.5f }, { 7, 0.5f }, { 14, 0.5f }, { 14, 8.5f }, { 28, 8.5f } });
            case 3: return polyline ({ { 0, 8.5f }, { 4, 8.5f }, { 4, 0.5f }, { 10, 0.5f }, { 10, 8.5f },
                                       { 18, 8.5f }, { 18, 0.5f }, { 24, 0.5f }, { 24, 8.5f }, { 28, 8.5f } });
            // A flat start, two cubic curves that rise to the top at x 14 and fall back by x 24,
            // then a flat end.
            case 4:
            {
                auto p = polyline ({ { 0, 8.5f }, { 4, 8.5f } });
                p.cubicTo (8, 8.5f, 8, 0.5f, 14, 0.5f);
                p.cubicTo (20, 0.5f, 20, 8.5f, 24, 8.5f);
                p.lineTo (28, 8.5f);
                return p;
            }
            case 5:
            {
                auto p = polyline ({ { 0, 0.5f }, { 28, 8.5f } });
                // r maps an x to the y of the diagonal drawn just above, so r(0) is 0.5, r(14) is
                // 4.5 and r(28) is 8.5; the teeth below ride on that line.
                const auto r = [] (float v) { return v / 28.0f * 8.0f + 0.5f; };
                p.startNewSubPath (0, r (0));

                // Seven teeth 4 px apart, each dipping to the line's height 4 px further on and
                // coming back. For k 1 it draws to (4, r(4)), (6, r(8)) and (8, r(4)). The first
                // tooth starts from the sub-path's own start point, so it needs no lineTo.
                for (int k = 0; k < 7; ++k)
                {
                    const auto x = 4.0f * (float) k;

                    if (k > 0)
                        p.lineTo (x, r (x));

                    p.lineTo (x + 2, r (x + 4));
                    p.lineTo (x + 4, r (x));
                }

                return p;
            }
            case 6:
            {
                auto p = polyline ({ { 0, 8.5f }, { 14, 0.5f }, { 28, 8.5f } });
                p.startNewSubPath (0, 4.5f);

                for (int k = 0; k < 7; ++k)
                {
                    const auto x = 4.0f * (float) k;

                    if (k > 0)
                        p.lineTo (x, 4.5f);

                    // The tip of each tooth lies on the triangle's outline at x + 2, so the teeth
                    // grow towards the middle; for k 3, x + 2 is 14 and the tip reaches the top at
                    // 0.5.
                    p.lineTo (x + 2, std::abs (x + 2 - 14) / 14.0f * 8.0f + 0.5f);
                    p.lineTo (x + 4, 4.5f);
                }

                return p;
            }
            case 7:
            {
                auto p = polyline ({ { 0, 8.5f }, { 8, 0.5f }, { 20, 0.5f }, { 28, 8.5f } });
                p.startNewSubPath (2, 4.5f);

                for (int k = 0; k < 6; ++k)
                {
                    const auto x = 4.0f * (float) k + 2;

                    if (k > 0)
                        p.lineTo (x, 4.5f);

                    p.lineTo (x + 2, 1.5f);
                    p.lineTo (x + 4, 4.5f);
                }

                return p;
            }
            case 8: return polyline ({ { 0, 0.5f }, { 10, 0.5f }, { 10, 8.5f }, { 28, 8.5f } });
            default: return polyline ({ { 0, 0.5f }, { 28, 8.5f }, { 28, 0.5f } });
        }
    }
} // namespace

// The table is filled on first use only, and C++ initialises a function-local static once even
// when several threads call at the same time. Index 0 and every index outside 1 to 8 read the same
// entry.
const juce::Path& waveIconPath (int wave)
{
    static const std::array<juce::Path, 9> icons = []
    {
        std::array<juce::Path, 9> paths;

        for (int i = 0; i < 9; ++i)
            paths[(size_t) i] = makeWaveIcon (i);

        return paths;
    }();

    return icons[(size_t) (wave >= 1 && wave <= 8 ? wave : 0)];
}

// Indexes 0 to 8 pick the nine texts in order; the strings are written as UTF-8 bytes, hence
// fromUTF8.
juce::String waveDescription (int wave)
{
    static constexpr const char* texts[] {
        "Sawtooth \xe2\x80\x94 bright, classic",
        "Square \xe2\x80\x94 hollow, woody",
        "Pulse \xe2\x80\x94 narrow, nasal",
        "Short pulse \xe2\x80\x94 thin, buzzy",
        "Half sine \xe2\x80\x94 soft, dark",
        "Resonant saw \xe2\x80\x94 vocal, formant-y",
        "Resonant triangle \xe2\x80\x94 chimey, glassy",
        "Resonant trapezoid \xe2\x80\x94 hollow formant",
        "Pulse-width modulation \xe2\x80\x94 band-limited rect, duty via PW knob",
    };

    if (wave < 0 || wave > 8)
        return {};

    return juce::String::fromUTF8 (texts[wave]);
}

//==============================================================================
WaveCell::WaveCell (int waveIndex)
    : juce::Button ({}), wave (waveIndex)
{
    // Only a default size; OscCard::resized gives each cell its real bounds.
    setSize (36, 28);
    setClickingTogglesState (true);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The tooltip is fixed here from the cell's wave and never changes afterwards.
    setTooltip (waveDescription (wave));
}

// Paints the shared chip background, then the wave icon scaled to fit the cell less 2 px on each
// side and centred in it.
void WaveCell::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto on = getToggleState();
    const auto enabled = isEnabled();

    paintChipBackground (g, getLocalBounds().toFloat(), highlighted, down, on, hasKeyboardFocus (false), enabled);

    auto colour = (on || highlighted) ? Palette::textBright : Palette::textPrimary;

    if (! enabled)
        colour = Palette::textDisabled;

    // For a 36 by 28 cell, w is 32 and h is 24, and scale is min(24 / 9, 32 / 28) = 1.14, so the
    // width limits it. Then dx = 16 + 2 - 16 = 2 and dy = 12 + 2 - 5.14 = 8.86, which puts the
    // icon's centre (14, 4.5) at the cell's centre (18, 14).
    const auto w = juce::jmax ((float) getWidth() - 4.0f, 0.0f);
    const auto h = juce::jmax ((float) getHeight() - 4.0f, 0.0f);
    const auto scale = juce::jmin (h / 9.0f, w / 28.0f);
    const auto dx = w / 2.0f + 2.0f - scale * 14.0f;
    const auto dy = h / 2.0f + 2.0f - scale * 4.5f;

    // auto makes a copy, so the transform below changes this copy and never the shared table
    // entry.
    auto icon = waveIconPath (wave);
    icon.applyTransform (juce::AffineTransform (scale, 0.0f, dx, 0.0f, scale, dy));

    g.setColour (colour);
    g.strokePath (icon, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
namespace
{
    // The ids of one oscillator's own parameters.
    struct OscillatorIds
    {
        const char* wave;
        const char* dcwDepth;
        const char* envelope[4];   // attack, decay, sustain, release
        const char* level;
    };

    constexpr OscillatorIds oscillatorIds[] {
        { pid::osc1Wave, pid::osc1DcwDepth, { pid::osc1DcwAttack, pid::osc1DcwDecay, pid::osc1DcwSustain, pid::osc1DcwRelease }, pid::osc1Level },
        { pid::osc2Wave, pid::osc2DcwDepth, { pid::osc2DcwAttack, pid::osc2DcwDecay, pid::osc2DcwSustain, pid::osc2DcwRelease }, pid::osc2Level },
    };

    // Index 2 picks the second entry; 1 and every other index pick the first.
    const OscillatorIds& idsOf (int index)
    {
        return oscillatorIds[index == 2 ? 1 : 0];
    }
} // namespace

juce::String OscCard::waveParameterId() const
{
    return idsOf (index).wave;
}

// The SafePointer makes a refresh that is still queued do nothing once the card has been deleted.
OscCard::WaveListener::WaveListener (OscCard& c)
    : pending ([safe = juce::Component::SafePointer<OscCard> (&c)]
               {
                   if (auto* card = safe.getComponent())
                       card->refreshWaveCells();
               })
{
}

// May run on whichever thread changes the parameter, so it touches no component and only posts.
// The value is ignored because refreshWaveCells reads the parameter again.
void OscCard::WaveListener::parameterChanged (const juce::String&, float)
{
    pending.post();
}

OscCard::OscCard (VorlapsAudioProcessor& processor, int oscIndex)
    : tree (processor.apvts),
      index (oscIndex)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    // Pre-increment on the atomic, so the first card gets 4001 and no two cards get the same id.
    waveGroupId = ++lastWaveGroupId;

    // Cells exist for waves 0 to 7 only. A click goes through selectWave, and the toggles are
    // later set from the parameter by refreshWaveCells.
    for (int i = 0; i < numWaveCells; ++i)
    {
        auto cell = std::make_unique<WaveCell> (i);
        cell->setRadioGroupId (waveGroupId);
        cell->setClickingTogglesState (true);
        cell->onClick = [this, i] { selectWave (i); };
        addAndMakeVisible (*cell);
        waveCells[(size_t) i] = std::move (cell);
    }

    const auto& ids = idsOf (index);
    static constexpr const char* envelopeCaptions[] { "A", "D", "S", "R" };

    // The envelope picture; the chips below it are the card's controls for
    // the same four parameters.
    envelopeRow = std::make_unique<AdsrRow> (tree.getParameter (ids.envelope[0]),
                                             tree.getParameter (ids.envelope[1]),
                                             tree.getParameter (ids.envelope[2]),
                                             tree.getParameter (ids.envelope[3]));
    addAndMakeVisible (*envelopeRow);

    // envelopeCaptions and ids.envelope share the order attack, decay, sustain, release, so chip i
    // shows caption i for parameter i.
    for (size_t i = 0; i < envelopeChips.size(); ++i)
    {
        envelopeChips[i] = std::make_unique<ValueChip> (tree, ids.envelope[i], envelopeCaptions[i]);
        addAndMakeVisible (*envelopeChips[i]);
    }

    const juce::String dcwId (ids.dcwDepth);
    const juce::String levelId (ids.level);
    const juce::String driftId (pid::oscDrift);

    // Only called inside this constructor, so capturing processor by reference is enough. An id
    // the tree lacks leaves the knob without an attachment, but the knob is still wired to the
    // matrix.
    const auto makeKnob = [this, &processor] (std::unique_ptr<KnobWidget>& knob, std::unique_ptr<juce::SliderParameterAttachment>& attachment,
                                              int sizeClass, bool bipolar, const juce::String& label,
                                              const juce::String& parameterId, int destination)
    {
        knob = std::make_unique<KnobWidget> (sizeClass, bipolar, false);
        knob->hideText();
        knob->setLabel (label);
        addAndMakeVisible (*knob);

        // The attachment gets the tree's undo manager, so knob moves can be undone whenever the
        // tree has one.
        if (auto* parameter = tree.getParameter (parameterId))
            attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, *knob, tree.undoManager);

        matrix::wireKnob (*knob, processor, parameterId, destination);
    };

    // Card 1 gets the osc 1 destinations and any other index the osc 2 ones. DRIFT uses the same
    // parameter and destination on every card, so the DRIFT knobs of both cards move together.
    makeKnob (dcwKnob, attachments[0], 0, false, "DCW", dcwId, index == 1 ? modDestOsc1Dcw : modDestOsc2Dcw);
    makeKnob (levelKnob, attachments[1], 2, false, "LEVEL", levelId, index == 1 ? modDestOsc1Level : modDestOsc2Level);
    makeKnob (driftKnob, attachments[2], 0, true, "DRIFT", driftId, modDestDrift);

    knobChips[0] = std::make_unique<ValueChip> (tree, dcwId, "DCW");
    knobChips[1] = std::make_unique<ValueChip> (tree, levelId, "LVL");
    knobChips[2] = std::make_unique<ValueChip> (tree, driftId, "DRIFT");

    for (auto& chip : knobChips)
        addAndMakeVisible (*chip);

    // Created after every cell exists, because its refresh touches all of them. The
    // refreshWaveCells call below sets the cells before any change arrives.
    waveListener = std::make_unique<WaveListener> (*this);
    tree.addParameterListener (waveParameterId(), waveListener.get());

    refreshWaveCells();
}

// The listener is removed in the body, before the waveListener member is destroyed. A refresh
// still queued then finds its PostOnce gone and calls nothing.
OscCard::~OscCard()
{
    if (tree.getParameter (waveParameterId()) != nullptr)
        tree.removeParameterListener (waveParameterId(), waveListener.get());
}

// A missing or non-choice wave parameter leaves current at 0, which lights the first cell; a
// current index with no cell leaves every cell off.
void OscCard::refreshWaveCells()
{
    int current = 0;

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (waveParameterId())))
        current = choice->getIndex();

    // Sent without notification because these states come from the parameter, so no listener
    // should react as if a user had clicked.
    for (auto& cell : waveCells)
        cell->setToggleState (cell->wave == current, juce::dontSendNotification);
}

void OscCard::selectWave (int wave)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (waveParameterId()));

    // Nothing is written when the wave is already chosen, so a click on the lit cell opens no
    // empty gesture.
    if (choice == nullptr || wave == choice->getIndex())
        return;

    // A choice of N items has the range 0 to N - 1 with step 1, so with nine choices wave 3 snaps
    // to 3 and normalises to 3 / 8 = 0.375.
    const auto& range = choice->getNormalisableRange();
    const auto normalised = range.convertTo0to1 (range.snapToLegalValue ((float) wave));

    // The begin and end around the single write make the host record one edit.
    choice->beginChangeGesture();
    choice->setValueNotifyingHost (normalised);
    choice->endChangeGesture();
}

void OscCard::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());

    const auto innerWidth = juce::jmax (getWidth() - 16, 0);
    g.setColour (Palette::textPrimary);
    g.setFont (makeFont (2));
    // The title fills a 16 px strip 8 px in from the top and the sides; resized skips this same
    // strip before the wave row.
    g.drawText (styledText (2, "OSC " + juce::String (index)), juce::Rectangle<int> (8, 8, innerWidth, 16),
                juce::Justification::centredLeft, true);
}

void OscCard::resized()
{
    auto area = getLocalBounds().reduced (8);

    area.removeFromTop (16);
    area.removeFromTop (4);

    auto waveRow = area.removeFromTop (28);
    // Eight cells share the row with seven 4 px gaps, hence the 28; a 300 px row gives (300 - 28)
    // / 8 = 34 px per cell.
    const auto cellWidth = juce::jmax ((waveRow.getWidth() - 28) / 8, 0);

    for (auto& cell : waveCells)
    {
        cell->setBounds (waveRow.removeFromLeft (cellWidth));
        waveRow.removeFromLeft (4);
    }

    area.removeFromTop (4);
    envelopeRow->setBounds (area.removeFromTop (28));

    area.removeFromTop (4);
    // Chips in columns that make room for the longest text of each, so
    // that nothing moves while a value changes.
    auto chipRow = area.removeFromTop (20);
    const auto chipWidths = columnWidths (chipRow.getWidth(), 4, { envelopeChips[0]->widestPreferredWidth(), envelopeChips[1]->widestPreferredWidth(),
                                                                   envelopeChips[2]->widestPreferredWidth(), envelopeChips[3]->widestPreferredWidth() });

    for (size_t i = 0; i < envelopeChips.size(); ++i)
    {
        envelopeChips[i]->setBounds (chipRow.removeFromLeft (chipWidths[i]));
        chipRow.removeFromLeft (4);
    }

    area.removeFromTop (4);
    // The 76 px row holds the knobs above a 20 px chip strip with 4 px between them, leaving 52 px
    // of knob height.
    auto knobRow = area.removeFromTop (76);
    auto chipStrip = knobRow.removeFromBottom (20);
    knobRow.removeFromBottom (4);

    const auto columns = columnWidths (knobRow.getWidth(), 8, { knobChips[0]->widestPreferredWidth(), knobChips[1]->widestPreferredWidth(),
                                                                knobChips[2]->widestPreferredWidth() });
    KnobWidget* knobs[] { dcwKnob.get(), levelKnob.get(), driftKnob.get() };

    for (int c = 0; c < 3; ++c)
    {
        // Each chip sits under its knob in a cell of the same width, and the 8 px gap between
        // columns is taken from both rows.
        auto column = knobRow.removeFromLeft (columns[(size_t) c]);
        auto chipCell = chipStrip.removeFromLeft (columns[(size_t) c]);
        knobRow.removeFromLeft (8);
        chipStrip.removeFromLeft (8);

        // Knobs are square: the side is the column's shorter edge and the knob is centred in it,
        // so a 70 by 52 column gets a 52 px knob 9 px in from its left.
        const auto side = juce::jmin (column.getHeight(), column.getWidth());
        knobs[c]->setBounds (column.getX() + (column.getWidth() - side) / 2,
                             column.getY() + (column.getHeight() - side) / 2, side, side);
        knobChips[(size_t) c]->setBounds (chipCell);
    }
}

} // namespace vorlaps::ui::widgets
