// The head-up display of a local player's view: messages, score, weapon and
// ammunition, energy, lives, the game mode's counters, the sugar-rush and
// shield countdowns, a boss's energy bar and the debug lines.
#include <cstdio>
#include <cstring>

#include "game/anim_frames.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/views.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

namespace {

// Draws one player's overlay on the current render target. f_ingame_draw_hud derives a layout from
// the target's width, then calls the parts in a fixed order, with the game mode deciding which
// counters appear. Icons go through SetAnimFrame, which turns a set, an offset and a running count
// into a frame number, with 0 meaning there is none. Drawing also changes the player: the shown
// score, the lap times, the race finish mark and the boss bar's slide advance here, so they move
// per draw and not per game tick.
constexpr int32_t kSignText = 279, kTreasureDoneText = 128, kRaceReadyText = 114;
constexpr int32_t kBattleText = 127, kLapText = 131, kSugarRushText = 144, kTeamTexts[2] = {295, 296};

// Weapon icons (AMMO set unless noted) for weapons 0..8, powered and plain;
// weapon 9 has none.
struct WeaponIcon {
    int set;
    int32_t powered, plain;
};
// Indexed by weapon number, so the order of the entries matters. The counts are offsets within the
// set, not frame numbers.
constexpr WeaponIcon kWeaponIcons[9] = {
    {anim_set::AMMO, 18, 18}, // weapon 0 is special-cased below
    {anim_set::AMMO, 24, 25}, {anim_set::AMMO, 28, 29}, {anim_set::AMMO, 33, 34}, {anim_set::AMMO, 48, 49},
    {anim_set::AMMO, 56, 57}, {anim_set::AMMO, 59, 59}, {anim_set::AMMO, 61, 62}, {anim_set::AMMO, 67, 68},
};

// Gives an empty text for a bad index or a missing string, so callers can pass the result on
// without a null test.
const char* Text(int index) {
    const char* t = index >= 0 && index < static_cast<int>(kLanguageTextCount) ? language_strings[index] : nullptr;
    return t ? t : "";
}

// Gives an animation number for the text routines, not a frame number as SetAnimFrame does.
int32_t Font(int32_t k) { return static_cast<int32_t>(anim_set_first[anim_set::FONT]) + k; }

// A frame drawn with the plain blitter, its top-left corner at (x, y).
void BlitPlain(int32_t frame, int32_t x, int32_t y) {
    // Frame 0 is the "no frame" result of SetAnimFrame, so it is dropped here. The bounds must be
    // tested before the table is read.
    if (frame < 1 || frame >= static_cast<int32_t>(kFrameSlots) || !frame_table[frame].image) return;
    sprite_blitters[kBlitPlain](frame_table[frame].image, x, y, 0);
}

void DrawAttractSign(const HudLayout& l) {
    // The count picks frame 0 for narrow views and frame 1 for large ones; the text then sits 18
    // or 36 pixels above the bottom.
    const int32_t frame = SetAnimFrame(anim_set::FONT, 3, l.large ? 1 : 0);
    BlitPlain(frame, 0, 0);
    DrawText(kTextCentred, render_target.hSrc - (18 << l.shift), Text(kSignText), l.big_font);
}

void DrawBossBar(Player& p) {
    const int32_t bar = SetAnimFrame(anim_set::BOSS, 0, 0);
    if (bar == 0) return;
    const AnimFrame& f = frame_table[bar];
    const int32_t x = render_target.wSrc / 2 + f.hot_x;
    // A negative value is a vertical offset instead of an object slot: the empty bar moves up one
    // pixel per draw, from -1 to -2 and so on, until it has left the view.
    if (p.boss_bar < 0) {
        BlitPlain(bar, x, p.boss_bar + 4 + f.hot_y);
        p.boss_bar = WrapSub(p.boss_bar, 1);
        return;
    }
    // From here boss_bar is used as an index into objects, so slot 0 and slots at or past the high
    // water mark are refused.
    if (!objects || p.boss_bar < 1 || p.boss_bar >= object_high_water) return;
    BlitPlain(bar, x, f.hot_y + 4);
    const GameObject& boss = objects[p.boss_bar];
    const int32_t max = ObjectTypeTable[boss.type].energy;
    // The fill picture is expected in the frame right after the bar's. The test on max also keeps
    // the division below from dividing by 0.
    const int32_t fill = bar + 1;
    if (max <= 0 || fill >= static_cast<int32_t>(kFrameSlots)) return;
    const AnimFrame& ff = frame_table[fill];
    const int32_t fx = render_target.wSrc / 2 + ff.hot_x;
    // The fill shows as many of its 140 pixels as the boss has energy left.
    const int32_t saved = render_target.wSrc;
    // With 25 of 50 energy the edge lies 25 * 140 / 50 = 70 pixels right of the fill's left side.
    // Both clamps keep it inside the view.
    int32_t clip = fx + boss.energy * 140 / max;
    if (clip < 0) clip = 0;
    if (clip > saved) clip = saved;
    // The target's width serves as the right clipping edge for this one blit. It must be put back,
    // since the parts drawn afterwards place themselves by it.
    render_target.wSrc = clip;
    BlitPlain(fill, fx, ff.hot_y + 4);
    render_target.wSrc = saved;
}

void DrawScore(Player& p, const HudLayout& l) {
    const int32_t gap = WrapSub(p.score, p.score_shown);
    // The shown score catches up in shrinking steps: a gap of 137 goes to 87, 37, 27, 17, 7, 5, 3,
    // 1 and then 0. A negative gap is closed at once.
    if (gap > 50) p.score_shown += 50;
    else if (gap > 10) p.score_shown += 10;
    else if (gap > 2) p.score_shown += 2;
    else p.score_shown = p.score;
    char text[24];
    snprintf(text, sizeof text, "%07i", p.score_shown);
    DrawText(4, 12, text, l.text_font);
}

void DrawWeapon(const Player& p, const HudLayout& l) {
    if (p.form == kFormFrog || p.form == kFormBird) return;
    // This range also guards the indexing of powered and ammo below.
    if (p.weapon < 0 || p.weapon > 9) return;
    const int32_t x = render_target.wSrc - (40 << l.shift), y = render_target.hSrc - 4 - l.margin;
    const bool powered = p.powered[p.weapon] != 0;
    // Weapon 9 keeps this 0, yet its ammunition text is still drawn.
    int32_t icon = 0;
    if (p.weapon == 0) {
        icon = powered ? SetAnimFrame(anim_set::AMMO, p.form == kFormRusk ? 19 : 18, game_ticks / 4)
                       : SetAnimFrame(anim_set::PICKUPS, p.form == kFormRusk ? 30 : 29, game_ticks / 4);
    } else if (p.weapon < 9) {
        const WeaponIcon& w = kWeaponIcons[p.weapon];
        icon = SetAnimFrame(w.set, powered ? w.powered : w.plain, game_ticks / 4);
    }
    DrawFrameNow(x - 8, y, 0, 0, icon);
    char text[24];
    // Weapon 0 shows no count. Weapon 5 counts 32 units of ammunition as one, so 100 units read as
    // 3 and 20 units as 0.
    if (p.weapon == 0) snprintf(text, sizeof text, "x^");
    else if (p.ammo[p.weapon] <= 0) snprintf(text, sizeof text, "x0");
    else snprintf(text, sizeof text, "x%u", static_cast<uint32_t>(p.weapon == 5 ? p.ammo[5] / 32 : p.ammo[p.weapon]));
    DrawText(x, y, text, l.text_font);
}

void DrawSugarRush(const Player& p) {
    if (p.sugar_rush == 0) return;
    // In the last 140 ticks the text blinks: of every 8 timer ticks it shows for 5 and hides for
    // 3.
    if (p.sugar_rush < 140 && (timer_ticks_prev & 7) >= 5) return;
    char text[100];
    const FormatArg args[] = {p.sugar_rush / kGameTicksPerSecond};
    FormatLanguageText(text, sizeof text, kSugarRushText, args, 1);
    DrawWaveText(kTextCentred, 20, WrapMul(game_ticks, 16), 0x4000, text, Font(0));
}

void DrawHearts(const Player& p) {
    if (game_mode == kRaceMode || game_mode == kTreasureHuntMode || p.energy <= 0) return;
    // With one energy left, the heart shows for two frames and hides for the next two.
    if (p.energy == 1 && (frames_drawn & 3) > 1) return;
    const bool alone = local_player_count == 1;
    // With one local player the row starts 80 pixels from the right edge and grows right, so five
    // hearts fit. In shared views it starts near the edge and grows left.
    int32_t x = alone ? render_target.wSrc - 80 : render_target.wSrc - 12;
    const int32_t step = alone ? 16 : -16;
    const int32_t frame = SetAnimFrame(anim_set::PICKUPS, 41, game_ticks / 4);
    for (int32_t i = 0; i < p.energy; ++i, x += step) DrawFrameNow(x, 8, 0, 0, frame);
}

void DrawLives(int player, const HudLayout& l) {
    const Player& p = players[player];
    const int32_t h = render_target.hSrc;
    // The remap mode recolours the face only if the player has fur colours set; otherwise it is 0.
    DrawFrameNow(0, h, 0, PlayerRemapMode(player), SetAnimFrame(anim_set::FACES, FaceAnimOffset(p.form), game_ticks / 6));
    char text[24];
    snprintf(text, sizeof text, "x%u", static_cast<uint32_t>(p.lives));
    DrawText(32, h - 4 - l.margin, text, l.text_font);
}

void DrawTreasureCounter(int player) {
    const Player& p = players[player];
    DrawFrameNow(10, 10, 0, 2, SetAnimFrame(anim_set::PICKUPS, 35, game_ticks / 4));
    // The banner and a sign's text share the top of the view: the banner
    // waits while the sign is read.
    if (p.pickup_counts[1] >= level_state.score_limit && !LevelTextShowing(player))
        DrawBobbingText(kTextCentred, 14, WrapMul(game_ticks, 16), 0x8000, Text(kTreasureDoneText), Font(0));
    // Gems and their target as the battle counter shows kills and theirs.
    char text[32];
    snprintf(text, sizeof text, "%u/%u", static_cast<uint32_t>(p.pickup_counts[1]),
             static_cast<uint32_t>(level_state.score_limit));
    // Position and font are fixed here and not taken from the layout, so the counter looks the
    // same in narrow and large views.
    DrawText(20, 12, text, Font(1));
}

void DrawRaceCounter(Player& p, const HudLayout& l) {
    // The ready text shows up to tick 139, then 3, 2 and 1 for 70 ticks each, and GO from 350 to
    // 419. The early return keeps lap times from being written during the countdown.
    if (game_ticks < 420) {
        const char* start = game_ticks < 140   ? Text(kRaceReadyText)
                            : game_ticks < 210 ? "3"
                            : game_ticks < 280 ? "2"
                            : game_ticks < 350 ? "1"
                                               : "GO";
        DrawText(kTextCentred, viewport_height / 2, start, l.big_font);
        return;
    }
    const int32_t laps = p.mode_score;
    // mode_score counts finished laps, so 0 is shown as lap 1. The upper limit also keeps the
    // write to round_stats at indices 0 to 4.
    if (laps >= 0 && laps < 5) {
        char text[100];
        const FormatArg args[] = {laps + 1};
        FormatLanguageText(text, sizeof text, kLapText, args, 1);
        DrawText(4, 12, text, l.text_font);
        const int32_t t = WrapSub(game_ticks, p.finish_tick);
        // Rewritten on each draw while the lap runs; when mode_score goes up, the last value
        // written stays as that lap's time.
        p.round_stats[laps] = t;
        char time[32];
        FormatLapTime(time, sizeof time, t);
        DrawText(4, (12 << l.shift) + 12, time, l.text_font);
    } else if (laps >= 5 && p.finished_ticks == 0) {
        // Set from 0 just once, so a finish count that is already running is not reset by later
        // draws.
        p.finished_ticks = 1;
    }
}

void DrawBattleCounter(const Player& p, const HudLayout& l) {
    char text[100];
    // The order matters: the language text takes the score as its first argument and the limit as
    // its second.
    const FormatArg args[] = {p.mode_score, level_state.score_limit};
    FormatLanguageText(text, sizeof text, kBattleText, args, 2);
    DrawText(4, 12, text, l.text_font);
}

void DrawFlagCounters(const HudLayout& l) {
    const int32_t s = l.shift, m = l.margin;
    // The second team's line drops from 24 to 48 in large views to clear the bigger font.
    const int32_t lines_y[2] = {12, 24 << s};
    const int32_t icons_y[2] = {m + 12, (24 << s) + m};
    // Bit 8 of the millisecond clock flips every 256 ms, so the carried flag is shown and hidden
    // for equal times.
    const bool blink_on = (f_ms_since_start() & 0x100) != 0;
    for (int line = 0; line < 2; ++line) {
        char text[100];
        const FormatArg args[] = {team_score[line], level_state.score_limit};
        FormatLanguageText(text, sizeof text, kTeamTexts[line], args, 2);
        DrawText(4, lines_y[line], text, l.text_font);
        const int own = line, other = 1 - line;
        int32_t x = l.large ? 150 : 100;
        // A flag at home shows; the other team's flag blinks beside it while carried.
        if (flag_holder[own] == 0) {
            DrawFrameNow(x, icons_y[line], 0, 0, SetAnimFrame(anim_set::FLAG, own == 0 ? 4 : 8, game_ticks / (own == 0 ? 8 : 4)));
            // Moves on only when the own flag was drawn; if it is away, the other team's flag
            // takes its place.
            x += 40;
        }
        if (flag_holder[other] != 0 && blink_on)
            DrawFrameNow(x, icons_y[line], 0, 0, SetAnimFrame(anim_set::FLAG, other == 0 ? 4 : 8, game_ticks / (other == 0 ? 8 : 4)));
    }
}

void DrawShieldTime(const Player& p) {
    if (p.shield_ticks <= 0 || p.shield == 0) return;
    // Adding a full second makes the count one above the whole seconds left, so it reads 1 during
    // the last second and does not reach 0 while the shield lasts.
    const int32_t seconds = (p.shield_ticks + kGameTicksPerSecond) / kGameTicksPerSecond;
    // In the last five seconds both number and icon are drawn on every other frame.
    if (seconds <= 5 && (frames_drawn & 1) == 0) return;
    const bool just_hit = p.blink < -140;
    // The text jitters between 14 and 17 after a hit and otherwise rests at 16.
    const int32_t y = just_hit ? 14 + static_cast<int32_t>(RandomDraw() & 3) : 16;
    char text[24];
    snprintf(text, sizeof text, "%u", static_cast<uint32_t>(seconds));
    DrawText(kTextCentred, y, text, Font(0));
    // The subtraction makes the animation run forward as the time drains. A time above 5600 gives
    // a negative count, which SetAnimFrame wraps into range.
    const int32_t icon = SetAnimFrame(anim_set::PICKUPS, 87, (5600 - p.shield_ticks) / 4);
    const int32_t x = render_target.wSrc / 2 - 28;
    if (just_hit) {
        // Gives 129 to 256, so the icon shakes between about half and full size.
        const int32_t scale = 256 - static_cast<int32_t>(RandomDraw() & 0x7F);
        // Scaling needs both the hook and a scratch buffer; if either is lacking, the icon is
        // drawn at normal size at the end.
        if (sprite_command_hooks.draw_scaled_picture) {
            if (auto* scratch = static_cast<uint8_t*>(memPoolReserve(0, 0x4000))) {
                // The hook takes a negative scale for 256ths of the frame's own size.
                sprite_command_hooks.draw_scaled_picture(x, y, icon, scratch, -scale);
                return;
            }
        }
    }
    DrawFrameNow(x, y, 0, 0, icon);
}

void DrawDebugLines(const Player& p, const HudLayout& l) {
    const int32_t w = render_target.wSrc, h = render_target.hSrc, font = Font(1);
    // Starts lower in capture the flag, where two team lines take up the top of the view.
    const int32_t L = game_mode == kCaptureTheFlagMode ? 48 << l.shift : 24 << l.shift;
    char text[100];
    CopyName(text, typed_text, sizeof typed_text);
    DrawText(0, h / 2, text, font);
    // Positions hold 16 fraction bits, and 5 more bits divide by the 32 px tile, so this prints
    // tiles: 100 px reads as 3.
    snprintf(text, sizeof text, "pos %i,%i", p.x >> 21, p.y >> 21);
    DrawText(0, L + 10, text, font);
    if (p.local != 1 && p.local != 0) return;
    CopyName(text, level_info.title, sizeof level_info.title);
    DrawText(0, L, text, font);
    uint32_t fps = f_get_fps();
    // Drawing faster than the game ticks is reported as the tick rate.
    if (fps > kGameTicksPerSecond) fps = kGameTicksPerSecond;
    snprintf(text, sizeof text, "fps %3u", fps);
    DrawText(w / 2, h - 30, text, font);
    snprintf(text, sizeof text, "%ux%u", static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    DrawText(w / 2, h - 20, text, font);
    snprintf(text, sizeof text, "%u bit color", static_cast<uint32_t>(bits_per_pixel));
    DrawText(w / 2, h - 10, text, font);
}

} // namespace

HudLayout HudLayoutFor(int32_t view_width) {
    // Width 400 still counts as narrow. Offsets written as n << shift double in wide views, so 40
    // becomes 80.
    if (view_width <= 400) return {Font(1), Font(0), 5, 0, false};
    return {Font(0), Font(2), 10, 1, true};
}

void FormatLapTime(char* out, size_t size, int32_t t) {
    const uint32_t u = static_cast<uint32_t>(t), second = kGameTicksPerSecond;
    // The remainder is multiplied by 100 before the division, which would otherwise give 0; half a
    // second left over prints as 50. Minutes are not folded into hours.
    snprintf(out, size, "%2u:%02u:%02u", u / (60 * second), u / second % 60, u % second * 100 / second);
}

void f_ingame_draw_hud(int player) {
    Player& p = players[player & (kMaxPlayers - 1)];
    // The unsigned subtraction keeps the elapsed time right when the timer wraps. The clock is
    // updated before the attract mode return, so time spent there does not pile up for the
    // messages.
    const int32_t dt = static_cast<int32_t>(timer_ticks_prev - static_cast<uint32_t>(p.hud_clock));
    p.hud_clock = static_cast<int32_t>(timer_ticks_prev);
    const HudLayout l = HudLayoutFor(render_target.wSrc);
    if (attract_mode) {
        DrawAttractSign(l);
        return;
    }
    if (p.boss) DrawBossBar(p);
    DrawPlayerMessages(player & 31, dt, l);
    const bool story = game_mode == kSinglePlayerMode || game_mode == kCooperativeMode;
    if (story) DrawScore(p, l);
    DrawWeapon(p, l);
    DrawSugarRush(p);
    DrawHearts(p);
    if (story) DrawLives(player & 31, l);
    switch (game_mode) {
    case kTreasureHuntMode: DrawTreasureCounter(player & 31); break;
    case kRaceMode: DrawRaceCounter(p, l); break;
    case kBattleMode: DrawBattleCounter(p, l); break;
    case kCaptureTheFlagMode: DrawFlagCounters(l); break;
    default: break;
    }
    DrawShieldTime(p);
    if (info_display == 2) DrawDebugLines(p, l);
}

// --- Helpers the view topics share ------------------------------------------------------------

int32_t LoadedSetAnim(int set, int32_t offset) {
    // A set whose first animation is 0 counts as not loaded, which lets 0 serve as the failure
    // value for callers.
    if (set < 0 || set >= static_cast<int>(kAnimSetCount) || anim_set_first[set] == 0 || offset < 0) return 0;
    return static_cast<int32_t>(anim_set_first[set]) + offset;
}

int32_t SetAnimFrame(int set, int32_t offset, int32_t k) {
    const int32_t anim = LoadedSetAnim(set, offset);
    if (anim == 0 || anim >= static_cast<int32_t>(anims_in_use) || anim >= static_cast<int32_t>(kAnimRecordSlots))
        return 0;
    const AnimRecord& r = anim_records[anim];
    if (!r.frames || r.frame_count == 0) return 0;
    // The count may run on without limit or be negative: with 4 frames, 5 gives frame 1 and -1
    // gives frame 3. The test for an empty animation above must come first, or this would divide
    // by 0.
    int32_t i = k % r.frame_count;
    if (i < 0) i += r.frame_count;
    return r.frames[i];
}

int32_t FaceAnimOffset(int32_t form) {
    switch (form) {
    case 85: return 4;
    case 46: return 2;
    case 8: return 0;
    case 21: return 1;
    // Forms without a case of their own share this face.
    default: return 3;
    }
}

int32_t PlayerRemapMode(int player) {
    for (uint8_t c : players[player & (kMaxPlayers - 1)].fur_colours)
        if (c) return (player & 31) - 256;
    return 0;
}

void DrawPlayerInView(int player) {
    const Player& p = players[player & (kMaxPlayers - 1)];
    // The camera is subtracted before the fraction is shifted away, so the pixel comes from the
    // exact distance. Here the remap mode is passed whether or not fur colours are set.
    DrawFrameNow(WrapSub(p.x, p.camera_x) >> 16, WrapSub(p.y, p.camera_y) >> 16, 0, (player & 31) - 256, p.frame);
}

// The name may fill its field without a terminator, so the scan stops at field_size. The caller's
// buffer must hold field_size + 1 bytes for the 0 added at the end.
void CopyName(char* out, const char* name, int32_t field_size) {
    int32_t n = 0;
    while (n < field_size && name[n]) ++n;
    memcpy(out, name, static_cast<size_t>(n));
    out[n] = 0;
}
