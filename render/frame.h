// Locking, presenting and clearing a frame.
#pragma once
#include <cstdint>

// How the last lock was taken: 0 none (or it failed), 1 the back buffer,
// 2 work surface 0 of the full screen, 3 work surface 0 of any other display.
extern int32_t frame_lock_mode;
// 1 from the beginning to the end of a menu frame.
extern int32_t menu_frame_active;
// Palette index ClearScreenAndFlip fills with.
extern uint8_t screen_fill_colour;

// Per frame: f_lock_surfaces, draw into render_target (whose pixels and pitch
// are valid only until the unlock), f_unlock_surfaces, f_do_blit_flip. A frame
// that cannot be locked is not drawn.
bool f_lock_surfaces();
bool f_unlock_surfaces();
void f_do_blit_flip();
void ClearScreenAndFlip();
