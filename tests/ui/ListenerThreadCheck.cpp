// The parameter listeners of the widgets run on whichever thread changes the
// parameter, the host's audio thread among them. All they may do there is
// post a message, made beforehand on the message thread: nothing of theirs
// allocates on the calling thread, neither the first change, nor a change
// while their message waits, nor a change after it was delivered.

#include "UiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "support/AllocCounter.h"
#include "ui/Editor.h"
#include "ui/Header.h"
#include "ui/panels/MatrixSlideOut.h"
#include "ui/widgets/DriveThumbnail.h"
#include "ui/widgets/FilterResponseStrip.h"
#include "ui/widgets/OscCard.h"
#include "ui/widgets/ValueChip.h"
#include "ui/widgets/VoiceStrips.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

namespace
{
using namespace vorlaps::ui;
using namespace vorlaps::ui::widgets;

struct Case
{
    const char* name;
    const char* parameterId;
    std::function<std::unique_ptr<juce::Component> (VorlapsAudioProcessor&)> make;
};

// Room in the message queue, so that the growth of JUCE's own array is not
// counted (256 messages leave room for 64 more in an emptied queue).
void makeRoomInTheQueue()
{
    for (int i = 0; i < 256; ++i)
        juce::MessageManager::callAsync ([] {});
}

// Allocations made by a thread of its own while it takes the parameter to the
// far end of its range, so that every change is a change of value, choices
// included.
long allocationsForChangeOnAnotherThread (juce::RangedAudioParameter& parameter)
{
    const auto normalised = parameter.getValue() < 0.5f ? 1.0f : 0.0f;
    long allocations = -1;

    std::thread host ([&]
    {
        alloc_counter::arm();
        parameter.setValueNotifyingHost (normalised);
        allocations = alloc_counter::disarm();
    });

    host.join();
    return allocations;
}

// The first change, a change while the message it posted waits, and a change
// after that message was delivered.
void expectNoAllocationsForChanges (juce::RangedAudioParameter& parameter)
{
    makeRoomInTheQueue();
    EXPECT_EQ (allocationsForChangeOnAnotherThread (parameter), 0) << "the first change";
    EXPECT_EQ (allocationsForChangeOnAnotherThread (parameter), 0) << "a change while the message waits";

    vorlaps::ui::test::pumpMessages();
    makeRoomInTheQueue();
    EXPECT_EQ (allocationsForChangeOnAnotherThread (parameter), 0) << "a change after the message was delivered";

    vorlaps::ui::test::pumpMessages();
}
} // namespace

TEST (ListenerThreads, AChangeFromAnotherThreadAllocatesNothingThere)
{
    const Case cases[] {
        { "Header", "octave", [] (VorlapsAudioProcessor& p) { return std::make_unique<Header> (p.apvts); } },
        { "NoiseStrip", "noiseRouting", [] (VorlapsAudioProcessor& p) { return std::make_unique<NoiseStrip> (p.apvts); } },
        { "DetuneBar", "osc2Detune", [] (VorlapsAudioProcessor& p) { return std::make_unique<DetuneBar> (p.apvts); } },
        { "OscCard", "osc1Wave", [] (VorlapsAudioProcessor& p) { return std::make_unique<OscCard> (p, 1); } },
        { "OscCard's knobs on the matrix", "mod2Amount", [] (VorlapsAudioProcessor& p) { return std::make_unique<OscCard> (p, 1); } },
        { "ValueChip", "filterCutoff",
          [] (VorlapsAudioProcessor& p) { return std::make_unique<ValueChip> (p.apvts, "filterCutoff", "CUT"); } },
        { "FilterResponseStrip", "filterEnvAmount",
          [] (VorlapsAudioProcessor& p) { return std::make_unique<FilterResponseStrip> (p.apvts); } },
        { "DriveThumbnail", "driveMode", [] (VorlapsAudioProcessor& p) { return std::make_unique<DriveThumbnail> (p.apvts); } },
        { "MatrixSlideOut's source", "mod1Source", [] (VorlapsAudioProcessor& p) { return std::make_unique<MatrixSlideOut> (p); } },
        { "MatrixSlideOut's destination", "mod3Dest", [] (VorlapsAudioProcessor& p) { return std::make_unique<MatrixSlideOut> (p); } },
        { "MatrixSlideOut's amount", "mod4Amount", [] (VorlapsAudioProcessor& p) { return std::make_unique<MatrixSlideOut> (p); } },
        { "MatrixSlideOut's curve", "matrix2Curve", [] (VorlapsAudioProcessor& p) { return std::make_unique<MatrixSlideOut> (p); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        VorlapsAudioProcessor processor;
        auto* parameter = processor.apvts.getParameter (c.parameterId);
        ASSERT_NE (parameter, nullptr);

        const auto component = c.make (processor);
        expectNoAllocationsForChanges (*parameter);
    }
}

// Whatever listens in the editor, now or later, every parameter included.
TEST (ListenerThreads, NoChangeFromAnotherThreadAllocatesThereWithTheEditorOpen)
{
    vorlaps::ui::test::ScopedSettingsLocation settings;
    VorlapsAudioProcessor processor;
    const auto editor = std::make_unique<Editor> (processor);
    vorlaps::ui::test::pumpMessages();

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (parameter->getParameterID());

        expectNoAllocationsForChanges (*parameter);
    }
}
