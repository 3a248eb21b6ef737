#pragma once

#include "ui/widgets/EditorRequests.h"

#include <juce_audio_processors/juce_audio_processors.h>

class VorlapsAudioProcessor;

namespace vorlaps::ui::widgets
{
class KnobWidget;
}

// The modulation matrix as the editor sees it: four slots of ordinary
// parameters ("mod1Source", "mod1Dest", "mod1Amount" ... "mod4Amount"). The
// editor keeps no matrix of its own; every modulation gesture ends in one of
// the writes below. Message thread only; every function reads the parameters
// afresh.
namespace vorlaps::ui::matrix
{

// The ModSource of a source id ("velocity" 1 ... "dcw2Env" 7), matched exactly
// and case-sensitively; anything else gives 0.
int sourceIndexFor (const juce::String& sourceId);

// The display names of sources 1 to 7 (index = source - 1).
juce::StringArray modSourceNames();

// The short labels of sources 0 to 7 ("OFF", "VEL", ... "DCW2").
extern const juce::StringArray modSourceShortLabels;

// The ModDestination that a control's parameter modulates; 0 for none.
int destinationIndexFor (const juce::String& parameterId);

// The ids of a slot's parameters (slot 1 to 4).
juce::String slotSourceId (int slot);
juce::String slotDestId (int slot);
juce::String slotAmountId (int slot);

// The current index of a choice parameter; -1 when the id names none.
int getChoiceIndex (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

// Writes a choice index with a change gesture (nothing for an id that names
// no choice parameter of at least two choices).
void setChoiceIndex (juce::AudioProcessorValueTreeState& tree, const juce::String& id, int index);

// Gives a slot whose amount is (almost) zero the amount 0.5.
void ensureSlotAmount (juce::AudioProcessorValueTreeState& tree, int slot);

// Puts the source on the destination: in the slot that already targets the
// destination, else in the first slot without a source. False, with nothing
// written, when either index is below 1 or no slot is usable.
bool assignModulation (juce::AudioProcessorValueTreeState& tree, int source, int destination);

// Clears the source and amount of every slot that targets the destination.
void removeModulation (juce::AudioProcessorValueTreeState& tree, int destination);

// The first slot (1 to 4) that modulates the destination from a source; 0 for none.
int findSlotForDestination (juce::AudioProcessorValueTreeState& tree, int destination);

// The amount parameter of a slot; null for a slot below 1 or a missing one.
juce::RangedAudioParameter* slotAmountParameter (juce::AudioProcessorValueTreeState& tree, int slot);

// "Modulating: LFO 1 · +50 %" for the first slot that modulates the
// destination; empty when none does.
juce::String modulationTooltip (juce::AudioProcessorValueTreeState& tree, int destination);

// Connects one of the oscillator knobs to the matrix and to MIDI learn. The
// knob's ring then follows the slots as they change, wherever they change.
void wireKnob (widgets::KnobWidget& knob, VorlapsAudioProcessor& processor,
               const juce::String& parameterId, int destination);

} // namespace vorlaps::ui::matrix
