// A host with two instances of the plug-in in one process, as a host with two
// tracks has them: loads the VST3 bundle twice through JUCE's VST3 hosting,
// prepares both, and shows each instance's editor in a top-level window of its
// own, "Vorlaps A" at (0, 0) and "Vorlaps B" beside it at (1200, 0), which do
// not overlap on a display 2400 wide. Then runs the message loop, until the
// process gets SIGTERM or SIGINT (it closes the editors and ends cleanly) or
// the timeout has passed (it ends with status 3). On SIGUSR1 it prints each
// instance's parameters as the host sees them, one line each ("A cutoff:
// 20000.0000000"), then "end of parameters". Meant to be driven by X input: see
// two-editors-driven-by-x-input.sh.
//
// Usage: VorlapsTwoEditorsHost path/to/Vorlaps.vst3 [timeout in seconds, default 120] [B's top left as X,Y]
// With B's top left given (e.g. 500,200), B's window lies there instead,
// over a part of A's, and is shown after A's, so on top of it.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "HostedBundle.h"
#include "X11Errors.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

std::atomic<bool> terminationAsked { false };
std::atomic<bool> parametersAsked { false };

extern "C" void askTermination (int) { terminationAsked = true; }
extern "C" void askParameters (int) { parametersAsked = true; }

class EditorWindow : public juce::DocumentWindow
{
public:
    EditorWindow (const juce::String& title, juce::Component& content, juce::Point<int> topLeft)
        : DocumentWindow (title, juce::Colours::black, 0)
    {
        setUsingNativeTitleBar (true);
        setContentNonOwned (&content, true);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }
};

struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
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

std::unique_ptr<Instance> open (juce::AudioPluginFormatManager& formats, const juce::PluginDescription& description,
                                const juce::String& title, juce::Point<int> topLeft)
{
    juce::String error;
    auto instance = std::make_unique<Instance>();
    instance->plugin = formats.createPluginInstance (description, sampleRate, blockSize, error);

    if (instance->plugin == nullptr)
    {
        std::cerr << "could not load the plug-in: " << error << "\n";
        return {};
    }

    instance->plugin->enableAllBuses();
    instance->plugin->prepareToPlay (sampleRate, blockSize);
    instance->editor.reset (instance->plugin->createEditorIfNeeded());

    if (instance->editor == nullptr)
    {
        std::cerr << "the plug-in made no editor\n";
        return {};
    }

    instance->window = std::make_unique<EditorWindow> (title, *instance->editor, topLeft);
    return instance;
}

void printParameters (const juce::String& title, juce::AudioProcessor& plugin)
{
    for (auto* parameter : plugin.getParameters())
        std::printf ("%s %s: %s\n", title.toRawUTF8(), parameter->getName (64).toRawUTF8(),
                     parameter->getCurrentValueAsText().toRawUTF8());
}

// Ends the message loop once termination is asked for or the time is up, and
// prints the parameters when asked.
class Watch : private juce::Timer
{
public:
    Watch (double timeoutSeconds, juce::AudioProcessor& a, juce::AudioProcessor& b)
        : deadline (juce::Time::getMillisecondCounterHiRes() + timeoutSeconds * 1000.0), pluginA (a), pluginB (b)
    {
        startTimer (50);
    }

    bool timedOut = false;

private:
    void timerCallback() override
    {
        if (parametersAsked.exchange (false))
        {
            printParameters ("A", pluginA);
            printParameters ("B", pluginB);
            std::printf ("end of parameters\n");
            std::fflush (stdout);
        }

        timedOut = juce::Time::getMillisecondCounterHiRes() > deadline;

        if (terminationAsked || timedOut)
        {
            stopTimer();
            juce::MessageManager::getInstance()->stopDispatchLoop();
        }
    }

    double deadline;
    juce::AudioProcessor& pluginA;
    juce::AudioProcessor& pluginB;
};

// "X,Y" as a point; the fallback when there is no such text.
juce::Point<int> pointFrom (const char* text, juce::Point<int> fallback)
{
    const auto parts = juce::StringArray::fromTokens (juce::String (text), ",", {});

    if (parts.size() != 2 || ! parts[0].trim().containsOnly ("0123456789") || ! parts[1].trim().containsOnly ("0123456789"))
        return fallback;

    return { parts[0].getIntValue(), parts[1].getIntValue() };
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " path/to/Vorlaps.vst3 [timeout in seconds] [B's top left as X,Y]\n";
        return 2;
    }

    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const double timeoutSeconds = argc > 2 ? juce::jmax (1.0, juce::String (argv[2]).getDoubleValue()) : 120.0;
    const auto bTopLeft = argc > 3 ? pointFrom (argv[3], { 1200, 0 }) : juce::Point<int> { 1200, 0 };

    std::signal (SIGTERM, askTermination);
    std::signal (SIGINT, askTermination);
    std::signal (SIGUSR1, askParameters);

    juce::ScopedJuceInitialiser_GUI gui;
    tolerateX11Errors();

    juce::AudioPluginFormatManager formats;
    const auto description = findTheVst3Plugin (formats, bundle);

    if (description == nullptr)
        return 1;

    bool timedOut = false;

    {
        auto a = open (formats, *description, "Vorlaps A", { 0, 0 });
        auto b = a != nullptr ? open (formats, *description, "Vorlaps B", bTopLeft) : nullptr;

        if (b == nullptr)
            return 1;

        std::printf ("two editors open\n");
        std::fflush (stdout);

        Watch watch (timeoutSeconds, *a->plugin, *b->plugin);
        juce::MessageManager::getInstance()->runDispatchLoop();
        timedOut = watch.timedOut;
    }

    if (timedOut)
    {
        std::cerr << "timed out\n";
        return 3;
    }

    return 0;
}
