// The thread that runs a call beside the caller's own work.
#include "util/side_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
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

// Whichever side throws, run_beside returns only once the call has ended (it refers to the
// caller's frame), and the exception reaches the caller; the thread serves the next call.
TEST(SideThread, AThrowReachesTheCallerOnlyOnceBothSidesHaveEnded)
{
    struct Case {
        const char* name;
        bool call_throws;
        bool meanwhile_throws;
        const char* expected; // the message caught, empty when none
    };
    const Case cases[] = {
        {"call", true, false, "call"},
        {"meanwhile", false, true, "meanwhile"},
        {"both: the call's", true, true, "call"},
        {"neither", false, false, ""},
    };
    SideThread side;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> call_ended = false;
        bool ended_before_return = false;
        std::string caught;
        try {
            side.run_beside(
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // slower than the caller
                    call_ended = true;
                    if (c.call_throws)
                        throw std::runtime_error("call");
                },
                [&] {
                    if (c.meanwhile_throws)
                        throw std::runtime_error("meanwhile");
                });
            ended_before_return = call_ended;
        } catch (const std::runtime_error& error) {
            ended_before_return = call_ended;
            caught = error.what();
        }
        EXPECT_TRUE(ended_before_return);
        EXPECT_EQ(caught, c.expected);
    }
    bool ran = false;
    side.run_beside([&] { ran = true; }, [] {});
    EXPECT_TRUE(ran);
}
