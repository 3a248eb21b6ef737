// What the editor costs while nothing plays. Loads a VST3 bundle through
// JUCE's VST3 hosting, as a host does; feeds the processor silent blocks in
// real time from an audio thread (no notes: nothing playing); opens the
// editor in a window on the display; and reports the CPU time the whole
// process used over a stretch of wall time, at each display scale (the host
// sizes the editor to that scale's size).
//
// Usage: VorlapsEditorIdleCost path/to/Vorlaps.vst3 [seconds per scale, default 10] [--no-audio]
// Run it under a virtual display with a fresh HOME: bench/editor-idle-cost.sh does.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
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

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1.0e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

void runMessageLoopFor (double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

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

// A process that is no JUCE application meets Xlib's default error handler,
// which ends it on the first error; on a bare X server (no window manager)
// JUCE's window set-up causes one. Errors are let pass, as JUCE does for its
// own applications.
void tolerateX11Errors()
{
    using Handler = int (*) (void*, void*);
    using SetHandler = Handler (*) (Handler);

    if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

class EditorWindow : public juce::DocumentWindow
{
public:
    explicit EditorWindow (juce::AudioProcessorEditor& editor)
        : DocumentWindow ("Vorlaps idle cost", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        setVisible (true);
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " path/to/Vorlaps.vst3 [seconds] [--no-audio]\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    double seconds = 10.0;
    bool withAudio = true;

    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--no-audio")
            withAudio = false;
        else if (arg.getDoubleValue() > 0.0)
            seconds = arg.getDoubleValue();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    tolerateX11Errors();

    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> found;
    formats.getFormat (0)->findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
    {
        std::cerr << "expected one plug-in in " << bundle.getFullPathName() << ", found " << found.size() << "\n";
        return 1;
    }

    juce::String error;
    auto plugin = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);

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

        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

        if (editor == nullptr)
        {
            std::cerr << "the plug-in made no editor\n";
            return 1;
        }

        EditorWindow window (*editor);
        runMessageLoopFor (2.0);

        std::printf ("idle cost over %.0f s per scale, %s\n", seconds,
                     withAudio ? "silent blocks of 512 at 48 kHz playing" : "no audio");

        for (const auto& scale : scales)
        {
            editor->setSize (scale.width, scale.height);
            runMessageLoopFor (2.0);   // settle: layout, first paints

            const auto before = processCpuSeconds();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            runMessageLoopFor (seconds);
            const auto wall = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
            const auto cpu = processCpuSeconds() - before;

            std::printf ("scale %.2f (%d x %d): %5.1f %% of one core\n", scale.factor,
                         editor->getWidth(), editor->getHeight(), 100.0 * cpu / wall);
            std::fflush (stdout);
        }

        window.clearContentComponent();
        plugin->editorBeingDeleted (editor.get());
    }

    plugin->releaseResources();
    plugin.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return 0;
}
