// The main window's data-driven menu bar.
#pragma once
#include <cstdint>
#include <vector>

// One entry of the data-driven menu. The first 16 bits are also read and
// written as one item word (type low, flags high): 34 an active check item,
// 4128 a greyed plain item.
struct MenuEntry {
    uint8_t type;  // kMenu* below; kMenuTableEnd ends the table
    uint8_t flags; // kMenuFlag* below
    uint16_t tag;  // found by FindMenuEntry; 0 none
    const char* text;
    union {
        uint8_t* option;      // check items: the byte they toggle
        const char* document; // kMenuOpenDocument: what the desktop opens
    } target;
};
constexpr uint8_t kMenuPopup = 0x01, kMenuPopupEnd = 0x02, kMenuSeparator = 0x10, kMenuTableEnd = 0x11;
constexpr uint8_t kMenuPlain = 0x20, kMenuCheck = 0x22;
constexpr uint8_t kMenuDepths = 0x30, kMenuWindowSizes = 0x31, kMenuFullScreenModes = 0x32;
constexpr uint8_t kMenuOpenDocument = 0x40, kMenuSoundProperties = 0x42, kMenuMuteMusic = 0x43, kMenuMuteSound = 0x44;
constexpr uint8_t kMenuExit = 0x45, kMenuPause = 0x46;
// The document name of the Help menu's README entry: host/ finds the file.
constexpr const char* kReadmeDocument = "README";
constexpr uint8_t kMenuFlagGreyed = 0x10, kMenuFlagChecked = 0x20, kMenuFlagRadio = 0x40, kMenuFlagSkipped = 0x80;
// Entry i has the command id kMenuFirstId + i; generated items have their own ranges.
constexpr uint32_t kMenuFirstId = 40400, kMenuDepthFirstId = 41000, kMenuModeFirstId = 41010;
// After the window sizes the window's own sizes, 1x to 4x the frame
// (kMenuWindowMultipleFirstId + N - 1); after the full-screen modes how the
// picture is scaled: one radio item per HostScaleKind (kMenuScaleKindFirstId
// + kind), smooth scaling and the 4:3 look as check items.
constexpr uint32_t kMenuWindowMultipleFirstId = 41120, kMenuWindowMultiples = 4;
constexpr uint32_t kMenuScaleKindFirstId = 41130, kMenuScaleKinds = 3;
constexpr uint32_t kMenuSmoothScalingId = 41133, kMenuOldAspectId = 41134;
constexpr uint32_t kMenuEntryCount = 32, kModeItemSlots = 64;

extern MenuEntry menu_table[kMenuEntryCount];
// Per generated mode item: width | height << 16 | display kind << 28.
extern uint32_t mode_item_table[kModeItemSlots];
using MenuUpdateCallback = void (*)();
extern MenuUpdateCallback menu_update_callback;

MenuEntry* FindMenuEntry(uint16_t tag);
void SetMenuUpdateCallback(MenuUpdateCallback callback);
uint16_t MenuItemWord(const MenuEntry& entry);
void SetMenuItemWord(MenuEntry* entry, uint16_t word);
// The bar as BuildMenuBar shows it (filling mode_item_table); empty when the
// selection has no menu bar.
struct HostMenuItem;
void BuildMenuItems(std::vector<HostMenuItem>* items);

// BuildMenuBar fills and shows the bar (windowed style, and each time a menu
// opens), RemoveMenuBar takes it off (full-screen style); MenuBarHeight is the
// height it takes above the frame when shown; HandleMenuCommand runs a
// WM_COMMAND of it.
void DestroyMainMenuItems();
void BuildMenuBar();
void RemoveMenuBar();
int32_t MenuBarHeight();
intptr_t HandleMenuCommand(uintptr_t wParam, intptr_t lParam);

// The "Hardware Acceleration" setting; the "&Video" menu toggles it, the renderer reads it.
extern uint8_t hardware_acceleration_setting;
// The game's option bytes that the "&Video" menu toggles; the settings file
// (frontend/settings_file.cpp) keeps them, the renderer and the objects read them.
extern uint8_t textured_background_option;
extern uint8_t mmx_support_option;
extern uint8_t ambient_lighting_option;
extern uint8_t low_detail_option;
