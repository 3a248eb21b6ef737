// Loads the built VST3 bundle through JUCE's own VST3 hosting, as a host
// would, and checks what a host sees: the description, the buses, the
// parameter list, rendering and the state chunk.
// Usage: VorlapsHostTest path/to/Vorlaps.vst3 [gtest flags]

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
juce::String bundlePath;

// What a host should show for each of the plug-in's own parameters, in the
// order it lists them: display name, and the text of the default value. For a
// float ('F') the text is compared as a number, for a choice ('C') or a switch
// ('B') as text.
struct ParameterRow
{
    const char* name;
    char kind;
    const char* defaultText;
};

constexpr ParameterRow layout[] = {
    { "osc 1 wave", 'C', "saw" },
    { "osc 1 dcw", 'F', "0" },
    { "osc 1 dcw attack", 'F', "0.005" },
    { "osc 1 dcw decay", 'F', "0.5" },
    { "osc 1 dcw sustain", 'F', "0.8" },
    { "osc 1 dcw release", 'F', "0.3" },
    { "osc 1 level", 'F', "0" },
    { "osc 1 pw", 'F', "0.5" },
    { "osc 1 sync", 'B', "Off" },
    { "osc 2 wave", 'C', "saw" },
    { "osc 2 dcw", 'F', "0" },
    { "osc 2 dcw attack", 'F', "0.005" },
    { "osc 2 dcw decay", 'F', "0.5" },
    { "osc 2 dcw sustain", 'F', "0.8" },
    { "osc 2 dcw release", 'F', "0.3" },
    { "osc 2 level", 'F', "-60" },
    { "osc 2 detune", 'F', "0" },
    { "osc 2 detune hz", 'F', "0" },
    { "detune mode", 'C', "cents" },
    { "osc 2 phase", 'F', "0" },
    { "osc 2 pw", 'F', "0.5" },
    { "osc 2 sync", 'B', "Off" },
    { "drift", 'F', "0" },
    { "sub mode", 'C', "sine" },
    { "sub wave", 'C', "saw" },
    { "sub dcw", 'F', "0" },
    { "sub", 'F', "-90" },
    { "sub routing", 'C', "pre drive" },
    { "noise level", 'F', "-90" },
    { "noise colour", 'C', "white" },
    { "noise routing", 'F', "0" },
    { "mode", 'C', "mix" },
    { "drive enabled", 'B', "On" },
    { "drive", 'F', "0" },
    { "vel\xe2\x86\x92" "drive", 'F', "0" },
    { "drive makeup", 'F', "0" },
    { "auto makeup", 'B', "Off" },
    { "drive mode", 'C', "soft" },
    { "drive position", 'C', "pre filter" },
    { "filter enabled", 'B', "On" },
    { "cutoff", 'F', "20000" },
    { "resonance", 'F', "0" },
    { "env amount", 'F', "0" },
    { "vel\xe2\x86\x92" "filter", 'F', "0" },
    { "filter model", 'C', "ladder" },
    { "filter attack", 'F', "0.005" },
    { "filter decay", 'F', "0.5" },
    { "filter sustain", 'F', "0.6" },
    { "filter release", 'F', "0.3" },
    { "amp attack", 'F', "0.005" },
    { "amp decay", 'F', "0.1" },
    { "amp sustain", 'F', "1" },
    { "amp release", 'F', "0.2" },
    { "glide", 'F', "0" },
    { "legato", 'B', "Off" },
    { "phase", 'C', "per" },
    { "stereo", 'C', "mono" },
    { "octave", 'C', "0" },
    { "output", 'F', "-6" },
    { "lfo 1 rate", 'F', "1" },
    { "lfo 1 depth", 'F', "0" },
    { "lfo 1 shape", 'C', "sine" },
    { "lfo 1 sync", 'C', "free" },
    { "sync bpm", 'F', "120" },
    { "lfo 1 phase", 'F', "0" },
    { "lfo 1 retrig", 'C', "free" },
    { "mod 1 src", 'C', "velocity" },
    { "mod 1 dst", 'C', "amp" },
    { "mod 1 amt", 'F', "0.5" },
    { "mod 1 curve", 'C', "lin" },
    { "mod 2 src", 'C', "off" },
    { "mod 2 dst", 'C', "off" },
    { "mod 2 amt", 'F', "0" },
    { "mod 2 curve", 'C', "lin" },
    { "mod 3 src", 'C', "off" },
    { "mod 3 dst", 'C', "off" },
    { "mod 3 amt", 'F', "0" },
    { "mod 3 curve", 'C', "lin" },
    { "mod 4 src", 'C', "off" },
    { "mod 4 dst", 'C', "off" },
    { "mod 4 amt", 'F', "0" },
    { "mod 4 curve", 'C', "lin" },
};

constexpr int numOwnParameters = 82;
static_assert (std::size (layout) == numOwnParameters);

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

class HostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        formats = std::make_unique<juce::AudioPluginFormatManager>();
        formats->addFormat (new juce::VST3PluginFormat());
    }

    static void TearDownTestSuite() { formats.reset(); }

    // The descriptions the VST3 format finds in the bundle.
    static juce::OwnedArray<juce::PluginDescription> scan()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        formats->getFormat (0)->findAllTypesForFile (found, bundlePath);
        return found;
    }

    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto found = scan();
        if (found.size() != 1)
        {
            ADD_FAILURE() << "expected one plug-in in " << bundlePath << ", found " << found.size();
            return nullptr;
        }
        juce::String error;
        auto instance = formats->createPluginInstance (*found[0], sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << "could not instantiate: " << error;
        return instance;
    }

    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
        plugin.reset();
    }

    juce::AudioProcessorParameter* parameterNamed (const juce::String& name) const
    {
        for (auto* p : plugin->getParameters())
            if (p->getName (1024) == name)
                return p;
        ADD_FAILURE() << "no parameter named " << name;
        return nullptr;
    }

    // Prepared to play, with the octave at "+1", which no default gives.
    juce::AudioProcessorParameter* preparedWithOctaveRaised()
    {
        plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
        auto* octave = parameterNamed ("octave");
        if (octave != nullptr)
            octave->setValueNotifyingHost (0.75f);
        return octave;
    }

    // The text of `parameter` in a fresh instance that loaded this one's save.
    juce::String reloadedFromItsSave (const juce::AudioProcessorParameter& parameter)
    {
        juce::MemoryBlock saved;
        plugin->getStateInformation (saved);
        auto fresh = load();

        if (fresh == nullptr)
            return "(no instance)";

        fresh->setStateInformation (saved.getData(), (int) saved.getSize());
        return fresh->getParameters()[parameter.getParameterIndex()]->getCurrentValueAsText();
    }

    // The host's chunk is JUCE's XML around the plug-in's own chunk: the
    // current one, with the plug-in's part replaced by `own`.
    juce::MemoryBlock hostChunkAround (const juce::MemoryBlock& own)
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        if (component == nullptr)
        {
            ADD_FAILURE() << "the host's chunk holds no IComponent part";
            return {};
        }

        component->deleteAllTextElements();
        component->addTextElement (own.toBase64Encoding());
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
        return chunk;
    }

    // The bytes the plug-in's wrapper wrote into the host's chunk: the
    // plug-in's own chunk followed by the wrapper's trailer.
    juce::MemoryBlock wrapperChunk()
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock bytes;
        if (component == nullptr || ! bytes.fromBase64Encoding (component->getAllSubText()))
            ADD_FAILURE() << "the host's chunk holds no readable IComponent part";
        return bytes;
    }

    // The plug-in's own chunk around XML text, as the plug-in writes it.
    static juce::MemoryBlock ownChunkOf (const juce::String& xmlText) { return ownChunkOfBytes (xmlText.toStdString()); }

    // The same around bytes that need not be UTF-8.
    static juce::MemoryBlock ownChunkOfBytes (const std::string& bytes)
    {
        juce::MemoryBlock chunk ("VC2!", 4);
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.size());
        chunk.append (&length, 4);
        chunk.append (bytes.data(), bytes.size());
        chunk.append ("", 1);
        return chunk;
    }

    // Every parameter's text, the wrapper's bypass included.
    std::string parameterTexts() const
    {
        juce::StringArray texts;
        for (auto* p : plugin->getParameters())
            texts.add (p->getName (64) + " " + p->getCurrentValueAsText());
        return texts.joinIntoString (", ").toStdString();
    }

    // Renders blocks with the given MIDI in the first one; returns false as
    // soon as a sample is not finite.
    bool render (int numBlocks, const juce::MidiBuffer& firstBlockMidi, bool& heardSomething)
    {
        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin->getTotalNumOutputChannels()), blockSize);
        heardSomething = false;
        for (int block = 0; block < numBlocks; ++block)
        {
            buffer.clear();
            juce::MidiBuffer midi;
            if (block == 0)
                midi = firstBlockMidi;
            plugin->processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float s = buffer.getSample (ch, i);
                    if (! std::isfinite (s))
                    {
                        ADD_FAILURE() << "sample " << i << " of channel " << ch << " in block " << block << " is " << s;
                        return false;
                    }
                    heardSomething = heardSomething || s != 0.0f;
                }
        }
        return true;
    }

    static inline std::unique_ptr<juce::AudioPluginFormatManager> formats;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F (HostTest, DescriptionIsThatOfTheSynth)
{
    auto found = scan();
    ASSERT_EQ (found.size(), 1);
    const auto& d = *found[0];
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Vorlaps");
    EXPECT_EQ (d.manufacturerName, "Quillmarsh");
    EXPECT_EQ (d.version, "0.2.9");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_TRUE (d.category.contains ("Instrument")) << d.category;
    EXPECT_TRUE (d.category.contains ("Synth")) << d.category;

    // The scan may read only the bundle's moduleinfo.json, which has no bus
    // information; the instance fills in the rest.
    const auto loaded = plugin->getPluginDescription();
    EXPECT_EQ (loaded.name, "Vorlaps");
    EXPECT_EQ (loaded.manufacturerName, "Quillmarsh");
    EXPECT_EQ (loaded.version, "0.2.9");
    EXPECT_TRUE (loaded.isInstrument);
    EXPECT_EQ (loaded.numInputChannels, 0);
    EXPECT_EQ (loaded.numOutputChannels, 2);

    EXPECT_EQ (plugin->getName(), "Vorlaps");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
}

TEST_F (HostTest, OneStereoOutputBusAndNoInput)
{
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    const auto* out = plugin->getBus (false, 0);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->getName(), "Out");
    EXPECT_EQ (out->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (out->isEnabled());
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
}

TEST_F (HostTest, ParametersAreListedInLayoutOrderWithTheirDefaults)
{
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), numOwnParameters);

    for (int i = 0; i < numOwnParameters; ++i)
    {
        const auto& row = layout[i];
        auto* p = params[i];
        SCOPED_TRACE (juce::String ("parameter ") + juce::String (i + 1) + " " + utf8 (row.name));
        EXPECT_EQ (p->getName (1024), utf8 (row.name));
        EXPECT_TRUE (p->isAutomatable());

        const auto text = p->getCurrentValueAsText();
        if (row.kind == 'F')
        {
            const double expected = juce::String (row.defaultText).getDoubleValue();
            EXPECT_NEAR (text.getDoubleValue(), expected, 1.0e-4 * juce::jmax (1.0, std::abs (expected))) << text;
        }
        else
        {
            EXPECT_EQ (text, row.defaultText);
        }
    }
}

// The wrapper's own parameters follow the plug-in's; a parameter of the
// plug-in beyond the layout would push the bypass back.
TEST_F (HostTest, TheWrapperAddsItsBypassAfterTheOwnParameters)
{
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (1024), "Bypass");
    EXPECT_EQ (bypass->getParameterIndex(), numOwnParameters);
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

// Choice parameters show the names of their lists at every index, not only
// at the default.
TEST_F (HostTest, ChoiceParametersShowTheirNames)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> choices;
    };
    const Case cases[] = {
        { "octave", { "-2", "-1", "0", "+1", "+2" } },
        { "osc 1 wave", { "saw", "square", "pulse", "sinepulse", "halfsine", "ressaw", "restriangle", "restrapezoid", "pwm" } },
        { "filter model", { "ladder", "diode", "state", "phase" } },
        { "lfo 1 shape", { "sine", "tri", "sqr", "s&h" } },
        { "sub routing", { "pre drive", "post filter" } },
        { "mod 1 src", { "off", "velocity", "key", "mod wheel", "aftertouch", "lfo 1", "dcw env osc 1", "dcw env osc 2" } },
        { "mod 4 dst", { "off", "cutoff", "drive", "amp", "osc1 dcw", "osc2 dcw", "sub level", "pitch", "osc1 level", "osc2 level",
                         "osc2 detune", "osc2 detune hz", "osc2 phase", "sub dcw", "resonance", "filter env", "drift", "lfo1 rate",
                         "lfo1 depth", "output", "noise level", "osc1 pw", "osc2 pw" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* p = parameterNamed (c.name);
        ASSERT_NE (p, nullptr);
        const int n = (int) c.choices.size();
        EXPECT_EQ (p->getNumSteps(), n);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (p->getText ((float) i / (float) (n - 1), 1024), c.choices[(size_t) i]) << "index " << i;
    }
}

TEST_F (HostTest, RendersFiniteAudioAroundANote)
{
    plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    bool heard = false;
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 17);
    ASSERT_TRUE (render (20, noteOn, heard));

    juce::MidiBuffer noteOff;
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 60), 3);
    ASSERT_TRUE (render (40, noteOff, heard));

    // With every parameter at its top and the note held, still finite.
    for (int i = 0; i < numOwnParameters; ++i)
        plugin->getParameters()[i]->setValueNotifyingHost (1.0f);
    juce::MidiBuffer loudNote;
    loudNote.addEvent (juce::MidiMessage::noteOn (1, 127, (juce::uint8) 127), 0);
    loudNote.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 1);
    loudNote.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 2);
    loudNote.addEvent (juce::MidiMessage::channelPressureChange (1, 127), 3);
    ASSERT_TRUE (render (40, loudNote, heard));
}

// A host that prepares for one block size and then sends a much longer block (some do after a
// change of buffer size) gets the prepared length rendered and silence after it, and the plug-in
// plays on with every event of the long block applied: those past the prepared length at its last
// sample (the wrapper moves them there, so that no processor sees a position outside its buffer).
// Nothing reads or writes past a buffer: the host test also runs under AddressSanitizer.
TEST_F (HostTest, ABlockLongerThanPreparedIsRenderedToItsPreparedLengthThenSilence)
{
    constexpr int prepared = 512;
    constexpr int longBlock = 8192;
    plugin->setPlayConfigDetails (0, 2, sampleRate, prepared);
    plugin->prepareToPlay (sampleRate, prepared);

    juce::AudioBuffer<float> buffer (2, longBlock);
    // The peak of the first `prepared` samples of the block; everything after them must be 0.
    auto play = [&] (int numSamples, const juce::MidiBuffer& midi)
    {
        buffer.setSize (2, numSamples, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, numSamples);
        juce::MidiBuffer events (midi);
        plugin->processBlock (buffer, events);
        float peak = 0.0f;
        int lastSound = -1;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
            {
                const float s = buffer.getSample (ch, i);
                EXPECT_TRUE (std::isfinite (s)) << "sample " << i << " of channel " << ch;
                if (s != 0.0f)
                    lastSound = std::max (lastSound, i);
                if (i < prepared)
                    peak = std::max (peak, std::abs (s));
            }
        EXPECT_LT (lastSound, prepared) << "a block of " << numSamples;
        return peak;
    };
    // Plays on for `seconds` in prepared blocks without events; the peak of the last block.
    auto playOn = [&] (double seconds)
    {
        float peak = 0.0f;
        for (int block = 0; block < (int) (seconds * sampleRate / prepared); ++block)
            peak = play (prepared, {});
        return peak;
    };

    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
    EXPECT_GT (play (prepared, noteOn), 0.0f);

    juce::MidiBuffer longMidi;
    longMidi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 100), 100);
    longMidi.addEvent (juce::MidiMessage::noteOff (1, 48), 4000);
    EXPECT_GT (play (longBlock, longMidi), 0.0f);

    // Note 55 is still held (the amp envelope sustains at full level): the plug-in plays on.
    const auto held = playOn (0.5);
    EXPECT_GT (held, 0.0f);

    // Its note-off at sample 4000 of a long block is applied: within the release (0.2 s by
    // default) the note falls far below its held level. Were it lost, the note would sound on.
    juce::MidiBuffer noteOff;
    noteOff.addEvent (juce::MidiMessage::noteOff (1, 55), 4000);
    play (longBlock, noteOff);
    EXPECT_LT (playOn (2.0), held * 0.01f) << "the note-off at sample 4000 was not applied";
}

// A host saves the chunk with the project and gives it back on load, to the
// same instance (undo, preset recall) or to a new one (reopening a project).
TEST_F (HostTest, StateChunkRestoresParameters)
{
    plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    bool heard = false;

    auto* cutoff = parameterNamed ("cutoff");
    auto* octave = parameterNamed ("octave");
    auto* legato = parameterNamed ("legato");
    ASSERT_TRUE (cutoff != nullptr && octave != nullptr && legato != nullptr);

    juce::MemoryBlock defaults;
    plugin->getStateInformation (defaults);
    ASSERT_GT (defaults.getSize(), 0u);

    cutoff->setValueNotifyingHost (0.25f);
    octave->setValueNotifyingHost (0.75f); // "+1"
    legato->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (render (2, {}, heard));
    const auto changedCutoffText = cutoff->getCurrentValueAsText();

    juce::MemoryBlock changed;
    plugin->getStateInformation (changed);

    plugin->setStateInformation (defaults.getData(), (int) defaults.getSize());
    EXPECT_FLOAT_EQ (cutoff->getValue(), 1.0f);
    EXPECT_NEAR (cutoff->getCurrentValueAsText().getDoubleValue(), 20000.0, 0.01);
    EXPECT_EQ (octave->getCurrentValueAsText(), "0");
    EXPECT_EQ (legato->getValue(), 0.0f);
    ASSERT_TRUE (render (2, {}, heard));

    plugin->setStateInformation (changed.getData(), (int) changed.getSize());
    EXPECT_NEAR (cutoff->getValue(), 0.25f, 1.0e-5f);
    EXPECT_EQ (cutoff->getCurrentValueAsText(), changedCutoffText);
    EXPECT_EQ (octave->getCurrentValueAsText(), "+1");
    EXPECT_EQ (legato->getValue(), 1.0f);

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (changed.getData(), (int) changed.getSize());
    const auto& freshParams = fresh->getParameters();
    const auto& params = plugin->getParameters();
    for (int i = 0; i < numOwnParameters; ++i)
        EXPECT_EQ (freshParams[i]->getCurrentValueAsText(), params[i]->getCurrentValueAsText())
            << "parameter " << i + 1 << " " << layout[i].name;
}

// What a musician hears through a host with the default patch: a note struck while another
// sounds (phase reset at every note) starts without a click, and a release shortened while it
// runs ends at the new length.
struct Played
{
    std::vector<float> left;

    float largestStep (int from, int to) const
    {
        float step = 0.0f;
        for (int i = std::max (1, from); i < std::min (to, (int) left.size()); ++i)
            step = std::max (step, std::abs (left[(size_t) i] - left[(size_t) i - 1]));
        return step;
    }

    float peak (int from, int to) const
    {
        float p = 0.0f;
        for (int i = std::max (0, from); i < std::min (to, (int) left.size()); ++i)
            p = std::max (p, std::abs (left[(size_t) i]));
        return p;
    }
};

class HostPlaying : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        plugin->setPlayConfigDetails (0, 2, sampleRate, blockSize);
        plugin->prepareToPlay (sampleRate, blockSize);
    }

    void setText (const char* name, const char* text)
    {
        if (auto* p = parameterNamed (name))
            p->setValueNotifyingHost (p->getValueForText (text));
    }

    // Plays numSamples in host blocks; at(block start) runs before each block.
    template <typename BeforeBlock>
    Played play (int numSamples, const std::vector<std::pair<int, juce::MidiMessage>>& events, BeforeBlock&& before)
    {
        Played out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < numSamples; start += blockSize)
        {
            before (start);
            buffer.clear();
            juce::MidiBuffer midi;
            for (const auto& [at, message] : events)
                if (at >= start && at < start + blockSize)
                    midi.addEvent (message, at - start);
            plugin->processBlock (buffer, midi);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        return out;
    }

    static int ms (double t) { return (int) std::lround (t * sampleRate / 1000.0); }
};

TEST_F (HostPlaying, ANoteStruckOverASoundingOneDoesNotClick)
{
    const int retrigger = ms (500);
    const auto out = play (retrigger + ms (250),
                           { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                             { retrigger, juce::MidiMessage::noteOn (1, 50, (juce::uint8) 100) },
                             { retrigger, juce::MidiMessage::noteOff (1, 48) } },
                           [] (int) {});

    const float own = std::max (out.largestStep (retrigger - ms (250), retrigger),
                                out.largestStep (retrigger + ms (20), retrigger + ms (250)));
    const float atRetrigger = out.largestStep (retrigger, retrigger + ms (5));
    ASSERT_GT (own, 0.0f);
    EXPECT_LE (atRetrigger, 2.0f * own) << "own " << own << ", at the retrigger " << atRetrigger;
}

TEST_F (HostPlaying, AReleaseShortenedWhileItRunsEndsAtTheNewLength)
{
    setText ("amp sustain", "1");
    setText ("amp release", "2");
    const int release = ms (500);
    const auto out = play (release + ms (400),
                           { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100) },
                             { release, juce::MidiMessage::noteOff (1, 48) } },
                           [&] (int start)
                           {
                               if (start <= release + ms (12) && release + ms (12) < start + blockSize)
                                   setText ("amp release", "0.01");
                           });

    EXPECT_GT (out.peak (release - ms (50), release), 0.1f);
    EXPECT_LT (out.peak (release + ms (200), release + ms (300)), 1.0e-4f);
}

// A chunk that is not the plug-in's is refused: the plug-in keeps its
// parameters and goes on working.
TEST_F (HostTest, ForeignChunkIsSurvived)
{
    bool heard = false;
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);
    ASSERT_TRUE (render (1, {}, heard));

    // Bytes that are no state at all in the plug-in's part.
    juce::MemoryBlock garbage;
    for (int i = 0; i < 300; ++i)
        garbage.append ("\x01\xfe\x00\x7f", 4);
    const auto broken = hostChunkAround (garbage);

    plugin->setStateInformation (broken.getData(), (int) broken.getSize());
    EXPECT_EQ (octave->getCurrentValueAsText(), "+1");
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    EXPECT_TRUE (render (4, noteOn, heard));
    EXPECT_EQ (octave->getCurrentValueAsText(), "+1");
}

// The plug-in's part of the host's chunk nests 100 000 elements deep: a
// reader that descends once per element would run off the stack. It is
// refused like any broken chunk, and the plug-in saves a good one after.
TEST_F (HostTest, DeeplyNestedChunkIsRefused)
{
    bool heard = false;
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);

    const auto deep = "<PARAMS><PARAM id=\"octave\" value=\"0\"/>" + juce::String::repeatedString ("<x>", 100000)
                    + juce::String::repeatedString ("</x>", 100000) + "</PARAMS>";
    const auto hostile = hostChunkAround (ownChunkOf (deep));

    plugin->setStateInformation (hostile.getData(), (int) hostile.getSize());
    EXPECT_EQ (octave->getCurrentValueAsText(), "+1");
    EXPECT_TRUE (render (2, {}, heard));
    EXPECT_EQ (reloadedFromItsSave (*octave), "+1");
}

// An element of the plug-in's chunk names its value twice. Were it taken, the
// parameter would follow the first and the project's next save would hold
// the second: the sound would change when the project is reopened. It is
// refused like any broken chunk, and the plug-in saves its own sound after.
TEST_F (HostTest, AChunkThatRepeatsAnAttributeIsRefused)
{
    bool heard = false;
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);

    const auto hostile = hostChunkAround (ownChunkOf ("<PARAMS><PARAM id=\"octave\" value=\"2\" value=\"4\"/></PARAMS>"));
    plugin->setStateInformation (hostile.getData(), (int) hostile.getSize());
    EXPECT_EQ (octave->getCurrentValueAsText(), "+1");
    EXPECT_TRUE (render (2, {}, heard));
    EXPECT_EQ (reloadedFromItsSave (*octave), "+1");
}

// The wrapper ends its part of the host's chunk with a trailer: a zero word, its private data (the
// bypass), that data's size as 64 bits and "JUCEPrivateData". A damaged or forged size must not
// make the wrapper read outside the chunk: a size that does not fit counts as no trailer, and the
// bytes go to the plug-in, which applies a valid chunk or refuses anything else.
TEST_F (HostTest, ATrailerSizeThatDoesNotFitTheChunkIsNoTrailer)
{
    bool heard = false;
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);
    const auto valid = wrapperChunk();   // sets the octave to "+1"
    const auto validTexts = parameterTexts();
    octave->setValueNotifyingHost (0.25f);   // "-1"
    const auto before = parameterTexts();

    constexpr int trailerTail = 8 + 15;   // the size and the identifier
    ASSERT_GT (valid.getSize(), (size_t) trailerTail + 8);
    ASSERT_EQ (std::memcmp (static_cast<const char*> (valid.getData()) + valid.getSize() - 15, "JUCEPrivateData", 15), 0);
    juce::uint64 realSize = 0;
    std::memcpy (&realSize, static_cast<const char*> (valid.getData()) + valid.getSize() - trailerTail, 8);
    realSize = juce::ByteOrder::swapIfBigEndian (realSize);

    juce::MemoryBlock garbage;
    garbage.setSize (64, true);
    garbage.append (&realSize, 8);   // overwritten below
    garbage.append ("JUCEPrivateData", 15);

    struct Body
    {
        const char* name;
        const juce::MemoryBlock* bytes;
        bool isValid;
    };
    const Body bodies[] = { { "valid chunk", &valid, true }, { "garbage", &garbage, false } };

    for (const auto& body : bodies)
    {
        const auto n = (juce::uint64) body.bytes->getSize();
        std::vector<juce::uint64> sizes { 0, 1, realSize - 1, realSize, realSize + 1, n - 31, n - 1, n, n + 1,
                                          juce::uint64 (1) << 31, juce::uint64 (1) << 63, ~juce::uint64 (0) };
        for (int bit = 0; bit < 64; ++bit)
            sizes.push_back (realSize ^ (juce::uint64 (1) << bit));

        for (const auto size : sizes)
        {
            SCOPED_TRACE (juce::String (body.name) + ", claimed size 0x" + juce::String::toHexString ((juce::int64) size));
            juce::MemoryBlock bytes (*body.bytes);
            const auto le = juce::ByteOrder::swapIfBigEndian (size);
            std::memcpy (static_cast<char*> (bytes.getData()) + bytes.getSize() - trailerTail, &le, 8);

            octave->setValueNotifyingHost (0.25f);
            const auto chunk = hostChunkAround (bytes);
            plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());

            // A size that fits cuts the chunk somewhere: the plug-in applies what it then gets or
            // refuses it. One that does not fit leaves the chunk whole.
            const auto after = parameterTexts();
            if (! body.isValid)
                EXPECT_EQ (after, before);
            else if (size > n - 31)
                EXPECT_EQ (after, validTexts);
            else
                EXPECT_TRUE (after == validTexts || after == before) << after;
            EXPECT_EQ (plugin->getBypassParameter()->getValue(), 0.0f);
        }
    }

    EXPECT_TRUE (render (2, {}, heard));
}

// A chunk within the size limit that floods the reader with distinct attribute names, on the
// root, on a PARAM or on an element of another type, is refused whole: nothing changes, and the
// next save writes none of the names back.
TEST_F (HostTest, AnAttributeFloodIsRefusedWithNothingChanged)
{
    bool heard = false;
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);
    const auto before = parameterTexts();
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    juce::MemoryOutputStream names;
    for (int i = 0; i < 100000; ++i)
        names << " a" << i << "=\"1\"";
    const auto flood = names.toString();
    const juce::String octaveDown = "<PARAM id=\"octave\" value=\"0\"";

    const juce::String cases[] = {
        "<PARAMS" + flood + ">" + octaveDown + "/></PARAMS>",
        "<PARAMS>" + octaveDown + flood + "/></PARAMS>",
        "<PARAMS>" + octaveDown + "/><EXTRA" + flood + "/></PARAMS>",
    };
    const char* where[] = { "on the root", "on a PARAM", "on a foreign element" };

    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (where[c]);
        const auto chunk = hostChunkAround (ownChunkOf (cases[c]));
        plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (parameterTexts(), before);

        juce::MemoryBlock next;
        plugin->getStateInformation (next);
        EXPECT_LT (next.getSize(), saved.getSize() + 1024);
    }

    EXPECT_TRUE (render (2, {}, heard));
}

// A chunk the plug-in takes comes back from its own save. PARAMs that repeat
// an id without a value get one in the save: the first shape with as many
// attributes as an element may hold, the second as many times as the chunk's
// attributes in all allow (the largest count taken, found by halving). Each
// chunk also lowers the octave. It is either refused, with nothing changed,
// or taken, and then a fresh instance that loads its save has the octave
// lowered too.
TEST_F (HostTest, RepeatedParamsWithoutAValueComeBackFromTheirSave)
{
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);

    const juce::String head = "<PARAMS><PARAM id=\"octave\" value=\"0\"/><PARAM id=\"drive\" value=\"1\"/>";
    const auto extraAttributes = [] (int n)
    {
        juce::String out;
        for (int i = 0; i < n; ++i)
            out << " a" << i << "=\"x\"";
        return out;
    };
    const auto repeated = [&] (int n)
    {
        return head + juce::String::repeatedString ("<PARAM id=\"drive\"/>", n) + "</PARAMS>";
    };

    // Whether the chunk was taken: it lowers the octave from "+1".
    const auto taken = [&] (const juce::String& xml)
    {
        octave->setValueNotifyingHost (0.75f);
        const auto chunk = hostChunkAround (ownChunkOf (xml));
        plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
        return octave->getCurrentValueAsText() != "+1";
    };

    int low = 0, high = 4096;   // taken, refused
    ASSERT_TRUE (taken (repeated (low)));
    ASSERT_FALSE (taken (repeated (high)));
    while (high - low > 1)
    {
        const int mid = (low + high) / 2;
        (taken (repeated (mid)) ? low : high) = mid;
    }

    const juce::String cases[] = {
        head + "<PARAM id=\"drive\"" + extraAttributes (63) + "/></PARAMS>",
        head + "<PARAM id=\"drive\"" + extraAttributes (62) + "/></PARAMS>",
        repeated (low),
        repeated (low - 1),
    };

    for (const auto& xml : cases)
    {
        SCOPED_TRACE (xml.substring (0, 120) + " (" + juce::String (xml.length()) + " characters)");
        taken (xml);
        const auto text = octave->getCurrentValueAsText();
        EXPECT_EQ (reloadedFromItsSave (*octave), text);
    }
}

// Bytes that are no UTF-8 where markup begins or ends: a reader that walks
// characters where the bounds were counted on bytes finds other elements.
// A C3 byte before each of thousands of comments (whose '<' a character
// walk takes into the C3, so that the comments' tags nest), and a thousand
// F1 bytes in the root's end tag (a character walk steps past the text's
// end). Each is refused with nothing changed, and the plug-in goes on.
TEST_F (HostTest, BytesThatAreNoUtf8NextToMarkupAreRefused)
{
    bool heard = false;
    auto* octave = preparedWithOctaveRaised();
    ASSERT_NE (octave, nullptr);
    const auto before = parameterTexts();

    const std::string octaveDown = "<PARAMS><PARAM id=\"octave\" value=\"0\"/>";
    std::string nestingComments = octaveDown;
    for (int i = 0; i < 26000; ++i)
        nestingComments += "\xc3<!--<x>";
    nestingComments += "--></PARAMS>";

    const std::string cases[] = {
        nestingComments,
        octaveDown + "</PARAMS" + std::string (1000, '\xf1') + ">",
        octaveDown + "</PARAMS" + std::string (100000, '\xf1') + ">",
    };

    for (const auto& text : cases)
    {
        SCOPED_TRACE (text.substr (0, 80) + "... (" + std::to_string (text.size()) + " bytes)");
        const auto chunk = hostChunkAround (ownChunkOfBytes (text));
        plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (parameterTexts(), before);
    }

    EXPECT_TRUE (render (2, {}, heard));
    EXPECT_EQ (reloadedFromItsSave (*octave), "+1");
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " path/to/Vorlaps.vst3 [gtest flags]\n";
        return 2;
    }
    bundlePath = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]).getFullPathName();
    if (! juce::File (bundlePath).isDirectory())
    {
        std::cerr << "no bundle at " << bundlePath << "\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return result;
}
