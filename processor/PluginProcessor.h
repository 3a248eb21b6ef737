#pragma once

#include "engine/VoiceEngine.h"
#include "processor/HeldNotes.h"
#include "processor/Parameters.h"
#include "processor/SafeXml.h"
#include "processor/ScopeFifo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class VorlapsAudioProcessor : public juce::AudioProcessor,
                              private juce::Timer
{
public:
    VorlapsAudioProcessor();
    ~VorlapsAudioProcessor() override;

    const juce::String getName() const override { return "Vorlaps"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // The one program has a name: a host's program list (and the VST3
    // validator) treats a nameless program as broken.
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& dest) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // MIDI learn and parameter look-up (message thread).
    int findParameterIndex (const juce::String& id) const;
    void armMidiLearn (const juce::String& id);
    void cancelMidiLearn();
    bool isLearning (const juce::String& id) const;
    bool isLegato() const;

    // The scope's samples (message thread): up to 1024 into dest.
    int readScopeSamples (float* dest);

    // Preset XML and identity.
    std::unique_ptr<juce::XmlElement> captureStateXml();
    // False when refused (not a tree, or one whose save could not be read
    // again), and then nothing has changed.
    bool applyStateXml (const juce::XmlElement& xml);
    // Non-finite values of the tree's children become their parameter's
    // default; returns how many.
    int sanitiseStateTree (juce::ValueTree& tree);
    // The longest preset name, in characters, that the user may type (when
    // renaming or saving under a new name): what a save leaves room for.
    static constexpr int maxPresetNameLength = 1024;

    void setPresetInfo (const juce::String& name, const juce::String& source);
    void setPresetName (const juce::String& name);
    juce::String getPresetName() const;
    juce::String getPresetSource() const;

    // Starts a new undo transaction, so that the undo history stays bounded
    // however long a host automates (called every second on the message thread).
    void startNewUndoTransaction();

    class DirtyTracker : public juce::AudioProcessorValueTreeState::Listener
    {
    public:
        explicit DirtyTracker (VorlapsAudioProcessor& p) : processor (p) {}
        ~DirtyTracker() override = default;
        void parameterChanged (const juce::String& parameterID, float newValue) override;

    private:
        VorlapsAudioProcessor& processor;
    };

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;
    VoiceEngine engine;
    HeldNotes heldNotes;
    std::atomic<int> lastNote { -1 };
    std::vector<juce::RangedAudioParameter*> parameterList;
    std::atomic<float>* lfoSyncBpmValue = nullptr;
    std::atomic<float>* legatoValue = nullptr;
    std::array<std::atomic<int>, 128> ccToParameter;
    std::atomic<int> learnArmedIndex { -1 };
    std::atomic<float> cpuLoadPercent { 0.0f };
    ScopeFifo scopeFifo;

    juce::CriticalSection presetLock;
    juce::String presetName;
    juce::String presetSource;
    std::atomic<bool> presetDirty { false };
    std::atomic<int> activeView { 0 };
    std::atomic<bool> loadingState { false };
    std::atomic<bool> stateJustRestored { false };

    DirtyTracker dirtyTracker { *this };

private:
    void timerCallback() override { startNewUndoTransaction(); }

    void handleMidiMessage (const juce::uint8* data, int size);
    void handleNoteOn (int note, float velocity);
    void handleNoteOff (int note);
    void handleController (int controller, int value);
    void releaseVoice();
    void applyHeldNoteAction (const HeldNotes::Action& action);
    float currentTempo();

    // Turns a loaded tree into the parameter tree: root "PARAMS", every
    // parameter named once with a value, so nothing is reset or lost.
    juce::ValueTree completeTree (const juce::ValueTree& loaded) const;
    // Takes the tree as the parameter tree, unless a save of it, under the
    // preset name and source given (which the save's UISTATE holds), would
    // not be read again: then false, with nothing changed.
    bool replaceParameterTree (const juce::ValueTree& tree, const juce::String& name, const juce::String& source);
    bool saveWouldBeRead (const juce::ValueTree& saved, const juce::String& name, const juce::String& source) const;
    // What a chunk's learn map with every controller learnt, as long as one
    // can be, comes to: the same for every state, so measured once.
    vorlaps::safexml::Size measureEveryControllerLearnt() const;
    juce::ValueTree currentTreeCopy() const;

    // Serialises saves, restores, preset loads and the undo manager's
    // transactions, which hosts and the message thread reach from
    // different threads. Never taken on the audio thread.
    juce::CriticalSection stateLock;

    // The parameter tree as last loaded (guarded by stateLock): what a save
    // writes, with the parameters' current values.
    juce::ValueTree savedTree;
    // measureEveryControllerLearnt(), at construction.
    vorlaps::safexml::Size everyControllerLearnt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlapsAudioProcessor)
};
