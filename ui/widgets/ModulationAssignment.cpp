/*
 * Maps modulation sources and destinations to their matrix indices and drives the modulation slots
 * through each slot's source, destination and amount parameters. assignModulation,
 * removeModulation, findSlotForDestination and modulationTooltip each scan slots 1 to numModSlots,
 * reading choices with getChoiceIndex and writing them with setChoiceIndex, every write wrapped in
 * its own host gesture. wireKnob connects a KnobWidget to these functions: drops, the context
 * menu, the amount drag and MIDI learn all act on the processor's tree. A SlotFollower handed to
 * the knob listens to every slot parameter and refreshes the knob's modulated flag on the message
 * thread.
 */
#include "ui/widgets/ModulationAssignment.h"

#include "engine/ModRouting.h"
#include "engine/ParameterIds.h"
#include "processor/PluginProcessor.h"
#include "ui/widgets/KnobWidget.h"
#include "ui/widgets/PostOnce.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vorlaps::ui::matrix
{

namespace
{
    // Row i of sourceRows is ModSource i + 1, because 0 is the "off" source.
    struct SourceRow { const char* id; const char* name; };

    // ModSource 1 to 7.
    constexpr SourceRow sourceRows[] {
        { "velocity",   "Velocity" },
        { "key",        "Key" },
        { "modwheel",   "Mod wheel" },
        { "aftertouch", "Aftertouch" },
        { "lfo1",       "LFO 1" },
        { "dcw1Env",    "DCW env osc 1" },
        { "dcw2Env",    "DCW env osc 2" },
    };

    struct DestinationRow { const char* parameterId; ModDestination destination; };

    // Searched by parameter id, so the rows may come in any order.
    constexpr DestinationRow destinationRows[] {
        { pid::filterCutoff,    modDestCutoff },
        { pid::drive,           modDestDrive },
        { pid::osc1DcwDepth,    modDestOsc1Dcw },
        { pid::osc2DcwDepth,    modDestOsc2Dcw },
        { pid::subLevel,        modDestSubLevel },
        { pid::osc1Level,       modDestOsc1Level },
        { pid::osc2Level,       modDestOsc2Level },
        { pid::osc2Detune,      modDestOsc2Detune },
        { pid::osc2DetuneHz,    modDestOsc2DetuneHz },
        { pid::osc2PhaseOffset, modDestOsc2Phase },
        { pid::subDcwDepth,     modDestSubDcw },
        { pid::filterReso,      modDestResonance },
        { pid::filterEnvAmount, modDestFilterEnv },
        { pid::oscDrift,        modDestDrift },
        { pid::lfo1Rate,        modDestLfo1Rate },
        { pid::lfo1Depth,       modDestLfo1Depth },
        { pid::outputGain,      modDestOutput },
        { pid::noiseLevel,      modDestNoiseLevel },
        { pid::osc1PulseWidth,  modDestOsc1Pw },
        { pid::osc2PulseWidth,  modDestOsc2Pw },
    };

    // Slots are 1-based; a slot outside 1..numModSlots gives an empty id instead of reading past
    // the array.
    juce::String slotParameterId (const char* const (&ids)[pid::numModSlots], int slot)
    {
        return slot >= 1 && slot <= pid::numModSlots ? juce::String (ids[slot - 1]) : juce::String();
    }

    // Each write is its own begin, set and end, so the host records it as a separate gesture.
    void writeWithGesture (juce::RangedAudioParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }

    // The normalised value is clamped before conversion, so the result stays within the
    // parameter's range.
    float realValue (const juce::RangedAudioParameter& parameter)
    {
        return parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getValue()));
    }

    // An id without a parameter is skipped without a write.
    void writeRealWithGesture (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
    {
        if (auto* parameter = tree.getParameter (id))
            writeWithGesture (*parameter, parameter->convertTo0to1 (value));
    }
} // namespace

// Index 0 is OFF and the rest follow sourceRows, so a ModSource index selects its label directly.
const juce::StringArray modSourceShortLabels { "OFF", "VEL", "KEY", "MWHL", "AT", "LFO1", "DCW1", "DCW2" };

// For example "lfo1" is row 4 and gives ModSource 5; an unknown id gives 0.
int sourceIndexFor (const juce::String& sourceId)
{
    for (int i = 0; i < (int) std::size (sourceRows); ++i)
        if (sourceId == sourceRows[i].id)
            return i + 1;

    return 0;
}

// Same order as sourceRows, so names[source - 1] is a source's name, as modulationTooltip uses it.
juce::StringArray modSourceNames()
{
    juce::StringArray names;

    for (const auto& row : sourceRows)
        names.add (row.name);

    return names;
}

// A parameter not in the table gives 0, which assignModulation rejects.
int destinationIndexFor (const juce::String& parameterId)
{
    for (const auto& row : destinationRows)
        if (parameterId == row.parameterId)
            return row.destination;

    return 0;
}

juce::String slotSourceId (int slot) { return slotParameterId (pid::modSource, slot); }
juce::String slotDestId (int slot)   { return slotParameterId (pid::modDest, slot); }
juce::String slotAmountId (int slot) { return slotParameterId (pid::modAmount, slot); }

// -1 when the id names no choice parameter, so it never equals a valid source or destination
// index.
int getChoiceIndex (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id)))
        return choice->getIndex();

    return -1;
}

// The index becomes index / (n - 1): with 8 choices, index 5 writes 5/7, about 0.714. Out-of-range
// indices are clamped to the ends, and fewer than two choices are skipped, which also avoids
// dividing by zero.
void setChoiceIndex (juce::AudioProcessorValueTreeState& tree, const juce::String& id, int index)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter (id));

    if (choice == nullptr)
        return;

    const auto n = choice->choices.size();

    if (n < 2)
        return;

    writeWithGesture (*choice, juce::jlimit (0.0f, 1.0f, (float) index / (float) (n - 1)));
}

// Only an amount within 0.001 of zero is raised, to a real 0.5; any other amount is kept.
void ensureSlotAmount (juce::AudioProcessorValueTreeState& tree, int slot)
{
    auto* amount = slotAmountParameter (tree, slot);

    if (amount != nullptr && std::abs (realValue (*amount)) < 0.001f)
        writeWithGesture (*amount, amount->convertTo0to1 (0.5f));
}

// False when either index is off or every slot already serves another destination. The first pass
// reuses a slot pointing at the destination even when its source is off, so this function never
// spreads one destination over two slots.
bool assignModulation (juce::AudioProcessorValueTreeState& tree, int source, int destination)
{
    if (source <= modSourceOff || destination <= modDestOff)
        return false;

    for (int slot = 1; slot <= pid::numModSlots; ++slot)
    {
        if (getChoiceIndex (tree, slotDestId (slot)) == destination)
        {
            // The slot already points at the destination: the new source
            // lands where it belongs, then the amount is made audible.
            setChoiceIndex (tree, slotSourceId (slot), source);
            ensureSlotAmount (tree, slot);
            return true;
        }
    }

    // Reached only when no slot points at the destination yet.
    for (int slot = 1; slot <= pid::numModSlots; ++slot)
    {
        if (getChoiceIndex (tree, slotSourceId (slot)) == 0)
        {
            // A free slot may still point somewhere else: give it its
            // destination and amount while it is silent, and its source last,
            // so the engine never hears the source on the old destination.
            setChoiceIndex (tree, slotDestId (slot), destination);
            writeRealWithGesture (tree, slotAmountId (slot), 0.5f);
            setChoiceIndex (tree, slotSourceId (slot), source);
            return true;
        }
    }

    return false;
}

// Every slot on the destination gets source off and amount zero, but keeps its destination, so a
// later assignModulation reuses that slot.
void removeModulation (juce::AudioProcessorValueTreeState& tree, int destination)
{
    for (int slot = 1; slot <= pid::numModSlots; ++slot)
    {
        if (getChoiceIndex (tree, slotDestId (slot)) == destination)
        {
            setChoiceIndex (tree, slotSourceId (slot), 0);
            writeRealWithGesture (tree, slotAmountId (slot), 0.0f);
        }
    }
}

// A slot on the destination whose source is off does not count, so the knob shows unmodulated
// after removeModulation. Returns 0 for none.
int findSlotForDestination (juce::AudioProcessorValueTreeState& tree, int destination)
{
    for (int slot = 1; slot <= pid::numModSlots; ++slot)
        if (getChoiceIndex (tree, slotDestId (slot)) == destination && getChoiceIndex (tree, slotSourceId (slot)) > 0)
            return slot;

    return 0;
}

// Slot 0, findSlotForDestination's answer for none, gives nullptr, so the knob's amount callbacks
// do nothing without a live slot.
juce::RangedAudioParameter* slotAmountParameter (juce::AudioProcessorValueTreeState& tree, int slot)
{
    if (slot <= 0)
        return nullptr;

    return tree.getParameter (slotAmountId (slot));
}

// Describes the first live slot on the destination, or returns empty when none. The raw amount is
// in real units: 0.5 gives "+50 %", -0.25 gives "-25 %", with the minus from the number itself.
juce::String modulationTooltip (juce::AudioProcessorValueTreeState& tree, int destination)
{
    for (int slot = 1; slot <= pid::numModSlots; ++slot)
    {
        const auto source = getChoiceIndex (tree, slotSourceId (slot));

        if (getChoiceIndex (tree, slotDestId (slot)) != destination || source <= 0)
            continue;

        const auto* raw = tree.getRawParameterValue (slotAmountId (slot));
        const auto percent = juce::roundToInt ((raw != nullptr ? raw->load() : 0.0f) * 100.0f);
        const auto names = modSourceNames();

        return "Modulating: " + names[source - 1]
             + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "))
             + (percent >= 0 ? "+" : "") + juce::String (percent) + " %";
    }

    return {};
}

namespace
{
    // Keeps a wired knob's ring in step with the matrix: a change of any
    // slot's source, destination or amount, from whatever source (a preset,
    // the host, the slide-out, an undo) and on whatever thread, posts one
    // refresh to the message thread.
    class SlotFollower final : public widgets::KnobWidget::Follower,
                               private juce::AudioProcessorParameter::Listener
    {
    public:
        // The refresh holds a SafePointer, so a refresh that arrives after the knob is deleted
        // does nothing.
        SlotFollower (widgets::KnobWidget& knob, juce::AudioProcessorValueTreeState& t, int d)
            : pending ([safe = juce::Component::SafePointer<widgets::KnobWidget> (&knob), &t, d]
                       {
                           if (auto* k = safe.getComponent())
                           {
                               k->setModulated (findSlotForDestination (t, d) > 0);
                               k->repaint();   // the amount arc
                           }
                       })
        {
            // All three parameters of every slot are watched, because a change to any of them can
            // start or end this destination's modulation. Ids without a parameter are skipped.
            for (int slot = 1; slot <= pid::numModSlots; ++slot)
                for (const auto& id : { slotSourceId (slot), slotDestId (slot), slotAmountId (slot) })
                    if (auto* parameter = t.getParameter (id))
                        parameters.push_back (parameter);

            for (auto* parameter : parameters)
                parameter->addListener (this);
        }

        // Unregisters from exactly the parameters the constructor registered with.
        ~SlotFollower() override
        {
            for (auto* parameter : parameters)
                parameter->removeListener (this);
        }

    private:
        // This may run on the audio or host thread, so it only posts; the knob is touched in the
        // posted refresh on the message thread.
        void parameterValueChanged (int, float) override
        {
            pending.post();
        }

        // A gesture's begin or end changes no value, so it needs no refresh.
        void parameterGestureChanged (int, bool) override {}

        widgets::PostOnce pending;   // made here, on the message thread
        std::vector<juce::AudioProcessorParameter*> parameters;
    };
} // namespace

// The knob gets its current modulated state at once; after that, the follower keeps it in step.
void wireKnob (widgets::KnobWidget& knob, VorlapsAudioProcessor& processor,
               const juce::String& parameterId, int destination)
{
    auto& tree = processor.apvts;

    knob.setModTarget();
    knob.setModulated (findSlotForDestination (tree, destination) > 0);
    // The knob owns the follower, so the follower's listeners go away together with the knob.
    knob.setFollower (std::make_unique<SlotFollower> (knob, tree, destination));

    // Dropping a source and choosing one from the menu both end in assignModulation; its result
    // tells the knob whether the assignment took.
    knob.setOnSourceDropped ([&tree, destination] (int source)
    {
        return assignModulation (tree, source, destination);
    });

    knob.setModulationSources (modSourceNames(), [&tree, destination] (int source)
    {
        return assignModulation (tree, source, destination);
    });

    knob.setModulationMenuCallbacks ([&tree, destination] { return modulationTooltip (tree, destination); },
                                     [&tree, destination] { removeModulation (tree, destination); });

    // The slot is looked up on every call, so the amount callbacks follow the assignment even if
    // it moves to another slot between a drag's begin and end.
    const auto amountParameter = [&tree, destination]
    {
        return slotAmountParameter (tree, findSlotForDestination (tree, destination));
    };

    knob.setModAmountCallbacks (
        [amountParameter]
        {
            const auto* parameter = amountParameter();
            return parameter != nullptr ? realValue (*parameter) : 0.0f;
        },
        [amountParameter]
        {
            if (auto* parameter = amountParameter())
                parameter->beginChangeGesture();
        },
        [amountParameter] (float amount)
        {
            // The knob's amount is clamped to -1..1 in real units before it is normalised.
            if (auto* parameter = amountParameter())
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (juce::jlimit (-1.0f, 1.0f, amount)));
        },
        [amountParameter]
        {
            if (auto* parameter = amountParameter())
                parameter->endChangeGesture();
        });

    // Toggles: if this parameter is the armed one, learn is cancelled; otherwise it is armed,
    // including when the id has no parameter index.
    knob.setOnMidiLearn ([&processor, &knob, id = parameterId]
    {
        const auto index = processor.findParameterIndex (id);

        if (index < 0 || index != processor.learnArmedIndex.load (std::memory_order_relaxed))
        {
            processor.armMidiLearn (id);
            knob.setLearning (true);
        }
        else
        {
            processor.cancelMidiLearn();
            knob.setLearning (false);
        }
    });

    // The audio thread disarms a parameter once a controller is bound to it,
    // and arming another knob disarms this one: the knob asks rather than
    // remembers, so its pulse and its menu never claim a learn that is over.
    knob.setLearnQuery ([&processor, id = parameterId] { return processor.isLearning (id); });

    knob.setOnRevealInMatrix ([&knob] { requestMatrix (knob); });
}

} // namespace vorlaps::ui::matrix
