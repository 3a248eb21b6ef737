#include "UiTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

// How a window of the shipped toolkit paints: a window whose contents stopped
// changing lets its frame clock rest, so what follows checks that nothing that
// needs a frame goes without one, or waits long for it. A repaint after a
// quiet spell, a burst of repaints, a display that repaints itself on every
// frame, and a vblank listener on a window that otherwise stays still must all
// be served, the first frame well before a timer started with the request
// fires (a frame comes within a hundredth of a second or so; the timer's
// interval is thirty times that, and on a busy machine both come late
// together, since both wait for the same message loop).

using namespace vorlaps::ui::test;

namespace
{
    // Counts its paints and remembers the value it last showed. With
    // `repaintsFromPaint` it asks for the next frame while painting, as an
    // animation drawn frame by frame does.
    struct CountingView final : juce::Component
    {
        CountingView()
        {
            setOpaque (true);
            setSize (200, 120);
        }

        void paint (juce::Graphics& g) override
        {
            ++paints;
            shown = value;
            g.fillAll (juce::Colour::greyLevel ((float) (value % 8) / 8.0f));

            if (repaintsFromPaint > 0)
            {
                --repaintsFromPaint;
                repaint();
            }
        }

        int paints = 0;
        int value = 0;
        int shown = -1;
        int repaintsFromPaint = 0;
    };

    // A timer that notes, when it fires, what a probe gives at that moment.
    struct Deadline final : juce::Timer
    {
        Deadline (std::function<int()> p) : probe (std::move (p)) { startTimer (300); }
        ~Deadline() override { stopTimer(); }

        void timerCallback() override
        {
            stopTimer();
            fired = true;
            valueThen = probe();
        }

        std::function<int()> probe;
        bool fired = false;
        int valueThen = 0;
    };

    class WindowFrames : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            tolerateX11Errors();
            view.addToDesktop (0);
            view.setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return view.paints > 0; })) << "the window never painted";
            // Long enough for a frame clock to have come to rest.
            pumpFor (200);
        }

        void TearDown() override
        {
            view.removeFromDesktop();
        }

        CountingView view;
    };
} // namespace

TEST_F (WindowFrames, RepaintsAfterQuietSpellsArePainted)
{
    for (const int quietMs : { 0, 3, 40, 150 })
    {
        SCOPED_TRACE (quietMs);
        pumpFor (quietMs);
        const auto before = view.paints;
        ++view.value;
        view.repaint();
        const Deadline deadline ([this] { return view.paints; });
        EXPECT_TRUE (pumpUntil ([&] { return view.shown == view.value || deadline.fired; }));
        EXPECT_TRUE (! deadline.fired || deadline.valueThen > before) << "the repaint waited for a later tick";
        EXPECT_TRUE (pumpUntil ([&] { return view.paints > before && view.shown == view.value; }));
    }
}

TEST_F (WindowFrames, ABurstOfRepaintsEndsWithTheLastStateShown)
{
    for (int i = 0; i < 40; ++i)
    {
        ++view.value;
        view.repaint (i % 5 * 10, 0, 10, 10);

        if (i % 4 == 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    view.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return view.shown == view.value; }));
}

TEST_F (WindowFrames, AnAnimationThatAsksForEachNextFrameRunsToItsEnd)
{
    const auto before = view.paints;
    view.repaintsFromPaint = 12;
    view.repaint();
    EXPECT_TRUE (pumpUntil ([&] { return view.paints >= before + 13; }));
    EXPECT_EQ (view.repaintsFromPaint, 0);
}

TEST_F (WindowFrames, AVBlankListenerOnAStillWindowIsCalledUntilItGoes)
{
    int calls = 0;
    auto attachment = std::make_unique<juce::VBlankAttachment> (&view, [&calls] { ++calls; });
    {
        const Deadline deadline ([&calls] { return calls; });
        EXPECT_TRUE (pumpUntil ([&] { return calls > 0 || deadline.fired; }));
        EXPECT_TRUE (! deadline.fired || deadline.valueThen > 0) << "the first call waited for a later tick";
    }
    EXPECT_TRUE (pumpUntil ([&] { return calls >= 10; })) << "only " << calls << " frames";

    attachment.reset();
    pumpFor (20);
    const auto afterRemoval = calls;
    pumpFor (100);
    EXPECT_EQ (calls, afterRemoval) << "called after it was removed";

    // Once more, after the window has been left alone.
    attachment = std::make_unique<juce::VBlankAttachment> (&view, [&calls] { ++calls; });
    {
        const Deadline deadline ([&calls] { return calls; });
        EXPECT_TRUE (pumpUntil ([&] { return calls > afterRemoval || deadline.fired; }));
        EXPECT_TRUE (! deadline.fired || deadline.valueThen > afterRemoval) << "the first call waited for a later tick";
    }
    EXPECT_TRUE (pumpUntil ([&] { return calls >= afterRemoval + 10; }));
    attachment.reset();
}
