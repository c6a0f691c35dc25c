// The continue screen: after the single player's last life, a full-screen
// picture and the hero's small animation answering yes (play the level
// again with a fresh player) or no (game over).
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/screens.h"
#include "game/anim_frames.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/player.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Runs a loop that polls the controls and steps the hero's animation by timer ticks until an
// answer has been given and its animation has played out, then leaves the outcome in
// level_exit_code: 6 for yes, 5 for no. The helpers turn a missing set, record or frame into 0, so
// the loop still works when there is no figure to draw. The animation counters are saved before
// the set is loaded and put back at the end, which gives up the slots taken here.
constexpr int kContinuePool = 1;
constexpr uint32_t kBufferSize = 128 * 1024;
constexpr int32_t kTicksPerFrame = 7;
enum Answer { kWaiting = 0, kYes = 1, kNo = 2 };

int32_t HorizontalHeld() {
    // The low four bits are a signed number: the shift left and the cast put their top bit in the
    // sign position, and the shift back extends it. 0xF gives -1, 0x1 gives 1.
    const int32_t h = static_cast<int8_t>(players[0].input[0] << 4) >> 4;
    return h < 0 ? -1 : h > 0 ? 1 : 0;
}

// Player 0's controls, read so that nothing else in the game reacts.
void ReadControlsQuietly() {
    const int32_t paused = game_paused;
    game_paused = 1;
    ReadPlayerControls(0);
    game_paused = paused;
}

uint32_t AnimFor(int32_t hero, Answer answer) {
    const uint32_t first = anim_set_first[anim_set::CONTINUE];
    // A first index of 0 means no set. Otherwise three animations per hero follow in the order
    // yes, waiting, no: with first at 100, kFormRusk and kNo give 100 + 3 + 2 = 105.
    if (!first) return 0;
    const uint32_t base = hero == kFormRusk ? 3 : 0;
    return first + base + (answer == kYes ? 0 : answer == kNo ? 2 : 1);
}

int32_t FrameCount(uint32_t anim) {
    return anim && anim < kAnimRecordSlots && anim_records[anim].frames ? anim_records[anim].frame_count : 0;
}

int32_t FrameOf(uint32_t anim, int32_t frame) {
    if (frame < 0 || frame >= FrameCount(anim)) return 0;
    const uint16_t n = anim_records[anim].frames[frame];
    return n < kFrameSlots ? n : 0;
}

} // namespace

void ShowContinueScreen() {
    TraceTestScreen("CONTINUE");
    const uint32_t saved_anims = anims_in_use, saved_frames = frames_in_use;
    const uint32_t saved_set_first = anim_set_first[anim_set::CONTINUE];
    LoadAnimationSet(anim_set::CONTINUE, kContinuePool);
    auto* work = static_cast<uint8_t*>(memPoolAlloc(kContinuePool, kBufferSize));
    auto* cache = static_cast<SmoothPictureCache*>(memPoolAlloc(kContinuePool, kBufferSize));
    memPoolTrim(kContinuePool);
    if (cache) cache->key = 0;

    FreeMenuPicture();
    LoadMenuPicture("Picture.Continue");
    if (menu_picture_view.palette) memcpy(game_palette, menu_picture_view.palette, sizeof game_palette);
    scaled_width = 0;
    ScaleMenuPicture();
    PrepareColourMatching();
    ClearScreenAndFlip();
    ClearScreenAndFlip();
    BuildPaletteTables();
    SetPaletteAndFillColourLut();

    const int32_t form = players[0].form;
    const int32_t hero = form == kFormPell || form == kFormRusk ? form : players[0].character;
    menu_light_count = 0;
    level_exit_code = 5;
    FlushKeyboardKeepingPresses();
    ReadControlsQuietly();
    // A player who keeps running into the screen must not answer by accident.
    bool held_at_open = HorizontalHeld() != 0;

    Answer answer = kWaiting;
    uint32_t anim = AnimFor(hero, kWaiting);
    int32_t frame = 0, tick_count = 0;
    uint32_t last = f_get_timer_ticks();
    bool ended = false;
    while (!ended) {
        const uint16_t key = GetKeyEvent();
        ReadControlsQuietly();
        const int32_t h = HorizontalHeld();
        // The direction counts again once a pass has seen it released; the Y, N and Esc keys work
        // in the meantime.
        if (held_at_open && h == 0) held_at_open = false;
        Answer choice = kWaiting;
        if (!held_at_open && h != 0) {
            choice = h < 0 ? kNo : kYes;
        } else if (key && !(key & 0x8000)) {
            const uint16_t code = key & 0xFF;
            if (code == 0x1B || code == 'N') choice = kNo;
            else if (code == 'Y') choice = kYes;
        }
        // A quit request counts as no and leaves at once, without the closing animation.
        if (quit_requested) {
            answer = kNo;
            break;
        }
        // Another choice during the closing animation replaces the answer and starts again from
        // frame 0.
        if (choice != kWaiting) {
            answer = choice;
            anim = AnimFor(hero, answer);
            frame = 0;
            tick_count = 0;
        }
        const uint32_t now = f_get_timer_ticks();
        // Elapsed ticks are counted one by one, so a slow pass catches up: 16 ticks from a count
        // of 0 advance two frames and leave 2. The waiting animation wraps to frame 0; an answer's
        // animation ends the screen after its last frame.
        for (uint32_t k = now - last; k > 0 && !ended; --k) {
            if (++tick_count < kTicksPerFrame) continue;
            tick_count = 0;
            if (++frame < FrameCount(anim)) continue;
            if (answer == kWaiting) frame = 0;
            else ended = true;
        }
        last = now;
        // Without its animation set the answer still ends the screen.
        if (answer != kWaiting && FrameCount(anim) == 0) ended = true;
        if (ended) break;

        BeginMenuFrame();
        DrawMenuPicture();
        const int32_t n = FrameOf(anim, frame);
        if (n && work && cache) {
            const AnimFrame& f = frame_table[n];
            const uint32_t w = f.image ? static_cast<uint32_t>(SpriteImageWidth(f.image)) : 0;
            const uint32_t ht = f.image ? static_cast<uint32_t>(SpriteImageHeight(f.image)) : 0;
            // The size with one extra column and row must fit the 131072-byte limit: 361 x 361
            // gives 131044 and is drawn, 362 x 362 is not.
            if (w > 1 && ht > 1 && (w + 1) * (ht + 1) <= kBufferSize) DrawSmoothScaledPicture(0, 0, n, work, 256, cache);
        }
        EndMenuFrame(0);
    }

    if (answer == kYes) {
        ResetPlayer(0);
        level_exit_code = 6;
        players[0].local = 1;
    } else {
        level_exit_code = 5;
        // Clearing session_active also skips the palette reload and pool release below.
        session_active = 0;
    }
    FreeMenuWorkBuffer();
    if (session_active) {
        LoadStandardPalette();
        memPoolFree(kContinuePool);
        setup_menu_request = 0;
    }
    anims_in_use = saved_anims;
    frames_in_use = saved_frames;
    // The set's records are dropped with the counters; its entry must not point at them.
    anim_set_first[anim_set::CONTINUE] = saved_set_first;
}
