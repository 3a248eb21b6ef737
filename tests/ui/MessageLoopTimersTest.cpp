#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

// The standalone application runs the toolkit's own blocking message loop,
// which runs the timers itself once it has started. A plug-in's timers run
// first under a loop of the toolkit's that only polls (its own message thread)
// and then under its host's run loop, which polls the descriptors the toolkit
// registers and hands each ready one back; neither may take the timers over.
// What follows checks that timers keep running under each: the loop's own,
// one started from another thread, and (under the application's loop) those
// due while a callback pumps a nested loop (a modal loop) on top of it. Ending
// the application's loop can't be undone in a process, so each scenario runs
// in a child process of its own; nothing in it is timed, except a safety stop
// that ends a loop whose timers never run.

namespace
{
    struct CountingTimer final : juce::Timer
    {
        ~CountingTimer() override { stopTimer(); }
        void timerCallback() override
        {
            ++count;
            if (onTick)
                onTick();
        }

        std::atomic<int> count { 0 };
        std::function<void()> onTick;
    };

    void fail (const char* what)
    {
        std::fprintf (stderr, "%s\n", what);
        std::fflush (stderr);
        std::_Exit (1);
    }

    // Returns only by exiting: 0 when every timer ran as it should.
    [[noreturn]] void runScenario()
    {
        auto* mm = juce::MessageManager::getInstance();
        CountingTimer fast, slow, fromThread;
        int fastDuringNestedLoop = -1;
        std::atomic<bool> loopEnded { false };

        slow.onTick = [&]
        {
            if (slow.count == 2)
            {
                // A nested loop that only polls, as a modal loop does.
                const auto before = fast.count.load();
                const auto giveUp = juce::Time::getMillisecondCounter() + 5000;

                while (fast.count < before + 5 && juce::Time::getMillisecondCounter() < giveUp)
                    mm->runDispatchLoopUntil (5);

                fastDuringNestedLoop = fast.count - before;
            }

            if (slow.count >= 6 && fromThread.count >= 3)
                mm->stopDispatchLoop();
        };

        fast.startTimer (10);
        slow.startTimer (50);

        std::thread starter ([&fromThread]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            fromThread.startTimer (20);
        });

        std::thread safety ([&]
        {
            for (int i = 0; i < 200 && ! loopEnded; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));

            if (! loopEnded)
                mm->stopDispatchLoop();
        });

        mm->runDispatchLoop();
        loopEnded = true;
        starter.join();
        safety.join();
        fast.stopTimer();
        slow.stopTimer();
        fromThread.stopTimer();

        if (slow.count < 6)
            fail ("the application loop did not run its timers");
        if (fromThread.count < 3)
            fail ("a timer started on another thread did not run under the application loop");
        if (fastDuringNestedLoop < 5)
            fail ("timers did not run while a callback pumped a nested loop");
        if (fast.count < slow.count)
            fail ("a 10 ms timer ran less often than a 50 ms one");

        std::_Exit (0);
    }

    // Returns only by exiting: 0 when every timer ran as it should.
    [[noreturn]] void runUnderAHostsRunLoop()
    {
        auto* mm = juce::MessageManager::getInstance();
        CountingTimer fast, slow, fromThread;

        fast.startTimer (10);
        slow.startTimer (50);

        std::thread starter ([&fromThread]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (30));
            fromThread.startTimer (20);
        });

        // The plug-in's own message thread, until the host attaches.
        mm->runDispatchLoopUntil (60);

        // The host's run loop.
        const auto before = slow.count.load();
        const auto giveUp = juce::Time::getMillisecondCounter() + 10000;

        while ((slow.count < before + 6 || fromThread.count < 3) && juce::Time::getMillisecondCounter() < giveUp)
        {
            std::vector<pollfd> fds;

            for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                fds.push_back ({ fd, POLLIN, 0 });

            if (::poll (fds.data(), (nfds_t) fds.size(), 50) <= 0)
                continue;

            for (const auto& fd : fds)
                if (fd.revents != 0)
                    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd.fd);
        }

        starter.join();
        fast.stopTimer();
        slow.stopTimer();
        fromThread.stopTimer();

        if (slow.count < before + 6)
            fail ("the host's run loop did not run the timers");
        if (fromThread.count < 3)
            fail ("a timer started on another thread did not run under the host's run loop");

        std::_Exit (0);
    }
} // namespace

TEST (MessageLoopTimers, RunFromTheApplicationLoopFromAnotherThreadAndInNestedLoops)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (runScenario(), ::testing::ExitedWithCode (0), "");
}

TEST (MessageLoopTimers, RunUnderAHostsRunLoopAfterAPollingLoopOfTheirOwn)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (runUnderAHostsRunLoop(), ::testing::ExitedWithCode (0), "");
}
