/*
 * Defines the shared tick counter, which starts at zero.
 */
#include "platform/game_units.h"

// Signed, so differences between two tick values can be negative.
int32_t game_ticks = 0;
