// The custom level list: the user's own level files in the game's folder,
// eight lines at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "frontend/episodes.h"
#include "frontend/frontend.h"
#include "frontend/menu_screen_parts.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

using namespace menu_parts;

// Collects the level files into a sorted array, then loops over drawing, input and window steps
// until a level is chosen or the list is left. A choice puts the name without its extension into
// level_state.current_level_file and leaves level_exit_code at 0; leaving without one sets it to
// 1. The array comes from a memory pool and is valid only while SelectCustomLevel runs, so the
// scan and the drawing must happen inside it.
CustomLevelRecord* custom_levels = nullptr;
int32_t custom_level_count = 0;

namespace {
constexpr int kWorkPool = 9;
constexpr int32_t kLines = 8;
// A name (without its four-character extension) must fit the record with room to spare.
constexpr size_t kLongestName = 62;
} // namespace

int CompareCustomLevelNames(const void* a, const void* b) {
    return strcasecmp(static_cast<const CustomLevelRecord*>(a)->name, static_cast<const CustomLevelRecord*>(b)->name);
}

// Needs custom_levels to have room for kMaxCustomLevels records. Returns how many were filled;
// files beyond that limit are passed over before they are opened.
int32_t ScanCustomLevels() {
    int32_t count = 0;
    for (const char* found = fileFindFirst("*.W7L"); found; found = fileFindNext()) {
        if (count >= kMaxCustomLevels || !IsCustomLevelName(found)) continue;
        char name[kLevelNameBufferSize];
        if (strlen(found) >= sizeof name - 4) continue;
        snprintf(name, sizeof name, "%s", found);
        const size_t length = strlen(found);
        // ReadLevelTitle reads through the file layer, not the search: the
        // search's name stays valid.
        const int result = ReadLevelTitle(name);
        // Only a result of 1 adds a record. 0 is logged as a damaged file, and other results are
        // skipped silently.
        if (result == 1) {
            if (length < 4 || length - 4 > kLongestName) continue;
            CustomLevelRecord& r = custom_levels[count++];
            memset(&r, 0, sizeof r);
            // Drops the four-character extension, so CAVE.W7L is stored as CAVE; the cleared
            // record supplies the terminator.
            memcpy(r.name, found, length - 4);
            snprintf(r.title, sizeof r.title, "%s", level_info.title);
        } else if (result == 0) {
            f_log_msg("Error in userlevel %s, please try resaving with TDX", found);
        }
    }
    if (count > 1) qsort(custom_levels, static_cast<size_t>(count), sizeof(CustomLevelRecord), CompareCustomLevelNames);
    return count;
}

// Moves the cursor by eight lines, to an end of the list or by vertical, then moves the window if
// the cursor has left it.
void StepCustomListWindow(CustomListWindow* w, int32_t count, uint32_t key, int32_t vertical) {
    const int32_t old_top = w->top;
    switch (key) {
    case 33:
        w->cursor -= kLines;
        break;
    case 34:
        w->cursor += kLines;
        break;
    case 36:
        w->cursor = 0;
        w->top = 0;
        break;
    case 35:
        w->cursor = count - 1;
        // A list shorter than the window starts at its top.
        w->top = count - kLines > 0 ? count - kLines : 0;
        break;
    default:
        w->cursor += vertical;
        break;
    }
    if (w->cursor > count - 1) w->cursor = count - 1;
    // This test must come second: an empty list gives -1 above, and 0 here.
    if (w->cursor < 0) w->cursor = 0;
    // Leaving at the top puts the cursor on the window's last line, leaving at the bottom on its
    // first. From top 16, moving up to 15 gives top 8; from top 0, moving down to 8 also gives top
    // 8.
    if (w->cursor < old_top) w->top = w->cursor - 7 > 0 ? w->cursor - 7 : 0;
    else if (w->cursor > w->top + kLines - 1) w->top = w->cursor;
}

namespace {

void DrawCustomList(const CustomListWindow& w, int32_t count) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    menu_light_count = 2;
    SetMenuLight(0, 32, 16, 0, 2);
    BeginMenuFrame();
    DrawMenuBackground();
    BeginTextRecording();
    const int32_t font = MenuFont(W <= 400);
    DrawMenuTitle(Text(286));
    DrawText(kTextRightAligned, H / 16, Text(286), font);
    if (count == 0) {
        DrawText(CentredAt(W / 2), H / 2, Text(327), font);
        SetMenuLight(1, W / 2, H / 2, 0, 2);
    } else {
        for (int32_t j = 0; j < kLines && w.top + j < count; ++j) {
            // At a height of 480 the lines stand 40 pixels apart, from 120 to 400.
            const int32_t k = w.top + j, y = H / 4 + j * (H / 12);
            char number[16];
            snprintf(number, sizeof number, "%i", k + 1);
            DrawText(CentredAt(W / 32), y, number, font);
            if (k == w.cursor) {
                // The unsigned factor lets the product wrap as the tick count grows, without
                // signed overflow.
                DrawWaveText(W / 14, y, static_cast<int32_t>(timer_ticks_prev * 16u), 0x4000, custom_levels[k].name, font);
                SetMenuLight(1, W / 8, y, 0, 0);
            } else {
                DrawText(W / 14, y, custom_levels[k].name, font);
            }
            DrawText(W / 3, y, custom_levels[k].title, font);
        }
    }
    PlayMenuTextEffect();
    EndMenuFrame(1);
}

} // namespace

void SelectCustomLevel() {
    TraceTestScreen("CUSTOM_LEVELS");
    AllocMenuWorkBuffer(65536);
    custom_levels = static_cast<CustomLevelRecord*>(memPoolAlloc(kWorkPool, kMaxCustomLevels * sizeof(CustomLevelRecord)));
    level_exit_code = 0;
    custom_level_count = ScanCustomLevels();
    StartMenuTextEffect(0);
    CustomListWindow window{0, 0};
    for (;;) {
        DrawCustomList(window, custom_level_count);
        const uint16_t key = PollMenuInput(0, 0);
        // The cursor moves before the selection is tested, so a move and a select in the same poll
        // pick the new line.
        StepCustomListWindow(&window, custom_level_count, key & 0xFFu, menu_vertical);
        if (menu_select < 0 || quit_requested) {
            level_exit_code = 1;
            break;
        }
        if (menu_select > 0) {
            // Selecting in an empty list leaves like a cancel, which also keeps the code below
            // from reading a record that was not filled.
            if (custom_level_count == 0) {
                level_exit_code = 1;
                break;
            }
            const char* name = custom_levels[window.cursor].name;
            // A cut name would start another level or none: such a level stays in the list unplayed.
            if (strlen(name) >= sizeof level_state.current_level_file) {
                f_log_msg("custom level %s: the name is too long to play", name);
                continue;
            }
            // The length check above guarantees room for the terminator copied with the name.
            memcpy(level_state.current_level_file, name, strlen(name) + 1);
            episode_index = kCustomLevelEpisode;
            f_log_msg("custom level %s", custom_levels[window.cursor].name);
            break;
        }
    }
    EndMenuTextEffect();
    // The records belong to the pool, so the pointer is dropped and not freed here.
    custom_levels = nullptr;
    custom_level_count = 0;
    FreeMenuWorkBuffer();
}
