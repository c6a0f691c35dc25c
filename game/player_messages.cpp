// The four message slots of every player: posting, clearing, the level-start
// greeting, and the HUD's pass that ages and draws them by the game clock,
// so their flight does not depend on the frame rate.
#include <cstdio>
#include <cstring>

#include "game/effect_drawing.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/player.h"
#include "game/views.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Works as a small state machine per message slot: the kind selects the drawing routine, and the
// age selects the phase of the message's flight. FindMessageSlot picks the slot to post in;
// DrawPlayerMessages then moves the ages on by dt, draws, and returns finished slots to kFree.
// Ages count up for text, counters and level text but down for the extra life and the greeting, so
// whoever posts must start at the matching end. The param field carries the counter's item or the
// extra life's stage.
constexpr int32_t kGreetingText = 113;
constexpr int32_t kExtraLifeText = 130;
constexpr int32_t kCounterLabelText = 129;

enum MessageKind : int32_t {
    kFree = 0,
    kText = 1,
    kExtraLife = 3,
    kCounter = 4,
    kCentre = 5,
    kLevelText = 6,
    kRespawnHold = 7,
};

// The pickup counter's items: icon in the PICKUPS set, its colour map, and
// the counter shown (items 5-9 show the counters of items 0-4).
struct CounterItem {
    int32_t anim;
    int32_t remap;
};
constexpr CounterItem kCounterItems[10] = {
    {84, 0}, {35, 2}, {35, 3}, {35, 4}, {35, 5}, {37, 0}, {22, 2}, {22, 3}, {22, 4}, {22, 5},
};

// Text and start position stay behind, since they mean nothing while the kind is kFree; whoever
// posts next must fill in what its kind reads.
void FreeSlot(MessageSlot& m) { m.kind = m.age = m.param = 0; }

// An index outside the table or a missing entry gives an empty string, so callers can draw or
// print the result without a null check.
const char* Text(int index) {
    const char* t = index >= 0 && index < static_cast<int>(kLanguageTextCount) ? language_strings[index] : nullptr;
    return t ? t : "";
}

int32_t Font(int32_t k) { return static_cast<int32_t>(anim_set_first[anim_set::FONT]) + k; }

// The second line beside the running face: the lives count, as the HUD's
// lives display shows it 32 px right of the face.
void LivesText(const Player& p, char* out, size_t size) {
    snprintf(out, size, "x%u", static_cast<uint32_t>(p.lives));
}

void DrawTextSlot(MessageSlot& m, int32_t dt, const HudLayout& l) {
    const int32_t w = render_target.wSrc, h = render_target.hSrc, mg = l.margin;
    m.age = WrapAdd(m.age, dt);
    int32_t x, y;
    bool free_after = false;
    // The slide in takes 40 ticks, 40 px to the right and 20 px up: at age 10 the text is still 30
    // px left of its resting place and 15 px below it.
    if (m.age < 40) {
        x = 2 * w / 3 + m.age - 40;
        y = h + 2 * (10 - mg) - m.age / 2;
    } else if (m.age < 1024) {
        x = 2 * w / 3;
        y = h - 2 * mg;
        // The hold ends by jumping the age to 1024, so the exit below counts from a known start
        // however far dt overshot.
        if (m.age > 180) m.age = 1024;
    } else {
        x = 2 * w / 3 + m.age - 1024;
        y = h + (m.age - 1024) / 2 - 2 * mg;
        free_after = m.age > 1064;
    }
    char text[sizeof m.text + 1];
    // The slot's text may fill its array without a terminating zero, so it is closed in a buffer
    // one byte longer.
    memcpy(text, m.text, sizeof m.text);
    text[sizeof m.text] = 0;
    DrawTextRightToLeft(x, y, text, l.text_font);
    if (free_after) FreeSlot(m);
}

void DrawExtraLifeSlot(int player, MessageSlot& m, int32_t dt, const HudLayout& l) {
    Player& p = players[player];
    const int32_t w = render_target.wSrc, h = render_target.hSrc, mg = l.margin, s = l.shift;
    // This age counts down: above 64 the face runs across the screen, below that the title and the
    // new lives count rest and then sink.
    m.age = WrapSub(m.age, dt);
    char line[32];
    LivesText(p, line, sizeof line);
    if (m.age > 64) {
        int32_t y = h - (16 << s);
        // The larger y is the lower place, so the title rises from the bottom edge at age 112 and
        // stops at age 96.
        const int32_t rising = h + ((m.age - 112) << s);
        if (rising > y) y = rising;
        DrawText(kTextCentred, y, Text(kExtraLifeText), l.text_font);
        // Ages 128 to 64 map to the screen width: right edge at 128, middle at 96, left edge near
        // 64.
        const int32_t face_x = static_cast<int32_t>(int64_t{w} * (m.age - 64) / 64);
        const int32_t frame = SetAnimFrame(anim_set::FACES, FaceAnimOffset(p.form), game_ticks / 6);
        // One nonzero fur colour byte is enough to select the player's own drawing mode; with all
        // of them zero the mode is 0.
        int32_t mode = 0;
        for (uint8_t c : p.fur_colours) mode |= c;
        DrawFrameNow(face_x, h, 0, mode ? player - 256 : 0, frame);
        DrawText(face_x + (30 << s), h - (12 << s), line, l.text_font);
        return;
    }
    int32_t y = h - mg - 10;
    if (h - mg + 20 - m.age > y) y = h - mg + 20 - m.age;
    DrawText(kTextCentred, y, Text(kExtraLifeText), l.text_font);
    // A one-shot latch: 10 means the life is still owed, and 20 keeps later frames from adding it
    // again.
    if (m.param == 10) {
        // Given on the first frame past the run-in, however far the clock jumped.
        m.param = 20;
        p.lives = WrapAdd(p.lives, 1);
        // Rounds down to a full hundred, so a count of 257 is stored as 200.
        p.gems_life_level = p.pickup_counts[1] / 100 * 100;
        // The line was printed before the life was added; printing it again shows the new count in
        // this same frame.
        LivesText(p, line, sizeof line);
    }
    // Sinks one pixel every two ticks below age 32; at age 16 it has moved 8 px, reaches h - mg
    // and the slot is freed.
    const int32_t y2 = m.age <= 32 ? h - 8 - mg + (32 - m.age) / 2 : h - 8 - mg;
    if (y2 >= h - mg) {
        FreeSlot(m);
        return;
    }
    DrawText(30, y2, line, Font(1));
}

void DrawCounterSlot(int player, MessageSlot& m, int32_t dt, const HudLayout& l, int32_t* drawn) {
    Player& p = players[player];
    const int32_t w = render_target.wSrc, h = render_target.hSrc, mg = l.margin, s = l.shift;
    // A param of -1 marks the labelled variant, which shows the slot's own text beside the icon of
    // item 0.
    const int32_t item = m.param < 0 ? 0 : m.param % 10;
    m.age = WrapAdd(m.age, dt);
    int32_t x, y;
    bool free_after = false;
    if (m.age < 16) {
        x = w - (150 << s) - m.age + 16;
        y = h + 11 - mg - m.age;
    } else if (m.age < 2048) {
        // The age skips from the 16-tick entry to 1024, holds for about 280 ticks, and skips again
        // to 2048 for the exit.
        if (m.age < 1024) m.age = 1024;
        if (m.age > 1304) m.age = 2048;
        x = w - (150 << s);
        y = h - 5 - mg;
    } else {
        x = w - 2048 + m.age - (150 << s);
        y = h - 2053 + m.age - mg;
        free_after = m.age > 2059 + mg;
    }
    // Counters drawn earlier in this pass lift this one by a margin each, so several stack
    // upwards.
    y -= mg * *drawn;
    ++*drawn;

    char text[sizeof m.text + 1];
    if (m.param == -1) {
        memcpy(text, m.text, sizeof m.text);
        text[sizeof m.text] = 0;
    } else {
        int32_t count = p.pickup_counts[item % 5];
        if (game_mode == kTreasureHuntMode && item != 0) count = p.pickup_counts[1];
        snprintf(text, sizeof text, "x%u", static_cast<uint32_t>(count));
    }
    DrawText(x + 12, y, text, l.text_font);
    if (m.param == -1) DrawText(x - (l.large ? 90 : 60), y, Text(kCounterLabelText), l.text_font);

    int32_t ix = x, iy = y;
    // The start position is 16.16 fixed point and the path is a straight line over 16 ticks: at
    // age 8 the icon is halfway. The sums are 64-bit because a scaled distance can exceed 32 bits.
    if (m.age < 16 && m.param >= 0) {
        // The collected item flies from where it was into the counter.
        const int64_t fx = int64_t{m.start_x} + int64_t{m.age} * ((int64_t{x} * 65536 - m.start_x) / 16);
        const int64_t fy = int64_t{m.start_y} + int64_t{m.age} * ((int64_t{y} * 65536 - m.start_y) / 16);
        ix = static_cast<int32_t>(fx >> 16);
        iy = static_cast<int32_t>(fy >> 16);
    } else if (game_mode == kTreasureHuntMode && item != 0) {
        // Switches to item 1 once the flight is over; item was read earlier, so the new icon
        // appears from the next frame.
        m.param = 1;
    }
    const CounterItem& c = kCounterItems[item];
    DrawFrameNow(ix, iy, 0, c.remap, SetAnimFrame(anim_set::PICKUPS, c.anim, game_ticks / 4));
    if (m.param == -1 && language_index == 0) DrawText(x + 60, y, "more", l.text_font);
    if (free_after) FreeSlot(m);
}

bool MessagesHeld() { return pause_menu_open || game_paused || app_paused || confirm_prompt; }

} // namespace

void ClearPlayerMessages(int player) {
    // The mask wraps the index into the array, which works only while kMaxPlayers is a power of
    // two.
    for (MessageSlot& m : players[player & (kMaxPlayers - 1)].messages) FreeSlot(m);
}

MessageSlot* FindMessageSlot(int player, int32_t kind) {
    MessageSlot* slots = players[player & (kMaxPlayers - 1)].messages;
    // A slot already showing this kind comes first, so a repeated message renews it instead of
    // taking a second slot.
    for (int i = 0; i < 4; ++i)
        if (slots[i].kind == kind) return &slots[i];
    for (int i = 0; i < 4; ++i)
        if (slots[i].kind == kFree) return &slots[i];
    // With four other kinds showing, slot 0 is handed out and the caller overwrites its message.
    return &slots[0];
}

void ResetPlayerMessages(int player) {
    Player& p = players[player & (kMaxPlayers - 1)];
    ClearPlayerMessages(player);
    p.hud_clock = static_cast<int32_t>(timer_ticks_prev);
    if (game_mode != kSinglePlayerMode && game_mode != kCooperativeMode) return;
    MessageSlot& m = p.messages[0];
    m.kind = kCentre;
    m.age = 280;
    // Picks one of six consecutive texts, 113 to 118. The string goes into level_state, which all
    // players share; the slot holds just the countdown.
    const uint32_t v = (RandomDraw() & 0xFF) % 6;
    char* centre = level_state.centre_message;
    snprintf(centre, sizeof level_state.centre_message, "%.31s", Text(kGreetingText + static_cast<int>(v)));
}

bool LevelTextShowing(int player) {
    // Level text counts up from a negative age, so below zero means it is still running.
    for (const MessageSlot& m : players[player & (kMaxPlayers - 1)].messages)
        if (m.kind == kLevelText && m.age < 0) return true;
    return false;
}

void DrawPlayerMessages(int player, int32_t dt, const HudLayout& layout) {
    Player& p = players[player & (kMaxPlayers - 1)];
    int32_t counters_drawn = 0;
    for (MessageSlot& m : p.messages) {
        switch (m.kind) {
        case kFree: break;
        case kText: DrawTextSlot(m, dt, layout); break;
        case kExtraLife: DrawExtraLifeSlot(player & 31, m, dt, layout); break;
        case kCounter: DrawCounterSlot(player & 31, m, dt, layout, &counters_drawn); break;
        case kCentre:
            // While the game is held the greeting is neither aged nor drawn, and it resumes with
            // the ticks it had left.
            if (MessagesHeld()) break;
            m.age = WrapSub(m.age, dt);
            if (m.age > 0) DrawHudCentreMessage(m.age);
            else FreeSlot(m);
            break;
        case kLevelText:
            if (m.age >= 0) {
                FreeSlot(m);
                break;
            }
            m.age = WrapAdd(m.age, dt);
            if (m.age <= 0) DrawHudLevelText(m.age, m.param);
            else FreeSlot(m);
            break;
        case kRespawnHold:
            // Draws nothing; it keeps the slot taken until the respawn wait has run out.
            if (p.respawn_wait <= 0) FreeSlot(m);
            break;
        default: FreeSlot(m); break;
        }
    }
}
