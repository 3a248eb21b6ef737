#include "UiTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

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

namespace
{
    // The window a host gives a plug-in's editor: a top-level window of the
    // host's own, on a connection of its own (the host's toolkit), mapped on a
    // display with no window manager, so that nothing but the display itself
    // sends the editor's window its first events.
    class HostWindow
    {
    public:
        HostWindow (int width, int height)
        {
            if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
            {
                openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
                closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (library, "XCloseDisplay"));
                defaultRootWindow = reinterpret_cast<decltype (defaultRootWindow)> (dlsym (library, "XDefaultRootWindow"));
                createSimpleWindow = reinterpret_cast<decltype (createSimpleWindow)> (dlsym (library, "XCreateSimpleWindow"));
                mapWindow = reinterpret_cast<decltype (mapWindow)> (dlsym (library, "XMapWindow"));
                destroyWindow = reinterpret_cast<decltype (destroyWindow)> (dlsym (library, "XDestroyWindow"));
                sync = reinterpret_cast<decltype (sync)> (dlsym (library, "XSync"));
            }

            if (openDisplay == nullptr || closeDisplay == nullptr || defaultRootWindow == nullptr
                || createSimpleWindow == nullptr || mapWindow == nullptr || destroyWindow == nullptr || sync == nullptr)
                return;

            display = openDisplay (nullptr);

            if (display == nullptr)
                return;

            window = createSimpleWindow (display, defaultRootWindow (display), 0, 0,
                                         (unsigned int) width, (unsigned int) height, 0, 0, 0);
            mapWindow (display, window);
            sync (display, 0);
        }

        ~HostWindow()
        {
            if (display == nullptr)
                return;

            destroyWindow (display, window);
            sync (display, 0);
            closeDisplay (display);
        }

        void* handle() const { return (void*) (juce::pointer_sized_uint) window; }

    private:
        void* (*openDisplay) (const char*) = nullptr;
        int (*closeDisplay) (void*) = nullptr;
        unsigned long (*defaultRootWindow) (void*) = nullptr;
        unsigned long (*createSimpleWindow) (void*, unsigned long, int, int, unsigned int, unsigned int,
                                             unsigned int, unsigned long, unsigned long) = nullptr;
        int (*mapWindow) (void*, unsigned long) = nullptr;
        int (*destroyWindow) (void*, unsigned long) = nullptr;
        int (*sync) (void*, int) = nullptr;
        void* display = nullptr;
        unsigned long window = 0;
    };

    using Clock = std::chrono::steady_clock;

    // Notes when it is first painted, and when the display's first news of its
    // window (the MapNotify that comes with the first Expose, which JUCE hands
    // on as broughtToFront()) has been handled and painted after.
    struct EditorView final : juce::Component
    {
        EditorView() { setSize (1100, 680); }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkslategrey);
            const auto now = Clock::now();

            if (! firstPaint)
                firstPaint = now;

            if (mapped && ! paintAfterMap)
                paintAfterMap = now;
        }

        void broughtToFront() override { mapped = true; }

        bool mapped = false;
        std::optional<Clock::time_point> firstPaint, paintAfterMap;
    };
} // namespace

// A host with no window manager opens the editor in a window of its own, as
// the VST3 wrapper attaches it. The first paint comes at once, and so must the
// display's first events for the window (its Expose): painting reads them from
// the connection into Xlib's queue, where the message loop, which waits for
// data on the connection, does not see them; left there, they wait for
// whatever comes next from the display: a second at best (the paint image's
// once-a-second check), often more than ten. An Expose handled that late
// repaints the whole window long after it opened and keeps its paint image
// that much longer.
// The bound: done at once, both take two frames and a few round trips to the
// display, a few tens of milliseconds; the first window a process opens also
// pays JUCE's one-off set-up, and a busy machine adds to any of them. Events
// left in the queue make it a second or more, every time. So the window is
// opened up to three times, and the quickest must be within 100 ms: a busy
// moment cannot fail the test, events left waiting do.
TEST (ChildWindowFrames, AnEditorInAHostWindowWithoutAWindowManagerPaintsAndHandlesItsExposeAtOnce)
{
    tolerateX11Errors();
    using std::chrono::milliseconds;
    std::string attempts;
    auto quickest = milliseconds::max();

    for (int attempt = 0; attempt < 3 && quickest >= milliseconds (100); ++attempt)
    {
        const HostWindow host (1100, 680);
        ASSERT_NE (host.handle(), nullptr) << "no X display";

        EditorView editor;
        editor.setOpaque (true);
        const auto shown = Clock::now();
        editor.addToDesktop (0, host.handle());
        editor.setVisible (true);

        const auto handled = pumpUntil ([&] { return editor.paintAfterMap.has_value(); });
        editor.removeFromDesktop();
        ASSERT_TRUE (handled) << "the window's first events were not handled within ten seconds";

        const auto firstPaint = std::chrono::duration_cast<milliseconds> (*editor.firstPaint - shown);
        const auto afterEvents = std::chrono::duration_cast<milliseconds> (*editor.paintAfterMap - shown);
        quickest = std::min (quickest, afterEvents);
        attempts += " first paint after " + std::to_string (firstPaint.count()) + " ms, first paint after the window's first events after "
                  + std::to_string (afterEvents.count()) + " ms;";
    }

    ::testing::Test::RecordProperty ("attempts", attempts);
    EXPECT_LT (quickest.count(), 100) << attempts;
}
