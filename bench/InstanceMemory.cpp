// What one more instance of the plug-in costs in resident memory. Loads a
// VST3 bundle through JUCE's VST3 hosting, as a host does, and adds instances
// one after another (each prepared for 48 kHz, 512-sample blocks), with or
// without its editor open in a window of its own; after each the process's
// resident size is read, once the message loop has run for a while (layout,
// first paints, the displays' timers). The first instance carries what all
// instances share (the plug-in's code, its typefaces, JUCE's own set-up), so
// the cost of an added instance is the growth from the first on.
//
// Usage: VorlapsInstanceMemory path/to/Vorlaps.vst3 [instances, default 6] [--editor | --window | --animated-window]
// --window gives each instance, for reference, an empty window of the
// editor's base size in place of its editor; --animated-window one in which a
// band of 196 x 14 is repainted 30 times a second (a floor for an editor
// whose display moves: JUCE keeps a window's repaint image while it repaints).
// Run it under a virtual display with a fresh HOME: bench/instance-memory.sh does.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedBundle.h"
#include "X11Errors.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// Long enough for a window to settle at the size it keeps while it is left
// alone: a window's paint buffer follows what it repaints once it has not been
// needed whole for three seconds.
constexpr double settleSeconds = 5.0;

// The process's resident size in MB, as /proc tells it.
double residentMegabytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;

    while (std::getline (status, line))
        if (line.rfind ("VmRSS:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;

    return 0.0;
}

constexpr int baseWidth = 1100, baseHeight = 680;

enum class Mode { noEditor, editor, emptyWindow, animatedWindow };

const char* describe (Mode mode)
{
    switch (mode)
    {
        case Mode::editor:         return "editor open";
        case Mode::emptyWindow:    return "empty window";
        case Mode::animatedWindow: return "window with a moving band";
        case Mode::noEditor:       break;
    }

    return "no editor";
}

// An empty component of the editor's base size; animated, it repaints a band
// of it 30 times a second.
class Placeholder : public juce::Component,
                    private juce::Timer
{
public:
    explicit Placeholder (bool animated)
    {
        setSize (baseWidth, baseHeight);

        if (animated)
            startTimer (33);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (juce::Colour::greyLevel ((float) (frame % 16) / 16.0f));
        g.fillRect (band.withWidth (1 + (frame * 12) % band.getWidth()));
    }

private:
    void timerCallback() override
    {
        ++frame;
        repaint (band);
    }

    juce::Rectangle<int> band { 874, 174, 196, 14 };
    int frame = 0;
};

class EditorWindow : public juce::DocumentWindow
{
public:
    EditorWindow (juce::Component& content, int index)
        : DocumentWindow ("Vorlaps " + juce::String (index), juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setTopLeftPosition (20 * index, 20 * index);
        setVisible (true);
    }
};

struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Placeholder> placeholder;
    std::unique_ptr<EditorWindow> window;

    ~Instance()
    {
        window.reset();

        if (plugin != nullptr)
        {
            closeHostedEditor (*plugin, editor);
            plugin->releaseResources();
        }
    }
};

class Run
{
public:
    Run (juce::AudioPluginFormatManager& f, const juce::PluginDescription& d, int n, Mode m)
        : formats (f), description (d), count (n), mode (m) {}

    void start() { addNext(); }

    int result = 0;

private:
    void addNext()
    {
        if ((int) instances.size() == count)
        {
            report();
            juce::MessageManager::getInstance()->stopDispatchLoop();
            return;
        }

        juce::String error;
        auto instance = std::make_unique<Instance>();
        instance->plugin = formats.createPluginInstance (description, sampleRate, blockSize, error);

        if (instance->plugin == nullptr)
        {
            std::cerr << "could not load the plug-in: " << error << "\n";
            fail();
            return;
        }

        instance->plugin->enableAllBuses();
        instance->plugin->prepareToPlay (sampleRate, blockSize);

        if (mode == Mode::emptyWindow || mode == Mode::animatedWindow)
        {
            instance->placeholder = std::make_unique<Placeholder> (mode == Mode::animatedWindow);
            instance->window = std::make_unique<EditorWindow> (*instance->placeholder, (int) instances.size());
        }

        if (mode == Mode::editor)
        {
            instance->editor.reset (instance->plugin->createEditorIfNeeded());

            if (instance->editor == nullptr)
            {
                std::cerr << "the plug-in made no editor\n";
                fail();
                return;
            }

            instance->window = std::make_unique<EditorWindow> (*instance->editor, (int) instances.size());
        }

        instances.push_back (std::move (instance));

        juce::Timer::callAfterDelay (juce::roundToInt (settleSeconds * 1000.0), [this]
        {
            resident.push_back (residentMegabytes());
            std::printf ("%d instance%s: %7.1f MB resident\n", (int) resident.size(),
                         resident.size() == 1 ? " " : "s", resident.back());
            std::fflush (stdout);
            addNext();
        });
    }

    void report()
    {
        if (resident.size() < 2)
            return;

        const auto added = (resident.back() - resident.front()) / (double) (resident.size() - 1);
        std::printf ("each added instance, %s: %.2f MB\n", describe (mode), added);
    }

    void fail()
    {
        result = 1;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::AudioPluginFormatManager& formats;
    const juce::PluginDescription& description;
    int count;
    Mode mode;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<double> resident;
};

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " path/to/Vorlaps.vst3 [instances] [--editor | --window | --animated-window]\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    int count = 6;
    auto mode = Mode::noEditor;

    for (int i = 2; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--editor")
            mode = Mode::editor;
        else if (arg == "--window")
            mode = Mode::emptyWindow;
        else if (arg == "--animated-window")
            mode = Mode::animatedWindow;
        else if (arg.getIntValue() > 1)
            count = arg.getIntValue();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    tolerateX11Errors();

    juce::AudioPluginFormatManager formats;
    const auto description = findTheVst3Plugin (formats, bundle);

    if (description == nullptr)
        return 1;

    int result = 0;

    {
        Run run (formats, *description, count, mode);
        run.start();
        juce::MessageManager::getInstance()->runDispatchLoop();
        result = run.result;
    }

    return result;
}
