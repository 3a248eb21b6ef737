/*
 * Tests the modulation-matrix helpers in `matrix`. These map source and destination ids to indices
 * and names, and assign, remove and describe modulation in the four mod slots, which are held as
 * parameters of a processor's value tree. The ModulationMatrix fixture builds a fresh processor
 * for each test, with a ParameterRecorder logging parameter writes and gestures. This lets a test
 * check the final slot values and also the order and grouping of the writes that produced them.
 * Tests set up slots directly with setSlot and call recorder.clear() afterwards, so only the call
 * under test is counted.
 */
#include "WidgetTestSupport.h"

#include "processor/Parameters.h"
#include "ui/widgets/ModulationAssignment.h"

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

//==============================================================================
TEST (ModulationIds, SourceIdsNamesAndShortLabels)
{
    // Each row pairs an id with its 1-based source index and display name. Index 0 means no
    // source, so a row's name is at names[source - 1]: lfo1, with source 5, reads names[4].
    const struct { const char* id; int source; const char* name; } rows[] {
        { "velocity",   1, "Velocity" },
        { "key",        2, "Key" },
        { "modwheel",   3, "Mod wheel" },
        { "aftertouch", 4, "Aftertouch" },
        { "lfo1",       5, "LFO 1" },
        { "dcw1Env",    6, "DCW env osc 1" },
        { "dcw2Env",    7, "DCW env osc 2" },
    };

    const auto names = matrix::modSourceNames();
    // There are seven names, one for each real source. The short labels below have eight entries
    // because they also cover index 0.
    ASSERT_EQ (names.size(), 7);

    for (const auto& row : rows)
    {
        EXPECT_EQ (matrix::sourceIndexFor (row.id), row.source) << row.id;
        EXPECT_EQ (names[row.source - 1], juce::String (row.name)) << row.id;
    }

    // Exact and case-sensitive: near misses name no source.
    for (const auto* miss : { "LFO1", "Velocity", "dcw1env", "lfo1 ", "", "off", "5" })
        EXPECT_EQ (matrix::sourceIndexFor (miss), 0) << "'" << miss << "'";

    // Short labels are indexed by source number including 0, so "LFO1" sits at index 5, the same
    // number sourceIndexFor gives "lfo1".
    EXPECT_EQ (matrix::modSourceShortLabels,
               juce::StringArray ({ "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" }));
}

TEST (ModulationIds, EveryControlNamesTheDestinationTheEngineModulates)
{
    // The destination index, and the name the parameter layout gives that
    // index: a renumbering on either side shows up here.
    const struct { const char* id; int destination; const char* choice; } rows[] {
        { "filterCutoff",    1,  "cutoff" },
        { "drive",           2,  "drive" },
        { "osc1DcwDepth",    4,  "osc1 dcw" },
        { "osc2DcwDepth",    5,  "osc2 dcw" },
        { "subLevel",        6,  "sub level" },
        { "osc1Level",       8,  "osc1 level" },
        { "osc2Level",       9,  "osc2 level" },
        { "osc2Detune",      10, "osc2 detune" },
        { "osc2DetuneHz",    11, "osc2 detune hz" },
        { "osc2PhaseOffset", 12, "osc2 phase" },
        { "subDcwDepth",     13, "sub dcw" },
        { "filterReso",      14, "resonance" },
        { "filterEnvAmount", 15, "filter env" },
        { "oscDrift",        16, "drift" },
        { "lfo1Rate",        17, "lfo1 rate" },
        { "lfo1Depth",       18, "lfo1 depth" },
        { "outputGain",      19, "output" },
        { "noiseLevel",      20, "noise level" },
        { "osc1PulseWidth",  21, "osc1 pw" },
        { "osc2PulseWidth",  22, "osc2 pw" },
    };

    for (const auto& row : rows)
    {
        EXPECT_EQ (matrix::destinationIndexFor (row.id), row.destination) << row.id;
        // modDestinationChoices is indexed directly by destination number, so entry 0 is the off
        // choice and "cutoff" sits at 1.
        EXPECT_EQ (modDestinationChoices[row.destination], juce::String (row.choice)) << row.id;
    }

    // Lookup is exact: a lower-cased or capitalised id, an id of a control with no destination,
    // and the empty string all give 0.
    for (const auto* none : { "filterAttack", "osc2detunehz", "FilterCutoff", "ampSustain", "mod1Amount", "" })
        EXPECT_EQ (matrix::destinationIndexFor (none), 0) << "'" << none << "'";
}

//==============================================================================
class ModulationMatrix : public ::testing::Test
{
protected:
    // Each test gets a fresh processor, so slot 1 starts as source 1 on destination 3 at 0.5 and
    // slots 2 to 4 start empty.
    VorlapsAudioProcessor processor;
    juce::AudioProcessorValueTreeState& tree = processor.apvts;
    // Declared after processor because members are built in declaration order and the recorder
    // needs an already-built processor.
    ParameterRecorder recorder { processor };

    void expectSlot (int n, int source, int destination, float amount)
    {
        const auto s = slot (processor, n);
        EXPECT_EQ (s.source, source) << "slot " << n;
        EXPECT_EQ (s.destination, destination) << "slot " << n;
        EXPECT_NEAR (s.amount, amount, 1.0e-6f) << "slot " << n;
    }

    // Every slot holds a source on a destination other than `spare`.
    void fillMatrixAvoiding (int spare)
    {
        // Slot n gets source n on destination spare + n. With spare 4 the destinations are 5 to 8,
        // which are distinct and all differ from 4, so no slot is free and none matches the spare
        // destination.
        for (int n = 1; n <= 4; ++n)
            setSlot (processor, n, n, spare + n, 0.25f);
    }
};

TEST_F (ModulationMatrix, DefaultsAreVelocityOnAmpInSlotOne)
{
    expectSlot (1, 1, 3, 0.5f);

    for (int n = 2; n <= 4; ++n)
        expectSlot (n, 0, 0, 0.0f);
}

TEST_F (ModulationMatrix, AssignTakesTheFirstFreeSlotWithOneGesturePerParameter)
{
    // Slot 1 still holds the default, so source 5 on destination 4 lands in slot 2 with amount
    // 0.5.
    EXPECT_TRUE (matrix::assignModulation (tree, 5, 4));

    expectSlot (1, 1, 3, 0.5f);
    expectSlot (2, 5, 4, 0.5f);
    expectSlot (3, 0, 0, 0.0f);

    // Each of the slot's three parameters is written exactly once inside its own gesture.
    for (const auto* id : { "mod2Source", "mod2Dest", "mod2Amount" })
    {
        EXPECT_EQ (recorder.gestures (id), 1) << id;
        EXPECT_EQ (recorder.writes (id), 1) << id;
    }

    // Three gestures in total shows that nothing outside slot 2 was touched.
    EXPECT_EQ (recorder.totalGestures(), 3);
    EXPECT_TRUE (recorder.allWritesInsideGestures());
}

TEST_F (ModulationMatrix, AFreeSlotGetsItsSourceLastSoNoBlockHearsItOnTheOldDestination)
{
    // Slot 2 is free but still points at the cutoff with a large amount.
    setSlot (processor, 2, 0, 1, 0.9f);
    // Clearing after setup means the write-order check below sees only assignModulation's writes.
    recorder.clear();

    // What the engine would read from slot 2 at the moment its source turns on.
    struct SourceWatcher : juce::AudioProcessorValueTreeState::Listener
    {
        VorlapsAudioProcessor& p;
        int destinationAtSource = -1;
        float amountAtSource = 0.0f;

        explicit SourceWatcher (VorlapsAudioProcessor& proc) : p (proc) {}

        // Runs when mod2Source changes and snapshots slot 2's destination and amount at that
        // moment.
        void parameterChanged (const juce::String&, float) override
        {
            destinationAtSource = choiceIndex (p, "mod2Dest");
            amountAtSource = realValue (p, "mod2Amount");
        }
    } watcher { processor };

    // The listener is removed straight after the call so the local watcher is never reached once
    // it goes out of scope.
    tree.addParameterListener ("mod2Source", &watcher);
    EXPECT_TRUE (matrix::assignModulation (tree, 5, 4));
    tree.removeParameterListener ("mod2Source", &watcher);

    // Had the source been written first, the watcher would have read destination 1 and amount 0.9,
    // the old cutoff routing.
    EXPECT_EQ (watcher.destinationAtSource, 4);
    EXPECT_NEAR (watcher.amountAtSource, 0.5f, 1.0e-6f);
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ({ "mod2Dest", "mod2Amount", "mod2Source" }));
    expectSlot (2, 5, 4, 0.5f);
}

TEST_F (ModulationMatrix, ASlotOnTheDestinationIsReusedWhateverItsSource)
{
    struct Case
    {
        const char* what;
        Slot before;            // slot 2; slot 3 is free
        int source;
        Slot after;
        juce::StringArray writes;
    };

    // A slot already on destination 4 is reused even when its source differs. An amount whose
    // magnitude is 0.0009 or less is reset to 0.5, while 0.002 is kept. A kept amount means that
    // only the source is written.
    const Case cases[] {
        { "source replaced, amount kept",        { 5, 4, -0.3f },    2, { 2, 4, -0.3f }, { "mod2Source" } },
        { "near-zero amount made audible",       { 5, 4, 0.0005f },  2, { 2, 4, 0.5f },  { "mod2Source", "mod2Amount" } },
        { "negative near-zero amount too",       { 5, 4, -0.0009f }, 2, { 2, 4, 0.5f },  { "mod2Source", "mod2Amount" } },
        { "an audible amount is kept",          { 5, 4, 0.002f },   2, { 2, 4, 0.002f }, { "mod2Source" } },
        { "a slot without a source is reused",   { 0, 4, 0.0f },     7, { 7, 4, 0.5f },  { "mod2Source", "mod2Amount" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setSlot (processor, 2, c.before.source, c.before.destination, c.before.amount);
        // Slot 3 is cleared each time so that slot 2 is the only slot on destination 4; a wrong
        // pick would show as slot 3 changing.
        setSlot (processor, 3, 0, 0, 0.0f);
        recorder.clear();

        EXPECT_TRUE (matrix::assignModulation (tree, c.source, 4));

        expectSlot (2, c.after.source, c.after.destination, c.after.amount);
        expectSlot (3, 0, 0, 0.0f);
        EXPECT_EQ (recorder.writeOrder(), c.writes);
        EXPECT_TRUE (recorder.allWritesInsideGestures());
    }
}

TEST_F (ModulationMatrix, ASourcelessSlotOnTheDestinationIsReusedButNotReportedAsModulating)
{
    setSlot (processor, 3, 0, 4, 0.0f);

    // A slot with source 0 does not count as modulating, so the lookup gives 0 even though slot 3
    // points at destination 4.
    EXPECT_EQ (matrix::findSlotForDestination (tree, 4), 0);
    // Slot 3 is chosen over the free slot 2 because it already sits on destination 4.
    EXPECT_TRUE (matrix::assignModulation (tree, 5, 4));

    expectSlot (2, 0, 0, 0.0f);
    expectSlot (3, 5, 4, 0.5f);
    EXPECT_EQ (matrix::findSlotForDestination (tree, 4), 3);
}

TEST_F (ModulationMatrix, NothingIsWrittenWhenNoSlotCanTakeTheSource)
{
    const struct { const char* what; int source; int destination; bool fill; } cases[] {
        { "full matrix",        5, 4, true },
        { "source off",         0, 4, false },
        { "negative source",   -1, 4, false },
        { "destination off",    5, 0, false },
        { "no destination",     5, -3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // Only the first case fills the matrix. The filled matrix stays in place for the later
        // cases, which fail on their own source or destination.
        if (c.fill)
            fillMatrixAvoiding (c.destination);

        recorder.clear();
        // A source or destination of 0 or below, or no usable slot, returns false before anything
        // is written.
        EXPECT_FALSE (matrix::assignModulation (tree, c.source, c.destination));
        EXPECT_EQ (recorder.totalWrites(), 0);
        EXPECT_EQ (recorder.totalGestures(), 0);
    }
}

TEST_F (ModulationMatrix, RemoveClearsEveryMatchingSlotAndKeepsItsDestination)
{
    setSlot (processor, 2, 5, 4, 0.7f);
    setSlot (processor, 3, 2, 4, -0.4f);
    setSlot (processor, 4, 3, 1, 0.2f);
    recorder.clear();

    // Both slots on destination 4 (slots 2 and 3) are cleared, while slot 4 on destination 1 is
    // left alone.
    matrix::removeModulation (tree, 4);

    expectSlot (1, 1, 3, 0.5f);
    expectSlot (2, 0, 4, 0.0f);
    expectSlot (3, 0, 4, 0.0f);
    expectSlot (4, 3, 1, 0.2f);
    // Only source and amount are written; the destination stays at 4, so there are no Dest writes.
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ({ "mod2Source", "mod2Amount", "mod3Source", "mod3Amount" }));
    EXPECT_TRUE (recorder.allWritesInsideGestures());
    EXPECT_EQ (matrix::findSlotForDestination (tree, 4), 0);
}

TEST_F (ModulationMatrix, ChoiceHelpersAndSlotLookUps)
{
    EXPECT_EQ (matrix::getChoiceIndex (tree, "mod1Dest"), 3);
    // getChoiceIndex returns -1 for any parameter that is not a choice, and for unknown ids.
    EXPECT_EQ (matrix::getChoiceIndex (tree, "mod1Amount"), -1);   // a float
    EXPECT_EQ (matrix::getChoiceIndex (tree, "driveEnabled"), -1); // a switch
    EXPECT_EQ (matrix::getChoiceIndex (tree, "nothing"), -1);

    matrix::setChoiceIndex (tree, "mod2Dest", 99);                  // clamped to the last choice
    // 22 is the highest choice index, the same as the last destination in the id table above.
    EXPECT_EQ (choiceIndex (processor, "mod2Dest"), 22);
    matrix::setChoiceIndex (tree, "mod2Dest", -4);
    EXPECT_EQ (choiceIndex (processor, "mod2Dest"), 0);

    recorder.clear();
    matrix::setChoiceIndex (tree, "mod2Amount", 1);                 // no choice: nothing
    matrix::setChoiceIndex (tree, "nothing", 1);
    // Writes to non-choice or unknown ids are skipped entirely, so the recorder sees nothing.
    EXPECT_EQ (recorder.totalWrites(), 0);

    // Slot numbers run from 1 to 4; 0, negative numbers and 5 give nullptr.
    EXPECT_EQ (matrix::slotAmountParameter (tree, 0), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (tree, -1), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (tree, 5), nullptr);
    EXPECT_EQ (matrix::slotAmountParameter (tree, 3), tree.getParameter ("mod3Amount"));

    // Slot 1's default destination is 3, and no slot has a source on 4.
    EXPECT_EQ (matrix::findSlotForDestination (tree, 3), 1);
    EXPECT_EQ (matrix::findSlotForDestination (tree, 4), 0);
}

TEST_F (ModulationMatrix, TooltipNamesTheFirstModulatingSlot)
{
    const auto dot = utf8 (" \xc2\xb7 ");

    // The amount is shown as a signed, rounded percentage. 0.125 gives 12.5, which rounds to 12
    // (half to even), and 0 is shown as +0.
    const struct { const char* what; int source; float amount; juce::String text; } cases[] {
        { "positive",            5, 0.5f,    "Modulating: LFO 1" + dot + "+50 %" },
        { "negative",            5, -0.25f,  "Modulating: LFO 1" + dot + "-25 %" },
        { "zero gets a plus",    1, 0.0f,    "Modulating: Velocity" + dot + "+0 %" },
        { "half to even",        6, 0.125f,  "Modulating: DCW env osc 1" + dot + "+12 %" },
        { "full",                3, 1.0f,    "Modulating: Mod wheel" + dot + "+100 %" },
        { "full negative",       7, -1.0f,   "Modulating: DCW env osc 2" + dot + "-100 %" },
        { "no source, no text",  0, 0.5f,    {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Slot 1 stays on destination 3 throughout, so slot 2 is the only candidate for
        // destination 4.
        setSlot (processor, 2, c.source, 4, c.amount);
        EXPECT_EQ (matrix::modulationTooltip (tree, 4), c.text);
    }

    // Slot 2 without a source is passed over for slot 3.
    setSlot (processor, 2, 0, 4, 0.9f);
    setSlot (processor, 3, 2, 4, 0.3f);
    // Slot 3 supplies the text: source 2 ("Key") at 0.3 gives +30 %.
    EXPECT_EQ (matrix::modulationTooltip (tree, 4), "Modulating: Key" + dot + "+30 %");
    // No slot points at destination 9, so the tooltip is empty.
    EXPECT_EQ (matrix::modulationTooltip (tree, 9), juce::String());
}
