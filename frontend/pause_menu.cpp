// The pause menu over a running game and the yes/no prompt that two of its
// items raise. The same input step runs the main menu, whose five items sit
// where the pause menu's do.
#include <cstdlib>

#include "frontend/frontend.h"
#include "frontend/overlay_menus.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Turns menu input into requests held in shared state, and draws the menu from that state. Each
// tick HandlePauseMenuInput polls the input, moves the highlight and passes a select to the
// in-game or the main menu's choices, which set flags such as pending_save_load and close the
// menu. In a game, items 0 and 4 only raise a prompt through confirm_prompt, and
// HandleConfirmPromptInput carries the choice out after a "yes". The sign of confirm_prompt holds
// the highlight, and 0 means no prompt.
int32_t pause_menu_item = 0;
uint32_t menu_idle_start = 0;

namespace {

constexpr int32_t kHighlightOffset = -24;

constexpr uint16_t kKeyEsc = 27, kKeyEnter = 13, kKeySpace = 32, kKeyY = 89, kKeyN = 78;
constexpr uint16_t kKeyLeft = 37, kKeyRight = 39, kKeyExtended = 0x100;

int32_t Closed() {
    pause_menu_open = 0;
    camera_reset_count = kPauseMenuClosed;
    return kPauseMenuClosed;
}

void RaisePrompt(int32_t kind) {
    confirm_prompt = kind; // "no" highlighted first
    TraceTestScreen("PROMPT");
}

// The in-game menu's choices; a network game offers only items 0 and 4.
int32_t ChooseInGame() {
    // These two are handled ahead of the network test below, which would otherwise swallow them.
    // The menu closes at once, so from here the prompt alone carries the choice.
    switch (pause_menu_item) {
    case 0: RaisePrompt(kPromptNewGame); return Closed();
    case 4: RaisePrompt(kPromptAbandonGame); return Closed();
    default: break;
    }
    if (NetworkGameRunning()) {
        camera_reset_count = kPauseMenuStaysOpen;
        return kPauseMenuStaysOpen;
    }
    switch (pause_menu_item) {
    case 1:
        // The load and save flags are set as a pair, so a request left from earlier cannot stand
        // beside the new one. PlayLevel applies a save only for values above 255, so 1 is no more
        // than a request.
        pending_save_load = 1;
        save_menu_request = 0;
        break;
    case 2:
        pending_save_load = 0;
        save_menu_request = 1;
        break;
    default: setup_menu_request = 1; break;
    }
    return Closed();
}

// The main menu's choices: the menu closes and MainMenu acts on the item.
int32_t ChooseInMainMenu() {
    if (pause_menu_item == 1) {
        pending_save_load = 1;
        save_menu_request = 0;
    } else if (pause_menu_item == 4) {
        level_exit_code = 4;
    }
    return Closed();
}

void PlayPromptSound() {
    // The mask keeps the index within 0 to 7; the id read from the table is still checked before
    // it indexes sound_samples.
    const uint16_t id = menu_select_sounds[RandomDraw() & 7];
    if (id < kSoundIdCount) PlaySample(sound_samples[id], -1, 64, 32, 0);
}

} // namespace

void OpenPauseMenu() {
    pause_menu_open = 1;
    pause_menu_item = 0;
    menu_vertical = menu_horizontal = menu_select = 0;
    level_exit_code = 0;
    direct_level = 0;
    joystick_latch = 0;
    TraceTestScreen("PAUSE");
}

int32_t HandlePauseMenuInput() {
    PollMenuInput(0, 0);
    if (menu_vertical || menu_select) menu_idle_start = timer_ticks_prev;

    pause_menu_item += menu_vertical;
    // The highlight wraps: up from item 0 gives -1 and so 4, down from item 4 gives 5 and so 0.
    if (pause_menu_item < 0) pause_menu_item = 4;
    if (pause_menu_item > 4) pause_menu_item = 0;
    if (NetworkGameRunning()) {
        // The move is already made here, so landing on 1 going down means it came from 0 and jumps
        // to 4; landing on 3 going up came from 4 and jumps to 0. Items 1 to 3 are thus passed
        // over.
        if (pause_menu_item == 1 && menu_vertical > 0) pause_menu_item = 4;
        if (pause_menu_item == 3 && menu_vertical < 0) pause_menu_item = 0;
    }

    if (menu_select == -1) {
        if (session_active) return Closed();
        // Without a session there is no game to go back to, so backing out only highlights the
        // last item; a separate select must follow.
        pause_menu_item = 4;
    } else if (menu_select == 1) {
        return session_active || NetworkGameRunning() ? ChooseInGame() : ChooseInMainMenu();
    }
    const int32_t result = pause_menu_open == 1 ? kPauseMenuStaysOpen : kPauseMenuClosed;
    camera_reset_count = result;
    return result;
}

int32_t HandleConfirmPromptInput() {
    // The kind is kept without its sign, so each highlight move can set the sign afresh whichever
    // side was lit before.
    const int32_t kind = std::abs(confirm_prompt);
    bool confirmed = false;
    const uint16_t key = GetKeyEvent();
    if (key == kKeyEsc || quit_requested) {
        confirm_prompt = 0;
    } else if (key == kKeyLeft || key == (kKeyLeft | kKeyExtended)) {
        confirm_prompt = -kind;
    } else if (key == kKeyRight || key == (kKeyRight | kKeyExtended)) {
        confirm_prompt = kind;
    } else if (key == kKeyY) {
        // This key answers at once: it forces the "yes" sign even if "no" was highlighted, whereas
        // Enter and Space accept the highlighted side.
        confirm_prompt = -kind;
        confirmed = true;
    } else if (key == kKeyN) {
        confirm_prompt = 0;
    } else if (key == kKeyEnter || key == (kKeyEnter | kKeyExtended) || key == kKeySpace) {
        confirmed = true;
    }

    menu_vertical = menu_horizontal = menu_select = 0;
    for (int32_t j = 0; j < 4; ++j) PollMenuJoystick(j);
    // A cancelled prompt stays cancelled whatever the stick does.
    if (confirm_prompt != 0) {
        if (menu_horizontal < 0) confirm_prompt = -kind;
        else if (menu_horizontal > 0) confirm_prompt = kind;
        if (menu_select == 1) confirmed = true;
    }
    if (!confirmed) return confirm_prompt;

    // Only negative values act. With "no" highlighted on a new-game prompt the value is 3, which
    // matches no case, so the prompt just goes away.
    switch (confirm_prompt) {
    case -kPromptLoadGame:
        pending_save_load = 1;
        save_menu_request = 0;
        pause_menu_open = 0;
        break;
    case -kPromptNewGame:
        level_exit_code = 2;
        pause_menu_open = 0;
        break;
    case -kPromptAbandonGame: level_exit_code = 3; break;
    case -kPromptQuitProgram: quit_requested = 1; break;
    default: break; // "no"
    }
    confirm_prompt = 0;
    PlayPromptSound();
    return confirm_prompt;
}

void DrawPauseMenu() {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    // The bar starts 11 pixels above the text position of its item: with H = 480 and item 2 it
    // covers rows 249 to 268, and the text is placed at 260.
    FillBlackRect(W / 2 - 70, H / 2 + 20 * pause_menu_item - 31, 150, 20);

    const uint32_t anim = anim_set_first[anim_set::FONT];
    // Slot 0 counts as no font. This and the next checks leave before any text or glass is drawn,
    // with only the black bar in the frame.
    if (!anim || anim >= kAnimRecordSlots) return;
    const AnimRecord& record = anim_records[anim];
    if (!record.frames || record.frame_count == 0 || record.frames[0] >= kFrameSlots) return;
    const uint8_t* image = frame_table[record.frames[0]].image;
    if (!image) return;
    sprite_blitters[kBlitPlain](image, W / 2 - 60, H / 2 - 77, 0);

    const int32_t font = static_cast<int32_t>(anim);
    for (int32_t i = 0; i < kPauseMenuItems; ++i) {
        const char* text = language_strings[kPauseItemTexts[i]];
        if (!text) text = "";
        const int32_t x = W / 2 - 70, y = H / 2 - 20 + 20 * i;
        if (NetworkGameRunning() && i >= 1 && i <= 3) DrawTextColourMapped(x, y, text, font);
        else if (i == pause_menu_item) DrawTextColourOffset(x, y, text, kHighlightOffset, font);
        else DrawText(x, y, text, font);
    }
    // The glass comes last because it works on the pixels already in the frame, the text and bar
    // included.
    DrawGlassPanel(timer_ticks_prev);
}
