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

// The showcase's level start and view drawing on their own, for measuring a
// frame outside the loop. The start loads the level as RunShowcase does and
// sets its scene up: player 0's view laid out on render_target (which must be
// set), the water, the lights.
void StartShowcaseScene(const char* level);
// Player record view's view of the started scene into render_target, as every
// showcase frame draws it: the layers with their sprites and the particles,
// the water, the lighting and the level texts.
void DrawShowcaseSceneView(int view);
