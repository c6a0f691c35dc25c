// The key-help screen the game loop opens on request: a menu page over the
// menu background; during play it keeps the game's palette and colour tables
// aside and puts them back on leaving.
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/overlay_menus.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/local_views.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Runs a modal page that polls until select or back is pressed, whether it was opened from the
// menus or during a game. In a game, ShowHelpScreen first loads the menu font and copies the
// colour tables into one pool, then lets the menu versions overwrite them. DrawHelpFrame draws
// each frame between BeginMenuFrame and EndMenuFrame, and on leaving the tables are copied back
// before the pool is freed.
constexpr int kOverlayPool = 1;
constexpr int32_t kHelpTitle = 132;
// Language string numbers, one pair per row: left column, then right column.
constexpr int32_t kHelpLines[5][2] = {{240, 147}, {227, 148}, {231, 149}, {232, 150}, {235, 153}};
// The game palette, blend_table and the first 128 brightness rows, kept in pool 1.
constexpr uint32_t kBrightnessRowsKept = 128;
constexpr uint32_t kKeptBytes = sizeof game_palette + sizeof blend_table + kBrightnessRowsKept * 256;
static_assert(kKeptBytes == 99328);

// A missing string becomes an empty one, so the drawing calls get no null pointer.
const char* Text(int32_t index) {
    const char* text = language_strings[index];
    return text ? text : "";
}

// Set again for each frame, since EndMenuFrame lights the screen only while menu_light_count is
// set. The position is 16.16 fixed point: pixel 32, 16.
void LightTopLeft() {
    menu_light_count = 1;
    Particle& light = particles[0];
    light.x = 32 << 16;
    light.y = 16 << 16;
    light.type = 0;
    light.size = 2;
}

void DrawHelpFrame() {
    LightTopLeft();
    BeginMenuFrame();
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]);
    DrawMenuBackground();
    BeginTextRecording();
    DrawMenuTitle(Text(kHelpTitle));
    DrawWaveText(kTextRightAligned, H / 16, static_cast<int32_t>(timer_ticks_prev * 16u), 0x8000, Text(kHelpTitle),
                 font);
    for (int32_t k = 0; k < 5; ++k) {
        // At a height of 480 the five rows start at 120, 180, 240, 300 and 360.
        const int32_t y = H / 4 + k * H / 8;
        DrawText(W / 16, y, Text(kHelpLines[k][0]), font);
        DrawText(W / 2, y, Text(kHelpLines[k][1]), font);
    }
    PlayMenuTextEffect();
    EndMenuFrame(1);
}

} // namespace

void ShowHelpScreen() {
    TraceTestScreen("HELP");
    // These counters and the font's first index are put back on both ways out, so the slots used
    // by the temporary font are free again.
    const uint32_t anims_on_entry = anims_in_use, frames_on_entry = frames_in_use;
    const uint32_t font_set_on_entry = anim_set_first[anim_set::MENUFONT];
    const bool in_game = session_active != 0;
    uint8_t* kept = nullptr;
    if (in_game) {
        LoadAnimationSet(anim_set::MENUFONT, kOverlayPool);
        kept = static_cast<uint8_t*>(memPoolAlloc(kOverlayPool, kKeptBytes));
        if (!kept) {
            // Without room for the game's colours the screen could not give them back.
            f_log_msg("Help screen: no room to keep the game's colours; not shown");
            memPoolFree(kOverlayPool);
            anims_in_use = anims_on_entry;
            frames_in_use = frames_on_entry;
            anim_set_first[anim_set::MENUFONT] = font_set_on_entry;
            help_screen_request = 0;
            return;
        }
        memcpy(kept, game_palette, sizeof game_palette);
        memcpy(kept + sizeof game_palette, blend_table, sizeof blend_table);
        memcpy(kept + sizeof game_palette + sizeof blend_table, brightness_table, kBrightnessRowsKept * 256);
        LoadMenuPalette();
        LoadMenuTextures();
    }
    // Overwrites brightness_table for the menu colours, which is why its first rows were kept
    // above.
    BuildBrightnessTable();
    StartMenuTextEffect(0);
    do {
        DrawHelpFrame();
        PollMenuInput(0, 0);
    } while (menu_select == 0);
    EndMenuTextEffect();
    if (in_game) {
        ClearScreenAndFlip();
        ClearScreenAndFlip();
        // The copies live in the overlay pool, so they must be read before it is freed; the
        // palette must be back before BuildPaletteTables derives its tables from it.
        memcpy(game_palette, kept, sizeof game_palette);
        memcpy(blend_table, kept + sizeof game_palette, sizeof blend_table);
        memcpy(brightness_table, kept + sizeof game_palette + sizeof blend_table, kBrightnessRowsKept * 256);
        memPoolFree(kOverlayPool);
        BuildPaletteTables();
        BuildBackgroundTexture();
        camera_reset_count = 4;
        setup_menu_request = 0;
        LayoutViewports();
    }
    anims_in_use = anims_on_entry;
    frames_in_use = frames_on_entry;
    anim_set_first[anim_set::MENUFONT] = font_set_on_entry;
    menu_light_count = 1;
    help_screen_request = 0;
}
