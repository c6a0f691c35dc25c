// The load/save screen: five slots with their names, the thumbnail of the
// highlighted slot's game with its level title and mode, and a leave item.
// Opened by the game loop (save or load form) and by the main menu (load).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/save_games.h"
#include "frontend/save_menu.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/player.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

// Runs a modal loop that draws one frame and then reads input, until the player cancels, picks a
// slot to load or finishes typing a name to save under. SaveLoadMenu drives it: it allocates one
// buffer, scans the slots, loops, acts on the outcome and then undoes its own set-up. Thumbnail
// reads share one area of that buffer, and shown_thumbnail records whose picture is there, so a
// file is read again only on a change. The outcome leaves through level_exit_code,
// pending_save_load and save_menu_request. Helpers that reach into save_preview_buffer work only
// between its allocation and the freeing of the pool.
int32_t load_save_position = 0;
int32_t shown_thumbnail = -1;

namespace {

constexpr int kScreenPool = 1;
constexpr int32_t kSlots = 5;
constexpr int32_t kLeaveItem = 5;
// Lies outside the positions 0 to 5, so it never matches a highlighted item.
constexpr int32_t kPreviewThumbnail = -1;
constexpr uint32_t kNameLimit = 14;
constexpr int32_t kSavedMessageKind = 5;
constexpr int32_t kSavedMessageTicks = 280;

// The screen buffer's layout.
constexpr uint32_t kHeaderAt = kThumbnailSize;
// Five names of 32 bytes each end at 16416, below the palette at 16512.
constexpr uint32_t kSlotNamesAt = 16256;
constexpr uint32_t kPaletteAt = 16512;
constexpr uint32_t kBlendAt = kPaletteAt + sizeof game_palette;
constexpr uint32_t kBrightnessAt = kBlendAt + sizeof blend_table;
constexpr uint32_t kBrightnessRows = 128;
constexpr uint32_t kShadeAt = kBrightnessAt + kBrightnessRows * 256;
// The sums: 16512 + 1024 palette bytes = 17536, + 65536 blend bytes = 83072, + 128 * 256
// brightness bytes = 115840. The 4096 shade bytes then end exactly at the buffer's size, so a
// table that changes size stops the build here.
static_assert(kBlendAt == 17536 && kBrightnessAt == 83072 && kShadeAt == 115840);
static_assert(kShadeAt + sizeof shade_table == kSaveScreenBufferSize);

// Language texts.
enum : int {
    kLoadTitle = 3,
    kSaveTitle = 4,
    kModeNames = 37, // co-operative to treasure hunt
    kLeaveText = 133,
    kEmptyText = 138,
    kSinglePlayerLine = 140,
    kModeLine = 141,
    kSavedText = 142,
};

const char* Text(int index) {
    const char* t = language_strings[index];
    return t ? t : "";
}

// Stay keeps the loop in SaveLoadMenu running; another value ends it and selects what is done
// afterwards.
enum class Leave { Stay, Cancel, Load, Save };

struct Screen {
    bool save_form = false;
    bool typing = false;
    // Slots whose file was listed; the others are empty and cannot be loaded.
    bool listed[kSlots] = {};
    Leave leave = Leave::Stay;
    // The slot's name as it was when typing began: Esc puts it back.
    char name_before[32] = {};
};

// Points into the shared buffer, not at a copy: typing edits the name in place and the next frame
// shows it.
char* SlotName(int32_t k) { return reinterpret_cast<char*>(save_preview_buffer + kSlotNamesAt + 32 * k); }

std::string SlotFileName(int32_t k) { return SaveFileName(k); }

// The 104-byte header that the last read put beside the thumbnail.
SaveMenuHeader ShownHeader() {
    // Copied out bytewise, so the buffer needs no particular alignment. The title's last byte is
    // forced to zero because the bytes come from a file and need not hold a terminator.
    SaveMenuHeader h;
    std::memcpy(&h, save_preview_buffer + kHeaderAt, sizeof h);
    h.level_title[sizeof h.level_title - 1] = 0;
    return h;
}

bool HasThumbnail() {
    uint32_t first;
    std::memcpy(&first, save_preview_buffer, 4);
    return first != kNoThumbnailSign;
}

// Each read overwrites the one thumbnail and header area, so the name is copied out before the
// next slot is read. Copying 31 bytes into 32 cleared ones keeps a terminator. Counting down makes
// slot 0 the last one read.
void ScanSlots(Screen& s) {
    for (int32_t k = kSlots - 1; k >= 0; --k) {
        char* name = SlotName(k);
        std::memset(name, 0, 32);
        s.listed[k] = ReadSaveThumbnail(SlotFileName(k).c_str());
        if (s.listed[k]) std::memcpy(name, save_preview_buffer + kHeaderAt, 31);
        else snprintf(name, 32, "%s", Text(kEmptyText));
    }
    // The scan leaves slot 0's thumbnail (or the sign) in the area.
    shown_thumbnail = kPreviewThumbnail;
}

int32_t MenuFont() {
    return static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]) + (render_target.wSrc <= 400 ? 1 : 0);
}

// Callers pass x and y as pixels shifted left by 16.
void SetLight(int index, int32_t x, int32_t y, uint8_t size) {
    Particle& p = particles[index];
    p.x = x;
    p.y = y;
    p.type = 0;
    p.size = size;
}

template <typename Pixel>
void PutPixel(int32_t x, int32_t y, Pixel v) {
    // Clips to the target, so callers may draw boxes that reach past its edges. The pitch counts
    // bytes, so the row is found before the cast to the pixel type.
    if (x < 0 || y < 0 || x >= render_target.wSrc || y >= render_target.hSrc) return;
    reinterpret_cast<Pixel*>(render_target.pixels + size_t(y) * render_target.pitch)[x] = v;
}

void PutIndex(int32_t x, int32_t y, uint32_t index) {
    if (bits_per_pixel == 8) PutPixel<uint8_t>(x, y, uint8_t(index));
    else PutPixel<uint16_t>(x, y, palette16[index & 0xFF]);
}

// Gives 0 to below - 1; below must not be zero.
uint32_t Random(uint32_t below) { return RandomDraw() % below; }

// The thumbnail scaled into the box, line pair by line pair.
void DrawThumbnail(int32_t bx, int32_t by, int32_t bw, int32_t bh, bool wide) {
    // Source steps in 16.16 fixed point; bw and bh must be above zero, which the caller checks.
    // The shifted products are clamped to the last source row and column.
    const uint32_t hstep = (kThumbnailWidth << 16) / uint32_t(bw);
    const uint32_t vstep = (kThumbnailHeight << 16) / uint32_t(bh);
    const uint8_t* t = save_preview_buffer;
    // Both lines of a pair use the same source row. When bh is odd, the last line is not drawn.
    for (int32_t r = 0; r + 1 < bh; r += 2) {
        const uint32_t sy = std::min<uint32_t>((uint32_t(r) * vstep) >> 16, kThumbnailHeight - 1);
        const uint8_t* row = t + sy * kThumbnailWidth;
        uint32_t left = row[0] & 15;
        for (int32_t c = 0; c < bw; ++c) {
            const uint32_t sx = std::min<uint32_t>((uint32_t(c) * hstep) >> 16, kThumbnailWidth - 1);
            uint32_t v = row[sx] & 15;
            if (wide) {
                // Wide boxes soften the picture by averaging with the source value one pixel to
                // the left. The unaveraged value is kept for the next pixel, so the blur does not
                // pile up along the row.
                const uint32_t here = v;
                v = (v + left) / 2;
                left = here;
            }
            if (bits_per_pixel == 8) {
                PutPixel<uint8_t>(bx + c, by + r, uint8_t(128 + v));
                // The lower line is a compressed, dithered version of the upper: v = 15 gives 132
                // + 11 = 143 less 0 to 3 in a wide box, and v = 0 gives 132 less 0 to 3. Narrow
                // boxes subtract only 0 or 1.
                PutPixel<uint8_t>(bx + c, by + r + 1, uint8_t(132 + 3 * v / 4 - Random(wide ? 4 : 2)));
            } else {
                const uint16_t upper = palette16[128 + v];
                PutPixel<uint16_t>(bx + c, by + r, upper);
                // Halves the colour's channels in one shift; the mask removes bits that slid into
                // a neighbouring channel.
                PutPixel<uint16_t>(bx + c, by + r + 1, uint16_t((upper >> 1) & half_mask));
            }
        }
    }
}

// The no-thumbnail sign: noise, each pixel the mean of its left neighbour and a random grey.
void DrawNoise(int32_t bx, int32_t by, int32_t bw, int32_t bh) {
    for (int32_t r = 0; r < bh; ++r) {
        const bool upper = (r & 1) == 0;
        uint32_t previous = 136;
        for (int32_t c = 0; c < bw; ++c) {
            // Even lines draw from 131 to 138, odd lines from 136 to 143. From the start value
            // 136, a sample of 138 gives 137, which then feeds the next pixel.
            const uint32_t sample = (upper ? 131 : 136) + Random(8);
            previous = (previous + sample) / 2;
            PutIndex(bx + c, by + r, previous);
        }
    }
}

// Called every frame, but reads a file only when the wanted picture differs from the one held. The
// leave item reads nothing: the last picture stays, yet position 5 is recorded, so going back to a
// slot reads its file again. After Esc in typing the recorded -1 does the same.
void ShowThumbnailOf(int32_t position, bool typing) {
    if (typing) {
        if (shown_thumbnail == kPreviewThumbnail) return;
        ReadSaveThumbnail(SavePreviewFileName().c_str());
        shown_thumbnail = kPreviewThumbnail;
        return;
    }
    if (position == shown_thumbnail) return;
    if (position < kSlots) ReadSaveThumbnail(SlotFileName(position).c_str());
    shown_thumbnail = position;
}

} // namespace

void f_draw_load_menu(int32_t typing) {
    menu_light_count = 2;
    SetLight(0, 32 << 16, 16 << 16, 2);
    ShowThumbnailOf(load_save_position, typing != 0);
    BeginMenuFrame();
    DrawMenuBackground();
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const char* title = Text(save_menu_request ? kSaveTitle : kLoadTitle);
    DrawMenuTitle(title);
    const int32_t font = MenuFont();
    DrawText(W / 2, H / 16, title, font);

    const int32_t step = H / 12;
    const uint32_t now = f_ms_since_start();
    for (int32_t k = 0; k <= kLeaveItem; ++k) {
        // The leave item takes row 6, leaving row 5 blank. With H = 480 the step is 40: slots at
        // 160 to 320, the leave item at 400.
        const int32_t y = H / 3 + (k == kLeaveItem ? 6 : k) * step;
        const bool lit = k == load_save_position;
        char number[12] = "";
        char text[48];
        if (k < kSlots) {
            snprintf(number, sizeof number, "%d", k + 1);
            // The literal is split so that the 1 is not taken as part of the hex escape. The
            // cursor turns on and off every 128 counts of now.
            snprintf(text, sizeof text, "\xA7" "1%s%s", SlotName(k), lit && typing && (now & 0x80) ? "_" : "");
        } else {
            snprintf(text, sizeof text, "%s", Text(kLeaveText));
        }
        const int32_t number_x = kTextCentred + 16 - W / 2;
        const int32_t text_x = W / 16 + 8;
        if (lit) {
            if (*number) DrawWaveText(number_x, y, int32_t(now / 2), 0x8000, number, font);
            DrawWaveText(text_x, y, int32_t(now / 2), 0x8000, text, font);
            SetLight(1, (W / 5) << 16, y << 16, 0);
        } else {
            if (*number) DrawText(number_x, y, number, font);
            DrawText(text_x, y, text, font);
        }
    }

    // At 640 by 480 the box is 320 by 240 at (312, 120), and the text starts at 376, 16 below its
    // lower edge.
    const bool wide = W > 400;
    const int32_t bw = wide ? W / 2 : W / 3, bh = wide ? H / 2 : H / 3;
    const int32_t bx = wide ? W / 2 - 8 : 2 * W / 3 - 8, by = H / 4;
    const int32_t text_y = H + 16 - H / 4;
    if (render_target.pixels && bw > 0 && bh > 0) {
        if (HasThumbnail()) DrawThumbnail(bx, by, bw, bh, wide);
        else DrawNoise(bx, by, bw, bh);
    }
    if (!HasThumbnail()) {
        DrawText(W / 2, text_y, Text(kEmptyText), font);
    } else {
        const SaveMenuHeader h = ShownHeader();
        // The next smaller font; the narrow screens' font is the smallest.
        const int32_t small = wide ? font + 1 : font;
        DrawText(W / 2, text_y, h.level_title, small);
        char line[128] = "";
        // A mode outside both cases leaves the line empty, and it is then not drawn.
        if (h.game_mode == kSinglePlayerMode) {
            snprintf(line, sizeof line, "%s", Text(kSinglePlayerLine));
        } else if (h.game_mode >= kCooperativeMode && h.game_mode <= kTreasureHuntMode) {
            const FormatArg args[] = {h.player_count, Text(kModeNames + h.game_mode - kCooperativeMode)};
            FormatLanguageText(line, sizeof line, kModeLine, args, 2);
        }
        if (*line) DrawText(W / 2, text_y + 16, line, small);
    }
    EndMenuFrame(1);
}

namespace {

void BrowseInput(Screen& s) {
    PollMenuInput(0, 0);
    // Movement wraps at both ends, and is applied first, so a selection in the same round acts on
    // the new position.
    if (menu_vertical < 0) load_save_position = load_save_position == 0 ? kLeaveItem : load_save_position - 1;
    else if (menu_vertical > 0) load_save_position = load_save_position == kLeaveItem ? 0 : load_save_position + 1;
    if (menu_select < 0 || quit_requested) {
        s.leave = Leave::Cancel;
    } else if (menu_select > 0) {
        if (load_save_position == kLeaveItem) {
            s.leave = Leave::Cancel;
        } else if (s.save_form) {
            // The old name is kept before the slot is cleared for typing. The select press and
            // queued keys are dropped, so the Enter that chose the slot does not also finish the
            // name.
            std::memcpy(s.name_before, SlotName(load_save_position), sizeof s.name_before);
            std::memset(SlotName(load_save_position), 0, 32);
            menu_select = 0;
            s.typing = true;
            FlushKeyboard();
            TraceTestScreen("SAVE_TYPING");
        } else if (s.listed[load_save_position]) {
            s.leave = Leave::Load;
        }
    }
}

bool NameCharacter(uint8_t c) {
    return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Takes one key event and one typed character per frame. Enter and Esc come before the character
// test, backspace on an empty name does nothing, and at 14 characters further ones are ignored.
void TypingInput(Screen& s) {
    f_msg_cb_handler1();
    const uint16_t event = GetKeyEvent();
    const uint8_t c = GetTypedChar();
    char* name = SlotName(load_save_position);
    const size_t length = strnlen(name, 31);
    if (event == 27) {
        // Given up: the slot shows its save's name again, or "- Empty -".
        std::memcpy(name, s.name_before, sizeof s.name_before);
        s.typing = false;
    } else if (event == 13 || event == 13 + 0x100) {
        s.leave = Leave::Save;
    } else if (event == 8) {
        if (length) name[length - 1] = 0;
    } else if (NameCharacter(c) && length < kNameLimit) {
        name[length] = char(c);
        name[length + 1] = 0;
    }
    // Closing the window while a name is typed leaves the screen too.
    if (quit_requested && s.leave == Leave::Stay) s.leave = Leave::Cancel;
}

// What a running game keeps while the screen shows the menu palette.
void KeepGameColours() {
    std::memcpy(save_preview_buffer + kPaletteAt, game_palette, sizeof game_palette);
    std::memcpy(save_preview_buffer + kBlendAt, blend_table, sizeof blend_table);
    std::memcpy(save_preview_buffer + kBrightnessAt, brightness_table, kBrightnessRows * 256);
    std::memcpy(save_preview_buffer + kShadeAt, shade_table, sizeof shade_table);
}

void RestoreGameColours() {
    ClearScreenAndFlip();
    ClearScreenAndFlip();
    std::memcpy(game_palette, save_preview_buffer + kPaletteAt, sizeof game_palette);
    BuildPaletteTables();
    // Zero means that play goes on, after a cancel, a save or a failed load. A successful load
    // leaves 6, and the level's rebuilding is skipped.
    if (level_exit_code == 0) {
        BuildBackgroundTexture();
        PrepareColourMatching();
        BuildBrightnessTable();
    }
    // The kept tables go back last, replacing whatever the rebuilding above wrote into them.
    std::memcpy(blend_table, save_preview_buffer + kBlendAt, sizeof blend_table);
    std::memcpy(brightness_table, save_preview_buffer + kBrightnessAt, kBrightnessRows * 256);
    std::memcpy(shade_table, save_preview_buffer + kShadeAt, sizeof shade_table);
}

// The exit code 6 is set before the load and taken back to 0 if it fails, so the present game goes
// on. On success only the header part has been read; the pending id asks for everything, for
// example 256 + 2 = 258 for slot 2.
void LoadChosenSlot() {
    level_exit_code = 6;
    save_menu_request = 0;
    if (f_savegame_load(load_save_position) != 0) {
        pending_save_load = 0;
        level_exit_code = 0;
        return;
    }
    LayoutViewports();
    pending_save_load = 256 + load_save_position;
}

void SaveIntoChosenSlot() {
    // The name fills the header's first 32 bytes, the place ScanSlots reads it from. Typing always
    // draws a frame before Enter can be read, so the area holds the preview's data by now, not the
    // old slot's.
    std::memset(save_preview_buffer + kHeaderAt, 0, 32);
    std::memcpy(save_preview_buffer + kHeaderAt, SlotName(load_save_position), 31);
    const int32_t result = f_savegame_save(load_save_position);
    pending_save_load = 0;
    save_menu_request = 0;
    level_exit_code = 0;
    // Only a save that was written says so.
    if (result != 0) return;
    MessageSlot* m = FindMessageSlot(0, kSavedMessageKind);
    m->kind = kSavedMessageKind;
    m->age = kSavedMessageTicks;
    snprintf(level_state.centre_message, sizeof level_state.centre_message, "%.31s", Text(kSavedText));
}

} // namespace

void SaveLoadMenu() {
    // Taken before anything is loaded, so that putting these back at the end forgets the entries
    // added for the screen.
    const uint32_t kept_anims = anims_in_use, kept_frames = frames_in_use;
    const uint32_t kept_font_set = anim_set_first[anim_set::MENUFONT];
    const bool in_game = session_active != 0;
    Screen s;
    s.save_form = save_menu_request != 0;
    save_preview_buffer = static_cast<uint8_t*>(memPoolAlloc(kScreenPool, kSaveScreenBufferSize));
    if (!save_preview_buffer) {
        f_log_msg("No memory for the load/save screen");
        // Both requests are cleared, so a failed opening does not leave one standing.
        save_menu_request = pending_save_load = 0;
        return;
    }
    std::memset(save_preview_buffer, 0, kSaveScreenBufferSize);
    if (in_game) {
        // The font goes into the same pool as the buffer, so one freeing releases both. The game's
        // colours are kept before the menu's palette and textures are loaded.
        LoadAnimationSet(anim_set::MENUFONT, kScreenPool);
        KeepGameColours();
        ClearScreenAndFlip();
        LoadMenuPalette();
        LoadMenuTextures();
        BuildBrightnessTable();
    }
    ScanSlots(s);
    level_exit_code = 0;
    menu_select = 0;
    FlushKeyboardKeepingPresses();
    StartMenuTextEffect(0);
    TraceTestScreen(s.save_form ? "SAVE_SCREEN" : "LOAD_SCREEN");

    while (s.leave == Leave::Stay) {
        f_draw_load_menu(s.typing ? 1 : 0);
        if (s.typing) TypingInput(s);
        else BrowseInput(s);
    }

    EndMenuTextEffect();
    // The outcome is handled while the buffer still exists: saving takes the typed name from it.
    switch (s.leave) {
    case Leave::Load: LoadChosenSlot(); break;
    case Leave::Save: SaveIntoChosenSlot(); break;
    default:
        save_menu_request = 0;
        level_exit_code = 0;
        pending_save_load = 0;
        break;
    }
    if (in_game) {
        // The colours are copied back out of the buffer, so this has to come before the pool is
        // freed.
        RestoreGameColours();
        memPoolFree(kScreenPool);
        LayoutViewports();
        camera_reset_count = 4;
    } else {
        memPoolFree(kScreenPool);
    }
    // The pool's memory is gone, so the pointer must not outlive it.
    save_preview_buffer = nullptr;
    menu_light_count = 0;
    anims_in_use = kept_anims;
    frames_in_use = kept_frames;
    // The font loaded for the screen is dropped with the tables' tail.
    anim_set_first[anim_set::MENUFONT] = kept_font_set;
}
