// The drawing of the local players' views, shared by their topics: the HUD,
// the player messages it draws, and the screens that replace or overlay a
// view (respawn wait, level-end tally, round over).
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/records.h"

// The HUD's two layouts, chosen by the view's clip width.
struct HudLayout {
    int32_t text_font;  // T
    int32_t big_font;   // B
    int32_t margin;     // m
    int32_t shift;      // s
    bool large;
};
// The small layout up to 400 pixels, else the large one (fonts as animation numbers).
HudLayout HudLayoutFor(int32_t view_width);

// The HUD of the player's view (render_target is the view).
void f_ingame_draw_hud(int player);
// The message pass of the HUD: ages the four slots by dt clock ticks and draws them.
void DrawPlayerMessages(int player, int32_t dt, const HudLayout& layout);
// Whether a level text (a sign's) is on the player's view now.
bool LevelTextShowing(int player);

void DrawRespawnWait(int player);
void DrawLevelEndTally(int player);
void DrawRoundOverScreen(int player);
void DrawRoundResult(int player);
// What the round's result screen decides for a player whose view is not
// drawn (a minimised server): the level end and the server's level change.
void DecideUnseenRoundResult(int player);

// Frame k of animation offset of a set, counted round the animation's frames
// (a negative k counts as its value modulo the count); 0 when the set is not
// loaded or the animation has no frames.
int32_t SetAnimFrame(int set, int32_t offset, int32_t k);
// The animation number of a set's animation; 0 when the set is not loaded
// or the offset is negative.
int32_t LoadedSetAnim(int set, int32_t offset);
// The player's face animation offset in FACES for its form.
int32_t FaceAnimOffset(int32_t form);
// A player's remap mode for DrawFrameNow: player - 256 while any fur colour is set, else 0 (plain).
int32_t PlayerRemapMode(int player);
// The player's frame drawn at its place in its own view, not mirrored, through its remap.
void DrawPlayerInView(int player);
// A fixed-size name field read to its NUL or its end.
void CopyName(char* out, const char* name, int32_t field_size);
// A race time of t ticks as "%2u:%02u:%02u" (minutes, seconds, hundredths).
void FormatLapTime(char* out, size_t size, int32_t t);
// The tally's counting sound plays on phase 0 of 0..3.
extern int32_t tally_sound_phase;

// Whether a remote player's updates keep coming, so that the view draws it
// steadily instead of blinking (net/; program/game_calls.cpp sets it).
extern bool (*remote_player_fresh)(const Player& p);
