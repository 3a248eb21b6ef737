#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The monophonic voice. (Silent until the oscillators and the rest of the
// voice are wired in.)
struct VoiceEngine
{
    explicit VoiceEngine (juce::AudioProcessorValueTreeState& state) : parameters (state) {}

    void prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
        juce::ignoreUnused (maximumBlockSize);
        currentNote = -1;
    }

    int latencySamples() const noexcept { return 0; }

    void render (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
    {
        juce::ignoreUnused (buffer, startSample, numSamples);
    }

    void noteOn (int note, float newVelocity, bool legato) noexcept
    {
        juce::ignoreUnused (legato);
        currentNote = note;
        velocity = newVelocity;
    }

    void noteOff() noexcept { currentNote = -1; }

    juce::AudioProcessorValueTreeState& parameters;
    std::atomic<float> modWheel { 0.0f };
    std::atomic<float> aftertouch { 0.0f };
    float pitchBend = 0.0f;
    float tempoBpm = 120.0f;
    double sampleRate = 44100.0;
    float velocity = 1.0f;
    int currentNote = -1;
};
