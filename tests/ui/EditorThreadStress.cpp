// The editor open on a display, with its timers and the listeners that post
// to the message thread running, while a host's thread saves and restores the
// state and the audio thread plays notes and automation. On the message
// thread the views are switched and presets loaded through the editor (the
// browser's rows and the header's arrows), and the scope reads what the audio
// thread writes. Built under ThreadSanitizer into the thread-test binary
// (build-tsan) and run by ctest under a virtual display with halt_on_error:
// any data race fails it.

#include "widgets/WidgetTestSupport.h"

#include "processor/PluginProcessor.h"
#include "ui/Editor.h"
#include "ui/widgets/SectionCards.h"
#include "ui/widgets/VoiceScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vorlaps::ui;
using namespace vorlaps::ui::test;

TEST (EditorThreads, TheOpenEditorWorksWhileTheHostAndTheAudioThreadDo)
{
    ScopedSettingsLocation settings;
    VorlapsAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);

    auto editor = std::make_unique<Editor> (processor);
    juce::Desktop::setMousePosition ({ 1900, 1190 });
    putOnDesktop (*editor);
    ASSERT_TRUE (editor->isShowing());

    auto& filter = dynamic_cast<widgets::VoiceFilterPanel&> (*editor->canvas->filterPanel);
    auto& scope = *filter.scope;

    std::atomic<bool> stop { false };
    std::atomic<int> saves { 0 }, blocks { 0 };

    // The message thread's turns: one per view switch or preset load below.
    // JUCE's Linux message loop runs posted messages until its queue is empty,
    // and a parameter listener posts again as soon as its message has run.
    // Under ThreadSanitizer the message thread is far slower than the others,
    // which would re-post faster than it empties the queue and hold it in one
    // turn for good. So the host and the automation each work in a burst per
    // turn, and the queue gets empty in between.
    std::atomic<int> turn { 0 };

    struct BurstPerTurn
    {
        const std::atomic<int>& turn;
        const int length;
        int seenTurn = -1, taken = 0;

        bool take()
        {
            if (const auto t = turn.load(); t != seenTurn)
            {
                seenTurn = t;
                taken = 0;
            }

            return taken++ < length;
        }
    };

    // The host: saves, and restores what it saved.
    std::thread host ([&]
    {
        BurstPerTurn burst { turn, 8 };

        while (! stop.load())
        {
            if (! burst.take())
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
                continue;
            }

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            if (++saves % 2 == 1)
                processor.setStateInformation (saved.getData(), (int) saved.getSize());

            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The audio thread: notes, bends, controllers, and the host's automation
    // of a few parameters, delivered on this thread as a VST3 host does.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        juce::AudioProcessorParameter* automated[] { processor.apvts.getParameter ("filterCutoff"),
                                                     processor.apvts.getParameter ("drive"),
                                                     processor.apvts.getParameter ("osc1DcwDepth"),
                                                     processor.apvts.getParameter ("outputGain"),
                                                     processor.apvts.getParameter ("mod1Amount") };

        BurstPerTurn automation { turn, 32 };

        for (int i = 0; ! stop.load(); ++i)
        {
            if (automation.take())
            {
                for (size_t k = 0; k < std::size (automated); ++k)
                {
                    const auto value = 0.5f + 0.4f * std::sin (0.01f * (float) i + (float) k);
                    automated[k]->setValue (value);
                    automated[k]->sendValueChangedMessageToListeners (value);
                }
            }

            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + i % 12, 0.8f), 0);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), 10);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (i * 97) % 16384), 20);
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (i + 6) % 12), 40);
            processor.processBlock (buffer, midi);
            ++blocks;

            // About the pace of a real stream, so that the message thread
            // gets its share of a busy machine.
            if (i % 8 == 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    // This thread is the message thread: the editor's timers and posted
    // updates run in between the views and presets it switches.
    auto& header = editor->header;
    auto& browser = *editor->browse;
    const auto end = juce::Time::getMillisecondCounter() + 2000;
    bool scopeShowedLiveSamples = false;
    juce::StringArray presetsSeen;

    for (int i = 0; juce::Time::getMillisecondCounter() < end || saves.load() < 20 || blocks.load() < 200 || i < 12; ++i)
    {
        switch (i % 6)
        {
            case 0: editor->showView (matrixView); break;
            case 1: editor->showView (synthView); break;
            case 2:
                // A row of the browser, loaded with the keys as a user does:
                // the browser then closes itself.
                editor->showView (browserView);
                browser.keyPressed (juce::KeyPress (juce::KeyPress::downKey));
                browser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case 3: header.presetStrip.nextButton.triggerClick(); break;
            case 4: header.presetStrip.prevButton.triggerClick(); break;
            default: editor->selectPresetByIndex (1 + i % 5); break;
        }

        // The host and the automation start their bursts once the editor has
        // done its part: a state the host saved before a preset load and
        // restored after it would undo the load.
        ++turn;
        pumpFor (20);
        scopeShowedLiveSamples |= ! scope.showingComputed;
        presetsSeen.addIfNotAlreadyThere (processor.getPresetName());
    }

    stop = true;
    host.join();
    audio.join();

    // The scope read what the audio thread wrote, and reads it to the end.
    editor->showView (synthView);
    EXPECT_TRUE (scopeShowedLiveSamples);
    EXPECT_TRUE (pumpUntil ([&]
    {
        auto& fifo = processor.scopeFifo;
        return fifo.usedSlots (fifo.readIndex.load(), fifo.writeIndex.load()) == 0;
    }));

    // The editor loaded presets.
    EXPECT_GT (presetsSeen.size(), 2) << presetsSeen.joinIntoString (", ");

    for (auto* p : processor.parameterList)
        EXPECT_TRUE (std::isfinite (p->getValue()) && p->getValue() >= 0.0f && p->getValue() <= 1.0f) << p->getParameterID();

    closeWindow (editor);
}
