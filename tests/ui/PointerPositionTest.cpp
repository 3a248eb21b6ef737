#include "UiTestSupport.h"
#include "widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

// Where the toolkit says the mouse pointer is, on the X display. While the
// pointer is inside one of the program's windows the position comes from that
// window's events; elsewhere the display is asked. These check that the answer
// is where the pointer really is, however it got there: moved inside a window,
// moved by another program after it left, or left behind by a window that was
// taken away from under it (which sends the program no leave event).

using namespace vorlaps::ui::test;

namespace
{
    struct PointerWatcher final : juce::Component
    {
        PointerWatcher()
        {
            setOpaque (true);
            setBounds (100, 100, 240, 160);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
        void mouseEnter (const juce::MouseEvent& e) override { last = e.getScreenPosition(); }
        void mouseMove (const juce::MouseEvent& e) override  { last = e.getScreenPosition(); }

        juce::Point<int> last { -1, -1 };
    };

    // Moves the pointer as another program would.
    bool movePointerFromOutside (juce::Point<int> to)
    {
        juce::ChildProcess xdotool;
        return xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (to.x), juce::String (to.y) })
            && xdotool.waitForProcessToFinish (10000)
            && xdotool.getExitCode() == 0;
    }

    juce::Point<int> pointer()
    {
        return juce::Desktop::getMousePosition();
    }

    class PointerPosition : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            tolerateX11Errors();
            window.addToDesktop (0);
            window.setVisible (true);
            ASSERT_TRUE (pumpUntil ([this] { return window.isShowing() && window.getScreenPosition() == juce::Point<int> (100, 100); }))
                << "the window did not appear where it was put";
            pumpFor (100);
        }

        void TearDown() override
        {
            if (window.isOnDesktop())
                window.removeFromDesktop();
        }

        // Moves the pointer from outside into the window, to `to`, and waits
        // until the window has had the move.
        void moveInside (juce::Point<int> to)
        {
            ASSERT_TRUE (movePointerFromOutside (to));
            ASSERT_TRUE (pumpUntil ([&] { return window.last == to; })) << "the window never saw the pointer at " << to.toString();
        }

        PointerWatcher window;
    };
} // namespace

TEST_F (PointerPosition, FollowsMovesInsideAWindowAndAfterLeavingIt)
{
    moveInside ({ 150, 150 });
    EXPECT_EQ (pointer(), juce::Point<int> (150, 150));

    moveInside ({ 300, 220 });
    EXPECT_EQ (pointer(), juce::Point<int> (300, 220));

    // Out of the window: from then on the program hears nothing of the moves.
    ASSERT_TRUE (movePointerFromOutside ({ 700, 650 }));
    ASSERT_TRUE (pumpUntil ([] { return pointer() == juce::Point<int> (700, 650); }));
    ASSERT_TRUE (movePointerFromOutside ({ 40, 900 }));
    EXPECT_TRUE (pumpUntil ([] { return pointer() == juce::Point<int> (40, 900); }));
}

TEST_F (PointerPosition, IsAskedForAgainOnceTheWindowUnderItHasGone)
{
    moveInside ({ 160, 170 });
    ASSERT_EQ (pointer(), juce::Point<int> (160, 170));

    // The window goes while the pointer is over it, then the pointer moves:
    // no event of the program's tells of either.
    window.removeFromDesktop();
    ASSERT_TRUE (movePointerFromOutside ({ 800, 600 }));
    pumpFor (50);
    EXPECT_EQ (pointer(), juce::Point<int> (800, 600));
}

TEST_F (PointerPosition, IsAskedForAgainOnceTheWindowUnderItIsHidden)
{
    moveInside ({ 200, 150 });
    ASSERT_EQ (pointer(), juce::Point<int> (200, 150));

    window.setVisible (false);
    ASSERT_TRUE (movePointerFromOutside ({ 820, 610 }));
    pumpFor (50);
    EXPECT_EQ (pointer(), juce::Point<int> (820, 610));
}

TEST_F (PointerPosition, AMoveByTheProgramItselfIsSeenAtOnce)
{
    moveInside ({ 150, 150 });
    juce::Desktop::setMousePosition ({ 900, 500 });
    EXPECT_EQ (pointer(), juce::Point<int> (900, 500));
}
