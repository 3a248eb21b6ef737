// What the editor costs while nothing plays. Loads a VST3 bundle through
// JUCE's VST3 hosting, as a host does; feeds the processor silent blocks in
// real time from an audio thread (no notes: nothing playing); opens the
// editor in a window on the display; and reports the CPU time the whole
// process used over a stretch of wall time, at each display scale (the host
// sizes the editor to that scale's size), beside the same host showing an
// empty window of that size.
//
// Usage: VorlapsEditorIdleCost path/to/Vorlaps.vst3 [seconds per scale, default 10] [--no-audio] [--animated-window]
//        [--scale 0.75|1|1.25|1.5] (that scale alone)
// (--animated-window: at each scale also the empty window with a small band
// repainted 30 times a second, as a floor for an editor that animates)
// Run it under a virtual display with a fresh HOME: bench/editor-idle-cost.sh does.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedBundle.h"
#include "X11Errors.h"

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <iostream>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct Scale
{
    double factor;
    int width, height;
};

constexpr Scale scales[] { { 0.75, 825, 510 }, { 1.0, 1100, 680 }, { 1.25, 1375, 850 }, { 1.5, 1650, 1020 } };

// CPU time and thread switches of the whole process so far. A thread that
// wakes (for a timer, a posted message, a reply of the display server) and
// sleeps again counts one switch, one that is preempted another, so the
// switches count the wake-ups; they vary far less between runs than the CPU
// time does.
struct ProcessUse
{
    double cpuSeconds = 0.0;
    double switches = 0.0;

    static ProcessUse now()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
        return { seconds (usage.ru_utime) + seconds (usage.ru_stime), (double) (usage.ru_nvcsw + usage.ru_nivcsw) };
    }
};

struct Figures
{
    double percent = 0.0;            // of one core
    double switchesPerSecond = 0.0;
};

// The measurement at each scale, run from the message loop: the loop then
// runs as an application's does, blocked until a message comes (JUCE's
// runDispatchLoopUntil polls every millisecond instead, which would add a
// cost of its own to what is measured).
class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::Component& content)
        : DocumentWindow ("Vorlaps idle cost", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }
};

// A floor for an editor that animates: the host's empty window with only a
// band of the size of the plug-in's LFO preview curve (196 x 14 base points,
// where that preview lies) repainted 30 times a second, as a moving display
// at the least repaints it.
class AnimatedBand : public juce::Component,
                     private juce::Timer
{
public:
    AnimatedBand() { setInterceptsMouseClicks (false, false); startTimer (33); }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour::greyLevel ((float) (frame % 16) / 16.0f));
        g.fillRect (getLocalBounds().withWidth (1 + (frame * 12) % getWidth()));
    }

private:
    void timerCallback() override
    {
        ++frame;
        repaint();
    }

    int frame = 0;
};

class Measurement
{
public:
    Measurement (juce::AudioProcessor& p, double s, bool a, double only)
        : plugin (p), seconds (s), withAnimatedWindow (a), onlyScale (only) {}

    ~Measurement() { closeEditor(); }

    // First the process with the editor closed, for reference; then, at each
    // scale, the host's own window empty at that scale's size (what the host
    // itself costs once it shows a window of that size) and the editor open
    // in it. What the editor adds at a scale is the difference of the two.
    void start()
    {
        after (1.0, [this]
        {
            measure ("editor closed", [this] (Figures) { nextScale(); });
        });
    }

private:
    static void after (double delaySeconds, std::function<void()> step)
    {
        juce::Timer::callAfterDelay (juce::roundToInt (delaySeconds * 1000.0), std::move (step));
    }

    // CPU time and thread switches over `seconds` of wall time, printed;
    // then the next step, given the figures.
    void measure (juce::String what, std::function<void (Figures)> then)
    {
        const auto before = ProcessUse::now();
        const auto wallBefore = juce::Time::getMillisecondCounterHiRes();

        after (seconds, [=]
        {
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
            const auto use = ProcessUse::now();
            const Figures figures { 100.0 * (use.cpuSeconds - before.cpuSeconds) / wall,
                                    (use.switches - before.switches) / wall };
            std::printf ("%-48s %5.2f %% of one core\n", (what + ":").toRawUTF8(), figures.percent);
            std::printf ("%-48s %5.0f per second\n", (what + ", thread switches:").toRawUTF8(), figures.switchesPerSecond);
            std::fflush (stdout);
            then (figures);
        });
    }

    void nextScale()
    {
        if (index == std::size (scales))
        {
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        const auto& scale = scales[index++];

        if (onlyScale > 0.0 && ! juce::approximatelyEqual (scale.factor, onlyScale))
        {
            nextScale();
            return;
        }

        const auto name = juce::String::formatted ("scale %.2f (%d x %d)", scale.factor, scale.width, scale.height);

        // The empty window first, then the editor in a window of its own;
        // each settles (layout, first paints) before it is measured.
        placeholder.setSize (scale.width, scale.height);
        window = std::make_unique<EditorWindow> (placeholder);

        after (2.0, [this, &scale, name]
        {
            measure (name + ", empty window", [this, &scale, name] (Figures empty)
            {
                window.reset();

                if (withAnimatedWindow)
                {
                    measureAnimatedWindow (scale, name, [this, &scale, name, empty] { measureEditor (scale, name, empty); });
                    return;
                }

                measureEditor (scale, name, empty);
            });
        });
    }

    // The empty window with the animated band, for reference.
    void measureAnimatedWindow (const Scale& scale, juce::String name, std::function<void()> then)
    {
        const auto factor = (float) scale.factor;
        band.setBounds (juce::Rectangle<float> (874.0f, 174.0f, 196.0f, 14.0f).transformedBy (juce::AffineTransform::scale (factor))
                            .getSmallestIntegerContainer());
        placeholder.addAndMakeVisible (band);
        window = std::make_unique<EditorWindow> (placeholder);

        after (2.0, [this, name, then]
        {
            measure (name + ", window with a moving band", [this, then] (Figures)
            {
                window.reset();
                placeholder.removeChildComponent (&band);
                then();
            });
        });
    }

    void measureEditor (const Scale& scale, juce::String name, Figures empty)
    {
        if (! openEditor (scale))
            return;

        after (2.0, [this, name, empty]
        {
            const auto what = juce::String::formatted ("%s, editor (%d x %d)", name.toRawUTF8(),
                                                       editor->getWidth(), editor->getHeight());
            measure (what, [this, name, empty] (Figures open)
            {
                std::printf ("%-48s %5.2f points\n", (name + ", editor adds:").toRawUTF8(), open.percent - empty.percent);
                std::printf ("%-48s %5.0f per second\n", (name + ", editor adds thread switches:").toRawUTF8(),
                             open.switchesPerSecond - empty.switchesPerSecond);
                std::fflush (stdout);
                closeEditor();
                nextScale();
            });
        });
    }

    bool openEditor (const Scale& scale)
    {
        editor.reset (plugin.createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::fprintf (stderr, "the plug-in made no editor\n");
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return false;
        }

        // Sized once it shows, as a host does: the plug-in's view takes the
        // size once it is attached to the window.
        window = std::make_unique<EditorWindow> (*editor);
        editor->setSize (scale.width, scale.height);
        return true;
    }

    void closeEditor()
    {
        window.reset();
        closeHostedEditor (plugin, editor);
    }

    juce::AudioProcessor& plugin;
    double seconds;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<juce::DocumentWindow> window;
    bool withAnimatedWindow;
    double onlyScale;
    juce::Component placeholder;
    AnimatedBand band;
    size_t index = 0;
};

// Silent blocks at the pace of real time, as a host's audio callback gives them.
class SilentAudio
{
public:
    explicit SilentAudio (juce::AudioProcessor& p) : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~SilentAudio()
    {
        running = false;
        thread.join();
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> (blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (running)
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " path/to/Vorlaps.vst3 [seconds] [--no-audio] [--animated-window] [--scale factor]\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    double seconds = 10.0;
    bool withAudio = true;
    bool withAnimatedWindow = false;
    double onlyScale = 0.0;

    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--no-audio")
            withAudio = false;
        else if (arg == "--animated-window")
            withAnimatedWindow = true;
        else if (arg == "--scale" && i + 1 < argc)
            onlyScale = juce::String (argv[++i]).getDoubleValue();
        else if (arg.getDoubleValue() > 0.0)
            seconds = arg.getDoubleValue();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    tolerateX11Errors();

    juce::AudioPluginFormatManager formats;
    const auto description = findTheVst3Plugin (formats, bundle);

    if (description == nullptr)
        return 1;

    juce::String error;
    auto plugin = formats.createPluginInstance (*description, sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "could not load the plug-in: " << error << "\n";
        return 1;
    }

    plugin->enableAllBuses();
    plugin->prepareToPlay (sampleRate, blockSize);

    {
        std::unique_ptr<SilentAudio> audio;

        if (withAudio)
            audio = std::make_unique<SilentAudio> (*plugin);

        std::printf ("idle cost over %.0f s each, %s\n", seconds,
                     withAudio ? "silent blocks of 512 at 48 kHz playing" : "no audio");

        Measurement measurement (*plugin, seconds, withAnimatedWindow, onlyScale);
        measurement.start();
        juce::MessageManager::getInstance()->runDispatchLoop();
    }

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
