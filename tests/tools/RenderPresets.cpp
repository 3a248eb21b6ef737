// Audition of the factory presets without a host: every preset of the
// catalogue plays its category's phrase (tests/presets/PresetRender.h)
// through a fresh processor, is written to a 24-bit WAV file, and is
// measured so that it can be judged without listening.
//
//   VorlapsPresetRender [--presets DIR] [--out DIR] [--only NAME,NAME] [--velocity V] [--no-wav] [--keys]
//
//   --presets DIR   read the preset files from DIR (such as resources/presets) instead of the
//                   embedded ones, so that edited tables can be heard without a rebuild
//   --out DIR       where the WAV files go (default: preset-renders in the build folder)
//   --only          only these presets (display names or file names, comma-separated)
//   --velocity V    the velocity of every note (default 127)
//   --keys          also play every key from 24 to 96 alone and give the highest peak (slow)
//
// Columns: RMS while keys are held, the loudest 400 ms (RMS) and peak (dBFS) with the time of the
// peak (s); with --keys the highest peak of the keys played alone and its key; the spectral centroid and the share of energy
// above 2 kHz and below 150 Hz while keys are held; the strongest partial of the first note (Hz)
// and that note's fundamental; the stereo side-to-mid ratio (dB); movement as the spread of the
// 50 ms RMS (dB) and of the centroid (octaves) while keys are held; the mean offset and the
// spread of the pitch of the longest note (cents); and the level every 100 ms
// over the whole render, one character each (" " below -60 dBFS, then . : - = + * # @ in steps
// up to above -6 dBFS).

#include "presets/PresetRender.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <numeric>

namespace
{
using namespace vorlaps::presetrender;
using vorlaps::presets::Catalogue;

struct Spectrum
{
    std::vector<double> power; // bins 0 .. size/2
    int size = 0;
    double binHz() const { return sampleRate / size; }
};

// The power spectrum of the mid signal from `first`, Hann-windowed, 2^order points.
Spectrum spectrumAt (const juce::AudioBuffer<float>& audio, int first, int order)
{
    Spectrum s;
    s.size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data ((size_t) s.size * 2, 0.0f);
    for (int i = 0; i < s.size; ++i)
    {
        const int j = first + i;
        if (j >= audio.getNumSamples())
            break;
        const float mid = 0.5f * (audio.getSample (0, j) + audio.getSample (1, j));
        const float w = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) s.size);
        data[(size_t) i] = mid * w;
    }
    fft.performFrequencyOnlyForwardTransform (data.data(), true);
    s.power.resize ((size_t) s.size / 2 + 1);
    for (size_t k = 0; k < s.power.size(); ++k)
        s.power[k] = (double) data[k] * data[k];
    return s;
}

double centroidOf (const Spectrum& s)
{
    double num = 0.0, den = 0.0;
    for (size_t k = 1; k < s.power.size(); ++k)
    {
        num += s.power[k] * (double) k * s.binHz();
        den += s.power[k];
    }
    return den > 0.0 ? num / den : 0.0;
}

// The frequency of the strongest bin, refined by a parabola through its neighbours.
double strongestPartial (const Spectrum& s)
{
    size_t best = 1;
    for (size_t k = 2; k + 1 < s.power.size(); ++k)
        if (s.power[k] > s.power[best])
            best = k;
    if (best < 1 || best + 1 >= s.power.size())
        return best * s.binHz();
    const double a = std::log (s.power[best - 1] + 1e-30), b = std::log (s.power[best] + 1e-30),
                 c = std::log (s.power[best + 1] + 1e-30);
    const double d = a - 2.0 * b + c;
    const double offset = std::abs (d) > 1e-12 ? 0.5 * (a - c) / d : 0.0;
    return (best + offset) * s.binHz();
}

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

double stddev (const std::vector<double>& v)
{
    if (v.size() < 2)
        return 0.0;
    const double mean = std::accumulate (v.begin(), v.end(), 0.0) / (double) v.size();
    double sum = 0.0;
    for (double x : v)
        sum += (x - mean) * (x - mean);
    return std::sqrt (sum / (double) (v.size() - 1));
}

double rmsOf (const juce::AudioBuffer<float>& audio, int channel, int first, int count)
{
    double sum = 0.0;
    const float* x = audio.getReadPointer (channel);
    for (int i = first; i < first + count; ++i)
        sum += (double) x[i] * x[i];
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

struct Measures
{
    double rms, peak, centroid, high, low, firstPartial, firstNoteHz, width, rmsSpread, centroidSpread;
    double pitchOffset, pitchSpread; // cents, on the longest note
    double peakTime;                 // seconds
    juce::String envelope;
};

// The pitch of the longest note of the phrase: the strongest partial within a
// whole tone of its expected fundamental, frame by frame (8192 points every
// 1024 samples, from 100 ms after the key goes down): the mean offset from
// the expected pitch and the spread, in cents.
void trackPitch (const juce::AudioBuffer<float>& audio, const Phrase& phrase, int octaveShift, Measures& m)
{
    const auto longest = *std::max_element (phrase.notes.begin(), phrase.notes.end(), [] (const Note& a, const Note& b) {
        return a.end - a.start < b.end - b.start;
    });
    const double expected = noteHz (longest.note + octaveShift);
    std::vector<double> cents;
    constexpr int order = 13;
    for (int at = toSample (longest.start + 0.1); at + (1 << order) <= toSample (longest.end); at += 1024)
    {
        const auto s = spectrumAt (audio, at, order);
        const auto lo = (size_t) std::max (2.0, std::floor (expected * 0.89 / s.binHz()));
        const auto hi = (size_t) std::min ((double) s.power.size() - 2.0, std::ceil (expected * 1.12 / s.binHz()));
        if (lo >= hi)
            break;
        size_t best = lo;
        for (size_t k = lo; k <= hi; ++k)
            if (s.power[k] > s.power[best])
                best = k;
        const double a = std::log (s.power[best - 1] + 1e-30), b = std::log (s.power[best] + 1e-30),
                     c = std::log (s.power[best + 1] + 1e-30);
        const double d = a - 2.0 * b + c;
        const double hz = (best + (std::abs (d) > 1e-12 ? 0.5 * (a - c) / d : 0.0)) * s.binHz();
        if (hz > 0.0)
            cents.push_back (1200.0 * std::log2 (hz / expected));
    }
    m.pitchOffset = cents.empty() ? 0.0 : std::accumulate (cents.begin(), cents.end(), 0.0) / (double) cents.size();
    m.pitchSpread = stddev (cents);
}

Measures measure (const juce::AudioBuffer<float>& audio, const Phrase& phrase, int octaveShift)
{
    Measures m {};
    const auto stretches = heldStretches (phrase);
    m.rms = rmsDecibels (audio, stretches);
    m.peak = peakDecibels (audio);
    float largest = -1.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (ch, i)) > largest)
            {
                largest = std::abs (audio.getSample (ch, i));
                m.peakTime = i / sampleRate;
            }

    // Spectra of 4096-point frames every 1024 samples while keys are held.
    constexpr int order = 12, size = 1 << order, hop = 1024;
    std::vector<double> meanPower;
    std::vector<double> centroids;
    for (const auto& [first, last] : stretches)
        for (int at = first; at + size <= last; at += hop)
        {
            const auto s = spectrumAt (audio, at, order);
            if (meanPower.empty())
                meanPower.assign (s.power.size(), 0.0);
            for (size_t k = 0; k < s.power.size(); ++k)
                meanPower[k] += s.power[k];
            const double c = centroidOf (s);
            if (c > 0.0 && std::accumulate (s.power.begin(), s.power.end(), 0.0) > 1e-6)
                centroids.push_back (std::log2 (c));
        }
    if (! meanPower.empty())
    {
        Spectrum all { meanPower, size };
        m.centroid = centroidOf (all);
        double total = 0.0, high = 0.0, low = 0.0;
        for (size_t k = 1; k < meanPower.size(); ++k)
        {
            total += meanPower[k];
            if (k * all.binHz() >= 2000.0)
                high += meanPower[k];
            if (k * all.binHz() < 150.0)
                low += meanPower[k];
        }
        m.high = total > 0.0 ? 100.0 * high / total : 0.0;
        m.low = total > 0.0 ? 100.0 * low / total : 0.0;
    }
    m.centroidSpread = stddev (centroids);

    // The first note: 8192 points from 30 ms after it starts.
    const auto& firstNote = phrase.notes.front();
    m.firstPartial = strongestPartial (spectrumAt (audio, toSample (firstNote.start + 0.03), 13));
    m.firstNoteHz = noteHz (firstNote.note + octaveShift);

    // Stereo: side over mid while keys are held.
    double mid = 0.0, side = 0.0;
    for (const auto& [first, last] : stretches)
        for (int i = first; i < std::min (last, audio.getNumSamples()); ++i)
        {
            const double l = audio.getSample (0, i), r = audio.getSample (1, i);
            mid += 0.25 * (l + r) * (l + r);
            side += 0.25 * (l - r) * (l - r);
        }
    m.width = mid > 0.0 ? 10.0 * std::log10 (std::max (side, 1e-30) / mid) : -200.0;

    // Movement: the 50 ms RMS while keys are held.
    std::vector<double> levels;
    const int frame = toSample (0.05);
    for (const auto& [first, last] : stretches)
        for (int at = first; at + frame <= last; at += frame)
            levels.push_back (toDecibels (0.5 * (rmsOf (audio, 0, at, frame) + rmsOf (audio, 1, at, frame))));
    m.rmsSpread = stddev (levels);

    trackPitch (audio, phrase, octaveShift, m);

    // The level every 100 ms.
    const char* marks = " .:-=+*#@";
    const int step = toSample (0.1);
    for (int at = 0; at + step <= audio.getNumSamples(); at += step)
    {
        const double db = toDecibels (std::max (rmsOf (audio, 0, at, step), rmsOf (audio, 1, at, step)));
        int index = db < -60.0 ? 0 : db < -48.0 ? 1 : db < -36.0 ? 2 : db < -30.0 ? 3 : db < -24.0 ? 4
                  : db < -18.0 ? 5 : db < -12.0 ? 6 : db < -6.0 ? 7 : 8;
        m.envelope << juce::String::charToString ((juce::juce_wchar) (juce::uint8) marks[index]);
    }
    return m;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

int run (const juce::StringArray& args)
{
    juce::File presetDir, outDir (VORLAPS_RENDER_DIR);
    juce::StringArray only;
    int velocity = 127;
    bool wav = true;
    bool keys = false;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--presets" && hasValue)
            presetDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (a == "--out" && hasValue)
            outDir = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]);
        else if (a == "--only" && hasValue)
            only.addTokens (args[++i], ",", {});
        else if (a == "--velocity" && hasValue)
            velocity = juce::jlimit (1, 127, args[++i].getIntValue());
        else if (a == "--no-wav")
            wav = false;
        else if (a == "--keys")
            keys = true;
        else
        {
            std::fprintf (stderr, "usage: VorlapsPresetRender [--presets DIR] [--out DIR] [--only NAME,NAME] "
                                  "[--velocity V] [--no-wav] [--keys]\n");
            return 2;
        }
    }
    only.trim();

    struct NullLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    auto* previousLogger = juce::Logger::getCurrentLogger();
    juce::Logger::setCurrentLogger (&quiet);
    const auto catalogue = Catalogue::loadFromManifest();
    juce::Logger::setCurrentLogger (previousLogger);

    if (wav && ! outDir.createDirectory())
    {
        std::fprintf (stderr, "cannot create %s\n", outDir.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("%-18s %-8s %6s %6s %6s %5s %6s %3s %5s %4s %4s %6s %6s %6s %5s %4s %5s %4s  %s\n", "preset",
                 "category", "rms", "l400", "peak", "at", "kpeak", "key", "centr", "hi%", "lo%", "part1", "note1", "width", "rmsSD", "cSD", "ct", "ctSD",
                 "level every 100 ms");
    double lowest = 1000.0, highest = -1000.0;
    juce::String quietest, loudest;
    int failures = 0;

    for (const auto& category : catalogue.categories)
        for (const auto& entry : category.entries)
        {
            const auto fileName = entry.xml.upToLastOccurrenceOf (".xml", false, false);
            if (! only.isEmpty() && ! only.contains (entry.displayName) && ! only.contains (entry.xml)
                && ! only.contains (fileName))
                continue;

            std::unique_ptr<juce::XmlElement> xml;
            if (presetDir != juce::File())
                xml = juce::parseXML (presetDir.getChildFile (entry.xml));
            else
                xml = embeddedPreset (entry.xml);
            if (xml == nullptr)
            {
                std::printf ("%-20s cannot read %s\n", entry.displayName.toRawUTF8(), entry.xml.toRawUTF8());
                ++failures;
                continue;
            }

            const auto phrase = phraseFor (category.id);
            const auto audio = render (*xml, phrase, velocity);
            int octaveShift = 0;
            for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "octave")
                    octaveShift = 12 * (param->getIntAttribute ("value") - 2);
            const auto m = measure (audio, phrase, octaveShift);
            const double loudestWindow = loudestWindowDecibels (audio);
            if (loudestWindow < lowest)
                lowest = loudestWindow, quietest = entry.displayName;
            if (loudestWindow > highest)
                highest = loudestWindow, loudest = entry.displayName;
            const auto key = keys ? loudestKeyPeak (*xml, keyHoldFor (phrase), velocity) : KeyPeak {};
            const bool finite = allFinite (audio);
            if (! finite || m.peak > -1.0 || key.peakDb > -1.0 || m.rms < -40.0)
                ++failures;

            std::printf ("%-18s %-8s %6.2f %6.2f %6.2f %5.2f %6.2f %3d %5.0f %4.0f %4.0f %6.1f %6.1f %6.1f %5.2f %4.2f %5.0f %4.0f  |%s|%s\n",
                         entry.displayName.toRawUTF8(), category.id.substring (0, 8).toRawUTF8(), m.rms,
                         loudestWindow, m.peak, m.peakTime, key.peakDb, key.note, m.centroid, m.high, m.low, m.firstPartial, m.firstNoteHz, m.width, m.rmsSpread,
                         m.centroidSpread, m.pitchOffset, m.pitchSpread, m.envelope.toRawUTF8(),
                         finite ? "" : "  NOT FINITE");

            if (wav && ! writeWav (outDir.getChildFile (fileName + ".wav"), audio))
            {
                std::printf ("cannot write %s.wav\n", fileName.toRawUTF8());
                ++failures;
            }
        }

    std::printf ("loudest 400 ms: %.2f (%s) to %.2f dBFS (%s), a window of %.2f dB\n", lowest,
                 quietest.toRawUTF8(), highest, loudest.toRawUTF8(), highest - lowest);
    if (wav)
        std::printf ("renders in %s\n", outDir.getFullPathName().toRawUTF8());
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
