// The recorded demos of the main menu's attract cycle: scripted input played
// through the game loop headless (pell2-sim's run with --record), so every
// file holds the input words the game itself stored while it played.
#pragma once
#include <cstdint>
#include <string>

struct DemoMacro {
    const char* level;  // in the set's folder
    const char* macro;  // what the recording writes: the level's name in capitals, ".W7M"
    int32_t ticks;      // the length of the recording, 70 a second
    std::string (*input)(); // pell2-sim --input lines, ';' apart
    // What the play shows, held by the tests: at least this score, no life
    // lost, and the hero as far right as this column but short of the exit.
    int32_t least_score;
    int32_t reach_column;
};
extern const DemoMacro kDemoMacros[];
extern const size_t kDemoMacroCount;

// Plays each script on its level of the set in folder (written before) and
// leaves the macros there.
bool WriteDemoMacros(const std::string& folder, std::string* error);
