// The load/save screen's state that outlives one frame.
#pragma once
#include <cstdint>

// The screen's buffer from memory pool 1: thumbnail, header, slot names and,
// in a running game, the game's palette and colour tables.
constexpr uint32_t kSaveScreenBufferSize = 119936;

// The highlighted position: slots 0 to 4, 5 the leave item. Kept between
// two openings of the screen.
extern int32_t load_save_position;
// What the thumbnail area holds: a position 0 to 5, or -1 for the preview of
// the running game.
extern int32_t shown_thumbnail;

// One frame of the screen; typing non-zero while a slot's name is typed.
void f_draw_load_menu(int32_t typing);
