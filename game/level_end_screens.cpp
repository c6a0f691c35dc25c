// The screens that replace or overlay a view when its normal play is
// interrupted: the wait before a respawn, the gem tally and closing animation
// at the end of a level, and the round-over screen of the multiplayer modes.
#include <cstdio>
#include <cstring>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/sound_channels.h"
#include "game/views.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

// Draws what a player's view shows while it waits to respawn or once its round is over, and takes
// the decisions that go with it. Drawing also moves time: calls count down respawn_wait and count
// up level_end_ticks, so the rate of calls sets the pace. The tally and the closing animation
// share one time line, level_state.level_end_counter, which they read as a position and push
// forward to skip a stretch. The round-over screen settles winners and starts the level end
// locally, but with a network connection it passes to DrawRoundResult. DecideUnseenRoundResult
// takes those same network decisions without drawing.
int32_t tally_sound_phase = 0;

namespace {

constexpr int32_t kTallyTitle = 51, kTallyTotal = 52, kLapNotRun = 53, kWinnerPlain = 54, kLoserPlain = 55,
                  kWinnerFormat = 56, kLoserFormat = 57, kWaitText = 58;
constexpr int32_t kPickupSound = 138;
// Positions on the level_end_counter time line. The jump lands 140 steps before the slide-out
// (16384 - 140 = 16244), which holds the finished tally still for that long; the slide-out lasts
// 40 steps, and kClosing lies 50 before kClosingEnd.
constexpr int32_t kTallyEnd = 16424, kTallySlideOut = 16384, kTallyJump = 16244, kClosing = 32718,
                  kClosingEnd = 32768;
constexpr int32_t kRightAligned = 0x10000;

// An index out of range or a missing string gives "", so callers can pass the result straight to
// %s or a draw call.
const char* Text(int index) {
    const char* t = index >= 0 && index < static_cast<int>(kLanguageTextCount) ? language_strings[index] : nullptr;
    return t ? t : "";
}

int32_t Font(int32_t k) { return static_cast<int32_t>(anim_set_first[anim_set::FONT]) + k; }

// The product wraps on purpose: game_ticks grows without limit here, and a phase only needs to run
// on evenly.
int32_t Phase(int32_t k) { return WrapMul(game_ticks, k); }

bool ActivePlayer(int i) { return players[i].active != 0; }

// The level end as a round's end starts it, once.
void StartLevelEnd() {
    // The result screens call this on every draw; the counter test keeps later calls from
    // restarting a level end under way.
    if (level_state.level_end_counter != 0) return;
    level_state.level_end_counter = 1;
    level_state.level_end_mode = 1;
    snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%.31s", level_info.next_level);
}

// Every active player whose round still runs, but the spared one, has lost.
void EndRoundForOthers(int winner, bool spare_team, int32_t team) {
    // Players whose finished_ticks is already set are skipped, so repeated calls leave their
    // finish_tick alone. A winner of -1 matches no index and spares nobody.
    for (int i = 0; i < kMaxPlayers; ++i) {
        Player& q = players[i];
        if (!q.active || q.finished_ticks != 0 || i == winner) continue;
        if (spare_team && q.team == team) continue;
        q.finished_ticks = 1;
        q.finish_tick = WrapAdd(game_ticks, 1);
        if (game_mode == kBattleMode) q.respawn_wait = 0;
        if (game_mode == kCaptureTheFlagMode) {
            q.respawn_wait = 0;
            q.lives = -1;
        }
    }
}

// The capture-the-flag team that has won, -1 for none yet.
int32_t WinningTeam(bool team0_when_open) {
    // With a limit of 10, scores of 4:10 give team 1, 12:10 gives team 0, and a tie at 10:10 goes
    // to team 1. While both are below the limit the caller chooses between team 0 and no winner.
    const int32_t limit = level_state.score_limit;
    if (team_score[0] < limit && team_score[1] >= limit) return 1;
    if (team_score[0] < limit && team_score[1] < limit) return team0_when_open ? 0 : -1;
    return team_score[0] > team_score[1] ? 0 : 1;
}

// The active player who reached the score limit first (lowest number on ties), -1 for none.
int FirstToReach(const int32_t Player::*score_field, int32_t index) {
    int winner = -1;
    for (int i = 0; i < kMaxPlayers; ++i) {
        const Player& q = players[i];
        if (!q.active) continue;
        // A negative index reads score_field; otherwise pickup_counts is read and score_field may
        // be null, as the treasure hunt passes it.
        const int32_t score = index < 0 ? q.*score_field : q.pickup_counts[index];
        if (score < level_state.score_limit) continue;
        if (winner < 0 || q.finish_tick < players[winner].finish_tick) winner = i;
    }
    return winner;
}

// Has effects beyond the text: a win records n as level_end_player, a loss sets the player's
// energy to 0. The name buffer has one byte more than the field, leaving room for a terminator.
void DrawResultText(int n, bool won) {
    Player& p = players[n];
    char name[sizeof p.name + 1];
    CopyName(name, p.name, sizeof p.name);
    char text[100];
    const FormatArg args[] = {static_cast<const char*>(name)};
    if (won) {
        level_state.level_end_player = n;
        if (name[0]) FormatLanguageText(text, sizeof text, kWinnerFormat, args, 1);
        else snprintf(text, sizeof text, "%s", Text(kWinnerPlain));
    } else {
        p.energy = 0;
        if (name[0]) FormatLanguageText(text, sizeof text, kLoserFormat, args, 1);
        else snprintf(text, sizeof text, "%s", Text(kLoserPlain));
    }
    DrawWaveText(kTextCentred, 12, Phase(16), 0x4000, text, Font(0));
}

void DrawLapTable(const Player& p) {
    const int32_t h = render_target.hSrc;
    // Only laps already run compete, and the strict comparison keeps the earliest on a tie: times
    // 900, 850, 850 make the second row wave, while rows four and five show the not-run text.
    int32_t fastest = 2000000, fastest_lap = -1;
    for (int32_t i = 0; i < 5 && i < p.mode_score; ++i)
        if (p.round_stats[i] < fastest) fastest = p.round_stats[i], fastest_lap = i;
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t y = h - 82 + 10 * i;
        char text[32];
        snprintf(text, sizeof text, "%u", static_cast<uint32_t>(i + 1));
        DrawText(4, y, text, Font(1));
        if (i < p.mode_score) {
            FormatLapTime(text, sizeof text, p.round_stats[i]);
            if (i == fastest_lap) DrawWaveText(20, y, Phase(32), 0x8000, text, Font(1));
            else DrawText(20, y, text, Font(1));
        } else {
            DrawText(20, y, Text(kLapNotRun), Font(1));
        }
    }
}

// One bobbing gem row of the tally; true once the row has counted all it holds.
bool DrawTallyRow(int32_t y, int32_t colour_map, const char* value, int32_t count, int32_t k, int32_t d,
                  int32_t* shown) {
    const int32_t w = render_target.wSrc;
    *shown = count < k ? count : k;
    // A negative count shows as 0, and its row counts as finished from the start.
    if (*shown < 0) *shown = 0;
    DrawFrameNow(d + w / 2, y, 0, 2 + colour_map, SetAnimFrame(anim_set::PICKUPS, 35, game_ticks / 4));
    char text[24];
    snprintf(text, sizeof text, "%4u", static_cast<uint32_t>(*shown));
    DrawBobbingText(w / 3 + d + kRightAligned, y, Phase(16), 0x4000, text, Font(0));
    DrawBobbingText(w / 4 + d + kRightAligned, y, Phase(16), 0x4000, "x", Font(0));
    DrawBobbingText(w / 5 + d + kRightAligned, y, Phase(16), 0x4000, value, Font(0));
    return k >= count;
}

void DrawTally(Player& p, int32_t v) {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    int32_t d = 0, k = 0, title_y = 30;
    if (v < 40) {
        // The slide-in slows as it nears its place: the offset is 400 at v = 0, 100 at v = 20 and
        // 0 at v = 39. Rows come from the right, the title from above, and k stays 0 meanwhile.
        d = (40 - v) * (40 - v) / 4;
        title_y = 30 - d;
    } else if (v <= kTallySlideOut) {
        k = v - 40;
    } else {
        // The slide-out gathers speed instead: 10 steps in, everything has moved 50 pixels, after
        // 39 steps 760.
        const int64_t out = int64_t{v - kTallySlideOut} * (v - kTallySlideOut) / 2;
        d = static_cast<int32_t>(-out);
        k = v - 40;
        title_y = static_cast<int32_t>(30 - out);
    }
    DrawBobbingText(kTextCentred, title_y, Phase(16), 0x4000, Text(kTallyTitle), Font(0));
    const int32_t green = p.pickup_counts[2], blue = p.pickup_counts[3];
    // pickup_counts[1] holds the total worth, so the red gems are what remains after green at 5
    // and blue at 10. A total of 30 with 2 green and 1 blue leaves 30 - 5 * (2 + 2) = 10 red.
    const int32_t red = WrapSub(p.pickup_counts[1], WrapMul(5, WrapAdd(green, WrapMul(2, blue))));
    int32_t shown_red, shown_green, shown_blue;
    bool done = DrawTallyRow(h * 4 / 10, 0, "1", red, k, d, &shown_red);
    // The call must stand before "&& done": the other way round, an unfinished row would stop the
    // next from being drawn and leave its shown count unset for the total below.
    done = DrawTallyRow(h * 5 / 10, 1, "5", green, k, d, &shown_green) && done;
    done = DrawTallyRow(h * 6 / 10, 2, "10", blue, k, d, &shown_blue) && done;
    const int32_t total_y = h * 8 / 10;
    DrawText(d + w / 2, total_y, Text(kTallyTotal), Font(0));
    char text[24];
    snprintf(text, sizeof text, "%4u",
             static_cast<uint32_t>(shown_red + 5 * shown_green + 10 * shown_blue));
    DrawText(w / 5 + d + kRightAligned, total_y, text, Font(0));
    if (!done) {
        // The phase steps once per draw while counting, so the pickup sound plays on every fourth
        // draw.
        if (tally_sound_phase == 0) PlaySoundAt(0, 0, kPickupSound, 0, 0);
        tally_sound_phase = (tally_sound_phase + 1) & 3;
    } else if (v < kTallyJump) {
        level_state.level_end_counter = kTallyJump;
    }
}

} // namespace

void DrawRespawnWait(int n) {
    Player& p = players[n & (kMaxPlayers - 1)];
    const int32_t w = p.respawn_wait;
    FillScreen(0);
    if (w >= 3) {
        // t is the time since a wait of 350 began. The text slides in from the right while w >
        // 280, starting 306 pixels out, holds until w = 141, and leaves to the left until w = 71;
        // after that only the player is drawn. At w = 280 and w = 140 the wave size is 256 * 64 =
        // 0x4000, so the stages join without a jump.
        const int32_t t = 350 - w;
        const int32_t font = render_target.wSrc < 320 ? Font(1) : Font(0);
        char text[sizeof p.messages[0].text + 1];
        memcpy(text, p.messages[0].text, sizeof p.messages[0].text);
        text[sizeof p.messages[0].text] = 0;
        if (t < 70) {
            DrawBobbingText(kTextCentred + (w - 280) * (w - 280) / 16, 20, t * 16, (w - 24) * 64, text, font);
        } else if (t < 210) {
            DrawBobbingText(kTextCentred, 20, t * 16, 0x4000, text, font);
        } else if (t < 280) {
            DrawBobbingText(kTextCentred - (140 - w) * (140 - w) / 16, 20, t * 16, (w + 116) * 64, text, font);
        }
    }
    p.respawn_wait = w >= 1 ? w - 1 : 0;
    DrawPlayerInView(n & 31);
    p.speed_x = p.speed_y = 0;
}

void DrawLevelEndTally(int n) {
    Player& p = players[n & (kMaxPlayers - 1)];
    // A reference, so assigning v moves the shared counter for all views, not just this one.
    int32_t& v = level_state.level_end_counter;
    // An active return snapshot skips the tally and goes straight to the closing stage.
    if (return_snapshot_active == 1 && v < kClosing) v = kClosing;
    if (v < kTallyEnd) {
        DrawTally(p, v);
        return;
    }
    // Shows the player's view for up to 50 draws. The first view to use up its own 50 moves the
    // shared counter to kClosingEnd, which ends this stage for the others too.
    if (v < kClosingEnd && p.level_end_ticks <= 49) {
        ++p.level_end_ticks;
        p.direction = 1;
        DrawPlayerInView(n & 31);
        return;
    }
    p.level_end_ticks = 0;
    if (v < kClosingEnd) v = kClosingEnd;
    FillScreen(0);
    for (int i = 0; i < game_player_count && i < kMaxPlayers; ++i) {
        Player& q = players[i];
        const int32_t count = q.anim < anims_in_use && q.anim < kAnimRecordSlots ? anim_records[q.anim].frame_count : 0;
        if (count == 0 || !anim_records[q.anim].frames) continue;
        // Each frame lasts six counter steps. With 8 frames the last is reached 42 steps after
        // kClosingEnd, then held with the animation unlocked.
        int32_t k = (v - kClosingEnd) / 6;
        if (k >= count - 1) {
            k = count - 1;
            q.anim_locked = 0;
        }
        q.frame = anim_records[q.anim].frames[k];
        q.frame_index = static_cast<int8_t>(k);
        // Each player at its own place, as its own camera shows it.
        const int32_t x = WrapSub(q.x, q.camera_x) >> 16, y = WrapSub(q.y, q.camera_y) >> 16;
        DrawFrameNow(x, y, 0, i - 256, q.frame);
    }
}

void DrawRoundOverScreen(int n) {
    n &= 31;
    Player& p = players[n];
    // The first 70 ticks after finishing still show the normal view; the result comes afterwards.
    if (p.finished_ticks < 70) {
        ++p.level_end_ticks;
        p.direction = 1;
        DrawPlayerInView(n);
        return;
    }
    p.level_end_ticks = 0;
    p.direction = 1;
    FillScreen(0);
    DrawPlayerInView(n);
    if (MultiplayerConnection > 0) {
        DrawRoundResult(n);
        return;
    }

    bool won = false;
    switch (game_mode) {
    case kRaceMode: {
        won = true;
        int running = 0;
        for (int i = 0; i < kMaxPlayers; ++i) {
            const Player& q = players[i];
            if (!q.active) continue;
            // Only a rival with all five laps and an earlier finish_tick takes the win away; equal
            // ticks let both win.
            if (i != n && q.mode_score > 4 && q.finish_tick < p.finish_tick) won = false;
            if (q.mode_score < 5) ++running;
        }
        // One racer still short of five laps is not waited for. It is stamped game_ticks + 1,
        // later than finishes already recorded.
        if (running <= 1) {
            StartLevelEnd();
            for (int i = 0; i < kMaxPlayers; ++i) {
                Player& q = players[i];
                if (!q.active || q.finished_ticks != 0) continue;
                q.finished_ticks = 1;
                q.finish_tick = WrapAdd(game_ticks, 1);
            }
        }
        DrawLapTable(p);
        break;
    }
    case kBattleMode:
    case kTreasureHuntMode: {
        const int winner = game_mode == kBattleMode ? FirstToReach(&Player::mode_score, -1) : FirstToReach(nullptr, 1);
        won = winner == n;
        StartLevelEnd();
        EndRoundForOthers(winner, false, 0);
        break;
    }
    case kCaptureTheFlagMode: {
        const int32_t team = WinningTeam(false);
        won = team >= 0 && p.team == team;
        StartLevelEnd();
        // The winning team's players keep their round.
        EndRoundForOthers(-1, team >= 0, team);
        break;
    }
    default: break;
    }
    DrawResultText(n, won);
    if (level_exit_code & 0x8000) DrawText(kTextCentred, render_target.hSrc - 12, Text(kWaitText), Font(1));
}

namespace {

// The round's result for player n's screen and what showing it decides: the
// treasure hunt's finishers, the level end, and on the server the level
// change. True when n won.
bool DecideRoundResult(int n) {
    Player& p = players[n];
    int winner = -1;
    bool won = false;
    switch (game_mode) {
    case kBattleMode: {
        int32_t best = 0;
        // The search starts from n with a best of 0, so n stays the winner when no score is above
        // 0. Otherwise the lowest-numbered top scorer wins.
        winner = n;
        for (int i = 0; i < kMaxPlayers; ++i)
            if (ActivePlayer(i) && players[i].mode_score > best) best = players[i].mode_score, winner = i;
        won = winner == n;
        break;
    }
    case kCaptureTheFlagMode: won = p.team == WinningTeam(true); break;
    case kTreasureHuntMode: {
        for (int i = 0; i < kMaxPlayers; ++i)
            if (ActivePlayer(i) && players[i].finished_ticks == 0) players[i].finished_ticks = 1;
        for (int k = 0; k < kMaxPlayers; ++k) {
            // Starting at n and wrapping round (n = 5 tries 5 to 31, then 0 to 4) gives n the win
            // when finish ticks are equal.
            const int i = (n + k) & 31;
            const Player& q = players[i];
            if (!q.active || q.pickup_counts[1] < level_state.score_limit) continue;
            if (winner < 0 || q.finish_tick < players[winner].finish_tick) winner = i;
        }
        won = winner == n;
        break;
    }
    default: break; // the network race has no rule: everybody sees the loser text
    }
    StartLevelEnd();
    // The 0x8000 bit marks the exit as waiting. The server replaces the code with plain 6 once the
    // player's finished_ticks passes 280; this function never does so on a client.
    if (level_exit_code == 0) level_exit_code = 0x8006;
    if (is_server && p.finished_ticks > 280) level_exit_code = 6;
    return won;
}

} // namespace

void DrawRoundResult(int n) {
    n &= 31;
    const bool won = DecideRoundResult(n);
    DrawResultText(n, won);
    DrawText(kTextCentred, render_target.hSrc - 12, Text(kWaitText), Font(1));
}

// Keeps the level end and the server's level change going when n's result is not drawn. The won
// flag is dropped, so level_end_player and energy stay untouched.
void DecideUnseenRoundResult(int n) {
    n &= 31;
    const Player& p = players[n];
    // The player whose view would show the result (see f_ingame_draw).
    if (p.respawn_wait != 0 || (p.lives < 0 && game_mode != kSinglePlayerMode) || p.finished_ticks < 70) return;
    if (MultiplayerConnection > 0) DecideRoundResult(n);
}
