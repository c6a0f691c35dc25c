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

// --- Level object set-up -----------------------------------------------------------------

// Non-empty event words the last set-up found (removed ones included).
extern int32_t event_tile_count;
// The event types that do not work over the network; set-up removes them from
// network games other than cooperative ones.
extern const uint8_t net_excluded_types[64];
// Prepares a loaded level for play: the object array, gravity and bounds, the
// event map filtered for the game, the animation sets the level needs, the
// plain bitmaps of the frames drawn turned, and the type table rebuilt.
void SetupLevelObjects();
// Decodes every frame of animation set + offset into a plain bitmap of
// 128-byte rows (a zero row below) that becomes the frame's image; nothing
// when the set is not loaded.
void UnpackAnimFrames(int set, int offset);

// --- Event map ------------------------------------------------------------------------------

// The type byte of a tile's event; 0 outside the map.
uint32_t GetEventType(int column, int row);
// The parameter field starting at bit 12 + offset, |width| bits wide: signed
// for a negative width. 0 outside the map.
int32_t GetEventParam(int column, int row, int offset, int width);
// Nothing happens outside the map.
void SetEventWord(int column, int row, uint32_t word);
// Sets the type byte and clears the spawned flag, keeping the other bits.
void SetEventType(int column, int row, uint32_t type);

struct EventTilePosition {
    int32_t x, y; // 16.16: 8 px into the tile's column, 4 px below its top
};
constexpr int kMaxFoundEventTiles = 256;
// Where the last hit of FindEventTiles lies.
extern int32_t last_found_event_x;
extern int32_t last_found_event_y;
// Fills out (kMaxFoundEventTiles entries) with the tiles of the type whose
// 8-bit parameter is parameter, row by row; returns how many.
int FindEventTiles(uint32_t type, uint32_t parameter, EventTilePosition* out);

// Spawns the objects of every eligible event in range of the player (the whole
// level in network games and the competitive modes).
void ActivateEventsAroundPlayer(int player);
// Per tick: spawns the objects of the events that come into the player's window.
void ActivateEventsAsPlayerMoves(int player);
// A random start position (multiplayer, respawn); fatal when the level has none.
void PlaceAtRandomStart(int player);
// The start position of the player's hero, with a fallback and a warning.
void PlaceAtCharacterStart(int player);

// --- Tile solidity ----------------------------------------------------------------------

// Event type of the last non-empty main-layer tile a solidity test looked at.
extern uint32_t last_touched_event;
// Per event type 0..31: 0 = HorizontalRunSolidFiltered passes through the tile.
extern const int32_t pass_event_flags[32];
// The main layer's mask pixel at (x, y) (16.16): 1 solid, 0 clear or an empty
// tile, -2 outside the level.
int32_t IsSolidAt(int32_t x, int32_t y);
// The same, but tiles with event 1, 3 or 4 are clear.
int32_t IsSolidAtSkippingPassTiles(int32_t x, int32_t y);
// 1 when a pixel of the run from x to x + length (whole pixels) on row y is solid.
int32_t HorizontalRunSolid(int32_t x, int32_t length, int32_t y);
// The same, passing through tiles whose event has a 0 in pass_event_flags.
int32_t HorizontalRunSolidFiltered(int32_t x, int32_t length, int32_t y);
// 1 + the distance down from (x, y) to the first solid pixel of the column,
// limit + 1 when none lies within limit, 0 for a column outside the level.
int32_t FreeVerticalRun(int32_t x, int32_t y, int32_t limit);
// Lets the object fall in 4 px steps until its frame's bottom centre is
// solid: 1 on the floor, 0 fell out of the level, -2 the point left it.
int32_t DropObjectToFloor(int slot);
// Puts the object, 15 px up, down onto the floor pixel by pixel: 1 on the
// floor, -2 the test point left the level, 0 reached the level's bottom.
int32_t PlaceObjectOnFloor(int slot);
// The tile value (flags included) at a main-layer tile; 0 where the map holds nothing.
uint32_t MainLayerTileAt(uint32_t column, uint32_t row);

// --- Frames and animations --------------------------------------------------------------

struct AnimFrame;
// The frame record of a loaded frame; an empty record (no size, image or
// mask) for any other number.
const AnimFrame& FrameRecord(int32_t frame);
// Frame number index of an animation; 0 when either is not loaded.
int32_t AnimFrameAt(uint32_t anim, uint32_t index);
int32_t FirstFrameOfAnim(uint32_t anim);

// --- Overlap and motion helpers ---------------------------------------------------------

// What the overlap test reads of an object or a player: both records start alike.
struct SpriteView {
    int32_t x, y, frame;
    int8_t direction;
    SpriteView(const GameObject& o) : x(o.x), y(o.y), frame(o.frame), direction(o.direction) {}
    SpriteView(const Player& p) : x(p.x), y(p.y), frame(p.frame), direction(p.direction) {}
};
// Pixels where both current frames' masks are set, counting up to 8.
int SpritesOverlap(const SpriteView& a, const SpriteView& b);
// Sets off the spring the bouncing object lands on; its slot, or 0.
int TriggerSpringAt(int bouncer, int32_t x, int32_t y);
// Players riding the object stop riding it.
void ReleaseRiders(int slot);
// Players standing on or riding the object are let go, and it stops.
void ReleaseRidersAndStop(int slot);
// Players push against and stand on the object; returns the players pushing
// it rightwards minus those pushing it leftwards.
int CarryPlayersOnObject(int slot);
// Checks a container's proposed position (*nx, *ny, both written back) against
// walls and other containers and sets its state by the floor below.
void ResolveContainerMove(int slot, int32_t* nx, int32_t* ny);
// Moves a container 0.375 px in direction -1 or 1 unless something blocks it;
// returns the step taken.
int32_t PushObjectSideways(int slot, int direction);
// A one-shot effect object (type 23) showing the animation; its slot or 0.
int SpawnEffect(int32_t x, int32_t y, int32_t anim);
// An object of the type at the object's gun spot, made by the object; its slot or 0.
int SpawnAtGunSpot(int slot, int type);
// Queues the muzzle flash at the player's gun spot.
void DrawMuzzleFlash(int player);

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
