// Scripted test runs and the faults a load test puts into a server.
#pragma once
#include <cstdint>

// 1 when a PELL2_TEST_* variable is set: PELL2_TEST_SCRIPT names an input
// script, PELL2_TEST_CLOCK=step steps the clock (1 ms per pump pass and per
// vertical-blank wait, sleeps add their time without sleeping; step:<ms>
// moves it <ms> a step), PELL2_TEST_EXIT_AFTER_MS=n sets quit_requested once
// n ms have passed, PELL2_TEST_LAST_FRAME=<file> keeps the last presented
// frame and writes it to the file at exit.
extern uint8_t test_mode;
// Faults a load test puts into a server, to prove that its checks catch them:
// PELL2_TEST_DROP_DATAGRAMS=n drops every n-th datagram the server reads (0:
// none), PELL2_TEST_IGNORE_CLIENT=n makes it neither read from nor send to its
// client n once that client plays (0: none).
extern uint32_t test_drop_datagrams;
extern uint8_t test_ignore_client;
// PELL2_NET_FAULTS (the text of HostNetParseFaults, host/host_net.h) puts
// the datagram fault stage under the network, test mode or not.
// Reads the variables at the entry, before the clock starts; a bad value or
// script line ends the process with code 2 and the reason on stderr.
void StartTestMode();
// The pump, the frame present and the screen loops report here.
void TestModePumpPass();
void TestModeFramePresented();
// In test mode logs "TEST: screen <name>" and tells the script that screen was entered.
void TraceTestScreen(const char* name);
