/*
 * Tests OscCard, a panel of eight wave cells, four envelope chips and three knobs with their
 * chips, working against a live processor. The tests cover the layout at 280 x 200 and check that
 * it stays fixed as values change. They also check how each control maps to a parameter, that
 * drags and clicks write inside single gestures, which modulation destination a dropped source
 * targets, and that wave cells act as one radio group per card. The fixture builds cards for
 * oscillators 1 and 2 on a single processor, plus a ParameterRecorder. Tests run pumpMessages
 * after setting parameters because cell refreshes can be posted to the message queue. The free
 * WaveCell helpers, waveDescription and waveIconPath, are tested at the end.
 */
#include "WidgetTestSupport.h"

#include "ui/look/Palette.h"
#include "ui/look/TextStyles.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/ValueChip.h"

#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;
using vorlaps::ui::widgets::KnobWidget;
using vorlaps::ui::widgets::OscCard;
using vorlaps::ui::widgets::ValueChip;
using vorlaps::ui::widgets::WaveCell;
using vorlaps::ui::widgets::waveDescription;
using vorlaps::ui::widgets::waveIconPath;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // The two oscillator cards of the synth page at its size.
    class OscCardTest : public ::testing::Test
    {
    protected:
        OscCardTest()
        {
            // Sizing in the constructor lays both cards out before any test reads their bounds.
            card1.setSize (280, 200);
            card2.setSize (280, 200);
        }

        // Returns each wave cell's toggle state in order, ready to compare with onlyCell.
        static std::vector<bool> cellStates (const OscCard& card)
        {
            std::vector<bool> states;

            for (const auto& cell : card.waveCells)
                states.push_back (cell->getToggleState());

            return states;
        }

        static std::vector<bool> onlyCell (int wave)
        {
            // There are eight cells, for waves 0 to 7. A wave outside that range, such as 8, gives
            // all false, which matches a card with no cell on.
            std::vector<bool> states (8, false);

            if (wave >= 0 && wave < 8)
                states[(size_t) wave] = true;

            return states;
        }

        // Declared first, so the processor is built before the cards and the recorder that refer
        // to it, and destroyed after them.
        VorlapsAudioProcessor processor;
        OscCard card1 { processor, 1 };
        OscCard card2 { processor, 2 };
        ParameterRecorder recorder { processor };
    };
} // namespace

//==============================================================================
TEST_F (OscCardTest, LayoutAtTheSynthPageSize)
{
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (card1.waveCells[(size_t) k]->getBounds(), Bounds (8 + 33 * k, 28, 29, 28)) << "cell " << k;

    // The envelope row spans the card less 8 px at each side: 280 - 16 = 264 wide.
    EXPECT_EQ (card1.envelopeRow->getBounds(), Bounds (8, 60, 264, 28));

    // The chips fill their rows in columns made for the longest text of
    // each (those of a row do not all fit, so each column gives up an even
    // part of what is missing), the knobs centred over their chips.
    for (auto* card : { &card1, &card2 })
    {
        SCOPED_TRACE (card == &card1 ? "osc 1" : "osc 2");
        // Four columns with 4 px gaps: 67 + 4 + 67 + 4 + 50 + 4 + 68 = 264, ending at x 272.
        const Bounds envelopeColumns[] { { 8, 92, 67, 20 }, { 79, 92, 67, 20 }, { 150, 92, 50, 20 }, { 204, 92, 68, 20 } };

        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ (card->envelopeChips[i]->getBounds(), envelopeColumns[i]) << "envelope chip " << i;

        const KnobWidget* knobWidgets[] { card->dcwKnob.get(), card->levelKnob.get(), card->driftKnob.get() };
        // Three chip columns with 8 px gaps: 75 + 8 + 87 + 8 + 86 = 264.
        const Bounds columns[] { { 8, 172, 75, 20 }, { 91, 172, 87, 20 }, { 186, 172, 86, 20 } };

        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (card->knobChips[i]->getBounds(), columns[i]) << "knob chip " << i;
            // Each 52 px knob is centred in its column; for the first one, 8 + (75 - 52) / 2 = 19.
            EXPECT_EQ (knobWidgets[i]->getBounds(), Bounds (columns[i].getX() + (columns[i].getWidth() - 52) / 2, 116, 52, 52)) << "knob " << i;
        }
    }
}

// The columns are made for the longest text each chip can show: a value
// that changes, through every parameter of either card, moves nothing in
// either card, and the two cards' columns line up whatever their values.
// Every value text fits its chip at its full size (the caption gives way
// where both do not fit).
TEST_F (OscCardTest, NothingMovesWhileAValueChangesAndTheCardsLineUp)
{
    // Joins every child's bounds into one string, so a single comparison catches any child that
    // moved.
    const auto boundsOf = [] (const OscCard& card)
    {
        juce::StringArray bounds;

        for (const auto* child : card.getChildren())
            bounds.add (child->getBounds().toString());

        return bounds.joinIntoString ("; ");
    };

    const auto laidOut1 = boundsOf (card1);
    const auto laidOut2 = boundsOf (card2);
    // The two cards share one layout because the columns are sized from the longest possible
    // texts, not from current values.
    EXPECT_EQ (laidOut1, laidOut2) << "the two cards' columns differ";

    // Fourteen chips, seven from each card, each swept through its own parameter below.
    std::vector<const ValueChip*> chips;

    for (auto* card : { &card1, &card2 })
    {
        for (auto& chip : card->envelopeChips)
            chips.push_back (chip.get());

        for (auto& chip : card->knobChips)
            chips.push_back (chip.get());
    }

    // A value text gaining a digit beside another knob: OSC 2 DCW from 39 % to 100 %.
    setReal (processor, "osc2DcwDepth", 0.39f);
    pumpMessages (2);
    // LEVEL's bounds at 39 % are the reference for the step to 100 %.
    const auto level = card2.levelKnob->getBounds();
    setReal (processor, "osc2DcwDepth", 1.0f);
    pumpMessages (2);
    EXPECT_EQ (card2.levelKnob->getBounds(), level) << "the LEVEL knob moved as DCW went from 39 % to 100 %";

    for (const auto* chip : chips)
    {
        auto* parameter = processor.apvts.getParameter (chip->paramId);
        ASSERT_NE (parameter, nullptr) << chip->paramId;
        // The value is restored after each sweep so the next chip's sweep starts with the other
        // parameters back at their previous values.
        const auto original = parameter->getValue();

        // Both ends of the range plus fractions whose value texts run to many digits.
        for (const auto position : { 0.0f, 0.123457f, 0.39f, 0.5f, 0.777777f, 0.9995f, 1.0f })
        {
            parameter->setValueNotifyingHost (position);
            pumpMessages (2);

            EXPECT_EQ (boundsOf (card1), laidOut1) << chip->paramId << " showing " << chip->displayText();
            EXPECT_EQ (boundsOf (card2), laidOut2) << chip->paramId << " showing " << chip->displayText();
            const auto valueWidth = (int) std::ceil (juce::GlyphArrangement::getStringWidth (makeFont (5), chip->displayText()));
            // The value text, measured in makeFont(5), plus 8 px must fit inside the chip's width.
            EXPECT_LE (8 + valueWidth, chip->getWidth()) << chip->paramId << " showing " << chip->displayText();
        }

        parameter->setValueNotifyingHost (original);
    }
}

TEST_F (OscCardTest, NarrowAndEmptyCardsKeepEverythingInside)
{
    // A card narrower than its margins: nothing gets a negative size.
    for (const auto& [w, h] : { std::pair { 10, 200 }, std::pair { 280, 30 }, std::pair { 0, 0 }, std::pair { 100, 100 } })
    {
        card1.setSize (w, h);

        for (auto* child : card1.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0) << w << " x " << h;
            EXPECT_GE (child->getHeight(), 0) << w << " x " << h;
        }
    }

    // A short card keeps the rows above at their places and gives the knob row what is left.
    card1.setSize (280, 150);
    EXPECT_EQ (card1.envelopeChips[0]->getPosition(), juce::Point<int> (8, 92));
    // The knob chips move up to 150 - 8 - 20 = 122. The knobs still start at y 116, so they are
    // left 122 - 4 - 116 = 2 px high.
    EXPECT_EQ (card1.knobChips[0]->getPosition(), juce::Point<int> (8, 122));
    EXPECT_EQ (card1.dcwKnob->getY(), 116);
    EXPECT_EQ (card1.dcwKnob->getHeight(), 2);
}

TEST_F (OscCardTest, ControlsCaptionsAndParameters)
{
    // Each card's ids use its own prefix, except the drift chip and knob, which use the shared
    // oscDrift on both cards.
    const struct { OscCard* card; const char* prefix; } cards[] { { &card1, "osc1" }, { &card2, "osc2" } };

    for (const auto& c : cards)
    {
        SCOPED_TRACE (c.prefix);
        const juce::String prefix (c.prefix);

        const char* envelopeSuffixes[] { "DcwAttack", "DcwDecay", "DcwSustain", "DcwRelease" };
        const char* envelopeCaptions[] { "A", "D", "S", "R" };

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (c.card->envelopeChips[i]->caption, envelopeCaptions[i]);
            EXPECT_EQ (c.card->envelopeChips[i]->paramId, prefix + envelopeSuffixes[i]);
        }

        const struct { const ValueChip* chip; const char* caption; juce::String id; } chips[] {
            { c.card->knobChips[0].get(), "DCW", prefix + "DcwDepth" },
            { c.card->knobChips[1].get(), "LVL", prefix + "Level" },
            { c.card->knobChips[2].get(), "DRIFT", "oscDrift" },
        };

        for (const auto& chip : chips)
        {
            EXPECT_EQ (chip.chip->caption, chip.caption);
            EXPECT_EQ (chip.chip->paramId, chip.id);
        }

        const struct { const KnobWidget* knob; const char* title; int sizeClass; bool bipolar; } knobs[] {
            { c.card->dcwKnob.get(), "DCW", 0, false },
            { c.card->levelKnob.get(), "LEVEL", 2, false },
            { c.card->driftKnob.get(), "DRIFT", 0, true },
        };

        for (const auto& k : knobs)
        {
            EXPECT_EQ (k.knob->getTitle(), k.title);
            EXPECT_EQ (k.knob->sizeClass, k.sizeClass);
            EXPECT_EQ (k.knob->bipolar, k.bipolar);
            EXPECT_FALSE (k.knob->modulated);
            EXPECT_FALSE (k.knob->showsText) << "the chips under the knobs carry the texts";
        }
    }
}

TEST_F (OscCardTest, KnobsFollowTheirParametersAndTurnInOneGesture)
{
    const struct { const char* what; KnobWidget* knob; const char* id; float value; } cases[] {
        { "card 1 DCW",   card1.dcwKnob.get(),   "osc1DcwDepth", 0.25f },
        { "card 1 LEVEL", card1.levelKnob.get(), "osc1Level",    -12.0f },
        { "card 2 DCW",   card2.dcwKnob.get(),   "osc2DcwDepth", 0.75f },
        { "card 2 LEVEL", card2.levelKnob.get(), "osc2Level",    -3.0f },
        { "card 1 DRIFT", card1.driftKnob.get(), "oscDrift",     0.6f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setReal (processor, c.id, c.value);
        // The knob shows the parameter's real value, such as -12 for a level, not the normalised
        // one.
        EXPECT_NEAR (c.knob->getValue(), c.value, 1.0e-4);

        // Cleared after setReal so only the drag's writes and gesture are counted.
        recorder.clear();
        const auto before = processor.apvts.getParameter (c.id)->getValue();
        dragBy (*c.knob, { 26.0f, 26.0f }, { 26.0f, 1.0f });   // 25 px up: a tenth of the range

        // Clamped at 1 because a parameter already near the top of its range cannot go past it.
        EXPECT_NEAR (processor.apvts.getParameter (c.id)->getValue(), juce::jmin (before + 0.1f, 1.0f), 1.0e-4f);
        EXPECT_EQ (recorder.gestures (c.id), 1);
        EXPECT_EQ (recorder.writes (c.id), recorder.totalWrites()) << "only its own parameter";
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST_F (OscCardTest, BothCardsShowAndWriteTheOneDrift)
{
    setReal (processor, "oscDrift", 0.2f);
    EXPECT_NEAR (card1.driftKnob->getValue(), 0.2, 1.0e-5);
    EXPECT_NEAR (card2.driftKnob->getValue(), 0.2, 1.0e-5);

    // Dragging card 2's knob writes the one oscDrift parameter, and card 1's knob shows the new
    // value before any message is pumped.
    dragBy (*card2.driftKnob, { 26.0f, 26.0f }, { 26.0f, 6.0f });
    const auto written = realValue (processor, "oscDrift");
    EXPECT_NE (written, 0.2f);
    EXPECT_NEAR (card1.driftKnob->getValue(), written, 1.0e-5);

    pumpMessages();
    // The chip texts are compared only after the message queue has run.
    EXPECT_EQ (card1.knobChips[2]->displayText(), card2.knobChips[2]->displayText());
}

TEST_F (OscCardTest, DroppedSourcesTargetEachKnobsDestination)
{
    // Both cards' drift knobs target destination 16 because they share one parameter. The other
    // numbers match the destination table in the modulation tests.
    const struct { const char* what; KnobWidget* knob; int destination; } cases[] {
        { "card 1 DCW",   card1.dcwKnob.get(),   4 },
        { "card 2 DCW",   card2.dcwKnob.get(),   5 },
        { "card 1 LEVEL", card1.levelKnob.get(), 8 },
        { "card 2 LEVEL", card2.levelKnob.get(), 9 },
        { "card 1 DRIFT", card1.driftKnob.get(), 16 },
        { "card 2 DRIFT", card2.driftKnob.get(), 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        for (int n = 1; n <= 4; ++n)
            setSlot (processor, n, 0, 0, 0.0f);

        ASSERT_TRUE (c.knob->isInterestedInDragSource (dropOf ("velocity")));
        c.knob->itemDropped (dropOf ("velocity"));

        // The dropped id "velocity" is source 1.
        EXPECT_EQ (slot (processor, 1).source, 1);
        EXPECT_EQ (slot (processor, 1).destination, c.destination);
    }
}

//==============================================================================
TEST_F (OscCardTest, WaveCellsShowTheWaveOfTheirOwnOscillator)
{
    setReal (processor, "osc1Wave", 3.0f);
    setReal (processor, "osc2Wave", 6.0f);
    pumpMessages();

    EXPECT_EQ (cellStates (card1), onlyCell (3));
    EXPECT_EQ (cellStates (card2), onlyCell (6));

    // Each card's cells form their own radio group.
    EXPECT_NE (card1.waveGroupId, card2.waveGroupId);
    // The group ids are consecutive, card 2's one above card 1's.
    EXPECT_EQ (card2.waveGroupId, card1.waveGroupId + 1);

    for (const auto& cell : card1.waveCells)
        EXPECT_EQ (cell->getRadioGroupId(), card1.waveGroupId);
}

TEST_F (OscCardTest, ClickingACellWritesItsWaveInOneGesture)
{
    setReal (processor, "osc1Wave", 0.0f);
    setReal (processor, "osc2Wave", 0.0f);
    pumpMessages();
    // Cleared after the setup writes so only the click is recorded.
    recorder.clear();

    card2.waveCells[1]->triggerClick();
    pumpMessages();

    EXPECT_EQ (choiceIndex (processor, "osc2Wave"), 1);
    // Wave 1 is 0.125 normalised, that is 1 / (9 - 1) for a choice of nine waves.
    EXPECT_FLOAT_EQ (processor.apvts.getParameter ("osc2Wave")->getValue(), 0.125f);
    EXPECT_EQ (recorder.gestures ("osc2Wave"), 1);
    EXPECT_EQ (recorder.writes ("osc2Wave"), 1);
    EXPECT_EQ (recorder.writes ("osc1Wave"), 0);
    EXPECT_TRUE (recorder.allWritesInsideGestures());

    EXPECT_EQ (cellStates (card2), onlyCell (1));
    // The click on card 2 leaves card 1 on wave 0.
    EXPECT_EQ (cellStates (card1), onlyCell (0));
}

TEST_F (OscCardTest, ClickingTheCellThatIsOnWritesNothing)
{
    setReal (processor, "osc1Wave", 4.0f);
    pumpMessages();
    recorder.clear();

    card1.waveCells[4]->triggerClick();
    pumpMessages();

    // Clicking the cell that is already on produces no gesture and no write.
    EXPECT_EQ (recorder.totalGestures(), 0);
    EXPECT_EQ (recorder.totalWrites(), 0);
    EXPECT_EQ (cellStates (card1), onlyCell (4));
}

TEST_F (OscCardTest, PwmHasNoCellAndAnyCellLeavesIt)
{
    setReal (processor, "osc1Wave", 8.0f);
    pumpMessages();
    EXPECT_EQ (cellStates (card1), onlyCell (8));   // none on

    recorder.clear();
    card1.waveCells[0]->triggerClick();   // even the saw, the default of a fresh refresh
    pumpMessages();

    EXPECT_EQ (choiceIndex (processor, "osc1Wave"), 0);
    EXPECT_EQ (recorder.gestures ("osc1Wave"), 1);
    EXPECT_EQ (cellStates (card1), onlyCell (0));
}

TEST_F (OscCardTest, ChangesFromAnotherThreadReachTheCellsOnTheMessageThread)
{
    setReal (processor, "osc2Wave", 0.0f);
    pumpMessages();

    std::thread host ([this] { setReal (processor, "osc2Wave", 5.0f); });
    // The write happens on another thread and is joined before any check, so the cells can only
    // change through the message queue.
    host.join();

    // The listener only posted the refresh.
    EXPECT_EQ (cellStates (card2), onlyCell (0));
    pumpMessages();
    EXPECT_EQ (cellStates (card2), onlyCell (5));
}

TEST (OscCard, ARefreshStillQueuedWhenTheCardGoesDoesNothing)
{
    VorlapsAudioProcessor processor;

    {
        OscCard card (processor, 1);
        setReal (processor, "osc1Wave", 2.0f);   // posts a refresh
    }

    pumpMessages();   // runs it with the card gone
    // The test passes if running the refresh after the card is destroyed does not crash.
    SUCCEED();
}

TEST_F (OscCardTest, AppliedStateUpdatesTheCells)
{
    // The state is copied before osc1Wave is set to 7, so replacing it brings back the earlier
    // wave.
    auto state = processor.apvts.copyState();
    setReal (processor, "osc1Wave", 7.0f);
    pumpMessages();
    ASSERT_EQ (cellStates (card1), onlyCell (7));

    processor.apvts.replaceState (state);
    pumpMessages();
    // Compared with whatever wave the restored state holds, not with a fixed number.
    EXPECT_EQ (cellStates (card1), onlyCell (choiceIndex (processor, "osc1Wave")));
}

//==============================================================================
TEST (WaveCell, ConstructionSettings)
{
    WaveCell cell (5);
    EXPECT_EQ (cell.wave, 5);
    // Before layout a cell is 36 x 28; on a card it is sized to 29 wide.
    EXPECT_EQ (cell.getWidth(), 36);
    EXPECT_EQ (cell.getHeight(), 28);
    EXPECT_EQ (cell.getName(), juce::String());
    EXPECT_TRUE (cell.getClickingTogglesState());
    EXPECT_TRUE (cell.getWantsKeyboardFocus());
    // The tooltip is the description of the cell's own wave.
    EXPECT_EQ (cell.getTooltip(), waveDescription (5));
}

TEST (WaveCell, DescriptionsOfTheWaves)
{
    const auto dash = utf8 ("\xe2\x80\x94");
    const juce::String expected[] {
        "Sawtooth " + dash + " bright, classic",
        "Square " + dash + " hollow, woody",
        "Pulse " + dash + " narrow, nasal",
        "Short pulse " + dash + " thin, buzzy",
        "Half sine " + dash + " soft, dark",
        "Resonant saw " + dash + " vocal, formant-y",
        "Resonant triangle " + dash + " chimey, glassy",
        "Resonant trapezoid " + dash + " hollow formant",
        "Pulse-width modulation " + dash + " band-limited rect, duty via PW knob",
    };

    // There are nine descriptions, for waves 0 to 8; -1 and 9 give empty strings.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (waveDescription (i), expected[i]) << i;

    EXPECT_EQ (waveDescription (-1), juce::String());
    EXPECT_EQ (waveDescription (9), juce::String());
}

TEST (WaveCell, IconsFillTheirBoxAndUnknownWavesDrawTheSaw)
{
    for (int i = 0; i < 9; ++i)
    {
        const auto box = waveIconPath (i).getBounds();
        // Every icon spans x 0 to 28 and stays between y 0.5 and 8.5.
        EXPECT_FLOAT_EQ (box.getX(), 0.0f) << i;
        EXPECT_FLOAT_EQ (box.getRight(), 28.0f) << i;
        EXPECT_GE (box.getY(), 0.5f) << i;
        EXPECT_LE (box.getBottom(), 8.5f) << i;
    }

    // The same Path object comes back each time, and an unknown wave gives the saw's own object,
    // not a copy.
    EXPECT_EQ (&waveIconPath (0), &waveIconPath (0));
    EXPECT_EQ (&waveIconPath (-1), &waveIconPath (0));
    EXPECT_EQ (&waveIconPath (9), &waveIconPath (0));
    // Wave 8 has an icon of its own even though it has no cell.
    EXPECT_NE (&waveIconPath (8), &waveIconPath (0));

    // The saw: up the ramp and back, top to bottom of the box.
    EXPECT_EQ (waveIconPath (0).getBounds(), juce::Rectangle<float> (0.0f, 0.5f, 28.0f, 8.0f));
}

TEST (WaveCell, PaintsTheIconBrighterWhenOn)
{
    WaveCell cell (1);
    // The size a cell is given on a card.
    cell.setSize (29, 28);

    auto brightest = [] (const juce::Image& image)
    {
        float best = 0.0f;

        // Scans the interior and skips a 3 px edge on each side.
        for (int y = 3; y < 25; ++y)
            for (int x = 3; x < 26; ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());

        return best;
    };

    const auto off = brightest (render (cell));
    cell.setToggleState (true, juce::dontSendNotification);
    const auto on = brightest (render (cell));

    // A stroke is drawn (far lighter than the chip body), and lighter still when on.
    EXPECT_GT (off, Palette::surface.getBrightness() + 0.3f);
    EXPECT_GT (on, off);
}
