// The local players' views on the screen and the light cells behind them.
#include "render/render.h"

int32_t viewport_width = 0;
int32_t viewport_height = 0;
int32_t view_inset = 0;
int32_t local_player_count = 1;
uint8_t light_grid_store[kLightGridRows * kLightGridPitch];
