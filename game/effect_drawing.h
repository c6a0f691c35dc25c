// The renderer's effects as the game draws them: each reads the records of
// its player, object or level and hands the renderer's drawers plain values
// (positions in view pixels, sizes, ticks). The renderer reaches the
// sprite-list commands among them through sprite_command_hooks.
#pragma once
#include <cstdint>

// Rebuilds player_remap[player] from the player's fur colours (team colours
// forced in capture the flag, and written back to the player).
void BuildPlayerColourRemap(int player);
// Once per drawn frame: the palette effect of player 0, in single-player
// games with 8-bit drawing only.
void StepPaletteEffect();

// Views and players are player record numbers; layer 3 is the front half of
// the ring and the ripple, any other layer the back half.
void DrawPlayerTrail(int32_t view, int32_t player);
void DrawPlayerLens(int32_t view, int32_t player);
void DrawPlayerRing(int32_t view, int32_t player, int32_t layer);
void DrawPlayerRipple(int32_t view, int32_t player, int32_t layer);
// The hanging vine of the object in slot, from its origin (x, y) in view pixels.
void DrawBentColumn(int32_t x, int32_t y, int32_t slot);
// Everything drawn below level_state.water_level in view player's view.
void DrawWater(int32_t view_player);
// The level's centre message, t ticks after it started (drawn for 1..280).
void DrawHudCentreMessage(int32_t t);

// Bursts the current frame of the object in slot into pixels: mode 0 pixel
// blocks, mode 2 faster ones, mode 1 falling fire dots; other modes nothing.
void ExplodeFrameToPixels(int32_t slot, int32_t mode);
// Once per game tick: moves every particle through the level and frees the
// ones no view drew since the last update, if a view was drawn.
void UpdateParticles();
// Every particle into the view of local player record view (render_target is
// that view); the sprite-list drawing calls it after layer 3.
void DrawParticles(int32_t view);

// Points the sprite-list drawer's hooks for commands 3, 4, 6 to 9 and 13 at
// the routines above and the renderer's, and its particle hook at DrawParticles.
void InstallSpriteEffectHooks();
