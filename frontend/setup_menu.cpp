// The setup menu: controls with key and joystick capture, video modes and the
// detail switches, sound volumes and output options, and the language. Every
// page is a loop of one menu frame per tick; settings change in place and are
// written when the menu closes.
#include "frontend/setup_menu.h"

#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/screens.h"
#include "frontend/settings.h"
#include "game/anim_frames.h"
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

// Entry i pairs a key code with language text kFirstKeyNameText + i, so the order must follow the
// language files: 'C' at index 3 is named by text kFirstKeyNameText + 3. FormatBindingText stops
// at the first match, so the second 516 is never reached by that search. The text of entry 0 also
// stands for an empty binding.
const int32_t key_name_codes[kKeyNameCount] = {
    516, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T',
    'U', 'V', 'W', 'X', 'Y', 'Z', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 38, 289, 294, 40, 290,
    296, 37, 293, 39, 295, 32, 13, 8, 189, 187, 107, 109, 292, 291, 301, 302, 45, 46, 36, 35, 33, 34, 269,
    17, 273, 18, 274, 16, 516, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 20,
};

VideoModeRecord setup_mode_list[kSetupModeSlots];
int32_t setup_mode_count = 0;
// The driver kind for which setup_mode_list was last filled. RefreshVideoModeList rebuilds the
// list when it differs from current_video_mode.kind, so the out-of-date value forces a rebuild as
// long as no kind equals it.
uint32_t setup_mode_driver = kModeListOutOfDate;

// The video page reaches the mode functions through this table rather than calling them directly,
// so replacing an entry changes what the page calls without touching its code.
SetupMenuCalls setup_menu_calls = {FindVideoModes, SetVideoMode, ReportVideoModeFailure};

namespace {

constexpr int kSessionPool = 1;
// Must equal the four tables SetupMenu copies: 1024 bytes of palette, 65536 of blend, 32768 of
// brightness and 4096 of shade make 103424, which is 0x19400.
constexpr uint32_t kTableSaveSize = 0x19400;
// The stick has to pass this value, not just reach it: 16000 still counts as rest and 16001 as a
// direction.
constexpr int32_t kStickThreshold = 16000;
constexpr uint16_t kKeyEscape = 27;
constexpr uint16_t kKeyRelease = 0x8000;
// One index serves the names list, language_index and the argument of LoadLanguageFile, so a new
// language has to take the same place in all of them.
constexpr int32_t kLanguageCount = 6;
constexpr int32_t kDirectionTexts[4] = {200, 202, 195, 198}; // 1025 left, right, up, down
constexpr int32_t kPadButtonNamesText = 244;
// The volume bar's segment and the mode list's column measure, both glyphs of the menu font.
constexpr uint8_t kBarSegmentGlyph = '|';
constexpr uint8_t kReferenceGlyph = '0';

// Windows-1252, as the menu font draws them; the hex escape ends where the
// literal is split, and the brackets say the split is meant.
const char* const kLanguageNames[kLanguageCount] = {"English", "Deutsch", "Hollands", "Espa\xF1ol",
                                                     ("Fran\xE7" "ais"), "Italiano"};

int32_t W() { return render_target.wSrc; }
int32_t H() { return render_target.hSrc; }
// The set's first record is the normal font and the next one the font for screens up to 400 wide.
// It is worked out on each call, so a video mode change picks the right font in the next frame.
int32_t Font() { return static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]) + (W() <= 400 ? 1 : 0); }
int32_t Phase() { return static_cast<int32_t>(timer_ticks_prev * 16u); }

// An index out of range or a text the language file lacks gives an empty string, never null, so
// the drawing code can pass computed indices such as 72 + r without a check.
const char* Text(int32_t index) {
    const char* s = index >= 0 && index < static_cast<int32_t>(kLanguageTextCount) ? language_strings[index] : nullptr;
    return s ? s : "";
}

// A row: waving when selected, dimmed when unavailable, plain otherwise.
void Row(int32_t x, int32_t y, const char* text, bool selected, int32_t divisor = 0x8000, bool dimmed = false) {
    // Dimming is tested first, so a dimmed row does not wave even when the cursor is on it; there
    // only the cursor light shows the selection.
    if (dimmed) DrawTextColourMapped(x, y, text, Font());
    else if (selected) DrawWaveText(x, y, Phase(), divisor, text, Font());
    else DrawText(x, y, text, Font());
}

// One of a row's value choices: the chosen one normal (waving on the selected row), the others dimmed.
void Choice(int32_t x, int32_t y, const char* text, bool chosen, bool row_selected) {
    Row(x, y, text, chosen && row_selected, 0x8000, !chosen);
}

// Positions are stored with 16 fraction bits, so x = 320 becomes 20971520. Slot 0 holds the corner
// light and slot 1 the cursor. A frame that never calls Cursor leaves slot 1 where the last call
// put it.
void SetLight(int slot, int32_t x, int32_t y, uint8_t type, uint8_t variant) {
    particles[slot].x = x * 65536;
    particles[slot].y = y * 65536;
    particles[slot].type = type;
    particles[slot].size = variant;
}
void Cursor(int32_t x, int32_t y, uint8_t type, uint8_t variant) { SetLight(1, x, y, type, variant); }

// Opens a frame that EndPage must close. The page's texts have to be drawn after
// BeginTextRecording and before EndPage calls PlayMenuTextEffect. The frame mode and light count
// set here are put right again only when SetupMenu ends.
void BeginPage(const char* title, const char* subtitle) {
    menu_frame_mode = 2;
    // The corner light and the cursor light the page.
    menu_light_count = 2;
    SetLight(0, 32, 16, 0, 2);
    BeginMenuFrame();
    DrawMenuBackground();
    BeginTextRecording();
    DrawMenuTitle(title);
    if (subtitle) DrawText(kTextRightAligned, H() / 16, subtitle, Font());
}

void EndPage() {
    PlayMenuTextEffect();
    EndMenuFrame(1);
}

// Gives null instead of a frame when the font is not loaded, the character has no frame or the
// frame has no image, so callers need a fallback. The subtraction is unsigned: a character below
// the space wraps to a huge index and fails the range test, while '0' gives index 16.
const AnimFrame* FontGlyph(uint8_t ch) {
    const int32_t font = Font();
    if (!anim_set_first[anim_set::MENUFONT] || font >= static_cast<int32_t>(kAnimRecordSlots)) return nullptr;
    const AnimRecord& a = anim_records[font];
    const uint32_t k = ch - 32u;
    if (!a.frames || k >= a.frame_count || a.frames[k] < 1 || a.frames[k] >= kFrameSlots) return nullptr;
    const AnimFrame* g = &frame_table[a.frames[k]];
    return g->image ? g : nullptr;
}

// --- Pages' drawing ------------------------------------------------------------------------

void DrawMainPage(int32_t item) {
    BeginPage(Text(61), Text(62));
    // The first four labels stand in the order of kPages in SetupMenu, which calls a page by the
    // same index. The fifth is the row that closes the menu.
    static const int32_t kItems[5] = {63, 64, 65, 145, 43};
    for (int32_t i = 0; i < 5; ++i) {
        const int32_t y = H() / 4 + i * (H() / 8);
        Row(kTextCentred, y, Text(kItems[i]), i == item, 0x4000);
        if (i == item) Cursor(W() / 2, y, 0, 0);
    }
    EndPage();
}

// state says where the cursor is: 0 the heading that picks the set, 1 the action column, 2 the
// binding column, 3 the bottom row that leaves and discards, 4 the one that leaves and keeps. row
// counts only in states 1 and 2. Each action owns two slots, so 2 * r is the first slot of row r.
void DrawControlsPage(int32_t state, int32_t row, int32_t set, int32_t capture) {
    BeginPage(Text(capture ? 69 : state == 0 ? 67 : 68), Text(66));
    Row(kTextCentred, H() / 8, Text(81 + set), state == 0);
    if (state == 0) Cursor(W() / 2, H() / 8, 0, 0);
    for (int32_t r = 0; r < kControlActions; ++r) {
        const int32_t y = H() / 4 + r * (H() / 14);
        Row(W() / 8, y, Text(72 + r), state == 1 && r == row);
        Row(W() / 2, y, FormatBindingText(set, 2 * r), state == 2 && r == row);
        if (r != row) continue;
        if (state == 1) Cursor(W() / 8 + 8, y, 0, 0);
        if (state == 2) Cursor(2 * W() / 3, y, 0, 0);
    }
    const int32_t bottom = 15 * H() / 16 - 8;
    Row(W() / 8, bottom, Text(133), state == 3);
    Row(2 * W() / 3, bottom, Text(43), state == 4);
    if (state == 3) Cursor(W() / 4, bottom, 0, 0);
    if (state == 4) Cursor(3 * W() / 4, bottom, 0, 0);
    EndPage();
}

void DrawModeEntry(int32_t i, int32_t first, bool selected, bool list_open) {
    const VideoModeRecord& m = setup_mode_list[i];
    // Entries of no size are not modes to offer.
    if (m.width == 0 || m.height == 0 || m.depth == 0) return;
    // The line comes from the place in the window and the column from the absolute index, so an
    // entry keeps its column while the list scrolls. With first = 2 on 480 lines, entry 5 goes to
    // the right column at y = 160 + 30 * 1 = 190.
    const int32_t y = H() / 3 + (H() / 16) * ((i - first) / 2);
    const int32_t x = (i & 1) ? W() / 2 : W() / 32;
    const AnimFrame* ref = FontGlyph(kReferenceGlyph);
    // The column unit is one and a half times the width of '0', or 12 without the glyph. An 8 wide
    // '0' also gives 12, which puts the five pieces at x + 0, 24, 36, 60 and 72, so sizes line up
    // from row to row.
    const int32_t g = ref ? ref->width * 3 / 2 : 12;
    // The '#' turns on the waving entry's colour cycling. The plain and the
    // dimmed routines skip a '#' only at a text's very start, so theirs are
    // formatted without it: after the spacing code it would show as a glyph.
    const bool waving = selected && list_open;
    const char* cycle = waving ? "#" : "";
    char width[24], height[24], depth[24];
    snprintf(width, sizeof width, "\xA7" "1%s%3d", cycle, static_cast<int>(m.width));
    snprintf(height, sizeof height, "\xA7" "1%s%3d", cycle, static_cast<int>(m.height));
    snprintf(depth, sizeof depth, "#%d", static_cast<int>(m.depth));
    const char* pieces[5] = {width, "#x", height, "#x", depth};
    const int32_t at[5] = {x, x + 2 * g, x + 3 * g, x + 5 * g, x + 6 * g};
    for (int k = 0; k < 5; ++k) {
        if (waving) DrawWaveText(at[k], y, Phase(), 0x4000, pieces[k], Font());
        else if (selected) DrawText(at[k], y, pieces[k], Font());
        else DrawTextColourMapped(at[k], y, pieces[k], Font());
    }
    if (selected && list_open) Cursor((i & 1) ? 5 * W() / 8 : W() / 8, y, 0, 0);
}

void DrawVideoPage(int32_t row, int32_t selected, int32_t list_open) {
    BeginPage(Text(88), Text(88));
    // These three rows follow the row numbers of VideoPage: the heading of the mode list, the
    // detail options and OK. While the list is open none of them is selected, as the cursor is
    // then on an entry.
    const int32_t ys[3] = {H() / 3 - H() / 8, 3 * H() / 4, 7 * H() / 8};
    static const int32_t kRows[3] = {89, 97, 43};
    for (int32_t r = 0; r < 3; ++r) {
        Row(kTextCentred, ys[r], Text(kRows[r]), !list_open && r == row);
        if (!list_open && r == row) Cursor(W() / 2, ys[r], 0, 0);
    }
    // When the running mode is not in the list, selected equals setup_mode_count. The window then
    // shows the end of the list and no entry is marked.
    const int32_t first = ModeListWindowStart(selected, setup_mode_count);
    const int32_t last = first + kModeListShown < setup_mode_count ? first + kModeListShown : setup_mode_count;
    for (int32_t i = first; i < last; ++i) DrawModeEntry(i, first, i == selected, list_open != 0);
    EndPage();
}

void DrawVolume(int32_t y, int32_t volume, bool selected) {
    const int32_t x = W() / 2;
    // One segment stands for 6 steps of volume: 128 lights all 21, 64 lights 10, and anything
    // below 6 shows text 106 in place of the bar.
    const int32_t lit = volume / 6;
    if (lit == 0) {
        DrawText(x, y, Text(106), Font());
        return;
    }
    // On narrow screens the bar moves 30 pixels left. It starts at x + 60, or x + 30 when narrow,
    // and its 21 segments of 4 pixels take 84, so they end before the closing text at x + 156, or
    // x + 126.
    const int32_t s = W() > 400 ? 0 : -10;
    DrawText(x, y, Text(107), Font());
    if (const AnimFrame* g = FontGlyph(kBarSegmentGlyph)) {
        for (int32_t k = 0; k < 21; ++k) {
            const int32_t sx = x + 3 * (20 + s) + 4 * k + g->hot_x, sy = y + g->hot_y - 10;
            if (k >= lit) sprite_blitters[kBlitColourMapped](g->image, sx, sy, 31);
            else if (selected) sprite_blitters[kBlitColourOffset](g->image, sx, sy, (k % 7) * 16);
            else sprite_blitters[kBlitPlain](g->image, sx, sy, 0);
        }
    }
    DrawText(x + 3 * (52 + s), y, Text(108), Font());
}

void DrawSoundPage(int32_t row) {
    BeginPage(Text(row <= 1 ? 99 : 94), Text(94));
    for (int32_t r = 0; r < 4; ++r) {
        const int32_t y = H() / 4 + r * (H() / 8);
        Row(W() / 8, y, Text(95 + r), r == row);
        if (r == row) Cursor(W() / 4, y, 2, 2);
    }
    DrawVolume(H() / 16 + H() / 4, sfx_volume, row == 0);
    DrawVolume(H() / 4 + H() / 16 + H() / 8, saved_music_volume, row == 1);
    EndPage();
}

// Sorts any rate into one of three classes, so 11025, 22050 and 44100 give 0, 1 and 2. The page
// marks the choice with it and CycleMixingRate steps from it, so both agree even for a rate that
// is none of the three.
int32_t RateClass(uint32_t rate) { return rate < 15000 ? 0 : rate < 25000 ? 1 : 2; }

void DrawSoundOptionsPage(int32_t row) {
    BeginPage(Text(row <= 3 ? 99 : 94), Text(97));
    for (int32_t r = 0; r < 5; ++r) {
        const int32_t y = H() / 4 + r * (H() / 6);
        Row(W() / 8, y, Text(100 + r), r == row);
        if (r == row) Cursor(W() / 4, y, 0, 0);
        // Each value is drawn half a row step below its label: on 480 lines the first label is at
        // 120 and its choices at 160. The last row has no choices, as it only leaves the page.
        const int32_t vy = y + H() / 12;
        const bool on_row = r == row;
        switch (r) {
        case 0:
            Choice(W() / 4, vy, "\xA7" "1Windows MM", use_directsound == 0, on_row);
            Choice(2 * W() / 3, vy, "\xA7" "2DirectSound", use_directsound != 0, on_row);
            break;
        case 1:
            for (int32_t c = 0; c < 3; ++c) Choice((c + 1) * W() / 4, vy, Text(91 + c), RateClass(mixing_rate) == c, on_row);
            break;
        case 2:
            Choice(W() / 4, vy, "8 bit", (mixing_options & 2) == 0, on_row);
            Choice(2 * W() / 3, vy, "16 bit", (mixing_options & 2) != 0, on_row);
            break;
        case 3:
            Choice(W() / 4, vy, Text(106), (mixing_options & 4) == 0, on_row);
            Choice(2 * W() / 3, vy, Text(105), (mixing_options & 4) != 0, on_row);
            break;
        default: break;
        }
    }
    EndPage();
}

// The detail switches in row order, with their on and dimmed rules.
struct DetailRow {
    int32_t label;
    // Points at the setting itself, so DetailOptionsPage flips it in place and the next frame
    // shows the new value without any copying back.
    uint8_t* value;
};
// The row numbers are built into DetailShownOn, DetailDimmed and the choice of value texts in
// DrawDetailPage, so reordering these entries means changing those as well.
const DetailRow kDetailRows[5] = {{257, &hardware_acceleration_setting},
                                  {258, &textured_background_option},
                                  {259, &mmx_support_option},
                                  {260, &ambient_lighting_option},
                                  {90, &low_detail_option}};

// Gives the state in effect, not the stored byte. The MMX switch shows off on a processor without
// it, and ambient lighting shows off while hardware acceleration is set, though their stored
// values stay as they were.
bool DetailShownOn(int32_t r) {
    switch (r) {
    case 2: return mmx_support_option && have_mmx;
    case 3: return ambient_lighting_option && !hardware_acceleration_setting;
    default: return *kDetailRows[r].value != 0;
    }
}

// Affects the drawing only: DetailOptionsPage flips the stored byte of a dimmed row too, and the
// new value shows once the row is available again.
bool DetailDimmed(int32_t r) {
    switch (r) {
    case 0: return !display_accelerated;
    case 2: return !have_mmx;
    case 3: return hardware_acceleration_setting != 0;
    default: return false;
    }
}

// Row 5, the OK row, takes the place of a seventh line, which leaves a gap below the switches. On
// 480 lines the switches start at 163 in steps of 43, and OK is at 163 + 6 * 43 = 421.
int32_t DetailRowY(int32_t r) { return H() / 11 + H() / 4 + (r == 5 ? 6 : r) * (H() / 11); }

void DrawDetailPage(int32_t row) {
    BeginPage(nullptr, Text(97));
    for (int32_t r = 0; r < 6; ++r) {
        const int32_t y = DetailRowY(r);
        if (r == row) Cursor(W() / 4, y, 2, 4);
        if (r == 5) {
            Row(W() / 8, y, Text(43), r == row);
            continue;
        }
        const bool dimmed = DetailDimmed(r);
        Row(W() / 8, y, Text(kDetailRows[r].label), r == row, 0x8000, dimmed);
        const bool on = DetailShownOn(r);
        // The low detail switch does not read as on or off like the others: it has its own pair of
        // texts, 91 when set and 93 when clear.
        const int32_t value = r == 4 ? (on ? 91 : 93) : (on ? 105 : 106);
        Row(3 * W() / 4, y, Text(value), false, 0x8000, dimmed);
    }
    EndPage();
}

// The item under the cursor waves and cycles its colours.
void CursorRow(int32_t x, int32_t y, const char* text) {
    char marked[80];
    snprintf(marked, sizeof marked, "#%s", text);
    DrawWaveText(x, y, Phase(), 0x8000, marked, Font());
}

// The cursor's light is hard to see here: on the heading row it falls into
// the corner light's glow, and the shown language waves as a selected row
// does, in the list or not. So the item under the cursor also cycles its
// colours, the heading row or OK outside the list and the language in it.
void DrawLanguagePage(int32_t shown, int32_t row, int32_t list_open) {
    BeginPage(Text(row == 0 && !list_open ? 68 : 145), Text(145));
    const int32_t ys[2] = {H() / 4, H() / 4 + 10 * H() / 16};
    for (int32_t r = 0; r < 2; ++r) {
        const char* text = Text(r == 0 ? 146 : 43);
        if (list_open || r != row) {
            Row(W() / 8, ys[r], text, false);
            continue;
        }
        CursorRow(W() / 8, ys[r], text);
        Cursor(W() / 4, ys[r], 0, 0);
    }
    for (int32_t i = 0; i < kLanguageCount; ++i) {
        const int32_t y = H() / 3 + i * (H() / 16);
        if (!list_open || i != shown) {
            Row(W() / 3, y, kLanguageNames[i], i == shown, 0x8000, i != shown);
            continue;
        }
        CursorRow(W() / 3, y, kLanguageNames[i]);
        Cursor(2 * W() / 5, y, 0, 0);
    }
    EndPage();
}

// --- Pages ---------------------------------------------------------------------------------

// The page's input of this frame; the select value is taken, so a page that
// acts on it has cleared it.
struct Input {
    int32_t vertical, horizontal, select;
};
// PollMenuInput leaves its result in globals, which are copied before the select value is cleared.
// In the copy, select 1 confirms and -1 goes back. Without the clearing, one press could act again
// on the next page.
Input Poll(int32_t horizontal_sound) {
    PollMenuInput(0, horizontal_sound);
    const Input in = {menu_vertical, menu_horizontal, menu_select};
    menu_select = 0;
    return in;
}

// A sub-page in its own text transition; the page it returns to is entered again.
void RunSubPage(void (*page)(), const char* return_screen) {
    // The caller's effect ends first because each page starts and ends one of its own. Starting
    // the effect again afterwards brings the calling page back in as on a first visit.
    EndMenuTextEffect();
    page();
    StartMenuTextEffect(0);
    TraceTestScreen(return_screen);
}

// One frame of a capture: true when it has ended. The key press, or the
// joystick code once the stick was seen at rest, goes to AssignBinding.
bool CaptureStep(int32_t set, int32_t* row, int32_t* phase) {
    f_msg_cb_handler1();
    const uint16_t key = GetKeyEvent();
    // A closed window ends the capture as Escape does, so the menu can close.
    if (key == kKeyEscape || quit_requested) return true;
    int32_t code = 0;
    // Sets 0 and 1 belong to the keyboard and take the next key press, ignoring releases. Set 2
    // and up read joystick set - 2.
    if (set < 2) {
        if (key == 0 || (key & kKeyRelease)) return false;
        code = key;
    } else {
        JoystickState s = {};
        const bool ok = PollJoystick(static_cast<uint32_t>(set - 2), &s);
        code = JoystickCaptureCode(ok, s);
        // Phase 1 waits until nothing is pressed or pushed, otherwise the button that started the
        // capture would be bound at once. Phase 2 takes the first code. A failed read gives 2048
        // or more, not 0, so it does not count as rest.
        if (*phase == 1) {
            if (code == 0) *phase = 2;
            return false;
        }
        if (code == 0) return false;
    }
    // A refused code, such as a key held by another set, leaves the capture running for another
    // try. An accepted one moves the cursor to the next action, so a whole set can be bound going
    // downwards.
    if (!AssignBinding(set, *row, code)) return false;
    if (*row < kControlActions - 1) ++*row;
    return true;
}

void ControlsPage() {
    TraceTestScreen("SETUP_CONTROLS");
    StartMenuTextEffect(0);
    // Captures write straight into control_bindings, so the whole table is kept here. Only leaving
    // by the state 4 row keeps the changes; going back or leaving by the state 3 row restores
    // every set, not just the one shown.
    const ControlBindings copy = control_bindings;
    int32_t state = 0, row = 0, set = 0, capture = 0;
    bool keep = false;
    for (;;) {
        DrawControlsPage(state, row, set, capture);
        // capture doubles as the phase for CaptureStep: 0 means none, 1 waits for rest, 2 takes a
        // code. Skipping Poll while it runs keeps the keys being bound from also moving the menu.
        if (capture) {
            if (CaptureStep(set, &row, &capture)) {
                capture = 0;
                state = 1;
            }
            continue;
        }
        const Input in = Poll(1);
        if (in.select == -1) break;
        // One frame acts on one input, with vertical before horizontal and select last. Upwards
        // the cursor goes from the actions to the heading, then wraps to state 4, then state 3,
        // then the last action.
        if (in.vertical < 0) {
            if (state == 0) {
                state = 4;
            } else if (state <= 2) {
                if (row > 0) --row;
                else state = 0;
            } else if (state == 3) {
                state = 1;
                row = 7;
            } else {
                state = 3;
            }
        } else if (in.vertical > 0) {
            if (state == 0) {
                state = 1;
                row = 0;
            } else if (state <= 2) {
                // Row 7 is the last action here and wherever the cursor comes back from the bottom
                // rows, while drawing and capture use kControlActions. The two have to stay in
                // step.
                if (row < 7) {
                    ++row;
                } else {
                    state = 3;
                    row = 0;
                }
            } else if (state == 3) {
                state = 4;
            } else {
                // Moving on past the last row returns to the heading and also goes back to the
                // first binding set.
                state = 0;
                set = 0;
            }
        } else if (in.horizontal < 0) {
            if (state == 0 && set > 0) {
                --set;
            } else if (state == 3) {
                state = 1;
                row = 7;
            } else if (state == 4) {
                state = 3;
            }
        } else if (in.horizontal > 0) {
            if (state == 0 && set < kBindingSets - 1) {
                ++set;
            } else if (state == 3) {
                state = 4;
            } else if (state == 4) {
                state = 0;
                set = 0;
            }
        } else if (in.select == 1) {
            if (state == 0) {
                set = (set + 1) % kBindingSets;
            } else if (state <= 2) {
                // State 2 marks the binding column while the capture runs; when it ends the cursor
                // returns to the action column.
                state = 2;
                capture = 1;
                TraceTestScreen("SETUP_CAPTURE");
            } else {
                keep = state == 4;
                break;
            }
        }
    }
    if (!keep) control_bindings = copy;
    EndMenuTextEffect();
}

// Tries the chosen mode and, if that fails, goes back to the one before. Viewports and palette
// tables are rebuilt after either success, as the screen may have a new size or depth. Success
// closes the list and moves to row 1; a fallback leaves the list open for another choice. Only
// when both attempts fail is the failure reported.
void TakeVideoMode(int32_t index, int32_t* row, bool* list_open) {
    // Copied by value, because current_video_mode may no longer describe the old mode after the
    // attempt. The fallback passes a second copy, so the report still gets the untouched original.
    const VideoModeRecord previous = current_video_mode;
    const VideoModeRecord& entry = setup_mode_list[index];
    VideoModeRecord request = {};
    request.width = entry.width;
    request.height = entry.height;
    request.depth = entry.depth;
    request.kind = entry.kind;
    if (setup_menu_calls.set_video_mode(&request)) {
        LayoutViewports();
        BuildPaletteTables();
        *list_open = false;
        *row = 1;
        return;
    }
    VideoModeRecord back = previous;
    if (setup_menu_calls.set_video_mode(&back)) {
        LayoutViewports();
        BuildPaletteTables();
        return;
    }
    setup_menu_calls.report_video_mode_failure(previous);
}

void VideoPage() {
    TraceTestScreen("SETUP_VIDEO");
    StartMenuTextEffect(0);
    int32_t row = 0, selected = RefreshVideoModeList();
    bool list_open = false;
    auto open_list = [&](int32_t current) {
        // An empty list has nothing to choose.
        if (setup_mode_count == 0) return;
        list_open = true;
        selected = current;
        TraceTestScreen("SETUP_MODES");
    };
    for (;;) {
        // Asked for every frame, but the list is searched again only when the driver kind has
        // changed. With the list closed the mark follows the running mode; with it open, selected
        // is the player's cursor and is left alone.
        const int32_t current = RefreshVideoModeList();
        if (!list_open) selected = current;
        DrawVideoPage(row, selected, list_open);
        const Input in = Poll(1);
        // Going back leaves the whole page, even with the mode list open. The language page
        // differs: there it closes the list first.
        if (in.select == -1) break;
        if (list_open) {
            if (in.vertical || in.horizontal) {
                selected = MoveModeListCursor(selected, setup_mode_count, in.vertical, in.horizontal);
            } else if (in.select == 1 && selected >= 0 && selected < setup_mode_count) {
                // Entries of no size are not shown, so they are not taken either.
                const VideoModeRecord& e = setup_mode_list[selected];
                if (e.width && e.height && e.depth) TakeVideoMode(selected, &row, &list_open);
            }
            continue;
        }
        if (in.vertical) {
            // Adding 3 before the remainder keeps it from going negative: up from row 0 gives (0 -
            // 1 + 3) % 3 = 2. Moving down from OK wraps to the heading and opens the list at once,
            // while coming up from row 1 only selects the heading.
            row = (row + in.vertical + 3) % 3;
            if (row == 0 && in.vertical > 0) open_list(current);
        } else if (in.horizontal) {
            if (row == 0) open_list(current);
        } else if (in.select == 1) {
            if (row == 0) open_list(current);
            else if (row == 1) RunSubPage(DetailOptionsPage, "SETUP_VIDEO");
            else break;
        }
    }
    EndMenuTextEffect();
}

void SoundPage() {
    TraceTestScreen("SETUP_SOUND");
    StartMenuTextEffect(0);
    int32_t row = 0;
    for (;;) {
        DrawSoundPage(row);
        const Input in = Poll(1);
        if (in.select == -1) break;
        // The page sets the player's own music volume: opened from the pause
        // menu during a death's fade, it neither shows nor keeps the faded one.
        int32_t* volume = row == 0 ? &sfx_volume : row == 1 ? &saved_music_volume : nullptr;
        // The music volume in use is replaced only when the music row was changed, so adjusting
        // the effects volume does not disturb a fade in progress.
        auto apply = [&] {
            if (volume == &saved_music_volume) music_volume = saved_music_volume;
            ApplySoundVolumes();
        };
        if (in.vertical) {
            row = (row + in.vertical + 4) % 4;
        } else if (in.horizontal) {
            if (volume) {
                *volume = StepVolume(*volume, in.horizontal);
                apply();
            }
        } else if (in.select == 1) {
            if (volume) {
                *volume = RaiseVolume(*volume);
                apply();
            } else if (row == 2) {
                RunSubPage(SoundOptionsPage, "SETUP_SOUND");
            } else {
                break;
            }
        }
    }
    EndMenuTextEffect();
}

void LanguagePage() {
    TraceTestScreen("SETUP_LANGUAGE");
    StartMenuTextEffect(0);
    // An index outside the list falls back to 0, so shown can be used on kLanguageNames directly.
    auto current = [] { return language_index >= 0 && language_index < kLanguageCount ? language_index : 0; };
    int32_t row = 0, shown = current();
    bool list_open = false;
    for (;;) {
        DrawLanguagePage(shown, row, list_open);
        const Input in = Poll(0);
        if (list_open) {
            if (in.vertical) {
                shown = (shown + in.vertical + kLanguageCount) % kLanguageCount;
            } else if (in.select == 1) {
                // Texts are looked up by index on each draw, so the next frame is already in the
                // new language. The level's own texts are reloaded only when a session is running,
                // since otherwise no level is loaded.
                language_index = shown;
                LoadLanguageFile(shown);
                if (session_active) LoadLevelTexts(level_state.current_level_file);
                list_open = false;
                row = 1;
            } else if (in.select == -1) {
                // Closes the list only and drops the highlighted choice, returning the mark to the
                // language in use.
                list_open = false;
                shown = current();
            }
            continue;
        }
        if (in.select == -1) break;
        if (in.vertical) {
            row ^= 1;
        } else if (in.select == 1) {
            if (row == 1) break;
            list_open = true;
            shown = current();
        }
    }
    EndMenuTextEffect();
}

} // namespace

// --- Rules -----------------------------------------------------------------------------------

bool PadButtonName(uint32_t joystick, int bit, char* out, size_t size) {
    // bit counts from 0. On every false return out is left untouched, and FormatBindingText then
    // falls back to the numbered name.
    if (!JoystickIsGameController(joystick) || bit < 0 || bit >= static_cast<int>(kPadButtons) || size == 0)
        return false;
    // The list of names is one text, comma-separated; a language file without
    // it (or with fewer names) leaves the numbered name.
    const char* name = Text(kPadButtonNamesText);
    // Steps over one comma per button: for bit 2 in a list "A,B,C" it passes two commas and stops
    // at "C". With too few names strchr gives null and the loop ends.
    for (int i = 0; i < bit && name; ++i) {
        name = strchr(name, ',');
        if (name) ++name;
    }
    if (!name) return false;
    const size_t length = strcspn(name, ",");
    // An empty name is refused, and so is one that does not fit with its terminator; it is not cut
    // short.
    if (length == 0 || length >= size) return false;
    memcpy(out, name, length);
    out[length] = 0;
    return true;
}

// Returns 0 for rest, 1025 to 1028 for a direction, or 2048 plus the button mask, so the third
// button alone gives 2052. Buttons win over the stick, and a failed read is coded as buttons too.
// On a diagonal the vertical test comes last and wins: x = -20000 with y = 20000 gives 1028.
int32_t JoystickCaptureCode(bool read_ok, const JoystickState& state) {
    if (!read_ok || state.buttons) return static_cast<int32_t>(2048u + state.buttons);
    int32_t code = 0;
    if (state.x < -kStickThreshold) code = 1025;
    else if (state.x > kStickThreshold) code = 1026;
    if (state.y < -kStickThreshold) code = 1027;
    else if (state.y > kStickThreshold) code = 1028;
    return code;
}

// Returns 1 when the code was stored and 0 when it was refused. Codes below 1024 are keys, and a
// key may belong to only one set. Joystick codes may repeat across sets, since each of those sets
// reads its own joystick.
int32_t AssignBinding(int32_t set, int32_t action, int32_t code) {
    if (set < 0 || set >= kBindingSets || action < 0 || action >= kControlActions) return 0;
    if (code < 1024) {
        for (int32_t s = 0; s < kBindingSets; ++s) {
            if (s == set) continue;
            for (int32_t held : control_bindings.codes[s])
                if (held == code) return 0;
        }
    }
    int32_t* codes = control_bindings.codes[set];
    int32_t& k1 = codes[2 * action];
    int32_t& k2 = codes[2 * action + 1];
    // The newest code goes into the second slot and pushes the older one down. With A and B held,
    // C gives B, C; pressing A or B again leaves that key alone, which is the way to drop the
    // other one. On an empty action the first code lands in the second slot.
    if (k2 == 0) {
        k2 = code;
    } else if (code == k1 || code == k2) {
        k1 = code;
        k2 = 0;
    } else {
        k1 = k2;
        k2 = code;
    }
    // Within a set a code serves one action only, so it is taken away from any other. The division
    // by 2 turns a slot into its action and spares the pair just written.
    for (int32_t slot = 0; slot < 2 * kControlActions; ++slot)
        if (slot / 2 != action && codes[slot] == code) codes[slot] = 0;
    // Needed for the case of an empty second slot, which is filled without a comparison: binding A
    // again when only A is held gives A, A, and this cuts it back to one.
    if (k1 == k2) k2 = 0;
    return 1;
}

const char* FormatBindingText(int32_t set, int32_t slot) {
    // One buffer serves all calls, so a result holds only until the next call. slot must be the
    // first of an action's pair; a set or slot out of range gives the text for an empty binding.
    static char buffer[512];
    // The colour-cycling code, then the letter spacing 2.
    size_t used = static_cast<size_t>(snprintf(buffer, sizeof buffer, "#\xA7" "2"));
    auto append = [&](const char* text) {
        // snprintf returns the length it wanted to write, which can go past the buffer. The clamp
        // below brings used back to the last byte, so later calls append nothing instead of
        // writing outside.
        if (used < sizeof buffer - 1) used += static_cast<size_t>(snprintf(buffer + used, sizeof buffer - used, "%s", text));
        if (used > sizeof buffer - 1) used = sizeof buffer - 1;
    };
    int shown = 0;
    if (set >= 0 && set < kBindingSets && slot >= 0 && slot + 1 < 2 * kControlActions) {
        for (int k = 0; k < 2; ++k) {
            const int32_t code = control_bindings.codes[set][slot + k];
            char name[128];
            name[0] = 0;
            bool shows = false;
            // Keys lie below 1024, stick directions at 1025 to 1028 and button masks from 2048. A
            // code in none of these ranges, or a key without an entry in key_name_codes, adds
            // nothing to the text.
            if (code > 0 && code < 1024) {
                for (int i = 0; i < kKeyNameCount; ++i)
                    if (key_name_codes[i] == code) {
                        snprintf(name, sizeof name, "%s", Text(kFirstKeyNameText + i));
                        shows = true;
                        break;
                    }
            } else if (code >= 1025 && code <= 1028) {
                snprintf(name, sizeof name, "%s", Text(kDirectionTexts[code - 1025]));
                shows = true;
            } else if (code >= 2048) {
                const uint32_t buttons = static_cast<uint32_t>(code - 2048) & 0xFFFF;
                // Code 2048 carries no button and shows as empty. It must be caught here, since
                // __builtin_ctz is undefined for 0. Of several buttons only the lowest is named:
                // mask 6 gives bit 1, which reads as button 2 when numbered.
                if (buttons == 0) {
                    snprintf(name, sizeof name, "%s", Text(kFirstKeyNameText));
                } else if (set < 2 || !PadButtonName(static_cast<uint32_t>(set - 2), __builtin_ctz(buttons), name,
                                                     sizeof name)) {
                    const FormatArg arg(static_cast<int32_t>(__builtin_ctz(buttons) + 1));
                    FormatLanguageText(name, sizeof name, 241, &arg, 1);
                }
                shows = true;
            }
            if (!shows) continue;
            if (shown) append(Text(80));
            append(name);
            ++shown;
        }
    }
    if (!shown) append(Text(kFirstKeyNameText));
    return buffer;
}

// Returns the index of the mode on screen, matched by size and depth, or setup_mode_count when it
// is not listed. Callers have to expect that value, which is one past the last entry.
int32_t RefreshVideoModeList() {
    const uint8_t driver = current_video_mode.kind;
    if (setup_mode_driver != driver) {
        setup_mode_driver = driver;
        VideoModeRecord request = {};
        request.kind = driver;
        memset(setup_mode_list, 0, sizeof setup_mode_list);
        const uint32_t found = setup_menu_calls.find_video_modes(&request, setup_mode_list, kSetupModeMaximum);
        if (found == 0xFFFFFFFFu)
            f_log_msg_and_fatal_p("Could not get video mode list, there might be a problem with the configuration "
                                  "of your DirectX drivers.");
        // One entry per size and depth, in the order given.
        uint32_t kept = 0;
        // Packs the list in place; kept never passes i, so no entry is overwritten before it is
        // read. Unfilled places were zeroed before the search and compare equal to each other, so
        // at most one of them remains. Everything from kept on is then cleared, which gives the
        // count below its end mark of width 0.
        for (uint32_t i = 0; i < kSetupModeMaximum; ++i) {
            const VideoModeRecord& m = setup_mode_list[i];
            bool duplicate = false;
            for (uint32_t j = 0; j < kept && !duplicate; ++j)
                duplicate = setup_mode_list[j].width == m.width && setup_mode_list[j].height == m.height &&
                            setup_mode_list[j].depth == m.depth;
            if (!duplicate) setup_mode_list[kept++] = m;
        }
        for (uint32_t i = kept; i < kSetupModeSlots; ++i) setup_mode_list[i] = {};
        setup_mode_count = 0;
        while (setup_mode_count < static_cast<int32_t>(kSetupModeSlots) && setup_mode_list[setup_mode_count].width)
            ++setup_mode_count;
    }
    for (int32_t i = 0; i < setup_mode_count; ++i) {
        const VideoModeRecord& m = setup_mode_list[i];
        if (static_cast<int32_t>(m.width) == render_target.wSrc && static_cast<int32_t>(m.height) == render_target.hSrc &&
            m.depth == bits_per_pixel)
            return i;
    }
    return setup_mode_count;
}

int32_t ModeListWindowStart(int32_t selected, int32_t count) {
    if (count <= kModeListShown) return 0;
    // Starts three lines of two entries above the cursor's line: selected 9 gives 8 - 6 = 2. Near
    // the end the window is held back so that it stays full, and near the start it is held at 0.
    int32_t first = (selected & ~1) - 6;
    if (first > count - kModeListShown) first = count - kModeListShown;
    if (first < 0) first = 0;
    return first;
}

// Vertical moves go two entries, which is one line, and horizontal moves go one. Running off the
// bottom continues at the top of the other column, so moving down alone reaches every entry: with
// 8 modes, down from 6 gives 1 and down from 7 gives 0, and up undoes both.
int32_t MoveModeListCursor(int32_t selected, int32_t count, int32_t vertical, int32_t horizontal) {
    if (count <= 0) return selected;
    if (vertical) {
        selected += 2 * vertical;
        if (selected < 0) selected = count - 1 - (selected & 1);
        else if (selected >= count) selected = (selected - 1) & 1;
    } else if (horizontal) {
        selected += horizontal;
        if (selected < 0) selected = count - 1;
        else if (selected >= count) selected = 0;
    }
    return selected;
}

// Steps by 8 and stops at the ends: 124 goes up to 128, and 4 goes down to 0.
int32_t StepVolume(int32_t volume, int32_t direction) {
    volume += direction < 0 ? -8 : 8;
    return volume < 0 ? 0 : volume > 128 ? 128 : volume;
}

// The select key can only raise, so it steps by 16 and starts over: 120 gives 128, and 128 gives
// 0.
int32_t RaiseVolume(int32_t volume) {
    if (volume == 128) return 0;
    return volume + 16 > 128 ? 128 : volume + 16;
}

// Both directions go round: right is 11025, 22050, 44100 and back to 11025, left the reverse. A
// rate outside the three is replaced by a neighbour of its class, so 48000 going right gives
// 11025.
uint32_t CycleMixingRate(uint32_t rate, int32_t direction) {
    static const uint32_t kRight[3] = {22050, 44100, 11025};
    static const uint32_t kLeft[3] = {44100, 11025, 22050};
    return (direction < 0 ? kLeft : kRight)[RateClass(rate)];
}

// --- Pages ------------------------------------------------------------------------------------

void DrawSetupPage(int32_t page, int32_t a, int32_t b, int32_t c, int32_t d) {
    // The arguments are passed on by position and mean something different on each page. For most
    // pages a is the row, but page 6 takes the shown language first and the row second. An unknown
    // page draws nothing.
    switch (page) {
    case 1: DrawMainPage(a); break;
    case 2: DrawControlsPage(a, b, c, d); break;
    case 3: DrawVideoPage(a, b, c); break;
    case 4: DrawSoundPage(a); break;
    case 5: DrawSoundOptionsPage(a); break;
    case 6: DrawLanguagePage(a, b, c); break;
    case 7: DrawDetailPage(a); break;
    default: break;
    }
}

void SoundOptionsPage() {
    TraceTestScreen("SETUP_SOUND_OPTIONS");
    StartMenuTextEffect(0);
    int32_t row = 0;
    for (;;) {
        DrawSetupPage(5, row, 0, 0, 0);
        const Input in = Poll(1);
        if (in.vertical) {
            row = (row + in.vertical + 5) % 5;
            continue;
        }
        int32_t direction = in.horizontal;
        // On the four value rows select counts as a step to the right, so it changes the value
        // just as the arrow does.
        if (!direction && in.select == 1 && row <= 3) direction = 1;
        if (direction && row <= 3) {
            switch (row) {
            case 0: use_directsound = use_directsound ? 0 : 1; break;
            case 1: mixing_rate = CycleMixingRate(mixing_rate, direction); break;
            case 2: mixing_options ^= 2; break;
            case 3: mixing_options ^= 4; break;
            default: break;
            }
            // The new output settings are heard at once.
            CloseSoundOutput();
            // The output has to be closed before it is started again, so that the new start picks
            // up the changed settings.
            f_sound_restart();
            continue;
        }
        if (in.select == -1 && !in.horizontal) break;
        if (in.select == 1 && row == 4) break;
    }
    EndMenuTextEffect();
}

void DetailOptionsPage() {
    TraceTestScreen("SETUP_DETAIL");
    StartMenuTextEffect(0);
    int32_t row = 0;
    for (;;) {
        DrawSetupPage(7, row, 0, 0, 0);
        const Input in = Poll(1);
        if (in.vertical) {
            row = (row + in.vertical + 6) % 6;
            continue;
        }
        // A switch has two states, so left, right and select all flip it. Any stored value other
        // than 0 counts as on and becomes 0.
        if (row <= 4 && (in.horizontal || in.select == 1)) {
            uint8_t* value = kDetailRows[row].value;
            *value = *value ? 0 : 1;
            continue;
        }
        if (in.select == -1 && !in.horizontal) break;
        if (in.select == 1 && row == 5) break;
    }
    EndMenuTextEffect();
}

void SetupMenu() {
    // Marks the mode list as out of date, so each opening of the menu searches the modes afresh
    // even if the driver kind is the same.
    setup_mode_driver = kModeListOutOfDate;
    const uint32_t kept_anims = anims_in_use, kept_frames = frames_in_use;
    const uint32_t kept_font = anim_set_first[anim_set::MENUFONT];
    const int32_t kept_light_count = menu_light_count;
    uint8_t* saved = nullptr;
    // During a session the menu replaces the game's palette tables and loads its font, so the
    // tables are copied into the pool first, ahead of LoadMenuPalette. Outside a session none of
    // this is done, nor undone at the end.
    if (session_active) {
        LoadAnimationSet(anim_set::MENUFONT, kSessionPool);
        saved = static_cast<uint8_t*>(memPoolAlloc(kSessionPool, kTableSaveSize));
        if (saved) {
            uint8_t* p = saved;
            memcpy(p, game_palette, 1024), p += 1024;
            memcpy(p, blend_table, 65536), p += 65536;
            memcpy(p, brightness_table, 32768), p += 32768;
            memcpy(p, shade_table, 4096);
        }
        LoadMenuPalette();
        LoadMenuTextures();
        PrepareColourMatching();
        BuildBrightnessTable();
        BuildShadeTable();
    }

    TraceTestScreen("SETUP");
    StartMenuTextEffect(0);
    int32_t item = 0;
    for (;;) {
        DrawSetupPage(1, item, 0, 0, 0);
        const Input in = Poll(0);
        if (in.select == -1) break;
        if (in.vertical) {
            item = (item + in.vertical + 5) % 5;
            continue;
        }
        if (in.select != 1) continue;
        if (item == 4) break;
        static void (*const kPages[4])() = {ControlsPage, VideoPage, SoundPage, LanguagePage};
        RunSubPage(kPages[item], "SETUP");
    }
    EndMenuTextEffect();

    // Reached by going back as well as by the last row, so the main page has no way to discard
    // changes; only the controls page can undo its own.
    SaveSettings();
    level_exit_code = 0;
    if (session_active) {
        ClearScreenAndFlip();
        ClearScreenAndFlip();
        // The copy is read in the order and sizes in which it was written. It lies in the session
        // pool, so this has to come before memPoolFree.
        if (saved) {
            const uint8_t* p = saved;
            memcpy(game_palette, p, 1024), p += 1024;
            memcpy(blend_table, p, 65536), p += 65536;
            memcpy(brightness_table, p, 32768), p += 32768;
            memcpy(shade_table, p, 4096);
        }
        memPoolFree(kSessionPool);
        BuildPaletteTables();
        BuildBackgroundTexture();
        camera_reset_count = 4;
        LayoutViewports();
        // The font loaded for the menu went with the pool; the set's entry
        // points at what was there before, not at freed frames.
        anim_set_first[anim_set::MENUFONT] = kept_font;
    }
    // Served whoever asked: a request left set would open the menu again at once.
    setup_menu_request = 0;
    // Returning the counters to their values at opening gives back the animation and frame slots
    // taken by the menu font, so opening the menu repeatedly does not use them up.
    anims_in_use = kept_anims;
    frames_in_use = kept_frames;
    menu_light_count = kept_light_count;
    menu_frame_mode = 1;
}
