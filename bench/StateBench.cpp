// The state chunk under hostile input: how long setStateInformation takes for chunks up to the
// 16 MiB limit that flood the reader (many distinct attribute names, many elements, long values,
// long text), and how long the next getStateInformation takes after the chunk was loaded. Each
// case runs once on a fresh processor, with attribute names no earlier case used: JUCE keeps
// attribute names in its global string pool, so a second load of the same names is cheaper than
// the one a host pays. The counter "applied" is 1 when the chunk was applied, 0 when refused.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
juce::MemoryBlock chunkOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto* utf8 = xmlText.toRawUTF8();
    const auto length = (juce::uint32) std::strlen (utf8);
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian (length);
    block.append ("VC2!", 4);
    block.append (&lengthLE, 4);
    block.append (utf8, length);
    block.append ("", 1);

    // A byte 01 in the text stands for C3, which no juce::String holds on its own.
    for (auto* c = static_cast<char*> (block.getData()) + 8; *c != 0; ++c)
        if (*c == '\x01')
            *c = '\xc3';

    return block;
}

// n attributes named prefix0, prefix1, ... with the value "1".
juce::String attributes (const juce::String& prefix, int n)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < n; ++i)
        out << " " << prefix << i << "=\"1\"";
    return out.toString();
}

enum Shape : int
{
    floodOnParam,      // n distinct names on one PARAM
    floodOnRoot,       // n distinct names on the root
    floodOnForeign,    // n distinct names on an element of another type
    spreadAttributes,  // n distinct names, 32 to an element
    emptyElements,     // n foreign elements without attributes
    longValues,        // four attributes of n bytes each
    longText,          // n bytes of text inside the root
    oneValue,          // one attribute of n plain bytes
    referencesValue,   // one attribute of n character references "&#233;"
    accentedValue,     // one attribute of n 'é' as they are, which a save writes as references
    lessThanValue,     // one attribute of n "&lt;", the shortest reference a save writes
    floodAfterC3       // n distinct names on an element after a C3 byte and "<!--": a comment to a
                       // reader of bytes, an element to one of characters that takes the '<' into the C3
};

int uniqueRun = 0;

juce::String chunkText (Shape shape, int n)
{
    // A prefix of its own for every chunk, so that no case finds its names already pooled.
    const juce::String prefix = "f" + juce::String (++uniqueRun) + "_";
    const juce::String param = "<PARAM id=\"osc1Level\" value=\"-12.0\"";

    switch (shape)
    {
        case floodOnParam:   return "<PARAMS>" + param + attributes (prefix, n) + "/></PARAMS>";
        case floodOnRoot:    return "<PARAMS" + attributes (prefix, n) + ">" + param + "/></PARAMS>";
        case floodOnForeign: return "<PARAMS>" + param + "/><EXTRA" + attributes (prefix, n) + "/></PARAMS>";
        case spreadAttributes:
        {
            juce::MemoryOutputStream out;
            out << "<PARAMS>" << param << "/>";
            for (int i = 0; i < n; i += 32)
                out << "<EXTRA" << attributes (prefix + juce::String (i) + "_", juce::jmin (32, n - i)) << "/>";
            out << "</PARAMS>";
            return out.toString();
        }
        case emptyElements:
            return "<PARAMS>" + param + "/>" + juce::String::repeatedString ("<E/>", n) + "</PARAMS>";
        case longValues:
        {
            const auto value = juce::String::repeatedString ("x", n);
            return "<PARAMS a=\"" + value + "\">" + param + " b=\"" + value + "\"/><EXTRA c=\"" + value
                 + "\" d=\"" + value + "\"/></PARAMS>";
        }
        case longText:
            return "<PARAMS>" + param + "/>" + juce::String::repeatedString ("t", n) + "</PARAMS>";
        case oneValue:
            return "<PARAMS>" + param + "/><EXTRA a=\"" + juce::String::repeatedString ("x", n) + "\"/></PARAMS>";
        case referencesValue:
            return "<PARAMS>" + param + "/><EXTRA a=\"" + juce::String::repeatedString ("&#233;", n) + "\"/></PARAMS>";
        case accentedValue:
            return "<PARAMS>" + param + "/><EXTRA a=\""
                 + juce::String::repeatedString (juce::String (juce::CharPointer_UTF8 ("\xc3\xa9")), n) + "\"/></PARAMS>";
        case floodAfterC3:
            return "<PARAMS>" + param + "/>x\x01<!--<EXTRA" + attributes (prefix, n) + "/>--></PARAMS>";
        case lessThanValue:
            return "<PARAMS>" + param + "/><EXTRA a=\"" + juce::String::repeatedString ("&lt;", n) + "\"/></PARAMS>";
    }

    return {};
}

float osc1Level (VorlapsAudioProcessor& processor)
{
    return processor.apvts.getRawParameterValue ("osc1Level")->load();
}

// Arguments: shape, n. Times one setStateInformation.
void BM_SetState (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    const auto chunk = chunkOf (chunkText ((Shape) state.range (0), (int) state.range (1)));
    bool applied = false;

    for (auto _ : state)
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        applied = juce::approximatelyEqual (osc1Level (processor), -12.0f);
    }

    state.counters["applied"] = applied ? 1.0 : 0.0;
    state.counters["chunkMB"] = (double) chunk.getSize() / (1024.0 * 1024.0);
}

// Arguments: shape, n. Loads the chunk, then times one getStateInformation.
void BM_SaveAfter (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    const auto chunk = chunkOf (chunkText ((Shape) state.range (0), (int) state.range (1)));
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    const bool applied = juce::approximatelyEqual (osc1Level (processor), -12.0f);
    juce::MemoryBlock saved;

    for (auto _ : state)
    {
        saved.reset();
        processor.getStateInformation (saved);
    }

    state.counters["applied"] = applied ? 1.0 : 0.0;
    state.counters["savedMB"] = (double) saved.getSize() / (1024.0 * 1024.0);
}

// Arguments: shape, n. Loads the chunk into one processor and saves it, then times loading that
// save into another: what a host pays when it reopens the project.
void BM_ReloadSave (benchmark::State& state)
{
    VorlapsAudioProcessor first;
    const auto chunk = chunkOf (chunkText ((Shape) state.range (0), (int) state.range (1)));
    first.setStateInformation (chunk.getData(), (int) chunk.getSize());
    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    bool applied = false;

    for (auto _ : state)
    {
        state.PauseTiming();
        VorlapsAudioProcessor second;
        state.ResumeTiming();
        second.setStateInformation (saved.getData(), (int) saved.getSize());
        applied = juce::approximatelyEqual (osc1Level (second), -12.0f);
    }

    state.counters["applied"] = applied ? 1.0 : 0.0;
    state.counters["savedMB"] = (double) saved.getSize() / (1024.0 * 1024.0);
}

// The chunk a processor writes after its preset was named and every controller learnt, with one
// parameter changed: the state a host hands back every time a project opens.
juce::MemoryBlock normalChunk()
{
    VorlapsAudioProcessor processor;
    auto* param = processor.apvts.getParameter ("osc1Level");
    param->setValueNotifyingHost (param->convertTo0to1 (-12.0f));

    for (int c = 0; c < 128; ++c)
        processor.ccToParameter[(size_t) c] = c % (int) processor.parameterList.size();

    processor.setPresetInfo ("Glass Pad", "factory:glass_pad.xml");
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    return chunk;
}

// Times one setStateInformation of the normal chunk, repeated.
void BM_SetStateNormal (benchmark::State& state)
{
    VorlapsAudioProcessor processor;
    const auto chunk = normalChunk();
    bool applied = false;

    for (auto _ : state)
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        applied = juce::approximatelyEqual (osc1Level (processor), -12.0f);
    }

    state.counters["applied"] = applied ? 1.0 : 0.0;
    state.counters["chunkKB"] = (double) chunk.getSize() / 1024.0;
}

constexpr int mib = 1 << 20;
} // namespace

BENCHMARK (BM_SetStateNormal)->Name ("BM_SetState/normal")->Unit (benchmark::kMicrosecond);

// The attribute flood on one element, at 100k, 300k and 600k names.
BENCHMARK (BM_SetState)
    ->Name ("BM_SetState/flood")
    ->ArgNames ({ "shape", "n" })
    ->ArgsProduct ({ { floodOnParam, floodOnRoot, floodOnForeign }, { 100000, 300000, 600000 } })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// An attribute flood of 1 MiB that the bytes before it hide in a comment from a reader of bytes
// (it took seconds to refuse when another reader, of characters, read it as an element).
BENCHMARK (BM_SetState)
    ->Name ("BM_SetState/hiddenFlood")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ floodAfterC3, 85000 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// The largest chunks of each other shape that fit in 16 MiB.
BENCHMARK (BM_SetState)
    ->Name ("BM_SetState/limit")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ spreadAttributes, 800000 })
    ->Args ({ emptyElements, 4000000 })
    ->Args ({ longValues, 4 * mib - 1024 })
    ->Args ({ longText, 16 * mib - 256 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// The largest chunks the processor takes, and the save after them: the bounds on attributes on one
// element, attributes in all, elements, start-tag bytes (the values) and text filled, less what the
// saves add (all parameters, every controller learnt, the UISTATE, the preset's name on the root);
// and the 16 MiB filled with long values, which the reader refuses now.
BENCHMARK (BM_SetState)
    ->Name ("BM_SetState/accepted")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ floodOnParam, 62 })
    ->Args ({ floodOnRoot, 63 })
    ->Args ({ spreadAttributes, 3671 })
    ->Args ({ emptyElements, 3883 })
    ->Args ({ longValues, 248276 })
    ->Args ({ longText, mib - 64 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SaveAfter)
    ->Name ("BM_SaveAfter/accepted")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ floodOnParam, 62 })
    ->Args ({ floodOnRoot, 63 })
    ->Args ({ spreadAttributes, 3671 })
    ->Args ({ emptyElements, 3883 })
    ->Args ({ longValues, 248276 })
    ->Args ({ longValues, 4 * mib - 1024 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// The save after a flood: minutes before the reader refused it. Run on its own with
// --benchmark_filter=SaveAfter/flood.
BENCHMARK (BM_SaveAfter)
    ->Name ("BM_SaveAfter/flood")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ floodOnRoot, 58827 })
    ->Args ({ floodOnParam, 41443 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

// Character references, which the reader decodes: a value of 140,000 "&#233;" against a plain
// value of the same input size, 140,000 'é', whose save writes each as a reference, and
// 210,000 "&lt;", as many references as those bytes hold. The first load of each, and the load
// of its own save into another processor.
BENCHMARK (BM_SetState)
    ->Name ("BM_SetState/references")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ oneValue, 6 * 140000 })
    ->Args ({ referencesValue, 140000 })
    ->Args ({ accentedValue, 140000 })
    ->Args ({ lessThanValue, 210000 })
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReloadSave)
    ->Name ("BM_ReloadSave/references")
    ->ArgNames ({ "shape", "n" })
    ->Args ({ oneValue, 6 * 140000 })
    ->Args ({ referencesValue, 140000 })
    ->Args ({ accentedValue, 140000 })
    ->Args ({ lessThanValue, 210000 })
    ->Iterations (3)
    ->Unit (benchmark::kMillisecond);
