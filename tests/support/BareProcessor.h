/*
 * A stand-alone AudioProcessor whose parameter tree holds only the layout passed in. Every
 * processing, program and state method is a no-op or returns a fixed value.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A processor with only the parameters a test gives it, for widgets that must
// cope with a tree that lacks some (or all) of theirs.
class BareProcessor : public juce::AudioProcessor
{
public:
    // The default empty layout gives a tree with no parameters. Passing nullptr means no undo
    // manager is attached.
    explicit BareProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout = {})
        : juce::AudioProcessor (BusesProperties()),
          apvts (*this, nullptr, "PARAMS", std::move (layout))
    {
    }

    using juce::AudioProcessor::processBlock;

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    // Leaves the buffer unchanged.
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Saves nothing, so state written by this processor always comes back empty.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    // Built after the base class in the initialiser list, because the tree registers its
    // parameters with the processor it is given.
    juce::AudioProcessorValueTreeState apvts;
};
