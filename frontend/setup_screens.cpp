// The character and difficulty screens of a single-player game.
#include <cstring>
#include <strings.h>

#include "frontend/episodes.h"
#include "frontend/frontend.h"
#include "frontend/menu_screen_parts.h"
#include "frontend/screens.h"
#include "game/anim_frames.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/player.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

using namespace menu_parts;

namespace {

// The pool of every shatter buffer, so a single memPoolFree at the end of SelectDifficulty
// releases the pictures and both triangle arrays together.
constexpr int kShatterPool = 8;
// The slide's far end: 45 / 5 gives 9, the last frame CharacterPortraitFrame returns.
constexpr int32_t kSlideEnd = 45;
// Animations of the menu set, from its first.
constexpr uint32_t kPellDifficulty = 2, kRuskDifficulty = 3, kPellPlate = 7, kRuskPlate = 8, kPellPortrait = 9,
                   kRuskPortrait = 10;

// A first index of 0 yields 0 rather than k, which would otherwise point at an unrelated
// animation.
uint32_t MenuAnim(uint32_t k) {
    const uint32_t first = anim_set_first[anim_set::MENU];
    return first ? first + k : 0;
}

void DrawMenuFrame(int32_t x, int32_t y, uint32_t anim, int32_t frame) {
    const int32_t n = AnimFrameNumber(MenuAnim(anim), frame);
    if (n && menu_work_buffer) DrawScaledPicture(x, y, n, menu_work_buffer, 128);
}

// Both portraits share one frame number, and so do both plates. Light 0 follows the plate frame,
// not the choice itself: frames 0 and 1 light the left third, 2 and 3 the right.
void DrawSelectCharacter(int32_t portrait, int32_t plate) {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    menu_light_count = 2;
    SetMenuLight(0, plate < 2 ? w / 3 : 2 * w / 3, 7 * h / 8 - 4, 0, 2);
    SetMenuLight(1, 32, 16, 0, 2);
    BeginMenuFrame();
    DrawMenuBackground();
    DrawMenuFrame(w / 3, 3 * h / 4, kPellPortrait, portrait);
    DrawMenuFrame(2 * w / 3, 3 * h / 4, kRuskPortrait, portrait);
    DrawMenuFrame(w / 3, 7 * h / 8 - 4, kPellPlate, plate);
    DrawMenuFrame(2 * w / 3, 7 * h / 8 - 4, kRuskPlate, plate);
    BeginTextRecording();
    DrawMenuTitle(Text(50));
    PlayMenuTextEffect();
    EndMenuFrame(1);
}

// The counter belongs to the caller because it must outlast the frame. The font and row positions
// follow the view height: at 480 the rows stand at 192, 272 and 352.
void DrawSelectDifficulty(int32_t* counter) {
    const int32_t w = render_target.wSrc, h = render_target.hSrc;
    const int32_t d = level_state.difficulty;
    menu_light_count = 2;
    SetMenuLight(1, 32, 16, 0, 2);
    BeginMenuFrame();
    DrawMenuBackground();
    BeginTextRecording();
    DrawMenuTitle(Text(46));
    const int32_t font = MenuFont(h < 400);
    for (int32_t k = 0; k < 3; ++k) {
        const int32_t y = 4 * h / 10 + k * h / 6;
        if (k == d) {
            DrawWaveText(CentredAt(3 * w / 4), y, static_cast<int32_t>(timer_ticks_prev * 16u), 0x4000, Text(47 + k), font);
            SetMenuLight(0, 3 * w / 4, y, 0, 2);
        } else {
            DrawText(CentredAt(3 * w / 4), y, Text(47 + k), font);
        }
    }
    // A changed choice restarts the countdown at 19. While shatter_shown equals the choice, each
    // frame uses up one count with another shatter step, and at 0 the plain animation frame takes
    // over.
    if (d != shatter_shown) {
        *counter = 19;
        StepPictureShatter(d);
    } else if (*counter > 0) {
        --*counter;
        StepPictureShatter(d);
    } else {
        const uint32_t anim = players[0].form == kFormPell ? kPellDifficulty : kRuskDifficulty;
        DrawMenuFrame(w / 3, 3 * h / 4, anim, d);
    }
    PlayMenuTextEffect();
    EndMenuFrame(1);
}

// Frame `difficulty` of the character's difficulty animation, its hot spot
// at column 64, row 176 of a 256 x 256 picture. A frame that does not fit
// there is left out.
void FillDifficultyPicture(uint8_t* picture, uint32_t anim, int32_t difficulty) {
    // Clearing comes first, so a missing or rejected frame leaves a picture of zeros.
    memset(picture, 0, 65536);
    const int32_t n = AnimFrameNumber(MenuAnim(anim), difficulty);
    if (!n || !frame_table[n].image) return;
    const AnimFrame& f = frame_table[n];
    const int32_t fw = SpriteImageWidth(f.image), fh = SpriteImageHeight(f.image);
    // The hot offsets lead from the hot spot to the image's corner: a hot_x of -40 puts the left
    // edge at column 24, leaving room for a width of up to 232.
    const int32_t x0 = 64 + f.hot_x, y0 = 176 + f.hot_y;
    // The unpacker is given only a destination pointer, so the bounds have to be checked here,
    // before it writes.
    if (fw <= 0 || fh <= 0 || x0 < 0 || y0 < 0 || x0 + fw > 256 || y0 + fh > 256) return;
    UnpackRleImageOverPitch256(f.image, picture + y0 * 256 + x0);
}

} // namespace

// One tick of the slide: towards 0 for Pell, towards kSlideEnd for Rusk, stopping at either end.
// Any other character leaves it where it is.
int32_t StepCharacterSlide(int32_t s, int32_t character) {
    if (character == kFormPell) return s > 0 ? s - 1 : 0;
    if (character == kFormRusk) return s < kSlideEnd ? s + 1 : kSlideEnd;
    return s;
}

int32_t CharacterPortraitFrame(int32_t s) { return s / 5 < 9 ? s / 5 : 9; }

// The plate's timing depends on the direction. Towards Rusk it is quick: s = 1 gives 2 and s = 3
// gives 3. Back towards Pell it holds 3 down to s = 38, then gives 2 at 37 and 0 from 33 down.
int32_t CharacterPlateFrame(int32_t s, int32_t character) {
    if (character == kFormRusk) return (s + 3) / 2 < 3 ? (s + 3) / 2 : 3;
    const int32_t q = (s - 32) / 2;
    return q < 0 ? 0 : q > 3 ? 3 : q;
}

// Leaves level_exit_code at 0 for a choice and 1 for backing out, quitting or a player number out
// of range. The last case returns before anything is allocated.
void SelectCharacter(int32_t player) {
    if (player < 0 || player >= kMaxPlayers) {
        level_exit_code = 1;
        return;
    }
    TraceTestScreen("CHARACTER");
    AllocMenuWorkBuffer(65536);
    level_exit_code = 0;
    Player& p = players[player];
    // Has to agree with the slide's start at 0, which is Pell's end.
    p.character = kFormPell;
    StartMenuTextEffect(0);
    int32_t s = 0;
    uint32_t last = f_get_timer_ticks();
    for (;;) {
        // With a quit pending the loop does not wait for a tick; it draws one last frame and
        // leaves at the check below.
        const uint32_t now = quit_requested ? f_get_timer_ticks() : WaitForTickAfter(last);
        // A long stall only saturates the slide.
        for (uint32_t k = 0; k < now - last && k <= kSlideEnd; ++k) s = StepCharacterSlide(s, p.character);
        last = now;
        DrawSelectCharacter(CharacterPortraitFrame(s), CharacterPlateFrame(s, p.character));
        PollMenuInput(0, 1);
        if (menu_horizontal < 0) p.character = kFormPell;
        if (menu_horizontal > 0) p.character = kFormRusk;
        if (menu_select < 0 || quit_requested) {
            level_exit_code = 1;
            break;
        }
        if (menu_select > 0) break;
    }
    EndMenuTextEffect();
    FreeMenuWorkBuffer();
    // Runs on both ways out, so backing out also sets the form.
    p.form = p.character;
}

void ApplyDifficultyLevelSwap() {
    // The comparison ignores case. Both names have 11 characters, so the copy needs no more room
    // than the name it replaces.
    if (level_state.difficulty == 0 && strcasecmp(level_state.current_level_file, "castle1.w7l") == 0)
        strcpy(level_state.current_level_file, "TRAINER.W7L");
}

// Reads players[0].form for the pictures, so the form must be set before this screen opens. The
// highlighted difficulty is written straight into level_state and stays there even after backing
// out.
void SelectDifficulty() {
    TraceTestScreen("DIFFICULTY");
    AllocMenuWorkBuffer(65536);
    const uint32_t anim = players[0].form == kFormPell ? kPellDifficulty : kRuskDifficulty;
    for (int32_t d = 0; d < 3; ++d) {
        difficulty_pictures[d] = static_cast<uint8_t*>(memPoolAlloc(kShatterPool, 65536));
        FillDifficultyPicture(difficulty_pictures[d], anim, d);
    }
    shatter_mesh = static_cast<ShatterTriangle*>(memPoolAlloc(kShatterPool, kShatterSlots * sizeof(ShatterTriangle)));
    shatter_triangles =
        static_cast<ShatterTriangle*>(memPoolAlloc(kShatterPool, kShatterSlots * sizeof(ShatterTriangle)));
    memset(shatter_triangles, 0, kShatterSlots * sizeof(ShatterTriangle));
    BuildPictureMesh();
    level_exit_code = 0;
    // Matches no difficulty, so the first frame drawn takes the shatter branch.
    shatter_shown = -1;
    level_state.difficulty = 1;
    StartMenuTextEffect(0);
    int32_t counter = 0;
    for (;;) {
        DrawSelectDifficulty(&counter);
        PollMenuInput(0, 0);
        // The choice wraps at both ends: down from 2 gives 0, up from 0 gives 2.
        if (menu_vertical > 0) level_state.difficulty = level_state.difficulty == 2 ? 0 : level_state.difficulty + 1;
        if (menu_vertical < 0) level_state.difficulty = level_state.difficulty == 0 ? 2 : level_state.difficulty - 1;
        if (menu_select < 0 || quit_requested) {
            level_exit_code = 1;
            break;
        }
        if (menu_select > 0) break;
    }
    EndMenuTextEffect();
    // Only a choice swaps the level: backing out and choosing again must not
    // leave the training level in place of the one the episode named.
    if (level_exit_code == 0) ApplyDifficultyLevelSwap();
    // The globals are cleared before the pool goes, so none is left pointing into freed memory.
    shatter_mesh = shatter_triangles = nullptr;
    for (uint8_t*& picture : difficulty_pictures) picture = nullptr;
    memPoolFree(kShatterPool);
    FreeMenuWorkBuffer();
}
