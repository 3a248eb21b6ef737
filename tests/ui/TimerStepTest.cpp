#include "ui/TimerStep.h"

#include <gtest/gtest.h>

#include <array>

namespace vorlaps::ui
{

namespace
{
    struct TimedComponent final : juce::Component, juce::Timer
    {
        void timerCallback() override {}
    };
} // namespace

// Each running timer of the tree, at any depth, runs on at its own interval;
// a stopped one (a knob's pulse while nothing is assigned) stays stopped, and
// components that are no timers are passed through.
TEST (TimerStep, RestartsRunningTimersAtTheirIntervalsAndLeavesStoppedOnes)
{
    juce::Component root, plain;
    std::array<TimedComponent, 4> timed;
    constexpr std::array<int, 4> intervals { 33, 50, 66, 0 };

    root.addChildComponent (timed[0]);
    root.addChildComponent (plain);
    plain.addChildComponent (timed[1]);
    timed[1].addChildComponent (timed[2]);
    plain.addChildComponent (timed[3]);

    for (size_t i = 0; i < timed.size(); ++i)
        if (intervals[i] > 0)
            timed[i].startTimer (intervals[i]);

    bringTimersIntoStep (root);

    for (size_t i = 0; i < timed.size(); ++i)
    {
        EXPECT_EQ (timed[i].isTimerRunning(), intervals[i] > 0) << i;
        EXPECT_EQ (timed[i].getTimerInterval(), intervals[i]) << i;
    }

    for (auto& t : timed)
        t.stopTimer();
}

} // namespace vorlaps::ui
