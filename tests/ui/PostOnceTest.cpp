/*
 * Checks PostOnce, which wraps a callback and runs it on the message thread: posts made while one
 * is still queued share a single call, a post made during the call queues another, and a PostOnce
 * destroyed before delivery runs nothing.
 */
#include "UiTestSupport.h"

#include "ui/widgets/PostOnce.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using vorlaps::ui::test::pumpMessages;
using vorlaps::ui::widgets::PostOnce;

namespace
{
// The thread is joined before returning, so every post has been made, though none delivered, when
// the caller goes on.
void postFromAnotherThread (const PostOnce& pending, int times)
{
    std::thread host ([&]
    {
        for (int i = 0; i < times; ++i)
            pending.post();
    });
    host.join();
}
} // namespace

TEST (PostOnce, PostsFromAnotherThreadWhileOneWaitsShareItsCall)
{
    int calls = 0;
    PostOnce pending ([&] { ++calls; });

    postFromAnotherThread (pending, 100);
    EXPECT_EQ (calls, 0) << "the call runs on the message thread, not in post()";
    pumpMessages();
    EXPECT_EQ (calls, 1);

    // Delivered, the same message can be posted again.
    postFromAnotherThread (pending, 3);
    pumpMessages();
    EXPECT_EQ (calls, 2);
}

TEST (PostOnce, APostMadeWhileTheCallRunsIsDeliveredAfterIt)
{
    int calls = 0;
    std::unique_ptr<PostOnce> pending;
    pending = std::make_unique<PostOnce> ([&]
    {
        if (++calls == 1)
            pending->post();
    });

    pending->post();
    pumpMessages();
    EXPECT_EQ (calls, 2);
}

TEST (PostOnce, AMessageStillQueuedWhenItsPosterGoesRunsNothing)
{
    int calls = 0;
    auto pending = std::make_unique<PostOnce> ([&] { ++calls; });

    postFromAnotherThread (*pending, 1);
    // Destroyed while its message still waits in the queue; the pump below then delivers that
    // message.
    pending.reset();
    pumpMessages();

    EXPECT_EQ (calls, 0);
}
