// The state dump of network test runs: with PELL2_TEST_DUMP=<file> the game
// appends, as text, what a multi-process test checks of each copy: the
// players in use, the console, the live gems, why the network ended and the
// login state, and the figures the load test tables: the time of the game
// loop's passes, when the last game loop started, the traffic and the longest
// run of missed datagrams. Nothing is written without the variable.
#pragma once
#include <cstdint>
#include <string>

// Reads PELL2_TEST_DUMP and hooks the script's dump and players lines; the
// exit's dump follows by itself. Called once at the program's start.
void StartTestDump();
// Appends a dump block headed "dump <when>" (nothing without the variable).
void WriteTestDump(const char* when);
// The dump's text: the players, the console, the gems, the network's ending
// and the load test's figures.
std::string TestDumpText(const char* when);
// Clears the load test's figures and times the game loop's passes from now
// on, through game_loop_observer (StartTestDump does it when the dump is on).
void StartRunFigures();
// Players whose network state is joined (the script's players line).
uint32_t PlayersInGame();
