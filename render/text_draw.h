// Text in the game's fonts.
#pragma once
#include <cstdint>

// x alignment codes: up to 0x4000 the left edge; up to 0xFFFF centred on the
// view's centre + (x - 0x8000); above, the right end at wSrc - (x - 0x10000).
constexpr int32_t kTextCentred = 0x8000;
constexpr int32_t kTextRightAligned = 0x10000;
// In-string bytes: 167 + digit sets the letter spacing to 48 - digit code,
// '|' steps the colour-offset cycle, '#' first is not drawn (in wave text it
// starts colour cycling), '@' is a new line of wave text.
constexpr uint8_t kTextSpacingCode = 167;

// A font is an animation: glyph of code ch is its frame ch - 32. y is 10
// pixels below the glyph origin line. Returns the x after the last glyph.
int32_t DrawText(int32_t x, int32_t y, const char* text, int32_t font);
void DrawTextColourMapped(int32_t x, int32_t y, const char* text, int32_t font);
void DrawTextColourOffset(int32_t x, int32_t y, const char* text, int32_t offset, int32_t font);
// Leftwards from x, last character first; no alignment, no control bytes.
void DrawTextRightToLeft(int32_t x, int32_t y, const char* text, int32_t font);
void DrawBobbingText(int32_t x, int32_t y, int32_t phase, int32_t divisor, const char* text, int32_t font);
void DrawWaveText(int32_t x, int32_t y, int32_t phase, int32_t divisor, const char* text, int32_t font);
// Name tags: glyphs queued on layer 0 at a 16.16 world position; negative x centres.
void QueueWorldText(int32_t x, int32_t y, const char* text, int32_t font);
// Where QueueWorldText queues its glyphs: the sprite list's submitter, which
// places them in the local players' views (SubmitSprite, game/local_views.h).
// program/render_hooks.cpp points the entry there; null queues nothing.
struct WorldTextHooks {
    void (*submit_sprite)(int32_t x, int32_t y, int32_t layer, int32_t direction, int32_t command,
                          int32_t parameter, int32_t frame);
};
extern WorldTextHooks world_text_hooks;
// Sees every text call above (its name, position, text and font) before it
// draws; tests and the simulator record through it. Null: nothing watches.
using TextCallObserver = void (*)(const char* call, int32_t x, int32_t y, const char* text, int32_t font);
extern TextCallObserver text_call_observer;
// The most rows any glyph of the font reaches below the text's y (its
// descenders and rim): what a text set near the screen's bottom must leave.
int32_t FontRowsBelow(int32_t font);
// A level text, t from -420 up to -1.
void DrawHudLevelText(int32_t t, int32_t slot);
