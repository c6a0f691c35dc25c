// The state dump of network test runs: with PELL2_TEST_DUMP=<file> the game
// appends, as text, what a multi-process test checks of each copy: the
// players in use, the console, the live gems, why the network ended and the
// login state. Nothing is written without the variable.
#pragma once
#include <cstdint>
#include <string>

// Reads PELL2_TEST_DUMP and hooks the script's dump and players lines; the
// exit's dump follows by itself. Called once at the program's start.
void StartTestDump();
// Appends a dump block headed "dump <when>" (nothing without the variable).
void WriteTestDump(const char* when);
// The dump's text: the players, the console, the gems, the network's ending.
std::string TestDumpText(const char* when);
// Players whose network state is joined (the script's players line).
uint32_t PlayersInGame();
