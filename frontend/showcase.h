// The engine showcase: until the game's own menus and play sequence exist, the
// main program shows a demo level scrolling, lit, with water and particles,
// while the level's tune plays.
#pragma once
#include <cstdint>

#include "resources/resources.h"

// The level shown when the command line names none.
constexpr char kShowcaseLevel[] = "Demo1";

struct ShowcaseOptions {
    // Level frames to show before the program ends by itself; -1 until Esc or
    // the window closes, 0 ends right after the start-up, before any film.
    int32_t frame_limit = -1;
    // A level named on the command line is shown at once, without the films.
    char level[kLevelNameBufferSize] = {};
};

// Reads the showcase's options from command_line and cuts "-frames=<n>" (any
// case) out of it, so the game's own parser never sees it. A malformed count
// is left in the line and ignored.
ShowcaseOptions TakeShowcaseOptions();

// Loads the level (with its tileset, texts and music) the way a level starts,
// and shows it until Esc, the window closing or the frame limit.
void RunShowcase(const char* level, int32_t frame_limit);
