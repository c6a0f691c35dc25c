// The main thread's idle wait: another thread's wake-up ends it, and under a
// test's clock it never sleeps. Each wait below is long, so a wake-up that
// fails to end it shows as a false result, not as a race against a timer.
#include <gtest/gtest.h>

#include <thread>

#include "host/host.h"

namespace {

constexpr uint32_t kLongWaitMs = 60000;

uint32_t FixedTime() { return 5000; }

TEST(HostWait, AWakeUpFromAnotherThreadEndsTheWait) {
    // Messages and wake-ups left by earlier tests are spent.
    HostMessage m;
    while (HostPeekMessage(0, &m)) {
    }
    HostWaitForEvents(0);
    std::thread waker([] { HostWakeMain(); });
    EXPECT_TRUE(HostWaitForEvents(kLongWaitMs));
    waker.join();
    EXPECT_FALSE(HostWaitForEvents(0)) << "one wake-up ends one wait";

    // A wake-up that comes before the wait is not lost.
    HostWakeMain();
    EXPECT_TRUE(HostWaitForEvents(kLongWaitMs));
}

TEST(HostWait, ATestClockIsNeverWaitedOn) {
    HostSetTimeSource(FixedTime);
    EXPECT_FALSE(HostWaitForEvents(kLongWaitMs));
    HostUseSteppedClock(5);
    const uint32_t before = HostGetTickCount();
    EXPECT_FALSE(HostWaitForEvents(kLongWaitMs));
    EXPECT_EQ(HostGetTickCount(), before) << "the stepped clock moves by its steps and sleeps only";
    HostSetTimeSource(nullptr);
}

} // namespace
