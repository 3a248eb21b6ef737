/*
 * Tests the five synth-page panels (voice filter panel, drive card, LFO card, envelope source
 * list, MIDI source grid), all built on one processor's parameter tree. The fixture gives each
 * panel its page size, so each test starts from a laid-out panel. Tests read child bounds, chip
 * captions and bindings, drop-down writes, source chips and painted pixels. A ParameterRecorder on
 * the same processor counts the gestures and writes that chips and drop-downs make, so a test can
 * check that user edits happen inside change gestures. brightestIn finds painted text without
 * depending on exact glyph pixels.
 */
#include "WidgetTestSupport.h"

#include "ui/look/Palette.h"
#include "ui/widgets/ChoiceDropdown.h"
#include "ui/widgets/SectionCards.h"
#include "ui/widgets/SourceChip.h"
#include "ui/widgets/ValueChip.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using namespace vorlaps::ui::widgets;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // The five panels at their synth-page sizes.
    class SectionCardsTest : public ::testing::Test
    {
    protected:
        // Members are built before this body runs, so every panel already exists here. JUCE runs
        // resized() when the size changes, so each panel lays out its children before any test
        // reads their bounds.
        SectionCardsTest()
        {
            filter.setSize (568, 492);
            drive.setSize (568, 68);
            lfo.setSize (220, 204);
            envelopes.setSize (220, 128);
            midi.setSize (220, 128);
        }

        // One value chip bound to a parameter, with the panel it sits in and the caption and
        // parameter id it is expected to show. The chip pointer belongs to its panel.
        struct BoundChip
        {
            const char* panel;
            ValueChip* chip;
            const char* caption;
            const char* id;
        };

        // Builds the fourteen bound chips afresh on each call: eight on the filter, two on the
        // drive card and four on the LFO card. Tests that walk every bound chip use this list.
        std::vector<BoundChip> boundChips()
        {
            return {
                { "filter", filter.onChip.get(), "ON", "filterEnabled" },
                { "filter", filter.cutoffChip.get(), "CUTOFF", "filterCutoff" },
                { "filter", filter.resoChip.get(), "RESO", "filterReso" },
                { "filter", filter.envChip.get(), "ENV", "filterEnvAmount" },
                { "filter", filter.attackChip.get(), "A", "filterAttack" },
                { "filter", filter.decayChip.get(), "D", "filterDecay" },
                { "filter", filter.sustainChip.get(), "S", "filterSustain" },
                { "filter", filter.releaseChip.get(), "R", "filterRelease" },
                { "drive", drive.onChip.get(), "ON", "driveEnabled" },
                { "drive", drive.amountChip.get(), "AMOUNT", "drive" },
                { "lfo", lfo.rateChip.get(), "RATE", "lfo1Rate" },
                { "lfo", lfo.depthChip.get(), "DEPTH", "lfo1Depth" },
                { "lfo", lfo.syncChip.get(), "SYNC", "lfo1Sync" },
                { "lfo", lfo.bpmChip.get(), "BPM", "lfoSyncBpm" },
            };
        }

        // Declared first so that it is built before the panels and the recorder, which take its
        // tree or the processor in their initializers; reordering these members would hand them an
        // unbuilt object.
        VorlapsAudioProcessor processor;
        VoiceFilterPanel filter { processor.apvts, processor };
        DriveCard drive { processor.apvts };
        LfoCard lfo { processor.apvts };
        EnvelopeSourceList envelopes { processor.apvts };
        MidiSourceGrid midi { processor.apvts };
        ParameterRecorder recorder { processor };
    };

    // The two on/off chips change on a click, where the others change on a vertical drag, so the
    // binding test drives them differently.
    bool isSwitch (const juce::String& id)
    {
        return id == "filterEnabled" || id == "driveEnabled";
    }

    // Returns the largest HSB brightness of any pixel in the area, or 0 when the area is empty.
    // The area is first clipped to the image, so a rectangle that runs past an edge reads only
    // real pixels.
    float brightestIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        float best = 0.0f;
        area = area.getIntersection (image.getBounds());

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());

        return best;
    }
} // namespace

//==============================================================================
TEST_F (SectionCardsTest, FilterPanelLayout)
{
    // Chips and drop-down at their minimum widths unless their texts ask for more.
    const auto a = juce::jmax (52, filter.onChip->preferredWidth());
    // Each chip gets the larger of its minimum width and what its text asks for. The same rule is
    // applied to the other three.
    const auto b = juce::jmax (136, filter.cutoffChip->preferredWidth());
    const auto c = juce::jmax (84, filter.resoChip->preferredWidth());
    const auto d = juce::jmax (96, filter.envChip->preferredWidth());
    // 552 is the panel's 568 less 8 px of margin on each side, and 12 is three gaps of 4. If the
    // four widths did not fit, the expected bounds below would not hold, so the test stops here.
    ASSERT_LE (a + b + c + d + 12, 552);

    // Clamped between 128 and 552 - 60 - 70 = 422, so a long model name cannot push the drop-down
    // past that width.
    const auto dropdownWidth = juce::jmin (juce::jmax (128, filter.modelDropdown->preferredWidth()), 552 - 60 - 70);

    const struct { const char* what; juce::Component* child; Bounds bounds; } cases[] {
        { "scope",          filter.scope.get(),         { 0, 0, 568, 256 } },
        { "model",          filter.modelDropdown.get(), { 68, 272, dropdownWidth, 20 } },
        { "response strip", filter.responseStrip.get(), { 8, 296, 552, 136 } },
        { "ON",             filter.onChip.get(),        { 8, 440, a, 20 } },
        { "CUTOFF",         filter.cutoffChip.get(),    { 8 + a + 4, 440, b, 20 } },
        { "RESO",           filter.resoChip.get(),      { 8 + a + b + 8, 440, c, 20 } },
        { "ENV",            filter.envChip.get(),       { 8 + a + b + c + 12, 440, d, 20 } },
        { "A",              filter.attackChip.get(),    { 8, 464, 135, 20 } },
        { "D",              filter.decayChip.get(),     { 147, 464, 135, 20 } },
        { "S",              filter.sustainChip.get(),   { 286, 464, 135, 20 } },
        { "R",              filter.releaseChip.get(),   { 425, 464, 135, 20 } },
    };

    // Each expectation also prints the actual bounds, so a failure shows where the child really
    // landed.
    for (const auto& e : cases)
        EXPECT_EQ (e.child->getBounds(), e.bounds) << e.what << " at " << e.child->getBounds().toString();

    // Children in member order: the scope and the response strip first.
    EXPECT_EQ (filter.getChildComponent (0), filter.scope.get());
    // The scope and response strip come first in child order, so chips and the drop-down are drawn
    // over them where they overlap.
    EXPECT_EQ (filter.getChildComponent (1), filter.responseStrip.get());
}

TEST_F (SectionCardsTest, FilterRowIsLaidOutAgainWhenATextChangesWidth)
{
    // Sets the switch and returns the width the ON chip would then be given, using the same floor
    // of 52 as the layout.
    const auto widthOf = [this] (float enabled)
    {
        setReal (processor, "filterEnabled", enabled);
        return juce::jmax (52, filter.onChip->preferredWidth());
    };
    // The test needs the two states to ask for different widths, or the relayout below would go
    // unnoticed.
    ASSERT_NE (widthOf (0.0f), widthOf (1.0f)) << "ON and OFF ask for different widths";

    setReal (processor, "filterEnabled", 0.0f);
    setReal (processor, "filterCutoff", 100.0f);
    // Resizing away and back forces a fresh layout with the texts now shown, because setting the
    // same size again does not call resized().
    filter.setSize (568, 491);
    filter.setSize (568, 492);

    const auto a = juce::jmax (52, filter.onChip->preferredWidth());
    const auto cutoffX = filter.cutoffChip->getX();
    EXPECT_EQ (cutoffX, 8 + a + 4);

    // A value change whose text wants another width lays the row out again.
    setReal (processor, "filterEnabled", 1.0f);
    // Lets queued updates run before the chip's position is read.
    pumpMessages();
    EXPECT_EQ (filter.cutoffChip->getX(), 8 + juce::jmax (52, filter.onChip->preferredWidth()) + 4);
}

TEST_F (SectionCardsTest, NarrowFilterPanelShrinksCutoffFirst)
{
    // Width 300 leaves 284 px inside the 8 px margins.
    filter.setSize (300, 492);   // 284 inside: the four minimum widths do not fit

    const auto a = juce::jmax (52, filter.onChip->preferredWidth());
    const auto c = juce::jmax (84, filter.resoChip->preferredWidth());
    const auto d = juce::jmax (96, filter.envChip->preferredWidth());
    // CUTOFF gets what the others and the three gaps leave, but never less than 104. With widths
    // 52, 84 and 96: 284 - 52 - 84 - 96 - 12 = 40, so CUTOFF stays at 104.
    const auto b = juce::jmax (104, 284 - a - c - d - 12);

    EXPECT_EQ (filter.cutoffChip->getWidth(), b);
    EXPECT_EQ (filter.resoChip->getX(), 8 + a + 4 + b + 4);
    // ENV takes what is left after the three chips before it and their gaps, clamped to 0 .. d.
    // With the widths above: 284 - (52 + 4 + 104 + 4 + 84 + 4) = 32.
    EXPECT_EQ (filter.envChip->getWidth(), juce::jmax (0, juce::jmin (d, 284 - (a + 4 + b + 4 + c + 4))));

    // A panel shorter than the scope: the panel below has no height and nothing goes negative.
    filter.setSize (568, 200);
    // The scope takes the panel's full height of 200 instead of its usual 256.
    EXPECT_EQ (filter.scope->getBounds(), Bounds (0, 0, 568, 200));

    for (auto* child : filter.getChildren())
        EXPECT_GE (child->getHeight(), 0);
}

TEST_F (SectionCardsTest, DriveCardLayout)
{
    // Each control is at least its minimum width: 112 for the mode drop-down, 104 for AMOUNT and
    // 52 for ON.
    const auto dw = juce::jmax (112, drive.modeDropdown->preferredWidth());
    const auto amount = juce::jmax (104, drive.amountChip->preferredWidth());
    const auto on = juce::jmax (52, drive.onChip->preferredWidth());

    EXPECT_EQ (drive.modeDropdown->getBounds(), Bounds (72, 24, dw, 20));
    // AMOUNT is right-aligned to 560, the card's 568 less its 8 px margin.
    EXPECT_EQ (drive.amountChip->getBounds(), Bounds (560 - amount, 24, amount, 20));
    // ON sits left of AMOUNT with an 8 px gap.
    EXPECT_EQ (drive.onChip->getBounds(), Bounds (560 - amount - 8 - on, 24, on, 20));

    // The thumbnail starts 16 px after the drop-down and fills the space up to 8 px before ON.
    const auto thumbX = 72 + dw + 16;
    // At the minimum widths: 72 + 112 + 16 = 200, and 560 - 104 - 8 - 52 - 8 - 200 = 188.
    EXPECT_EQ (drive.thumbnail->getBounds(), Bounds (thumbX, 16, 560 - amount - 8 - on - 8 - thumbX, 36));

    // With the minimum widths these are the synth page's figures.
    if (dw == 112 && amount == 104 && on == 52)
    {
        // 560 - 104 - 8 - 52 = 396.
        EXPECT_EQ (drive.onChip->getBounds(), Bounds (396, 24, 52, 20));
        EXPECT_EQ (drive.thumbnail->getBounds(), Bounds (200, 16, 188, 36));
    }
}

// The LFO card's shape drop-down sits at the right end of its title row, so
// that the four chips get two rows of two, wide enough for their captions.
TEST_F (SectionCardsTest, LfoAndSourcePanelLayouts)
{
    // The shape drop-down takes its preferred width and is right-aligned to 212, the card's 220
    // less its 8 px margin.
    const auto shapeWidth = lfo.shapeDropdown->preferredWidth();

    const struct { const char* what; juce::Component* child; Bounds bounds; } cases[] {
        { "shape",           lfo.shapeDropdown.get(), { 212 - shapeWidth, 8, shapeWidth, 20 } },
        { "LFO source chip", lfo.sourceChip.get(),    { 8, 32, 204, 44 } },
        { "LFO preview",     lfo.previewStrip.get(),  { 8, 80, 204, 68 } },
        { "RATE",            lfo.rateChip.get(),      { 8, 152, 107, 20 } },
        { "SYNC",            lfo.syncChip.get(),      { 119, 152, 93, 20 } },
        { "DEPTH",           lfo.depthChip.get(),     { 8, 176, 100, 20 } },
        { "BPM",             lfo.bpmChip.get(),       { 112, 176, 100, 20 } },
        { "DCW 1 ENV",       envelopes.dcw1Chip.get(), { 8, 28, 204, 44 } },
        { "DCW 2 ENV",       envelopes.dcw2Chip.get(), { 8, 76, 204, 44 } },
        { "VEL",             midi.chips[0].get(),     { 8, 28, 100, 44 } },
        { "KEY",             midi.chips[1].get(),     { 112, 28, 100, 44 } },
        { "MOD W",           midi.chips[2].get(),     { 8, 76, 100, 44 } },
        { "A.T.",            midi.chips[3].get(),     { 112, 76, 100, 44 } },
    };

    // Chips of the three narrow panels share one table because all three panels are 220 wide.
    for (const auto& c : cases)
        EXPECT_EQ (c.child->getBounds(), c.bounds) << c.what << " at " << c.child->getBounds().toString();
}

// The LFO card's chip columns are made for the longest text of each chip:
// rate (free or synced), depth, sync and tempo change, and nothing moves.
TEST_F (SectionCardsTest, LfoChipColumnsStandStillWhileValuesChange)
{
    // Joins every child's bounds into one string, so a single comparison catches any child that
    // moved.
    const auto boundsOf = [this]
    {
        juce::StringArray bounds;

        for (const auto* child : lfo.getChildren())
            bounds.add (child->getBounds().toString());

        return bounds.joinIntoString ("; ");
    };

    const auto laidOut = boundsOf();

    // Each of the four parameters is moved through six positions, once with sync off and once with
    // it on.
    for (const auto* id : { "lfo1Rate", "lfo1Depth", "lfoSyncBpm", "lfo1Sync" })
    {
        auto* parameter = processor.apvts.getParameter (id);
        // The value is restored after the loops, so the next parameter is tried with this one back
        // where it was.
        const auto original = parameter->getValue();

        for (const auto synced : { 0.0f, 1.0f })
        {
            // setValueNotifyingHost takes a normalized value from 0 to 1, so these are the two
            // ends of the sync switch.
            processor.apvts.getParameter ("lfo1Sync")->setValueNotifyingHost (synced);

            for (const auto position : { 0.0f, 0.123457f, 0.39f, 0.5f, 0.777777f, 1.0f })
            {
                parameter->setValueNotifyingHost (position);
                // Lets queued updates reach the chips before the bounds are read again.
                pumpMessages (2);
                EXPECT_EQ (boundsOf(), laidOut) << id << " at " << position << (synced > 0.5f ? ", synced" : ", free");
            }
        }

        parameter->setValueNotifyingHost (original);
    }

    // Sync goes back to free, whatever the loop above left it at.
    processor.apvts.getParameter ("lfo1Sync")->setValueNotifyingHost (0.0f);
}

TEST_F (SectionCardsTest, TinyPanelsLayOutNothingNegative)
{
    for (auto* panel : std::initializer_list<juce::Component*> { &filter, &drive, &lfo, &envelopes, &midi })
    {
        // The sizes cover zero, a few pixels, a narrow tall panel and a wide short one.
        for (const auto& [w, h] : { std::pair { 0, 0 }, std::pair { 3, 3 }, std::pair { 20, 500 }, std::pair { 600, 10 } })
        {
            panel->setSize (w, h);

            for (auto* child : panel->getChildren())
            {
                EXPECT_GE (child->getWidth(), 0) << w << " x " << h;
                EXPECT_GE (child->getHeight(), 0) << w << " x " << h;
            }

            // Painting each panel at these sizes must also complete.
            render (*panel);
        }
    }
}

//==============================================================================
TEST_F (SectionCardsTest, ChipsCaptionsAndBindings)
{
    for (const auto& c : boundChips())
    {
        SCOPED_TRACE (juce::String (c.panel) + " " + c.caption);
        EXPECT_EQ (c.chip->caption, c.caption);
        EXPECT_EQ (c.chip->paramId, c.id);
        // A missing parameter ends the test, since the steps below dereference it.
        ASSERT_NE (c.chip->parameter, nullptr);

        // The chip follows its parameter.
        auto* parameter = c.chip->parameter;
        // The chip's text must differ between the two ends of the normalized range, which shows it
        // follows the parameter.
        parameter->setValueNotifyingHost (0.0f);
        pumpMessages (1);
        const auto low = c.chip->displayText();
        parameter->setValueNotifyingHost (1.0f);
        pumpMessages (1);
        EXPECT_NE (c.chip->displayText(), low);

        // A user gesture writes it inside one change gesture.
        recorder.clear();

        if (isSwitch (c.id))
        {
            // The parameter was left at 1 above, so one click turns the switch off and the value
            // must read 0.
            c.chip->mouseDown (mouseEvent (*c.chip, { 10, 10 }, { 10, 10 }));
            c.chip->mouseUp (mouseEvent (*c.chip, { 10, 10 }, { 10, 10 }, {}));
            EXPECT_FLOAT_EQ (parameter->getValue(), 0.0f);
        }
        else
        {
            // Dragging 150 px down from the top of the range must lower the value.
            dragBy (*c.chip, { 10, 10 }, { 10, 160 });   // down: lower
            EXPECT_LT (parameter->getValue(), 1.0f);
        }

        // Exactly one gesture, and every write the recorder saw went to this chip's parameter.
        EXPECT_EQ (recorder.gestures (c.id), 1);
        EXPECT_EQ (recorder.writes (c.id), recorder.totalWrites());
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST_F (SectionCardsTest, DropdownsShowAndWriteTheirChoices)
{
    const struct { ChoiceDropdown* dropdown; const char* name; const char* id; } cases[] {
        { filter.modelDropdown.get(), "Filter model", "filterModel" },
        { drive.modeDropdown.get(),   "Drive mode",   "driveMode" },
        { lfo.shapeDropdown.get(),    "LFO shape",    "lfo1Shape" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.dropdown->combo.getTitle(), c.name);

        // The choice is written as index 2, and the combo's item ids run one above the indexes, so
        // id 3 must show.
        setReal (processor, c.id, 2.0f);
        EXPECT_EQ (c.dropdown->combo.getSelectedId(), 3);

        recorder.clear();
        // Choosing id 2 synchronously must write index 1 within one gesture.
        c.dropdown->combo.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (choiceIndex (processor, c.id), 1);
        EXPECT_EQ (recorder.gestures (c.id), 1);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

// A chip's caption and value both stay readable whatever the value: when a
// value text grows, the card lays its chips out again, each chip at least as
// wide as its caption and value need, none over another.
TEST_F (SectionCardsTest, CaptionsStayBesideTheirValuesAsValuesGrow)
{
    // For each bound chip, checks three things: it is at least as wide as its text asks for, it
    // lies inside its panel inset by 8 px, and it overlaps no other chip of the same panel.
    const auto chipsFit = [this] (const juce::String& when)
    {
        for (const auto& c : boundChips())
        {
            EXPECT_GE (c.chip->getWidth(), c.chip->preferredWidth())
                << c.panel << " " << c.caption << " showing \"" << c.chip->displayText() << "\" " << when;

            const auto* panel = c.chip->getParentComponent();
            EXPECT_TRUE (panel->getLocalBounds().reduced (8).contains (c.chip->getBounds())) << c.caption << " " << when;

            for (const auto& other : boundChips())
                EXPECT_TRUE (other.chip == c.chip || other.chip->getParentComponent() != panel
                             || ! c.chip->getBounds().intersects (other.chip->getBounds()))
                    << c.caption << " / " << other.caption << " " << when;
        }
    };

    chipsFit ("at the defaults");

    // Each value through its range, the others at their defaults.
    for (const auto& c : boundChips())
    {
        // Each parameter is restored after its sweep, so the other chips stay at their defaults
        // while the next one moves.
        auto* parameter = processor.apvts.getParameter (c.id);
        const auto original = parameter->getValue();

        for (const auto position : { 0.0f, 0.37f, 0.71f, 1.0f })
        {
            parameter->setValueNotifyingHost (position);
            pumpMessages (2);
            chipsFit (juce::String (c.id) + " at " + juce::String (position));
        }

        parameter->setValueNotifyingHost (original);
    }

    // Every value at once at either end of its range, and the longest texts
    // together: the free-running rate at 20 Hz beside full depth and tempo.
    for (const auto position : { 0.0f, 1.0f })
    {
        for (const auto& c : boundChips())
            processor.apvts.getParameter (c.id)->setValueNotifyingHost (position);

        pumpMessages (2);
        chipsFit ("all at " + juce::String (position));
    }

    // All other values stay at 1 while the rate switches back to free-running.
    processor.apvts.getParameter ("lfo1Sync")->setValueNotifyingHost (0.0f);
    pumpMessages (2);
    chipsFit ("all at 1, the rate free-running");
}

TEST_F (SectionCardsTest, SourceChipsNameTheirSourcesAndWriteThePanelsTree)
{
    const struct { SourceChip* chip; const char* id; const char* label; } cases[] {
        { lfo.sourceChip.get(),       "lfo1",       "LFO 1" },
        { envelopes.dcw1Chip.get(),   "dcw1Env",    "DCW 1 ENV" },
        { envelopes.dcw2Chip.get(),   "dcw2Env",    "DCW 2 ENV" },
        { midi.chips[0].get(),        "velocity",   "VEL" },
        { midi.chips[1].get(),        "key",        "KEY" },
        { midi.chips[2].get(),        "modwheel",   "MOD W" },
        { midi.chips[3].get(),        "aftertouch", "A.T." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (c.chip->sourceId, c.id);
        EXPECT_EQ (c.chip->label, c.label);
        EXPECT_EQ (c.chip->tree, &processor.apvts);

        // The whole label fits between the dot and the grip, at the chip's page size.
        const auto area = c.chip->labelArea();
        // The rightmost 24 px of the chip hold the grip.
        const auto grip = c.chip->getWidth() - 24;
        // The label's upper-case width in the chip's label font must fit inside the label area.
        EXPECT_LE (juce::GlyphArrangement::getStringWidth (c.chip->labelFont(), juce::String (c.label).toUpperCase()),
                   (float) area.getWidth());
        // The label area starts at x 18 or later, right of the dot.
        EXPECT_GE (area.getX(), 18);
        EXPECT_LT (area.getRight(), grip);
    }

    // Picking "Filter cutoff" from the LFO chip's menu fills the first free slot.
    for (int n = 1; n <= 4; ++n)
        setSlot (processor, n, 0, 0, 0.0f);

    // All four slots were just cleared, so the first free slot is slot 1.
    recorder.clear();
    lfo.sourceChip->handleAssignResult (106);
    EXPECT_EQ (slot (processor, 1).source, 5);
    EXPECT_EQ (slot (processor, 1).destination, 1);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

//==============================================================================
TEST_F (SectionCardsTest, FilterHeaderReadsTheSameWhateverTheModel)
{
    // The header right of the drop-down, where "24 dB LP" sits.
    const auto right = filter.modelDropdown->getRight() + 4;
    // The strip runs from 4 px right of the drop-down to 560, at the 20 px row where the drop-down
    // sits.
    const Bounds header (right, 272, 560 - right, 20);

    setReal (processor, "filterModel", 0.0f);
    const auto first = render (filter).getClippedImage (header);
    // Text more than 0.3 brighter than the panel shows that something is drawn in the strip.
    EXPECT_GT (brightestIn (first, first.getBounds()), Palette::panel.getBrightness() + 0.3f) << "a text is there";

    // ASSERT_EQ stops at the first pixel that differs, instead of reporting every pixel of the
    // strip.
    for (int model = 1; model < 4; ++model)
    {
        setReal (processor, "filterModel", (float) model);
        const auto other = render (filter).getClippedImage (header);

        for (int y = 0; y < header.getHeight(); ++y)
            for (int x = 0; x < header.getWidth(); ++x)
                ASSERT_EQ (other.getPixelAt (x, y), first.getPixelAt (x, y)) << "model " << model;
    }
}

TEST_F (SectionCardsTest, PanelsPaintTheirBackgroundsAndTitles)
{
    const auto filterImage = render (filter);
    // Row 262 falls between the scope's bottom at 256 and the start of the panel's body.
    EXPECT_TRUE (channelsNear (filterImage.getPixelAt (300, 262), juce::Colours::transparentBlack, 0)) << "gap under the scope";
    EXPECT_TRUE (channelsNear (filterImage.getPixelAt (300, 266), Palette::panel, 0));
    EXPECT_TRUE (channelsNear (filterImage.getPixelAt (0, 380), Palette::hairline, 2));
    EXPECT_GT (brightestIn (filterImage, { 8, 272, 60, 20 }), Palette::panel.getBrightness() + 0.3f) << "FILTER";

    // The drive card's orange stripe and its bright title.
    const auto driveImage = render (drive);
    // Pixels inside and above the card's left stripe.
    EXPECT_TRUE (channelsNear (driveImage.getPixelAt (4, 34), Palette::driveOrange, 2)) << describe (driveImage.getPixelAt (4, 34));
    EXPECT_TRUE (channelsNear (driveImage.getPixelAt (4, 8), Palette::panel, 2)) << "the stripe starts at y 10";

    // The title must be brighter than the normal text colour.
    EXPECT_GT (brightestIn (driveImage, { 16, 24, 40, 20 }), Palette::textPrimary.getBrightness())
        << "DRIVE is drawn in the bright text colour";

    // The three narrow panels share the panel fill near their top edge and a title in their
    // top-left corner.
    for (auto* panel : std::initializer_list<juce::Component*> { &lfo, &envelopes, &midi })
    {
        const auto image = render (*panel);
        EXPECT_TRUE (channelsNear (image.getPixelAt (100, 14), Palette::panel, 0));
        EXPECT_GT (brightestIn (image, { 8, 8, 60, 16 }), Palette::panel.getBrightness() + 0.3f) << "title";
    }
}
