// One local player's view of the frame: the level with its sprites, water,
// lighting and HUD, or the screen that replaces it; then the dividers of a
// split screen and the yes/no prompt over the whole frame.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/light_sources.h"
#include "game/views.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// f_ingame_draw narrows the shared render_target to one player's inset view, picks the screen to
// draw there, and puts the size and pixel pointer back at the end. The helpers above it take their
// measurements from the narrowed target, so they have to run between those two steps.
// DrawSplitDividers and DrawConfirmPrompt measure the target as they find it and need it to be the
// whole frame.
constexpr int32_t kOutText = 143, kWaitText = 58, kPromptText = 110, kYesText = 111, kNoText = 112;
constexpr int32_t kModeNameTexts[3] = {38, 39, 40}; // battle, race, treasure hunt

// A bad index or a missing entry gives an empty text, so the result can be passed on without a
// null check.
const char* Text(int index) {
    const char* t = index >= 0 && index < static_cast<int>(kLanguageTextCount) ? language_strings[index] : nullptr;
    return t ? t : "";
}

int32_t Font(int32_t k) { return static_cast<int32_t>(anim_set_first[anim_set::FONT]) + k; }

void DrawOutOfGame(int player) {
    const Player& p = players[player];
    FillScreen(0);
    DrawWaveText(kTextCentred, 20, WrapMul(game_ticks, 16), 0x4000, Text(kOutText), Font(0));
    DrawFrameNow(WrapSub(p.x, p.camera_x) >> 16, WrapSub(p.y, p.camera_y) >> 16, p.direction, player - 256, p.frame);
    if (level_exit_code & 0x8000) DrawText(kTextCentred, render_target.hSrc - 12, Text(kWaitText), Font(1));
}

void DrawLevelView(int player) {
    Player& p = players[player];
    // The tile drawer takes view_inset off the rectangle it gets; the render
    // target is the inset view already, so the rectangle gives the inset back.
    const int32_t b = view_inset;
    // With an inset of 32 and a 608 by 464 view this gives -16, -8, 624, 472: 32 wider and 16
    // taller than the view.
    const ViewRect rect{-(b / 2), -(b / 4), -(b / 2) + render_target.wSrc + b, -(b / 4) + render_target.hSrc + b / 2};
    ComputeLayerPositions(player, p.camera_x, p.camera_y, ViewRect{0, 0, render_target.wSrc, render_target.hSrc});
    DrawTileLayers(player, rect);
    if (LevelHasWater()) DrawWater(player);
    DrawViewLighting(player);
    // The HUD comes last so that water and lighting do not cover it.
    f_ingame_draw_hud(player);
}

} // namespace

void f_ingame_draw(int player) {
    // Keeps the index within 0..31; 32 would wrap to player 0.
    player &= 31;
    Player& p = players[player];
    const RenderTarget saved = render_target;
    SelectSpriteBlitters(bits_per_pixel);

    const int32_t b = view_inset;
    p.viewport[0] = p.viewport[2] + b / 2;
    p.viewport[1] = p.viewport[3] + b / 4;
    render_target.wSrc = viewport_width - b;
    // The height is rounded down to an even number: 101 rows without an inset become 100.
    render_target.hSrc = (viewport_height - b / 2) & ~1;
    if (render_target.wSrc < 0) render_target.wSrc = 0;
    if (render_target.hSrc < 0) render_target.hSrc = 0;
    // Moves the origin to the inset corner, rows by pitch and columns by pixel_shift. The offset
    // is relative to the whole frame, so the old pointer must be restored before the next view is
    // drawn.
    if (render_target.pixels)
        render_target.pixels += static_cast<ptrdiff_t>(p.viewport[1]) * render_target.pitch +
                                (static_cast<ptrdiff_t>(p.viewport[0]) << pixel_shift);

    if (p.respawn_wait != 0) {
        DrawRespawnWait(player);
    } else if (p.lives < 0 && game_mode != kSinglePlayerMode) {
        DrawOutOfGame(player);
    } else {
        // For finished_ticks 1 to 69 the round-over screen is drawn over the level; from 70 on it
        // stands alone.
        if (level_state.level_end_counter < 0x8000 && p.finished_ticks < 70) DrawLevelView(player);
        if (p.finished_ticks != 0) DrawRoundOverScreen(player);
    }
    if ((game_mode == kSinglePlayerMode || game_mode == kCooperativeMode) && level_state.level_end_counter != 0)
        DrawLevelEndTally(player);

    // Leaving the function before this point would make the next view start inside this one.
    render_target.wSrc = saved.wSrc;
    render_target.hSrc = saved.hSrc;
    render_target.pixels = saved.pixels;
}

void DrawSplitDividers() {
    RenderTarget& t = render_target;
    if (!t.pixels) return;
    const int32_t n = local_player_count;
    bool vertical = false, horizontal = false;
    // Two players get one divider, chosen by split_vertical; three or more get both, and one gets
    // none.
    if (n == 2) {
        vertical = level_state.split_vertical == 1;
        horizontal = level_state.split_vertical == 0;
    } else if (n >= 3) {
        vertical = horizontal = true;
    }
    const int32_t bytes = bits_per_pixel / 8;
    if (vertical) {
        int32_t x = t.wSrc / 2 - 2;
        // At 16 bits the middle is first made even: a width of 642 gives 320 - 2 = 318, not 319.
        if (bits_per_pixel == 16) x = (t.wSrc / 2 & ~1) - 2;
        // The four-pixel bar is cut to the row, so a narrow target is not written outside its
        // width.
        int32_t from = x < 0 ? 0 : x, to = x + 4 > t.wSrc ? t.wSrc : x + 4;
        for (int32_t row = 0; row < t.hSrc && from < to; ++row)
            memset(t.pixels + static_cast<ptrdiff_t>(row) * t.pitch + from * bytes, 0, static_cast<size_t>(to - from) * bytes);
    }
    if (horizontal)
        for (int32_t row = viewport_height; row < viewport_height + 2; ++row)
            if (row >= 0 && row < t.hSrc)
                memset(t.pixels + static_cast<ptrdiff_t>(row) * t.pitch, 0, static_cast<size_t>(t.wSrc) * bytes);
    // Three views leave one quarter free, which gets the mode's name.
    if (n == 3) {
        SelectSpriteBlitters(bits_per_pixel);
        const int32_t picture = SetAnimFrame(anim_set::FONT, 3, 0);
        if (picture > 0 && frame_table[picture].image)
            sprite_blitters[kBlitPlain](frame_table[picture].image, t.wSrc / 2, t.hSrc / 2, 0);
        if (game_mode >= kBattleMode && game_mode <= kTreasureHuntMode)
            DrawText(kTextCentred + t.wSrc / 4, t.hSrc - 16, Text(kModeNameTexts[game_mode - kBattleMode]), Font(1));
    }
}

void DrawConfirmPrompt() {
    const int32_t h = render_target.hSrc, w = render_target.wSrc;
    DrawText(kTextCentred, h / 2 - 16, Text(kPromptText), Font(0));
    // Zero and negative values select yes, 1 and above no.
    const bool yes_selected = confirm_prompt < 1;
    const int32_t xs[2] = {kTextCentred - w / 8, kTextCentred + w / 8};
    const int texts[2] = {kYesText, kNoText};
    for (int i = 0; i < 2; ++i) {
        if ((i == 0) == yes_selected) {
            char upper[44];
            // The capitals are made in a copy, leaving the language table unchanged; 43 characters
            // leave room for the NUL.
            snprintf(upper, sizeof upper, "%.43s", Text(texts[i]));
            for (char* c = upper; *c; ++c) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
            DrawText(xs[i], h / 2 + 16, upper, Font(0));
        } else {
            DrawText(xs[i], h / 2 + 16, Text(texts[i]), Font(1));
        }
    }
}
