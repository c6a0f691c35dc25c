// Services of the gameplay core that the other subsystems call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/records.h"

// --- Game-wide state -------------------------------------------------------------------

// 0 single player, 1 cooperative, 2 battle, 3 race, 4 treasure hunt, 5 capture the flag.
extern int32_t game_mode;
// Ticks since the game loop started.
extern int32_t game_ticks;
// Set while further ticks of the current catch-up batch remain.
extern int32_t more_ticks_left;

extern Player players[32];
// The renderer's per-player state, beside the records (not saved).
extern PlayerViewEffects player_view_effects[32];
extern LevelState level_state;
// Per player, 64 ticks of (y pixel << 16) | (x pixel & 0xFFFF), indexed by game_ticks & 63.
extern uint32_t position_history[32][64];
// One byte per trigger id, non-zero = on.
extern uint8_t trigger_states[32];
// 1 while DeactivateAllObjects runs the behaviours.
extern int32_t deactivating_all;
// One template per object type; spawning copies a template whole.
extern GameObject ObjectTypeTable[256];
// Filled by the level reader.
extern EventMapStorage event_map;

// The pause toggle, the in-game pause menu and the pending yes/no prompt
// (0 none, +k / -k prompt k with "no" / "yes" highlighted).
extern int32_t game_paused;
extern int32_t pause_menu_open;
extern int32_t confirm_prompt;

inline bool LevelHasWater() { return level_state.water_level != NO_WATER; }

// --- Joysticks of the players' input ---------------------------------------------------------

// What the input reader keeps of joysticks 1..4 (index 0..3). The first
// word's low byte is the present flag DetectJoystick gave, its bit 8 the
// pause button's latch.
struct JoystickInput {
    uint8_t present;
    uint8_t pause_latch; // bit 0: bit 8 of the first word
    uint16_t unused_2;
    int32_t last_poll_tick; // game_ticks of the last poll
    int32_t unused_8[3];
    int32_t x_direction; // -1, 0, 1
    int32_t y_direction;
    uint32_t buttons;
};
static_assert(sizeof(JoystickInput) == 32);
static_assert(offsetof(JoystickInput, last_poll_tick) == 4);
static_assert(offsetof(JoystickInput, x_direction) == 20);
static_assert(offsetof(JoystickInput, buttons) == 28);
extern JoystickInput joystick_inputs[4];

// --- The object array ----------------------------------------------------------------------

constexpr int32_t OBJECT_SLOTS_SINGLE_PLAYER = 512;
constexpr int32_t OBJECT_SLOTS_OTHER_MODES = 2560;

extern GameObject* objects;        // object_capacity records; slot 0 is never used
extern uint16_t* object_net_ids;   // one network id per slot, 0 outside network games
extern int32_t object_capacity;
extern int32_t object_high_water;  // 1 + the highest slot that may be live
extern int32_t object_free_hint;   // where the next free-slot search starts

// Takes the array for the level being set up from pool 0 (capacity by game_mode),
// zeroed, with the hint and the high-water mark at 1.
void AllocateObjectArray();
// Copies the template of type into a free slot at (x, y) with the creator;
// returns the slot, or 0 when the array is full or the type is not 0..255.
int SpawnObject(int32_t x, int32_t y, int type, int32_t creator);
void RemoveObject(int slot);
// The common work of one live object before its behaviour runs.
void ObjectPreUpdate(int slot);
// The per-tick pass over the objects, in slot order.
void UpdateAllObjects();
// Removes every object after one last run of its behaviour in STATE_DEACTIVATE,
// lets every event spawn again and clears the trigger states.
void DeactivateAllObjects();

// Steps of the pre-update that belong to their own topics. Each points at the
// named procedure below; tests may point them at fakes.
struct ObjectPreUpdateSteps {
    void (*check_shot_contacts)(int slot);
    void (*check_object_player_contact)(int slot);
    void (*apply_conveyor_belts)(int slot);
};
extern ObjectPreUpdateSteps object_pre_update_steps;
void CheckShotContacts(int slot);
void CheckObjectPlayerContact(int slot);
// Moves an object standing above a conveyor tile along the belt.
void ApplyConveyorBelts(int slot);

// --- Object type table -----------------------------------------------------------------

// InitShotTypes and InitObjectTypes (platform/platform.h) build the table at
// start-up and again at level set-up; InitObjectTypes ends with this one.
void InitObjectTypesExtra();

// An animation a template names: anim_set_first[set] + offset when the table
// is built; set -1 = none.
struct ObjectTypeAnim {
    int16_t set = -1;
    uint8_t offset = 0;
};
struct ObjectTypeAnims {
    ObjectTypeAnim anim, kill_anim, special;
};
// The animations the template of a type names (for tools that show them as SET+offset).
ObjectTypeAnims ObjectTypeAnimRefs(int type);

// --- Range tests ---------------------------------------------------------------------------

// 1 when an active local player is within 960 px across and 800 px up or down.
int IsNearLocalPlayer(int32_t x, int32_t y);
// 1 when (x, y) lies within the level extended by 320 px sideways and 200 px up and down.
int IsInsideLevelMargin(int32_t x, int32_t y);

// --- Tile solidity ----------------------------------------------------------------------

// Event type of the last non-empty main-layer tile a solidity test looked at.
extern uint32_t last_touched_event;
// The main layer's mask pixel at (x, y) (16.16): 1 solid, 0 clear or an empty
// tile, -2 outside the level. Records the tile's event type.
int32_t IsSolidAt(int32_t x, int32_t y);
// The tile value (flags included) at a main-layer tile; 0 where the map holds nothing.
uint32_t MainLayerTileAt(uint32_t column, uint32_t row);

// --- Camera -------------------------------------------------------------------------------

// The camera step of the player's movement tick.
void f_ingame_upd_camera(int player);
// The player's camera position (16.16 world position of the view's top-left).
int32_t* PlayerCameraX(int player);
int32_t* PlayerCameraY(int player);

// --- Network game services the object code calls -------------------------------------------

// Kind of network game, 0 = none; a network game runs while it is above 0.
extern int32_t MultiplayerConnection;
inline bool NetworkGameRunning() { return MultiplayerConnection > 0; }
// The network id of a new object.
uint16_t MakeNetObjectId(int32_t creator, int32_t type, int32_t x, int32_t y);
