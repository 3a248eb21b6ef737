#pragma once

// Plays a factory preset through the processor with a fixed phrase of notes
// and measures what comes out. Shared by the factory preset render test and
// the audition tool (tests/tools/RenderPresets.cpp), so that both judge the
// same audio.

#include "presets/Catalogue.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vorlaps::presetrender
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One key: down at `start`, up at `end` (seconds).
struct Note
{
    double start;
    double end;
    int note;
};

struct Phrase
{
    std::vector<Note> notes;
    double length; // seconds rendered, release tail included
};

// The phrase played for a category: basses low with legato overlaps, leads
// and keys in the middle, a long held note for drones, short hits for
// percussion, a long note and a jump across the range for effects.
inline Phrase phraseFor (const juce::String& categoryId)
{
    if (categoryId.startsWith ("bass"))
        return { { { 0.00, 0.40, 36 }, { 0.50, 0.75, 36 }, { 0.75, 1.30, 31 }, { 1.25, 1.75, 34 },
                   { 1.80, 2.60, 24 }, { 2.55, 3.10, 39 }, { 3.10, 3.60, 36 } },
                 4.2 };
    if (categoryId == "leads")
        return { { { 0.00, 0.35, 60 }, { 0.30, 0.70, 63 }, { 0.70, 1.05, 67 }, { 1.00, 1.60, 72 },
                   { 1.60, 1.95, 70 }, { 1.90, 2.50, 67 }, { 2.60, 3.80, 60 }, { 3.90, 4.40, 48 } },
                 5.0 };
    if (categoryId == "keys")
        return { { { 0.00, 0.45, 60 }, { 0.50, 0.95, 64 }, { 1.00, 1.45, 67 }, { 1.50, 2.30, 72 },
                   { 2.40, 3.40, 48 } },
                 4.2 };
    if (categoryId == "drones")
        return { { { 0.00, 5.00, 48 } }, 6.0 };
    if (categoryId == "percussion")
        return { { { 0.00, 0.12, 36 }, { 0.30, 0.42, 36 }, { 0.60, 0.72, 48 }, { 0.90, 1.02, 36 },
                   { 1.20, 1.32, 36 }, { 1.50, 1.62, 43 }, { 1.80, 1.92, 48 }, { 2.10, 2.22, 60 } },
                 2.8 };
    if (categoryId == "fx")
        return { { { 0.00, 3.00, 48 }, { 3.00, 4.00, 55 }, { 4.00, 4.60, 72 }, { 4.60, 5.40, 36 } }, 6.4 };
    if (categoryId == "experimental")
        return { { { 0.00, 1.50, 48 }, { 1.50, 2.50, 55 }, { 2.45, 3.50, 60 }, { 3.50, 4.50, 36 } }, 5.2 };

    // "init" and anything else: from the bass range up to the middle.
    return { { { 0.00, 0.60, 36 }, { 0.55, 1.10, 43 }, { 1.10, 1.90, 48 }, { 1.90, 2.60, 60 } }, 3.2 };
}

inline int toSample (double seconds) { return (int) std::lround (seconds * sampleRate); }

// The stretches of samples [first, last) during which at least one key is held.
inline std::vector<std::pair<int, int>> heldStretches (const Phrase& phrase)
{
    auto notes = phrase.notes;
    std::sort (notes.begin(), notes.end(), [] (const Note& a, const Note& b) { return a.start < b.start; });

    std::vector<std::pair<int, int>> stretches;
    for (const auto& n : notes)
    {
        const int a = toSample (n.start), b = toSample (n.end);
        if (! stretches.empty() && a <= stretches.back().second)
            stretches.back().second = std::max (stretches.back().second, b);
        else
            stretches.emplace_back (a, b);
    }
    return stretches;
}

// The preset's XML from the embedded resources; null when it is not embedded.
inline std::unique_ptr<juce::XmlElement> embeddedPreset (const juce::String& xmlFileName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (presets::Catalogue::resourceNameFor (xmlFileName).toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (data, size));
}

// The stereo output of a fresh processor that has the preset applied and
// plays the phrase at the given velocity (0..127), in blocks of blockSize.
inline juce::AudioBuffer<float> render (const juce::XmlElement& preset, const Phrase& phrase, int velocity = 127)
{
    VorlapsAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    processor.applyStateXml (preset);

    struct Event
    {
        int sample;
        bool on;
        int note;
    };
    std::vector<Event> events;
    for (const auto& n : phrase.notes)
    {
        events.push_back ({ toSample (n.start), true, n.note });
        events.push_back ({ toSample (n.end), false, n.note });
    }
    // In time order; at the same sample a key comes up before the next goes down.
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) {
        return a.sample != b.sample ? a.sample < b.sample : (! a.on && b.on);
    });

    const int total = toSample (phrase.length);
    juce::AudioBuffer<float> out (2, total);
    out.clear();
    juce::AudioBuffer<float> block (2, blockSize);
    size_t next = 0;

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        juce::MidiBuffer midi;
        for (; next < events.size() && events[next].sample < start + n; ++next)
        {
            const auto& e = events[next];
            const auto message = e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) velocity)
                                      : juce::MidiMessage::noteOff (1, e.note);
            midi.addEvent (message, std::max (0, e.sample - start));
        }
        block.setSize (2, n, false, false, true);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, start, block, ch, 0, n);
    }
    return out;
}

inline double toDecibels (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -200.0; }

// Root mean square over both channels of the samples in the stretches, in dBFS.
inline double rmsDecibels (const juce::AudioBuffer<float>& audio, const std::vector<std::pair<int, int>>& stretches)
{
    double sum = 0.0;
    long count = 0;
    for (const auto& [first, last] : stretches)
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const float* x = audio.getReadPointer (ch);
            for (int i = first; i < std::min (last, audio.getNumSamples()); ++i)
            {
                sum += (double) x[i] * x[i];
                ++count;
            }
        }
    return count > 0 ? toDecibels (std::sqrt (sum / (double) count)) : -200.0;
}

// The largest absolute sample of the whole render, in dBFS.
inline double peakDecibels (const juce::AudioBuffer<float>& audio)
{
    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = std::max (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));
    return toDecibels (peak);
}

// The loudest stretch of `seconds` anywhere in the render: the highest RMS over both channels of
// any window of that length, in dBFS. A render shorter than the window is measured whole.
inline double loudestWindowDecibels (const juce::AudioBuffer<float>& audio, double seconds = 0.4)
{
    const int total = audio.getNumSamples();
    const int length = std::clamp (toSample (seconds), 1, std::max (1, total));
    const int channels = audio.getNumChannels();
    if (total <= 0 || channels <= 0)
        return -200.0;

    auto energyAt = [&audio, channels] (int i)
    {
        double e = 0.0;
        for (int ch = 0; ch < channels; ++ch)
        {
            const double x = audio.getSample (ch, i);
            e += x * x;
        }
        return e;
    };

    double sum = 0.0;
    for (int i = 0; i < std::min (length, total); ++i)
        sum += energyAt (i);

    double best = sum;
    for (int i = length; i < total; ++i)
    {
        sum += energyAt (i) - energyAt (i - length);
        best = std::max (best, sum);
    }
    const int counted = std::min (length, total) * channels;
    return toDecibels (std::sqrt (std::max (0.0, best) / (double) counted));
}

// The keys every preset must leave headroom on.
constexpr int lowestKey = 24;
constexpr int highestKey = 96;

// How long a key is held when the keys are played one by one: as long as the longest key of
// the category's phrase (a drone swells for seconds), with a tail for the release.
inline double keyHoldFor (const Phrase& phrase)
{
    double longest = 0.5;
    for (const auto& n : phrase.notes)
        longest = std::max (longest, n.end - n.start);
    return longest;
}

struct KeyPeak
{
    double peakDb = -200.0;
    int note = -1;
};

// Every key from lowestKey to highestKey played alone on a fresh processor, held for `hold`
// seconds and released: the highest peak of them all, and the key that made it.
inline KeyPeak loudestKeyPeak (const juce::XmlElement& preset, double hold, int velocity = 127, double tail = 1.0)
{
    KeyPeak result;
    for (int note = lowestKey; note <= highestKey; ++note)
    {
        const auto audio = render (preset, Phrase { { { 0.0, hold, note } }, hold + tail }, velocity);
        const double peak = peakDecibels (audio);
        if (peak > result.peakDb)
            result = { peak, note };
    }
    return result;
}

inline bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* x = audio.getReadPointer (ch);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (x[i]))
                return false;
    }
    return true;
}
} // namespace vorlaps::presetrender
