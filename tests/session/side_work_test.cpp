// Work beside a session's operations: inline it runs at once; threaded its completion and its
// progress come only on the interface thread, a stop reaches the piece, and nothing comes after
// the work is gone.
#include "session/core/side_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/session/post_queue.h"

namespace halvorn::testing {
namespace {

TEST(SideWork, InlineRunsThePieceAndItsCompletionAtOnce) {
    SideWork work;
    int result = 0;
    std::vector<int> progress;
    work.Start<int>(
        [](std::stop_token, const SideWork::Progress& report) {
            report(50);
            return 7;
        },
        [&](int r) { result = r; }, [&](int p) { progress.push_back(p); });
    EXPECT_EQ(result, 7);
    EXPECT_EQ(progress, std::vector<int>{50});
    EXPECT_EQ(work.Running(), 0);
}

TEST(SideWork, ThreadedHandsTheResultToTheInterfaceThread) {
    PostQueue queue;
    SideWork work(queue.Post());
    const std::thread::id interface = std::this_thread::get_id();
    std::thread::id pieceThread;
    std::thread::id doneThread;
    std::vector<int> progress;
    std::optional<int> result;
    work.Start<int>(
        [&pieceThread](std::stop_token, const SideWork::Progress& report) {
            pieceThread = std::this_thread::get_id();
            report(10);
            report(90);
            return 42;
        },
        [&](int r) {
            doneThread = std::this_thread::get_id();
            result = r;
        },
        [&](int p) { progress.push_back(p); });
    EXPECT_EQ(work.Running(), 1);
    EXPECT_FALSE(result) << "nothing before the interface thread runs what was posted";
    ASSERT_TRUE(queue.RunUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 42);
    EXPECT_NE(pieceThread, interface);
    EXPECT_EQ(doneThread, interface);
    EXPECT_EQ(progress, (std::vector<int>{10, 90}));
    EXPECT_EQ(work.Running(), 0);
}

TEST(SideWork, StopReachesThePieceAndItsCompletionStillComes) {
    PostQueue queue;
    SideWork work(queue.Post());
    std::atomic<bool> started{false};
    std::optional<bool> sawStop;
    std::stop_source stop = work.Start<bool>(
        [&](std::stop_token token, const SideWork::Progress&) {
            started = true;
            while (!token.stop_requested())
                std::this_thread::yield();
            return true;
        },
        [&](bool stopped) { sawStop = stopped; });
    while (!started)
        std::this_thread::yield();
    stop.request_stop();
    ASSERT_TRUE(queue.RunUntil([&] { return sawStop.has_value(); }));
    EXPECT_TRUE(*sawStop);
}

TEST(SideWork, NothingComesAfterTheWorkIsGone) {
    PostQueue queue;
    bool completed = false;
    bool reported = false;
    {
        SideWork work(queue.Post());
        work.Start<int>(
            [](std::stop_token token, const SideWork::Progress& report) {
                report(1);
                while (!token.stop_requested())
                    std::this_thread::yield();
                return 1;
            },
            [&](int) { completed = true; }, [&](int) { reported = true; });
    }  // asks the piece to stop and waits for it
    EXPECT_GE(queue.RunPosted(), 1) << "the piece posted its progress and its end";
    EXPECT_FALSE(completed);
    EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace halvorn::testing
