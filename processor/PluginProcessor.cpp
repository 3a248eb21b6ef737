/*
 * Implements a MIDI-driven synth processor whose audio comes from a VoiceEngine bound to the
 * parameter tree. Each block is split at its MIDI events, so every note, bend or controller change
 * takes effect at its own sample. Note events go through HeldNotes, which returns an action that
 * drives the engine and lastNote. Controllers can be learnt onto parameters by index into
 * parameterList, and listeners mark the preset dirty whenever a parameter changes. Each block also
 * feeds the scope FIFO and a smoothed CPU-load figure, and a one-second timer splits the undo
 * history.
 */
#include "processor/PluginProcessor.h"
#include "ui/Editor.h"

#include <algorithm>
#include <cmath>

// The header declares undoManager, apvts and engine in that order, so apvts exists before engine
// receives it.
VorlapsAudioProcessor::VorlapsAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager, "PARAMS", createParameterLayout()),
      engine (apvts)
{
    // -1 means the controller is mapped to nothing; handleController ignores any index outside
    // parameterList.
    for (auto& c : ccToParameter)
        c.store (-1, std::memory_order_relaxed);

    // Positions in this list are the indices that MIDI learn stores; a non-ranged parameter
    // becomes nullptr, which every use checks.
    for (auto* p : getParameters())
        parameterList.push_back (dynamic_cast<juce::RangedAudioParameter*> (p));

    // Raw atomics let the audio thread read these without an ID lookup; a missing ID leaves
    // nullptr, which currentTempo and isLegato handle.
    lfoSyncBpmValue = apvts.getRawParameterValue (vorlaps::pid::lfoSyncBpm);
    legatoValue = apvts.getRawParameterValue (vorlaps::pid::legato);

    for (auto* p : parameterList)
        if (p != nullptr)
            apvts.addParameterListener (p->getParameterID(), &dirtyTracker);

    // Call every parameter's listeners once here, so that their first call
    // from the audio thread (a learnt controller) finds its bookkeeping
    // already allocated.
    loadingState.store (true);
    // With loadingState set, DirtyTracker ignores these calls, so the preset does not start out
    // dirty.
    for (auto* p : parameterList)
        if (p != nullptr)
            p->sendValueChangedMessageToListeners (p->getValue());
    loadingState.store (false);

    savedTree = apvts.copyState();
    everyControllerLearnt = measureEveryControllerLearnt();
    startTimer (1000);
}

VorlapsAudioProcessor::~VorlapsAudioProcessor()
{
    // Stopped first so that no undo transaction starts while the listeners are being removed.
    stopTimer();

    for (auto* p : parameterList)
        if (p != nullptr)
            apvts.removeParameterListener (p->getParameterID(), &dirtyTracker);
}

// Can run on the audio thread (a learnt controller calls setValueNotifyingHost), so it only
// touches relaxed atomics.
void VorlapsAudioProcessor::DirtyTracker::parameterChanged (const juce::String&, float)
{
    if (! processor.loadingState.load (std::memory_order_relaxed))
        processor.presetDirty.store (true, std::memory_order_relaxed);
}

//==============================================================================
void VorlapsAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    setLatencySamples (engine.latencySamples());
    // Drops notes held before the restart so that a stale key cannot bring back a note.
    heldNotes.clear();
    lastNote.store (-1, std::memory_order_relaxed);
    scopeFifo.reset();
}

bool VorlapsAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono();
}

float VorlapsAudioProcessor::currentTempo()
{
    // Example: a NaN parameter gives 120, and a host tempo of 90 overrides any parameter value.
    // Non-positive or non-finite host values are ignored.
    float tempo = lfoSyncBpmValue != nullptr ? juce::jlimit (40.0f, 240.0f, lfoSyncBpmValue->load (std::memory_order_relaxed))
                                             : 120.0f;
    if (! std::isfinite (tempo))
        tempo = 120.0f;

    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0)
                    tempo = (float) *bpm;

    return tempo;
}

// A buffer is its own length. (A VST3 host's block longer than it prepared for reaches the
// processor cut to the prepared length; its events all apply, the wrapper having moved those past
// the cut to its last sample. Positions are clamped all the same, whatever the wrapper.)
void VorlapsAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto startTicks = juce::Time::getHighResolutionTicks();
    const int n = buffer.getNumSamples();

    buffer.clear();

    // exchange consumes the flag once, silencing any note that was playing before the restore.
    if (stateJustRestored.exchange (false))
        releaseVoice();

    engine.tempoBpm = currentTempo();
    engine.beginHostBlock();

    int rendered = 0;
    // Example: with n = 512 and events at 100 and 300, the engine renders 0–100, handles the first
    // event, renders 100–300, handles the second, then renders 300–512. An event at 600 clamps to
    // 512 and is handled after all audio. Events that share a position render nothing between
    // them.
    for (const auto event : midi)
    {
        const int pos = juce::jlimit (0, n, event.samplePosition);
        if (pos > rendered)
        {
            engine.render (buffer, rendered, pos - rendered);
            rendered = pos;
        }

        handleMidiMessage (event.data, event.numBytes);
    }

    if (n - rendered > 0)
        engine.render (buffer, rendered, n - rendered);
    engine.endHostBlock();

    // A mono layout sends nullptr as the second channel.
    if (buffer.getNumChannels() > 0)
        scopeFifo.write (buffer.getReadPointer (0),
                         buffer.getNumChannels() > 1 ? buffer.getReadPointer (1) : nullptr, n);

    const double sampleRate = getSampleRate();
    if (sampleRate > 0.0 && n > 0)
    {
        const double elapsed = (double) (juce::Time::getHighResolutionTicks() - startTicks)
                             / (double) juce::Time::getHighResolutionTicksPerSecond();
        const double block = n / sampleRate;
        // x is processing time as a percentage of the block's duration; alpha is that duration in
        // seconds, clamped. Example: 512 samples at 48 kHz lasts 0.0107 s, and 2.67 ms of work
        // gives x = 25, so the load moves 1.07% of the way toward 25.
        const double x = elapsed / block * 100.0;
        const double alpha = juce::jlimit (0.005, 0.5, block);
        const float load = cpuLoadPercent.load (std::memory_order_relaxed);
        cpuLoadPercent.store (load + (float) ((x - load) * alpha), std::memory_order_relaxed);
    }
}

void VorlapsAudioProcessor::handleMidiMessage (const juce::uint8* data, int size)
{
    if (data == nullptr || size < 1)
        return;

    // Masking drops the channel, so every channel is treated alike.
    const int status = data[0] & 0xF0;
    const int d1 = size > 1 ? data[1] : 0;
    const int d2 = size > 2 ? data[2] : 0;

    // A data byte of 0x80 or above is not MIDI; such a note or controller is
    // dropped rather than indexing past the note and controller tables.
    const bool validData = d1 < 128 && d2 < 128;

    // A note-on with velocity 0 falls through to the note-off branch.
    if (status == 0x90 && d2 > 0)
    {
        if (validData)
            handleNoteOn (d1, (float) d2 / 127.0f);
    }
    else if (status == 0x80 || status == 0x90)
    {
        if (validData)
            handleNoteOff (d1);
    }
    else if (status == 0xB0 && (d1 == 123 || d1 == 120))
    {
        releaseVoice();
    }
    else if (status == 0xE0)
    {
        // Example: LSB 0 and MSB 64 give 8192, which maps to 0; 16383 gives about +1.9998 and 0
        // gives −2. The clamp covers data bytes of 0x80 or above.
        const int v = juce::jlimit (0, 16383, d1 + 128 * d2);
        engine.pitchBend = (float) (v - 8192) / 8192.0f * 2.0f;
    }
    else if (status == 0xB0)
    {
        if (validData)
            handleController (d1, d2);
    }
    else if (status == 0xD0)
    {
        // d1 is not checked against 127 here, so the clamp keeps the value in 0–1.
        engine.aftertouch.exchange (juce::jlimit (0.0f, 1.0f, (float) d1 / 127.0f));
    }
}

void VorlapsAudioProcessor::releaseVoice()
{
    heldNotes.clear();
    lastNote.store (-1, std::memory_order_relaxed);
    engine.noteOff();
}

void VorlapsAudioProcessor::applyHeldNoteAction (const HeldNotes::Action& action)
{
    switch (action.kind)
    {
        case HeldNotes::Action::play:
            // none still records action.note, so lastNote follows the key HeldNotes reports even
            // when the engine is left alone.
            lastNote.store (action.note, std::memory_order_relaxed);
            engine.noteOn (action.note, action.velocity, action.legato);
            break;
        case HeldNotes::Action::release:
            lastNote.store (-1, std::memory_order_relaxed);
            engine.noteOff();
            break;
        case HeldNotes::Action::none:
            lastNote.store (action.note, std::memory_order_relaxed);
            break;
    }
}

void VorlapsAudioProcessor::handleNoteOn (int note, float velocity)
{
    applyHeldNoteAction (heldNotes.noteOn (note, velocity, isLegato()));
}

void VorlapsAudioProcessor::handleNoteOff (int note)
{
    applyHeldNoteAction (heldNotes.noteOff (note, engine.currentNote));
}

// The first controller to arrive after arming takes the armed parameter, and its value applies at
// once. A later learn on the same controller replaces the mapping, and several controllers may
// drive one parameter. Example: value 64 gives 0.504. CC 1 always feeds modWheel, whether or not
// it is learnt.
void VorlapsAudioProcessor::handleController (int controller, int value)
{
    if (controller < 0 || controller > 127)
        return;

    const float v = (float) value / 127.0f;
    const int listSize = (int) parameterList.size();

    const int armed = learnArmedIndex.load (std::memory_order_relaxed);
    if (armed >= 0 && armed < listSize)
    {
        ccToParameter[(size_t) controller].store (armed, std::memory_order_relaxed);
        learnArmedIndex.store (-1, std::memory_order_relaxed);
    }

    const int mapped = ccToParameter[(size_t) controller].load (std::memory_order_relaxed);
    if (mapped >= 0 && mapped < listSize && parameterList[(size_t) mapped] != nullptr)
        parameterList[(size_t) mapped]->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, v));

    if (controller == 1)
        engine.modWheel.exchange (juce::jlimit (0.0f, 1.0f, v));
}

//==============================================================================
int VorlapsAudioProcessor::findParameterIndex (const juce::String& id) const
{
    for (size_t i = 0; i < parameterList.size(); ++i)
        if (parameterList[i] != nullptr && parameterList[i]->getParameterID() == id)
            return (int) i;

    return -1;
}

void VorlapsAudioProcessor::armMidiLearn (const juce::String& id)
{
    // An unknown id stores -1, which cancels any armed learn.
    learnArmedIndex.store (findParameterIndex (id), std::memory_order_relaxed);
}

void VorlapsAudioProcessor::cancelMidiLearn()
{
    learnArmedIndex.store (-1, std::memory_order_relaxed);
}

bool VorlapsAudioProcessor::isLearning (const juce::String& id) const
{
    const int index = findParameterIndex (id);
    // Checking index >= 0 keeps an unknown id from matching the idle value -1.
    return index >= 0 && index == learnArmedIndex.load (std::memory_order_relaxed);
}

bool VorlapsAudioProcessor::isLegato() const
{
    return legatoValue != nullptr && legatoValue->load (std::memory_order_relaxed) > 0.5f;
}

int VorlapsAudioProcessor::readScopeSamples (float* dest)
{
    return scopeFifo.read (dest);
}

void VorlapsAudioProcessor::startNewUndoTransaction()
{
    // Taken so that a new transaction never interleaves with a save, restore or preset load on
    // another thread.
    const juce::ScopedLock lock (stateLock);
    undoManager.beginNewTransaction();
}

juce::AudioProcessorEditor* VorlapsAudioProcessor::createEditor()
{
    return new vorlaps::ui::Editor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VorlapsAudioProcessor();
}
