#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace vorlaps::ui::widgets
{

// Posts a call to the message thread from whichever thread a parameter changes
// on, with at most one such call waiting at a time. The call reads the newest
// value when it runs, so the changes that come while it waits need no message
// of their own: a host automating on its audio thread sends one message per
// message-thread turn, not one per change, and never floods the queue.
//
// The message and its call are made once, with the PostOnce, on the message
// thread; post() only flips a flag and hands that same message to JUCE's queue
// again (under the queue's own lock, as JUCE's AsyncUpdater does), so the
// calling thread allocates nothing. The PostOnce goes on the message thread
// too; a message of it still in the queue then is kept alive by the queue's
// reference and runs nothing.
class PostOnce
{
public:
    explicit PostOnce (std::function<void()> call)
        : message (new Message (std::move (call)))
    {
    }

    ~PostOnce()
    {
        message->live.store (false);
    }

    void post() const
    {
        if (message->waiting.exchange (true))
            return;

        if (! message->post())
            message->waiting.store (false);
    }

private:
    struct Message final : juce::MessageManager::MessageBase
    {
        explicit Message (std::function<void()> c) : call (std::move (c)) {}

        void messageCallback() override
        {
            // The flag is cleared before the call reads anything, so that a
            // change made while the call runs posts again.
            waiting.store (false);

            if (live.load())
                call();
        }

        const std::function<void()> call;
        std::atomic<bool> waiting { false };
        std::atomic<bool> live { true };
    };

    const juce::ReferenceCountedObjectPtr<Message> message;

    JUCE_DECLARE_NON_COPYABLE (PostOnce)
};

} // namespace vorlaps::ui::widgets
