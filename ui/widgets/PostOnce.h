#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace vorlaps::ui::widgets
{

// Posts a call to the message thread from whichever thread a parameter changes
// on, with at most one such call waiting at a time. The call reads the newest
// value when it runs, so the changes that come while it waits need no message
// of their own: a host automating on its audio thread sends one message per
// message-thread turn, not one per change, and never floods the queue.
class PostOnce
{
public:
    template <typename Call>
    void post (Call&& call) const
    {
        if (waiting->exchange (true))
            return;

        // The flag is cleared before the call reads anything, so that a change
        // made while the call runs posts again.
        const auto posted = juce::MessageManager::callAsync ([flag = waiting, c = std::forward<Call> (call)]
        {
            flag->store (false);
            c();
        });

        if (! posted)
            waiting->store (false);
    }

private:
    // Made with the listener, on the message thread; shared with the call in flight.
    std::shared_ptr<std::atomic<bool>> waiting = std::make_shared<std::atomic<bool>> (false);
};

} // namespace vorlaps::ui::widgets
