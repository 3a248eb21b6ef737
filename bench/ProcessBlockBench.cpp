// processBlock cost with one held note, reported as a realtime factor: seconds of audio rendered
// per second of CPU. The init and the heavy patch at four sample rates and two block sizes, a
// 512-sample block rendered in 64 pieces, and an idle block.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
void setRaw (VorlapsAudioProcessor& processor, const char* id, float value)
{
    if (auto* p = processor.apvts.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// Every block of the voice busy: drift, the fold drive at full drive, the phase filter with
// resonance, the LFO at full depth on all four slots, wide stereo, noise and the sub.
void setHeavyPatch (VorlapsAudioProcessor& processor)
{
    setRaw (processor, "oscDrift", 1.0f);
    setRaw (processor, "osc1Wave", 5.0f);
    setRaw (processor, "osc1DcwDepth", 0.8f);
    setRaw (processor, "osc2Wave", 8.0f);
    setRaw (processor, "osc2Level", 0.0f);
    setRaw (processor, "osc2Detune", 7.0f);
    setRaw (processor, "syncOsc2", 1.0f);
    setRaw (processor, "driveMode", 2.0f);
    setRaw (processor, "drive", 24.0f);
    setRaw (processor, "driveAutoMakeup", 1.0f);
    setRaw (processor, "filterModel", 3.0f);
    setRaw (processor, "filterReso", 0.8f);
    setRaw (processor, "filterCutoff", 1200.0f);
    setRaw (processor, "filterEnvAmount", 24.0f);
    setRaw (processor, "stereoMode", 0.0f);
    setRaw (processor, "noiseLevel", -24.0f);
    setRaw (processor, "noiseColour", 1.0f);
    setRaw (processor, "noiseRouting", 0.5f);
    setRaw (processor, "subLevel", -12.0f);
    setRaw (processor, "subMode", 1.0f);
    setRaw (processor, "subWave", 3.0f);
    setRaw (processor, "subDcwDepth", 0.5f);
    setRaw (processor, "lfo1Depth", 1.0f);
    setRaw (processor, "lfo1Rate", 5.0f);

    const float destinations[4] { 1.0f /* cutoff */, 2.0f /* drive */, 4.0f /* osc1 dcw */, 7.0f /* pitch */ };
    for (int slot = 0; slot < 4; ++slot)
    {
        setRaw (processor, vorlaps::pid::modSource[slot], 5.0f); // lfo 1
        setRaw (processor, vorlaps::pid::modDest[slot], destinations[slot]);
        setRaw (processor, vorlaps::pid::modAmount[slot], slot == 3 ? 0.01f : 0.5f);
    }
}

// Renders blocks in the timed loop. With splitEvents, every block carries that many pitch-bend
// events at the centre value (no audible change), spread evenly, so the engine renders the block
// in that many pieces.
void runBlocks (benchmark::State& state, VorlapsAudioProcessor& processor, double sampleRate,
                int blockSize, bool holdNote, int splitEvents = 0)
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

    for (int e = 0; e < splitEvents; ++e)
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), e * blockSize / splitEvents);

    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) blockSize / sampleRate * (double) state.iterations(),
                                                     benchmark::Counter::kIsRate);
}

enum Patch : int
{
    initPatch,
    heavyPatch
};

// Arguments: patch, sample rate in Hz, block size, pieces per block (1 = unsplit).
void BM_Voice (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    if (state.range (0) == heavyPatch)
        setHeavyPatch (processor);

    const auto pieces = (int) state.range (3);
    runBlocks (state, processor, (double) state.range (1), (int) state.range (2), true, pieces > 1 ? pieces : 0);
}

// A 512-sample block with no note: the cost of an idle voice.
void BM_Idle (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    runBlocks (state, processor, 48000.0, 512, false);
}
} // namespace

BENCHMARK (BM_Voice)
    ->ArgNames ({ "patch", "rate", "block", "pieces" })
    ->ArgsProduct ({ { initPatch, heavyPatch }, { 44100, 48000, 96000, 192000 }, { 32, 512 }, { 1 } });
BENCHMARK (BM_Voice)
    ->ArgNames ({ "patch", "rate", "block", "pieces" })
    ->ArgsProduct ({ { initPatch, heavyPatch }, { 48000 }, { 512 }, { 64 } });
BENCHMARK (BM_Idle);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
