/*
 * Builds the synth's section cards (the filter panel under the voice scope, the drive card, the
 * LFO card, and the envelope and MIDI source lists) and places and paints each one with plain
 * pixel arithmetic. Each constructor creates its child widgets bound to parameter ids in the tree
 * and adds them visible. resized places them, and paint draws the panel background and titles into
 * the gaps resized leaves, so the two must agree on the 8-pixel inner margin and on the row
 * heights. Source chips receive the tree through makeSourceChip so that they can open their assign
 * menus.
 */
#include "ui/widgets/SectionCards.h"

#include "engine/ParameterIds.h"
#include "ui/look/ChipPainter.h"
#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/ColumnWidths.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/LfoPreviewStrip.h"
#include "ui/widgets/SourceChip.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/VoiceScope.h"


namespace vorlaps::ui::widgets
{

namespace
{
    // Draws one title line with the font and the text both taken from the same style number; text
    // too wide for the area is cut short with an ellipsis, as the final true asks.
    void drawTitle (juce::Graphics& g, int style, const juce::String& text, juce::Rectangle<int> area,
                    juce::Colour colour = Palette::textPrimary,
                    juce::Justification justification = juce::Justification::centredLeft)
    {
        g.setColour (colour);
        g.setFont (makeFont (style));
        g.drawText (styledText (style, text), area, justification, true);
    }

    // A chip without a tree never opens its assign menu, so every source chip the cards make is
    // created here with the tree already set.
    std::unique_ptr<SourceChip> makeSourceChip (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                                const juce::String& label)
    {
        auto chip = std::make_unique<SourceChip> (id, label);
        chip->tree = &tree;
        return chip;
    }

    // The width and height inside the cards' 8-pixel margin on each side, never below zero: a card
    // 100 wide has an inner width of 84, and one 10 wide has 0.
    int innerWidth (const juce::Component& c)  { return juce::jmax (c.getWidth() - 16, 0); }
    int innerHeight (const juce::Component& c) { return juce::jmax (c.getHeight() - 16, 0); }
} // namespace

//==============================================================================
VoiceFilterPanel::VoiceFilterPanel (juce::AudioProcessorValueTreeState& t, VorlapsAudioProcessor& processor)
    : tree (t)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    // Every child is bound to the tree by parameter id when it is created; only the scope is given
    // the processor.
    scope = std::make_unique<VoiceScope> (processor);
    responseStrip = std::make_unique<FilterResponseStrip> (tree);
    modelDropdown = std::make_unique<ChoiceDropdown> (tree, pid::filterModel, "Filter model");
    onChip = std::make_unique<ValueChip> (tree, pid::filterEnabled, "ON");
    cutoffChip = std::make_unique<ValueChip> (tree, pid::filterCutoff, "CUTOFF");
    resoChip = std::make_unique<ValueChip> (tree, pid::filterReso, "RESO");
    envChip = std::make_unique<ValueChip> (tree, pid::filterEnvAmount, "ENV");
    attackChip = std::make_unique<ValueChip> (tree, pid::filterAttack, "A");
    decayChip = std::make_unique<ValueChip> (tree, pid::filterDecay, "D");
    sustainChip = std::make_unique<ValueChip> (tree, pid::filterSustain, "S");
    releaseChip = std::make_unique<ValueChip> (tree, pid::filterRelease, "R");

    // The casts give the initializer list a single element type, so one loop can add all eleven
    // children.
    for (auto* child : { static_cast<juce::Component*> (scope.get()), static_cast<juce::Component*> (responseStrip.get()),
                         static_cast<juce::Component*> (modelDropdown.get()),
                         static_cast<juce::Component*> (onChip.get()), static_cast<juce::Component*> (cutoffChip.get()),
                         static_cast<juce::Component*> (resoChip.get()), static_cast<juce::Component*> (envChip.get()),
                         static_cast<juce::Component*> (attackChip.get()), static_cast<juce::Component*> (decayChip.get()),
                         static_cast<juce::Component*> (sustainChip.get()), static_cast<juce::Component*> (releaseChip.get()) })
        addAndMakeVisible (child);
}

VoiceFilterPanel::~VoiceFilterPanel()
{
    // Children are released in the reverse of the order they were created in.
    releaseChip.reset();
    sustainChip.reset();
    decayChip.reset();
    attackChip.reset();
    envChip.reset();
    resoChip.reset();
    cutoffChip.reset();
    onChip.reset();
    modelDropdown.reset();
    responseStrip.reset();
    scope.reset();
}

// Mirrors the first steps of resized. The scope takes up to 256 pixels, followed by a gap of up to
// 8, and each is cut short on a lower panel. A panel 400 high puts the top at 264. A panel 200
// high puts it at 200, which leaves no panel area.
int VoiceFilterPanel::panelTop() const
{
    const auto scopeHeight = juce::jmin (getHeight(), 256);
    return scopeHeight + juce::jmin (getHeight() - scopeHeight, 8);
}

void VoiceFilterPanel::paint (juce::Graphics& g)
{
    // The background covers only the part below the scope, so paint must use the same top that
    // resized produces.
    const auto t = panelTop();
    const auto h = getHeight() - t;
    paintSectionPanel (g, juce::Rectangle<int> (0, t, getWidth(), h).toFloat());

    const auto iw = innerWidth (*this);
    const auto titleWidth = juce::jmin (iw, 60);
    // The title row is 20 high but never deeper than what the inner area leaves, so a very low
    // panel still gets a height that is not negative.
    const auto titleHeight = juce::jmin (juce::jmax (h - 16, 0), 20);

    // The title takes the first 60 pixels, or less on a narrower panel. The right-justified text
    // fills the rest of the row, and resized keeps the last 70 pixels free of the drop-down for
    // it.
    drawTitle (g, 2, "FILTER", { 8, t + 8, titleWidth, titleHeight });
    drawTitle (g, 6, "24 dB LP", { 8 + titleWidth, t + 8, iw - titleWidth, titleHeight },
               Palette::textPrimary, juce::Justification::centredRight);
}

void VoiceFilterPanel::resized()
{
    auto bounds = getLocalBounds();
    // Rectangle removals stop at the rectangle's edge, which is why panelTop uses jmin to match
    // these two steps on a low panel.
    scope->setBounds (bounds.removeFromTop (256));
    bounds.removeFromTop (8);

    const auto iw = innerWidth (*this);
    auto content = bounds.reduced (8);

    // Header: the title column, then the model drop-down.
    const auto titleWidth = juce::jmin (iw, 60);
    auto header = content.removeFromTop (20);
    // The drop-down is at least 128 wide, or as wide as its text wants, but never reaches into the
    // last 70 pixels of the header. With an inner width of 300, a 60-pixel title column and a
    // wanted width of 100, it gets 128. With an inner width of 200 it gets 70.
    const auto dropdownWidth = juce::jmax (juce::jmin (juce::jmax (128, modelDropdown->preferredWidth()),
                                                       iw - titleWidth - 70), 0);
    // The drop-down is always 20 high; the offset centres it on the header row when that row came
    // out lower than 20.
    modelDropdown->setBounds (8 + titleWidth, header.getY() - (20 - header.getHeight()) / 2, dropdownWidth, 20);

    content.removeFromTop (4);

    // Rows are taken from the bottom up: the envelope row, a gap, the main row and another gap.
    // Whatever height is left becomes the response strip.
    auto envelopeRow = content.removeFromBottom (20);
    content.removeFromBottom (4);
    auto mainRow = content.removeFromBottom (20);
    content.removeFromBottom (8);
    // The strip is given the inner width rather than content's own width; both equal the card
    // width less 16.
    responseStrip->setBounds (8, content.getY(), iw, content.getHeight());

    // Main chips at their minimum widths unless their texts ask for more;
    // CUTOFF gives way first when the row is short.
    const auto a = juce::jmax (52, onChip->preferredWidth());
    auto b = juce::jmax (136, cutoffChip->preferredWidth());
    const auto c = juce::jmax (84, resoChip->preferredWidth());
    const auto d = juce::jmax (96, envChip->preferredWidth());

    // When the four chips and their three 4-pixel gaps do not fit, only CUTOFF shrinks, and never
    // below 104. At their minimum widths the row needs 380; at an inner width of 360, CUTOFF gets
    // 360 − 244 = 116.
    if (iw < a + b + c + d + 12)
        b = juce::jmax (104, iw - a - c - d - 12);

    onChip->setBounds (mainRow.removeFromLeft (a));
    mainRow.removeFromLeft (4);
    cutoffChip->setBounds (mainRow.removeFromLeft (b));
    mainRow.removeFromLeft (4);
    resoChip->setBounds (mainRow.removeFromLeft (c));
    mainRow.removeFromLeft (4);
    envChip->setBounds (mainRow.removeFromLeft (d));

    // The four envelope chips share the inner width equally after three 4-pixel gaps. An inner
    // width of 380 gives 92 each, and any remainder of the division stays empty at the right.
    const auto chipWidth = juce::jmax ((iw - 12) / 4, 0);

    for (auto* chip : { attackChip.get(), decayChip.get(), sustainChip.get() })
    {
        chip->setBounds (envelopeRow.removeFromLeft (chipWidth));
        envelopeRow.removeFromLeft (4);
    }

    // The last chip is placed outside the loop so that no gap is taken after it.
    releaseChip->setBounds (envelopeRow.removeFromLeft (chipWidth));
}

//==============================================================================
DriveCard::DriveCard (juce::AudioProcessorValueTreeState& t)
    : tree (t)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    modeDropdown = std::make_unique<ChoiceDropdown> (tree, pid::driveMode, "Drive mode");
    thumbnail = std::make_unique<DriveThumbnail> (tree);
    onChip = std::make_unique<ValueChip> (tree, pid::driveEnabled, "ON");
    amountChip = std::make_unique<ValueChip> (tree, pid::drive, "AMOUNT");

    for (auto* child : { static_cast<juce::Component*> (modeDropdown.get()), static_cast<juce::Component*> (thumbnail.get()),
                         static_cast<juce::Component*> (onChip.get()), static_cast<juce::Component*> (amountChip.get()) })
        addAndMakeVisible (child);
}

DriveCard::~DriveCard()
{
    amountChip.reset();
    onChip.reset();
    thumbnail.reset();
    modeDropdown.reset();
}

void DriveCard::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());

    g.setColour (Palette::driveOrange);
    // A stripe 2 pixels wide at x 3, inset 10 from the top and the bottom; on a card under 20 high
    // its height is clamped to 0.
    g.fillRoundedRectangle (3.0f, 10.0f, 2.0f, (float) juce::jmax (getHeight() - 20, 0), 1.0f);

    const auto iw = innerWidth (*this);
    // The title starts at 16 to clear the stripe. On a card wide enough it ends at x 72, which is
    // exactly where resized starts the drop-down after the 56-pixel column and the 8-pixel gap.
    drawTitle (g, 2, "DRIVE", { 16, 8, juce::jmax (juce::jmin (iw, 64) - 8, 0), innerHeight (*this) }, Palette::textBright);
}

void DriveCard::resized()
{
    const auto iw = innerWidth (*this);
    const auto ih = innerHeight (*this);
    // All controls share one 20-high row centred in the inner height: a card 52 high has an inner
    // height of 36 and puts the row at y 16.
    const auto rowY = (ih - 20) / 2 + 8;

    juce::Rectangle<int> free (8, rowY, iw, 20);
    // The 56-pixel title column and an 8-pixel gap are skipped first, because paint draws the
    // title there.
    free.removeFromLeft (juce::jmin (iw, 56));
    free.removeFromLeft (8);

    const auto dw = juce::jmax (112, modeDropdown->preferredWidth());
    const auto taken = juce::jmin (free.getWidth(), dw);
    // The drop-down keeps its full width dw even when less room is left. The offset (taken − dw) /
    // 2 then turns negative and centres the overhang on the space that remains: with 100 pixels
    // left and dw at 112, it starts 6 pixels early.
    modeDropdown->setBounds (free.getX() + (taken - dw) / 2, rowY, dw, 20);
    free.removeFromLeft (taken);
    free.removeFromLeft (16);

    // AMOUNT and then ON are packed from the right edge, so the thumbnail gets whatever remains
    // between the drop-down and ON.
    amountChip->setBounds (free.removeFromRight (juce::jmax (104, amountChip->preferredWidth())));
    free.removeFromRight (8);
    onChip->setBounds (free.removeFromRight (juce::jmax (52, onChip->preferredWidth())));

    const auto thumbHeight = juce::jmin (ih, 36);
    // The thumbnail keeps an 8-pixel gap before ON, or gets no width when less than 8 remains. Its
    // height is at most 36 and is centred like the row.
    const auto thumbWidth = free.getWidth() - juce::jmin (free.getWidth(), 8);
    thumbnail->setBounds (free.getX(), (ih - thumbHeight) / 2 + 8, thumbWidth, thumbHeight);
}

//==============================================================================
LfoCard::LfoCard (juce::AudioProcessorValueTreeState& t)
    : tree (t)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    sourceChip = makeSourceChip (tree, "lfo1", "LFO 1");
    previewStrip = std::make_unique<LfoPreviewStrip> (tree);
    rateChip = std::make_unique<ValueChip> (tree, pid::lfo1Rate, "RATE");
    depthChip = std::make_unique<ValueChip> (tree, pid::lfo1Depth, "DEPTH");
    shapeDropdown = std::make_unique<ChoiceDropdown> (tree, pid::lfo1Shape, "LFO shape");
    syncChip = std::make_unique<ValueChip> (tree, pid::lfo1Sync, "SYNC");
    bpmChip = std::make_unique<ValueChip> (tree, pid::lfoSyncBpm, "BPM");

    for (auto* child : { static_cast<juce::Component*> (sourceChip.get()), static_cast<juce::Component*> (previewStrip.get()),
                         static_cast<juce::Component*> (rateChip.get()), static_cast<juce::Component*> (depthChip.get()),
                         static_cast<juce::Component*> (shapeDropdown.get()), static_cast<juce::Component*> (syncChip.get()),
                         static_cast<juce::Component*> (bpmChip.get()) })
        addAndMakeVisible (child);
}

LfoCard::~LfoCard()
{
    bpmChip.reset();
    syncChip.reset();
    shapeDropdown.reset();
    depthChip.reset();
    rateChip.reset();
    previewStrip.reset();
    sourceChip.reset();
}

void LfoCard::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());
    // The title is bounded by the shape drop-down's current x, so it depends on resized having
    // placed the drop-down; 8 is the left margin and another 8 is the gap before the drop-down.
    drawTitle (g, 2, "LFO 1", { 8, 8, juce::jmax (shapeDropdown->getX() - 8 - 8, 0), juce::jmin (innerHeight (*this), 20) });
}

void LfoCard::resized()
{
    // The title row holds the shape drop-down at its right end; below it the
    // source chip, the preview, then RATE beside SYNC and DEPTH beside BPM
    // (the longest texts pair so), in columns that make room for the longest text
    // of each.
    auto content = getLocalBounds().reduced (8);
    const auto iw = content.getWidth();

    auto titleRow = content.removeFromTop (20);
    // The title column is the title's text width plus 8. The drop-down gets at most what the inner
    // width leaves after that column, aligned to the right.
    const auto titleWidth = juce::jmin (iw, textWidth (2, "LFO 1") + 8);
    shapeDropdown->setBounds (titleRow.removeFromRight (juce::jmin (iw - titleWidth, shapeDropdown->preferredWidth())));
    content.removeFromTop (4);

    // The rest of the card is taken from the top at fixed heights: the source chip at 44, the
    // preview at 68 and two chip rows at 20, each after a 4-pixel gap. Showing everything
    // therefore needs 8+20+4+44+4+68+4+20+4+20+8 = 204 pixels.
    sourceChip->setBounds (content.removeFromTop (44));
    content.removeFromTop (4);
    previewStrip->setBounds (content.removeFromTop (68));
    content.removeFromTop (4);

    // Both rows split the same inner width with a 4-pixel gap. columnWidths gets each chip's
    // widest possible width, the left chip takes the first column, and the right chip takes
    // everything after the gap.
    const auto chipRow = [&content, iw] (ValueChip& left, ValueChip& right)
    {
        auto row = content.removeFromTop (20);
        const auto columns = columnWidths (iw, 4, { left.widestPreferredWidth(), right.widestPreferredWidth() });
        left.setBounds (row.removeFromLeft (columns[0]));
        row.removeFromLeft (4);
        right.setBounds (row);
    };

    chipRow (*rateChip, *syncChip);
    content.removeFromTop (4);
    chipRow (*depthChip, *bpmChip);
}

//==============================================================================
EnvelopeSourceList::EnvelopeSourceList (juce::AudioProcessorValueTreeState& tree)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    dcw1Chip = makeSourceChip (tree, "dcw1Env", "DCW 1 ENV");
    dcw2Chip = makeSourceChip (tree, "dcw2Env", "DCW 2 ENV");
    addAndMakeVisible (*dcw1Chip);
    addAndMakeVisible (*dcw2Chip);
}

EnvelopeSourceList::~EnvelopeSourceList()
{
    dcw2Chip.reset();
    dcw1Chip.reset();
}

void EnvelopeSourceList::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());
    // A 16-high title row in style 6, matching the 16 pixels resized skips above the chips.
    drawTitle (g, 6, "ENVELOPES", { 8, 8, innerWidth (*this), juce::jmin (innerHeight (*this), 16) });
}

void EnvelopeSourceList::resized()
{
    auto content = getLocalBounds().reduced (8);
    // A 16-pixel title row and a 4-pixel gap come first, then two chips 44 high with 4 between
    // them, so the list needs 128 pixels in all.
    content.removeFromTop (16);
    content.removeFromTop (4);
    dcw1Chip->setBounds (content.removeFromTop (44));
    content.removeFromTop (4);
    dcw2Chip->setBounds (content.removeFromTop (44));
}

//==============================================================================
MidiSourceGrid::MidiSourceGrid (juce::AudioProcessorValueTreeState& tree)
{
    // Nothing of the panel itself takes keys: a click on it leaves the focus where it is.
    setMouseClickGrabsKeyboardFocus (false);

    // The order here fixes the grid: VEL and KEY on the first row, MOD W and A.T. on the second.
    chips[0] = makeSourceChip (tree, "velocity", "VEL");
    chips[1] = makeSourceChip (tree, "key", "KEY");
    chips[2] = makeSourceChip (tree, "modwheel", "MOD W");
    chips[3] = makeSourceChip (tree, "aftertouch", "A.T.");

    for (auto& chip : chips)
        addAndMakeVisible (*chip);
}

MidiSourceGrid::~MidiSourceGrid()
{
    // Chips are released from last to first, the reverse of their creation.
    for (auto it = chips.rbegin(); it != chips.rend(); ++it)
        it->reset();
}

void MidiSourceGrid::paint (juce::Graphics& g)
{
    paintSectionPanel (g, getLocalBounds().toFloat());
    drawTitle (g, 6, "MIDI", { 8, 8, innerWidth (*this), juce::jmin (innerHeight (*this), 16) });
}

void MidiSourceGrid::resized()
{
    auto content = getLocalBounds().reduced (8);
    const auto iw = content.getWidth();
    // The left column is half of what the 4-pixel gap leaves, rounded down and never negative, and
    // the right chip takes the rest of the line. An inner width of 141 gives 68 on the left and 69
    // on the right.
    const auto left = juce::jmax (juce::jmin (iw, (iw - 4) / 2), 0);

    content.removeFromTop (16);
    content.removeFromTop (4);

    for (int row = 0; row < 2; ++row)
    {
        if (row > 0)
            content.removeFromTop (4);

        auto line = content.removeFromTop (44);
        // Row r holds chips 2r and 2r + 1.
        chips[(size_t) row * 2]->setBounds (line.removeFromLeft (left));
        line.removeFromLeft (4);
        chips[(size_t) row * 2 + 1]->setBounds (line);
    }
}

} // namespace vorlaps::ui::widgets
