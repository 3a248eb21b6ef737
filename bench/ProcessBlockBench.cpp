// processBlock cost at 48 kHz with 512-sample blocks, reported as a realtime
// factor: seconds of audio rendered per second of CPU.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int blockSize = 512;

void runBlocks (benchmark::State& state, VorlapsAudioProcessor& processor, double sampleRate, bool holdNote)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    if (holdNote)
    {
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        midi.clear();
    }

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

void BM_InitPatch (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    runBlocks (state, processor, 48000.0, true);
}

void BM_Idle (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    runBlocks (state, processor, 48000.0, false);
}
} // namespace

BENCHMARK (BM_InitPatch);
BENCHMARK (BM_Idle);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
