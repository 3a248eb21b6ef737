// The parameter listeners of the widgets run on whichever thread changes the
// parameter. All they may do there is post a message: what they post carries
// a weak reference made beforehand, on the message thread. A component's weak
// reference is made lazily, with an allocation and no lock, so a listener
// that made it on the calling thread would allocate there the first time and
// race with the message thread making the same reference.

#include "UiTestSupport.h"

#include "processor/PluginProcessor.h"
#include "support/AllocCounter.h"
#include "ui/Header.h"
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

// Allocations made by the calling thread while the parameter takes the value.
long allocationsForChange (juce::RangedAudioParameter& parameter, float normalised)
{
    alloc_counter::arm();
    parameter.setValueNotifyingHost (normalised);
    return alloc_counter::disarm();
}
} // namespace

TEST (ListenerThreads, TheFirstChangeFromAnotherThreadMakesNothingOfTheComponentThere)
{
    const Case cases[] {
        { "Header", "octave", [] (VorlapsAudioProcessor& p) { return std::make_unique<Header> (p.apvts); } },
        { "NoiseStrip", "noiseRouting", [] (VorlapsAudioProcessor& p) { return std::make_unique<NoiseStrip> (p.apvts); } },
        { "DetuneBar", "osc2Detune", [] (VorlapsAudioProcessor& p) { return std::make_unique<DetuneBar> (p.apvts); } },
        { "OscCard", "osc1Wave", [] (VorlapsAudioProcessor& p) { return std::make_unique<OscCard> (p, 1); } },
        { "OscCard's knobs on the matrix", "mod2Amount", [] (VorlapsAudioProcessor& p) { return std::make_unique<OscCard> (p, 1); } },
        { "ValueChip", "filterCutoff",
          [] (VorlapsAudioProcessor& p) { return std::make_unique<ValueChip> (p.apvts, "filterCutoff", "CUT"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        VorlapsAudioProcessor processor;
        auto* parameter = processor.apvts.getParameter (c.parameterId);
        ASSERT_NE (parameter, nullptr);

        const auto component = c.make (processor);

        // Room in the message queue, so that its growth is not counted.
        auto makeRoom = []
        {
            for (int i = 0; i < 256; ++i)
                juce::MessageManager::callAsync ([] {});
        };

        // A change on the host's thread, its message delivered, then another.
        auto changeOnAnotherThread = [&] (float normalised)
        {
            long allocations = -1;
            std::thread host ([&] { allocations = allocationsForChange (*parameter, normalised); });
            host.join();
            return allocations;
        };

        makeRoom();
        const auto first = changeOnAnotherThread (0.25f);
        vorlaps::ui::test::pumpMessages();
        makeRoom();
        const auto second = changeOnAnotherThread (0.75f);

        EXPECT_GT (second, 0) << "the change posts a message";
        EXPECT_EQ (first, second) << "the first change made something more on the calling thread";

        // While that message waits, further changes post nothing: the message
        // reads the newest value when it runs.
        EXPECT_EQ (changeOnAnotherThread (0.5f), 0) << "a change posted while a message waits";

        vorlaps::ui::test::pumpMessages();
    }
}
