// The main thread's idle wait: another thread's wake-up ends it, and under a
// test's clock it never sleeps. Each wait below is long, so a wake-up that
// fails to end it shows as a false result, not as a race against a timer.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>

#include "host/host.h"
#include "host/host_internal.h"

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

// The game loop asks SDL for new events once a pass (from one wait to the
// next), however often it reads the queue; what another thread pushes is
// taken, and ends a wait, without a pump.
TEST(HostWait, OnePumpAPass) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    HostMessage m;
    const auto pass = [] {
        HostWakeMain();
        HostWaitForEvents(kLongWaitMs);
    };
    const auto drain = [&m] {
        while (HostPeekMessage(0, &m)) {
        }
    };
    pass();
    drain();
    // Read a hundred times more in the same pass: SDL is asked again only
    // as the milliseconds pass (a few, on a machine that keeps this thread
    // waiting), not for every read.
    uint64_t pumps = HostSdlPumps();
    const Uint32 start = SDL_GetTicks();
    for (int i = 0; i < 100; ++i) drain();
    EXPECT_LE(HostSdlPumps() - pumps, (SDL_GetTicks() - start) / 4 + 1);

    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    std::thread pusher([&key] { SDL_PushEvent(&key); });
    pusher.join();
    EXPECT_TRUE(HostWaitForEvents(kLongWaitMs)) << "a pushed event ends the wait";
    ASSERT_TRUE(HostPeekMessage(0, &m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    SDL_PushEvent(&key);
    ASSERT_TRUE(HostPeekMessage(0, &m));
    EXPECT_EQ(m.message, WM_KEYUP);

    pumps = HostSdlPumps();
    pass();
    drain();
    EXPECT_GT(HostSdlPumps(), pumps) << "a new pass asks at once";
    // A loop that never waits still asks every few milliseconds.
    pumps = HostSdlPumps();
    SDL_Delay(10);
    drain();
    EXPECT_GT(HostSdlPumps(), pumps);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A wait the socket thread ended with nothing of the window waiting says
// so, and the game loop leaves that pass's message pump to the tick's pass;
// one that finds an event, or runs out, does not. Waits in a row that pump
// nothing in between ask SDL every few milliseconds, not at each wait (a
// server is woken for every datagram).
TEST(HostWait, AWaitTellsAWakeUpThatCameAlone) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    HostMessage m;
    while (HostPeekMessage(0, &m)) {
    }
    std::thread waker([] { HostWakeMain(); });
    EXPECT_TRUE(HostWaitForEvents(kLongWaitMs));
    waker.join();
    EXPECT_TRUE(HostWaitEndedByWake());

    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_B;
    SDL_PushEvent(&key);
    HostWakeMain();
    EXPECT_TRUE(HostWaitForEvents(kLongWaitMs));
    EXPECT_FALSE(HostWaitEndedByWake()) << "a key waits: the pass must pump";
    ASSERT_TRUE(HostPeekMessage(0, &m));
    EXPECT_EQ(m.message, WM_KEYDOWN);
    // Let go of the key: a key left held would mark later tests' presses of
    // it as repeats.
    key.type = SDL_KEYUP;
    key.key.state = SDL_RELEASED;
    SDL_PushEvent(&key);
    while (HostPeekMessage(0, &m)) {
    }
    EXPECT_FALSE(HostScancodeHeld(SDL_SCANCODE_B));

    EXPECT_FALSE(HostWaitForEvents(1));
    EXPECT_FALSE(HostWaitEndedByWake());

    const uint64_t pumps = HostSdlPumps();
    const Uint32 start = SDL_GetTicks();
    for (int i = 0; i < 20; ++i) {
        HostWakeMain();
        HostWaitForEvents(kLongWaitMs);
        HostWaitForEvents(1);
    }
    EXPECT_LE(HostSdlPumps() - pumps, (SDL_GetTicks() - start) / 4 + 1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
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
