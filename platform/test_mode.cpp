// Scripted test runs: the input script, the stepped clock, the timed quit and
// the screen trace, all switched on by the PELL2_TEST_* environment variables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "host/host_display.h"
#include "host/host_net.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/message_pump.h"
#include "platform/test_mode.h"

uint8_t test_mode = 0;
uint32_t test_drop_datagrams = 0;
uint8_t test_ignore_client = 0;

namespace {

uint8_t exit_after_set = 0;
uint8_t exit_after_done = 0;
uint32_t exit_after_ms = 0;

[[noreturn]] void StopTestRun(const char* text) {
    char line[300];
    snprintf(line, sizeof line, "TEST: %s\n", text);
    HostRawWrite(2, line, strlen(line));
    HostExitProcess(2);
}

const char* Variable(const char* name) {
    const char* value = getenv(name);
    return value && *value ? value : nullptr;
}

// "step" or "step:<ms>" with 1 to 60000 ms a step; 0 for anything else.
uint32_t ClockStep(const char* clock) {
    if (strcmp(clock, "step") == 0) return 1;
    if (strncmp(clock, "step:", 5) != 0 || clock[5] < '0' || clock[5] > '9') return 0;
    char* end = nullptr;
    const unsigned long ms = strtoul(clock + 5, &end, 10);
    return *end || ms > 60000 ? 0 : static_cast<uint32_t>(ms);
}

// A whole number from first to last, for the fault switches.
uint32_t SwitchNumber(const char* name, const char* text, uint32_t first, uint32_t last) {
    char* end = nullptr;
    const unsigned long n = strtoul(text, &end, 10);
    if (*end || text[0] < '0' || text[0] > '9' || n < first || n > last) {
        char reason[120];
        snprintf(reason, sizeof reason, "%s must be a number from %u to %u", name, first, last);
        StopTestRun(reason);
    }
    return static_cast<uint32_t>(n);
}

} // namespace

void StartTestMode() {
    const char* clock = Variable("PELL2_TEST_CLOCK");
    const char* script = Variable("PELL2_TEST_SCRIPT");
    const char* exit_after = Variable("PELL2_TEST_EXIT_AFTER_MS");
    const char* last_frame = Variable("PELL2_TEST_LAST_FRAME");
    const char* drop = Variable("PELL2_TEST_DROP_DATAGRAMS");
    const char* ignore = Variable("PELL2_TEST_IGNORE_CLIENT");
    test_mode = clock || script || exit_after || last_frame || drop || ignore ? 1 : 0;
    exit_after_set = exit_after_done = 0;
    // 1 would drop every datagram, and client 0 is the host's own players.
    test_drop_datagrams = drop ? SwitchNumber("PELL2_TEST_DROP_DATAGRAMS", drop, 2, 1000000) : 0;
    test_ignore_client = ignore ? static_cast<uint8_t>(SwitchNumber("PELL2_TEST_IGNORE_CLIENT", ignore, 1, 15)) : 0;
    if (clock) {
        const uint32_t step = ClockStep(clock);
        if (step == 0) StopTestRun("PELL2_TEST_CLOCK must be \"step\" or \"step:<ms>\" (1 to 60000 ms)");
        HostUseSteppedClock(step);
    }
    HostKeepLastFrame(last_frame);
    if (exit_after) {
        char* end = nullptr;
        const unsigned long ms = strtoul(exit_after, &end, 10);
        if (*end || exit_after[0] == '-' || ms > 0xFFFFFFFFul)
            StopTestRun("PELL2_TEST_EXIT_AFTER_MS must be a count of milliseconds");
        exit_after_ms = static_cast<uint32_t>(ms);
        exit_after_set = 1;
    }
    // Faults on the network's datagrams hold for the whole run, test mode or not.
    const char* net_faults = Variable("PELL2_NET_FAULTS");
    HostNetFaults faults = {};
    char why[160];
    if (net_faults && !HostNetParseFaults(net_faults, &faults, why, sizeof why)) {
        char reason[200];
        snprintf(reason, sizeof reason, "PELL2_NET_FAULTS: %s", why);
        StopTestRun(reason);
    }
    HostNetSetFaults(net_faults ? &faults : nullptr);
    // The script reports its own faults.
    if (script && !HostLoadTestScript(script)) HostExitProcess(2);
}

void TestModePumpPass() {
    if (!test_mode) return;
    HostStepSteppedClock();
    if (exit_after_set && !exit_after_done && f_ms_since_start() >= exit_after_ms) {
        exit_after_done = 1;
        quit_requested = 1;
    }
    HostTestScriptPumpPass();
}

void TestModeFramePresented() {
    if (test_mode) HostTestScriptFramePresented();
}

void TraceTestScreen(const char* name) {
    if (!test_mode) return;
    f_log_msg("TEST: screen %s", name);
    HostTestScriptScreenEntered(name);
}
