// Water below the level's water line.
#pragma once
#include <cstdint>

// Four sine periods for the water's waves; entry 0 is 63 until built.
extern int32_t water_wave[1024];
// Per palette index, half the water colour (177..239) it is drawn as; rebuilt
// when 64 - the view's ambient level differs from water_remap_key.
extern uint8_t water_remap[256];
extern int32_t water_remap_key;
// Light blue to dark blue, the 16-bit colour in both halves.
extern uint32_t water_tint16[64];
// Everything drawn below the water line (16.16 world y) in a view whose
// camera is at (camera_x, camera_y), darkened by the view's ambient light
// level (DrawWater, game/effect_drawing.h, gives the player's).
void DrawWaterBelow(int32_t water_level, int32_t camera_x, int32_t camera_y, int32_t light_level);
