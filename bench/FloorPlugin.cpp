// A floor for the editor's idle cost: the least plug-in JUCE makes, built from
// the same JUCE as the product (patches and all). Its processor does nothing;
// its editor, sized by the host as the product's is, paints one flat colour,
// has no timer of its own and, with VORLAPS_FLOOR_ANIMATED=1 in the
// environment, keeps one band of the size of the product's LFO preview curve
// moving at 30 frames a second (the least an editor with a moving display
// can cost); with VORLAPS_FLOOR_TIMERS=1 as well, it also runs the polling
// timers the product's editor is designed with (the editor's 50 ms, the voice
// scope's and the LFO preview's 33 ms, the filter strip's 66 ms and the two
// envelope rows' 50 ms), whose callbacks do nothing (the least an editor that
// polls as designed can cost). Loaded through bench/editor-idle-cost.sh with VORLAPS_VST3
// pointing at its bundle, it gives what any JUCE editor adds over the host's
// empty window on this machine; its standalone application (JUCE's own),
// through bench/standalone-idle-cost.sh with VORLAPS_STANDALONE, what any
// JUCE application with a window and an audio device costs.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace
{
class MovingBand : public juce::Component,
                   private juce::Timer
{
public:
    MovingBand() { setInterceptsMouseClicks (false, false); setOpaque (true); startTimer (33); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::orange);
        g.fillRect (getLocalBounds().withWidth (1 + (frame * 12) % juce::jmax (1, getWidth())));
    }

private:
    void timerCallback() override
    {
        ++frame;
        repaint();
    }

    int frame = 0;
};

struct IdleTimer final : juce::Timer
{
    ~IdleTimer() override { stopTimer(); }
    void timerCallback() override {}
};

bool environmentSays (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr && std::strcmp (value, "1") == 0;
}

class FloorEditor : public juce::AudioProcessorEditor
{
public:
    explicit FloorEditor (juce::AudioProcessor& p) : AudioProcessorEditor (p)
    {
        if (environmentSays ("VORLAPS_FLOOR_ANIMATED"))
            addAndMakeVisible (band);

        if (environmentSays ("VORLAPS_FLOOR_TIMERS"))
            for (size_t i = 0; i < pollingTimers.size(); ++i)
                pollingTimers[i].startTimer (pollingPeriodsMs[i]);

        setResizable (true, false);
        setSize (1100, 680);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff15161a)); }

    void resized() override
    {
        // Where the product's LFO preview curve lies, at the same display scale.
        const auto scale = (float) getWidth() / 1100.0f;
        band.setBounds (juce::Rectangle<float> (874.0f, 174.0f, 196.0f, 14.0f)
                            .transformedBy (juce::AffineTransform::scale (scale)).getSmallestIntegerContainer());
    }

private:
    static constexpr std::array<int, 6> pollingPeriodsMs { 50, 33, 66, 33, 50, 50 };
    std::array<IdleTimer, 6> pollingTimers;
    MovingBand band;
};

class FloorProcessor : public juce::AudioProcessor
{
public:
    FloorProcessor() : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)) {}

    const juce::String getName() const override { return "Vorlaps floor"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override { buffer.clear(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new FloorEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new FloorProcessor();
}
