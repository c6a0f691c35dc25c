// The game-wide tables built once per run, after the first video mode.
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/game_init.h"
#include "frontend/glass_panel.h"
#include "game/effect_drawing.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/object_types.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr uint16_t kActiveCheckItem = 34;   // 0x0022
constexpr uint16_t kGreyedPlainItem = 4128; // 0x1020

void SetItem(uint16_t tag, bool active) { SetMenuItemWord(FindMenuEntry(tag), active ? kActiveCheckItem : kGreyedPlainItem); }

} // namespace

void UpdateGameMenuItems() {
    SetItem(2, have_mmx != 0);
    SetItem(3, display_accelerated != 0);
    // Ambient lighting cannot be switched while accelerated drawing is in use.
    SetItem(1, display_accelerated == 0 || hardware_acceleration_setting == 0);
}

void InitGame() {
    memset(ObjectTypeTable, 0, sizeof ObjectTypeTable);
    level_state.reserved_38 = 0;
    f_msg_cb_handler1();
    // The shield effect draws from a zero buffer when the library lacks it.
    TryLoadLibraryResource("Shield.Plasma", shield_plasma, kShieldPlasmaSize);
    local_player_count = 1;
    game_player_count = 1;
    InitPlasmaTable();
    f_msg_cb_handler1();
    SetMenuUpdateCallback(UpdateGameMenuItems);
    BuildLightDitherTable();
    InitShotTypes();
    InitObjectTypes();
    // A 16-bit video mode switches them later.
    SelectSpriteBlitters(8);
    InstallSpriteEffectHooks();
    sprite_command_hooks.draw_scaled_picture = DrawScaledPictureCommand;
    f_msg_cb_handler1();
    level_exit_code = 0;
}
