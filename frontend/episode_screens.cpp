// The episode screen, the intro shown before an episode and the episode's
// end: the completion flag, the ending film or the next episode.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "frontend/cinematic_player.h"
#include "frontend/episodes.h"
#include "frontend/frontend.h"
#include "frontend/menu_screen_parts.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/sound_channels.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/cinematics.h"
#include "resources/resources.h"

using namespace menu_parts;

namespace {

// Lets the player choose an episode, shows its intro and handles its end. The answers travel in
// shared state: episode_index, level_state.current_level_file and level_exit_code. SelectEpisode
// and FinishEpisode each load the episode list and free it again, so the screens read its entries
// only in between. The episode screen and the intro both redraw, poll input and test for an answer
// once a frame, and share the note that slides along the bottom.
constexpr int kEpisodePool = 5;
constexpr uint32_t kIntroSelectSound = 291;

// A note sliding along the bottom line: in from the right with growing
// speed, 70 frames in the middle, out to the left, 70 frames away.
struct SlidingNote {
    // Drawing subtracts from this, so positive values lie right of the centre and negative ones
    // left.
    int32_t offset = 0x7FFF; // from the centre; 0x7FFF: not started
    int32_t speed = 0;
    int32_t phase = 0; // 0 entering, 1 staying, 2 leaving, 3 away
    int32_t wait = 0;

    // Each call is one frame of movement, so the pace follows the frame rate. With W = 640 the
    // note has moved 1 + 2 + ... + 36 = 666 pixels after 36 frames, which is past the centre, so
    // it is set to exactly 0 and stays.
    void Draw(const char* text) {
        const int32_t W = render_target.wSrc, H = render_target.hSrc;
        if (offset == 0x7FFF) {
            offset = W;
            speed = 0;
            phase = 0;
        }
        switch (phase) {
        case 0:
            ++speed;
            offset -= speed;
            if (offset <= 0) {
                offset = 0;
                phase = 1;
                wait = 70;
            }
            break;
        case 1:
            if (--wait <= 0) {
                phase = 2;
                speed = 0;
            }
            break;
        case 2:
            ++speed;
            offset -= speed;
            if (offset < -W) {
                phase = 3;
                wait = 70;
            }
            break;
        default:
            // The start value makes the next call enter from the right again, with the width the
            // screen has by then.
            if (--wait <= 0) offset = 0x7FFF;
            return;
        }
        const int32_t y = W < 400 ? H - 16 : H - 32;
        DrawText(kTextCentred + offset, y, text, MenuFont(H < 400));
    }
};

int32_t Ticks() { return static_cast<int32_t>(f_get_timer_ticks()); }

// A missing picture or a scale of 0 draws nothing; the incoming picture of a move begins at scale
// 0.
void DrawPicture(const uint8_t* pixels, uint32_t w, uint32_t h, int32_t x, int32_t y, int32_t scale) {
    if (!pixels || scale <= 0) return;
    PutRawPicture(pixels, w, h);
    DrawScaledPicture(x, y, 0, nullptr, scale);
}

struct EpisodeScreen {
    int32_t move_tick = 0;
    int32_t previous = 0; // the entry left most recently
    SlidingNote note;

    // Needs a filled list, as the entries at the cursor and at previous are read without a test.
    void Draw() {
        const int32_t W = render_target.wSrc, H = render_target.hSrc;
        const int32_t cursor = level_state.episode_cursor;
        // Light 0 stays in place, while light 1 is put on the chosen entry in the loop below.
        menu_light_count = 2;
        SetMenuLight(0, 32, 16, 0, 2);
        BeginMenuFrame();
        DrawMenuBackground();
        const int32_t t = Ticks() - move_tick;
        const Episode* here = episode_list[cursor];
        const Episode* before = episode_list[previous];
        // For 62 ticks the old picture rises and shrinks from scale 128 while the new one follows
        // from below, growing from 0. At t = 61 they have scales 6 and 122, so the resting 128
        // follows without a visible jump.
        if (t < 62) {
            DrawPicture(before->picture1, before->width1, before->height1, 3 * W / 4, H / 2 - t - 8, (256 - 4 * t) / 2);
            DrawPicture(here->picture1, here->width1, here->height1, 3 * W / 4, H / 2 - t + 55, 2 * t);
        } else {
            DrawPicture(here->picture1, here->width1, here->height1, 3 * W / 4, H / 2 - 8, 128);
        }
        BeginTextRecording();
        DrawMenuTitle(Text(44));
        // The list entries move faster than the large picture: s grows with the square of the time
        // and reaches 128 at t = 16. The chosen entry grows from scale 64 to 128 as the previous
        // one shrinks from 128 to 64. Both change pictures between t = 11 (s = 60) and t = 12 (s =
        // 72).
        const int32_t s = t <= 16 ? t * t / 2 : 128;
        for (int32_t i = 0; i < episode_count; ++i) {
            const Episode& e = *episode_list[i];
            const int32_t x = W / 4, y = H / 4 + i * H / 8;
            // Tested before previous, because both are the same entry when the screen opens.
            if (i == cursor) {
                SetMenuLight(1, x, y, 0, 2);
                if (s > 126) DrawPicture(e.picture2, e.width2, e.height2, x, y, 128);
                else DrawPicture(s < 64 ? e.picture3 : e.picture2, e.width2, e.height2, x, y, (s + 128) / 2);
            } else if (i == previous) {
                DrawPicture(s <= 64 ? e.picture2 : e.picture3, e.width2, e.height2, x, y, (256 - s) / 2);
            } else {
                DrawPicture(e.picture3, e.width2, e.height2, x, y, 64);
            }
        }
        const bool small = H < 400;
        if (EpisodeCanBeChosen(cursor)) {
            if (here->completed) DrawText(CentredAt(3 * W / 4), H / 32, Text(137), MenuFont(small));
        } else {
            // The note advances only while a barred episode is under the cursor; on any other it
            // halts and later goes on from there.
            note.Draw(Text(135));
        }
        PlayMenuTextEffect();
        EndMenuFrame(1);
    }
};

// Throws away letters typed before the screen opened, so they cannot count towards the unlock
// word.
void EmptyTypedQueue() {
    while (GetTypedChar()) {
    }
}

// One run of the episode screen; false when the player backed out.
bool RunEpisodeScreen() {
    TraceTestScreen("EPISODES");
    EpisodeScreen screen;
    level_state.episode_cursor = 0;
    level_exit_code = 0;
    char typed[6] = {};
    // Starting 64 ticks in the past puts both movements beyond their ends (62 and 16), so the
    // screen opens at rest.
    screen.move_tick = Ticks() - 64;
    screen.previous = 0;
    EmptyTypedQueue();
    StartMenuTextEffect(0);
    bool chosen = false;
    for (;;) {
        screen.Draw();
        PollMenuInput(0, 0);
        // The flags change only in the loaded list, not in the registry, so the next
        // LoadEpisodeList brings the stored ones back. An episode that is not playable stays
        // barred unless its level name lets it through.
        while (uint8_t c = GetTypedChar())
            if (TypeUnlockLetter(typed, c))
                for (int32_t i = 0; i < episode_count; ++i) episode_list[i]->completed = 1;
        if (quit_requested) {
            level_state.episode_cursor = 0;
            level_exit_code = 1;
            break;
        }
        if (menu_vertical) {
            // Must be taken before the cursor moves, as Draw shrinks this entry while the new one
            // grows.
            screen.previous = level_state.episode_cursor;
            int32_t c = level_state.episode_cursor + menu_vertical;
            // The cursor wraps round: with four episodes, up from 0 gives 3 and down from 3 gives
            // 0.
            if (c < 0) c = episode_count - 1;
            if (c >= episode_count) c = 0;
            level_state.episode_cursor = c;
            screen.move_tick = Ticks();
        }
        if (menu_select < 0) {
            level_state.episode_cursor = 0;
            level_exit_code = 1;
            break;
        }
        // Selecting a barred episode does nothing, and the screen goes on.
        if (menu_select > 0 && EpisodeCanBeChosen(level_state.episode_cursor)) {
            chosen = true;
            break;
        }
    }
    EndMenuTextEffect();
    // Copied out because the list is freed once the choice is over; the index and the level name
    // are what remain.
    episode_index = level_state.episode_cursor;
    snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s",
             episode_list[episode_index]->first_level);
    return chosen;
}

} // namespace

void SelectEpisode() {
    LoadEpisodeList();
    for (;;) {
        // Backing out keeps the first episode's name but opens nothing.
        if (!RunEpisodeScreen()) break;
        const char* name = level_state.current_level_file;
        // Only a HOME name without SHARE opens the custom level choice. Exit code 1 from there
        // returns to the episode screen, which sets the code back to 0.
        if (strstr(name, "SHARE") || !strstr(name, "HOME")) break;
        SelectCustomLevel();
        if (level_exit_code != 1) break;
    }
    FreeEpisodeList();
}

// Leaves 0 in level_exit_code to go on and 3 to go back; a quit request counts as going back.
void ShowEpisodeIntro() {
    TraceTestScreen("EPISODE_INTRO");
    if (sound_enabled) LoadAnimationSet(anim_set::MENUSOUNDS, kEpisodePool);
    LoadAnimationSet(anim_set::MENUFONT, kEpisodePool);
    LoadMenuPalette();
    LoadMenuTextures();
    BuildTextBlendTable();
    // Cleared so that a selection left from an earlier menu does not end the intro at once.
    menu_select = 0;
    SlidingNote note;
    // Without a loaded list the count is 0, and the intro then runs with only its title and note.
    const Episode* episode =
        episode_index >= 0 && episode_index < episode_count ? episode_list[episode_index] : nullptr;
    bool back = false;
    for (;;) {
        const int32_t W = render_target.wSrc, H = render_target.hSrc;
        BeginMenuFrame();
        DrawMenuBackground();
        if (episode) DrawPicture(episode->picture1, episode->width1, episode->height1, W / 2, H / 2 - 8, 128);
        DrawMenuTitle(Text(137));
        note.Draw(Text(136));
        EndMenuFrame(1);
        f_msg_cb_handler1();
        const uint16_t key = GetKeyEvent();
        // Events with the top bit set are passed over; of the others, Esc (0x1B) goes back and any
        // other key goes on.
        if (key && !(key & 0x8000)) {
            if ((key & 0xFF) == 0x1B) back = true;
            else menu_select = 1;
        }
        for (int32_t j = 0; j < 4; ++j) PollMenuJoystick(j);
        if (menu_select < 0) back = true;
        if (quit_requested) back = true;
        if (back || menu_select > 0) break;
    }
    if (sound_enabled && sound_samples[kIntroSelectSound]) PlaySample(sound_samples[kIntroSelectSound], -1, 64, 32, 0);
    level_exit_code = back ? 3 : 0;
    ClearScreenAndFlip();
    ClearScreenAndFlip();
    ResetGameResources();
    if (sound_enabled) FreeSoundSamples();
    LoadStandardPalette();
}

void FinishEpisode() {
    // The value is named by the place in the sorted list, as LoadEpisodeList reads it: the third
    // episode is "2". It must be written before episode_index moves on.
    if (!safe_mode) {
        char value[16];
        snprintf(value, sizeof value, "%u", static_cast<unsigned>(episode_index));
        WriteRegistryInt("System", value, 1);
    }
    if (episode_index == kCustomLevelEpisode) {
        level_exit_code = 7;
        return;
    }
    // Only the first six letters count, in any case, so "ending.w7l" matches too.
    if (strncasecmp(level_state.current_level_file, "ENDING", 6) == 0) {
        PlayCinematic("ENDING", true, true);
        level_exit_code = 7;
        return;
    }
    // Loading again also picks up the flag just written, and the sort gives the index its meaning
    // back.
    LoadEpisodeList();
    ++episode_index;
    if (episode_index >= 0 && episode_index < episode_count) {
        snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s",
                 episode_list[episode_index]->first_level);
        // Must run before the list is freed, as it draws the episode's picture; its 0 or 3 stays
        // as this routine's exit code.
        ShowEpisodeIntro();
    } else {
        f_log_msg("Final episode-level doesn't have correct ending!");
        level_exit_code = 7;
    }
    FreeEpisodeList();
}
