/*
 * Gives the renderer's per-player effects their storage.
 */
#include "render/view_effects.h"

// Starts zeroed, so no palette effect or wobble runs.
PlayerViewEffects player_view_effects[kMaxPlayers];
