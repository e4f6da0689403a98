// The thread that runs a call beside the caller's own work.
#include "util/side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Waits for `flag` at most two seconds; false when it never came.
bool wait_for(const std::atomic<bool>& flag)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!flag && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    return flag;
}

} // namespace

// Each side waits for a sign from the other: done one after the other, both would wait in vain.
TEST(SideThread, RunsTheCallWhileTheCallerDoesItsPart)
{
    SideThread side;
    std::atomic<bool> call_started = false, meanwhile_started = false;
    bool call_saw_meanwhile = false, meanwhile_saw_call = false;
    std::thread::id call_thread;
    side.run_beside(
        [&] {
            call_thread = std::this_thread::get_id();
            call_started = true;
            call_saw_meanwhile = wait_for(meanwhile_started);
        },
        [&] {
            meanwhile_started = true;
            meanwhile_saw_call = wait_for(call_started);
        });
    EXPECT_TRUE(call_saw_meanwhile);
    EXPECT_TRUE(meanwhile_saw_call);
    EXPECT_NE(call_thread, std::this_thread::get_id());
}

TEST(SideThread, ReturnsOnlyOnceTheCallHasEndedAndKeepsTheCallsInOrder)
{
    SideThread side;
    std::vector<int> done;
    for (int i = 0; i < 100; ++i)
        side.run_beside(
            [&done, i] {
                if (i % 10 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2)); // slower than the caller
                done.push_back(i);
            },
            [] {});
    ASSERT_EQ(done.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(done[size_t(i)], i);
}
