// The local players' views on the screen and the light cells behind them.
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/viewports.h"

int32_t viewport_width = 0;
int32_t viewport_height = 0;
int32_t view_inset = 0;
int32_t local_player_count = 1;
uint8_t light_grid_store[kLightGridRows * kLightGridPitch];
