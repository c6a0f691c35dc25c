// The message pump: order of its steps, the periodic callback, window
// messages, and the narrow wait of the display suspension.
#include <string>
#include <utility>
#include <vector>

#include "tests/support/main_window_fixture.h"

namespace {

// The callback gets two times and no context pointer, so its record has to be a global. A test
// that compares it clears it first.
std::vector<std::pair<uint32_t, uint32_t>> intervals;
void RecordInterval(uint32_t start, uint32_t end) { intervals.emplace_back(start, end); }

// pump_times are clock readings with one pump at each. reported is what all those pumps together
// hand to the callback, in order.
struct PeriodicCase {
    const char* name;
    uint32_t interval;
    // False reports each missed interval in turn; true reports the one that was due and then jumps
    // to the interval now running.
    bool skip;
    std::vector<uint32_t> pump_times;
    std::vector<std::pair<uint32_t, uint32_t>> reported;
};

class PeriodicCallback : public MainWindowTest, public ::testing::WithParamInterface<PeriodicCase> {};

// An interval is reported once the clock is past its end, not at it: with 100 ms, a pump at 100
// reports nothing and one at 101 reports 0 to 100. At 350 without skipping, three intervals are
// reported and 300 to 400 waits, as it is still running.
TEST_P(PeriodicCallback, ReportsEveryWholeIntervalThatPassed) {
    const PeriodicCase& c = GetParam();
    FreezeClock();
    intervals.clear();
    // The call returns the time the first interval starts at, which is 0 on the newly frozen
    // clock.
    EXPECT_EQ(SetPeriodicCallback(c.interval, RecordInterval, c.skip), 0u);
    for (uint32_t t : c.pump_times) {
        SetNow(t);
        Pump();
    }
    EXPECT_EQ(intervals, c.reported);
}

// With skipping, the pump at 350 reports 0 to 100 and drops the two after it; the pump at 401 then
// reports 300 to 400. The names become part of the test names, so they may hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Intervals, PeriodicCallback,
    ::testing::Values(
        PeriodicCase{"CatchesUp", 100, false, {350}, {{0, 100}, {100, 200}, {200, 300}}},
        PeriodicCase{"SkipsToTheCurrentInterval", 100, true, {350, 401}, {{0, 100}, {300, 400}}},
        PeriodicCase{"NeverTheRunningInterval", 100, false, {50, 100, 101, 200}, {{0, 100}}},
        PeriodicCase{"OneAtATime", 100, false, {101, 201, 301}, {{0, 100}, {100, 200}, {200, 300}}},
        PeriodicCase{"SkipWhenOnTime", 100, true, {150, 250}, {{0, 100}, {100, 200}}}),
    [](const ::testing::TestParamInfo<PeriodicCase>& info) { return std::string(info.param.name); });

using MessagePump = MainWindowTest;

TEST_F(MessagePump, IntervalOrCallbackZeroRemovesTheCallback) {
    FreezeClock();
    SetNow(40);
    intervals.clear();
    // Setting a callback returns its start time, here 40, and removing one returns 0. By the pump
    // at 100 several intervals of 10 would have passed, so an empty record shows that the callback
    // is gone.
    EXPECT_EQ(SetPeriodicCallback(10, RecordInterval, false), 40u);
    EXPECT_EQ(SetPeriodicCallback(0, RecordInterval, false), 0u);
    SetNow(100);
    Pump();
    EXPECT_EQ(SetPeriodicCallback(10, RecordInterval, false), 100u);
    EXPECT_EQ(SetPeriodicCallback(10, nullptr, true), 0u);
    SetNow(200);
    Pump();
    EXPECT_TRUE(intervals.empty());
}

TEST_F(MessagePump, CallbackThatRemovesItselfStops) {
    FreezeClock();
    // Static, because a lambda passed as a plain function pointer can capture nothing. It is
    // zeroed separately so that a repeated run of the test starts afresh.
    static int calls;
    calls = 0;
    SetPeriodicCallback(10, [](uint32_t, uint32_t) {
        ++calls;
        SetPeriodicCallback(0, nullptr, false);
    }, false);
    // Nine whole intervals, from 0 up to 90, are overdue here. The pump has to notice after the
    // first call that the callback was removed, or it would go on catching up.
    SetNow(100);
    Pump();
    EXPECT_EQ(calls, 1);
}

TEST_F(MessagePump, APumpInsideTheCallbackReturnsAtOnce) {
    FreezeClock();
    static int calls;
    calls = 0;
    SetPeriodicCallback(10, [](uint32_t, uint32_t) {
        ++calls;
        EXPECT_EQ(in_message_pump, 1);
        Pump(); // would report the next interval again if it ran
    }, false);
    // At 25 the intervals 0 to 10 and 10 to 20 have passed, so the outer pump alone accounts for
    // two calls.
    SetNow(25);
    Pump();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(in_message_pump, 0);
}

TEST_F(MessagePump, CloseRequestsSetQuit) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    Pump();
    EXPECT_EQ(quit_requested, 1);
    EXPECT_NE(Id(), 0u); // the window stays until the shut-down

    // Cleared so that the second half cannot pass on the first close request.
    quit_requested = 0;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    Pump();
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(MessagePump, LeavingAndComingBackRewritesThePause) {
    // Coming back sets the pause to 0 and leaving sets it to 1, whatever was there before. The
    // menu's bit 4 is therefore lost on the first gain of focus.
    app_paused = 4; // paused from the menu
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(app_paused, 0);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
    EXPECT_EQ(app_paused, 1);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Pump();
    EXPECT_EQ(app_paused, 0);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Pump();
}

TEST_F(MessagePump, ScreenSaverIsRefusedBeforeTheDeadlineAndClearedAfterThePass) {
    FreezeClock();
    SetNow(1000);
    InitIdleDeadlines();
    const struct {
        uint32_t command;
        uint32_t now;
        uint8_t request;
    } cases[] = {
        {SC_SCREENSAVE, 1000 + 299999, 0},
        {SC_SCREENSAVE, 1000 + 300000, 1},
        {SC_MONITORPOWER | 2, 1000 + 599999, 0},
        {SC_MONITORPOWER | 2, 1000 + 600000, 1},
    };
    // The window procedure is called directly, because a pump would act on the request and clear
    // it before it could be read. The screen saver is let through 300000 ms after the deadlines
    // were set and the monitor switch-off after 600000, each refused one millisecond earlier.
    for (const auto& c : cases) {
        SetNow(c.now);
        minimise_request = 0;
        MainWindowProc(Id(), WM_SYSCOMMAND, c.command, 0);
        EXPECT_EQ(minimise_request, c.request) << std::hex << c.command << std::dec << " at " << c.now;
    }
    // Through the pump the request is acted on after the messages (the wait
    // ends at the next paint, sent here from the periodic callback), then cleared.
    HostSetTimeSource(nullptr);
    StartMillisecondClock();
    screensaver_deadline = 0;
    SetPeriodicCallback(1, [](uint32_t, uint32_t) { PostToWindow(WM_PAINT); }, true);
    PostToWindow(WM_SYSCOMMAND, SC_SCREENSAVE);
    Pump();
    EXPECT_EQ(minimise_request, 0);
}

TEST_F(MessagePump, WaitDropsQueuedMessagesAndEndsOnTheAwaitedOne) {
    input_suspended = 1;
    PostToWindow(WM_CHAR, 'x');
    PostToWindow(WM_SYSCOMMAND, SC_MINIMIZE);
    PostToWindow(WM_ACTIVATEAPP, 0, 0, true); // sent by the desktop: still handled
    PostToWindow(WM_KEYDOWN, 0x41, 1);
    PostToWindow(WM_SYSCOMMAND, SC_RESTORE | 2);
    PostToWindow(WM_CHAR, 'y');
    // The mask 0xFFF0 takes off the low four bits, so SC_RESTORE | 2 is accepted as SC_RESTORE.
    // The minimise command before it is the same message but does not match, and is dropped with
    // the 'x'.
    WaitForWindowMessage(WM_SYSCOMMAND, SC_RESTORE, 0xFFF0, 0, 0, false);
    EXPECT_EQ(TakeChars(), "");
    EXPECT_EQ(app_paused, 1);
    // The keyboard hook saw the key as it was taken off the queue.
    EXPECT_EQ(TakeKeyEvents(), std::vector<uint16_t>{0x8041});
    // What came after the awaited message is still queued.
    input_suspended = 0;
    Pump();
    EXPECT_EQ(TakeChars(), "y");
}

TEST_F(MessagePump, CloseDuringAWaitIsKept) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // The wait is for a paint, yet the close request that turns up meanwhile must still be
    // recorded.
    WaitForWindowMessage(WM_PAINT, 0, 0, 0, 0, false);
    EXPECT_EQ(quit_requested, 1);
}

TEST_F(MessagePump, WaitUntilRestoredEndsWhenTheWindowIsNotMinimised) {
    // Nothing is posted, so the last argument has to end the wait by itself. Returning at all is
    // the result; a failure would show as a test that hangs.
    WaitForWindowMessage(WM_SYSCOMMAND, SC_RESTORE, 0xFFF0, 0, 0, true);
    SUCCEED();
}

} // namespace
