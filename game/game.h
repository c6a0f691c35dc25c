// Services of the gameplay core that the other subsystems call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/game_constants.h"
#include "game/network_game.h"
#include "game/records.h"
#include "render/view_effects.h"

// --- Game-wide state -------------------------------------------------------------------

// One of the modes of game/game_constants.h, kSinglePlayerMode to kCaptureTheFlagMode.
extern int32_t game_mode;
// Set while further ticks of the current catch-up batch remain.
extern int32_t more_ticks_left;

extern Player players[kMaxPlayers];
extern LevelState level_state;
// Copies a level's next-level or return name (at most size bytes) into
// current_level_file; a name that is not a bare file name leaves it empty.
void SetCurrentLevelFile(const char* name, size_t size);
// Per player, 64 ticks of (y pixel << 16) | (x pixel & 0xFFFF), indexed by game_ticks & 63.
extern uint32_t position_history[kMaxPlayers][64];
// One byte per trigger id, non-zero = on.
extern uint8_t trigger_states[32];
// Network games draw the players' name tags while non-zero (F8 toggles it).
extern int32_t show_name_tags;
// The characters the in-game command reader has collected, zero-terminated.
extern char typed_text[32];
// Capture the flag, per team: captures, the flag's aux1 after each tick
// (0 or 0x8000 + carrier) and the flag object's slot.
extern int32_t team_score[2];
extern int32_t flag_holder[2];
extern int32_t flag_slot[2];
// Set once the level has seen a flags-and-scores action from the server; the
// score lines are shown from the second one on.
extern int32_t team_scores_seen;
// Both team scores to 0 and the note above cleared (between levels).
void ClearTeamScores();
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
// The prompt the game loop raises itself when the window is closed in play
// (the front end's own kinds are 1 to 3).
constexpr int32_t kPromptQuitProgram = 4;

// --- Front-end state the game shares -------------------------------------------------

// The players of this machine's game (1..4 on one screen).
extern int32_t game_player_count;
// Why the level ends; 0 while it runs.
extern int32_t level_exit_code;

// 1 opens the load menu after this frame, 256 + slot loads that slot after the
// next level load, 512 restores the return snapshot after the level ends.
extern int32_t pending_save_load;
// Raised by the in-game keys, served by the game loop after the frame.
extern int32_t save_menu_request;
extern int32_t setup_menu_request;
extern int32_t help_screen_request;
// 1 while the level was entered through the return snapshot.
extern int32_t return_snapshot_active;
extern char return_level_name[64];
// 1 while the main menu's attract sequence plays a recorded game.
extern int32_t attract_mode;
extern int32_t attract_step;
// 1 while a recorded demo plays.
extern int32_t demo_playing;
// Set by "-RECORD": the game loop saves the input macro when it ends.
extern int32_t recording_macro;
// 0..3; non-zero blocks the high-score entry.
extern int32_t cheat_mode;
// 1 when a level named on the command line was started directly.
extern int32_t direct_level;

// The front end's screens the game loop opens and draws are in frontend/; the
// loop reaches them through game_loop_calls, the in-game commands through
// player_input_calls and the secret level's warp through game_service_calls.

// --- Game loop -------------------------------------------------------------------------

// 4 at loop start; while above 0 each drawn frame clears the screen first and
// every player's step snaps its camera.
extern int32_t camera_reset_count;
// Frames drawn since the loop started.
extern int32_t frames_drawn;
// 1 while the loop has faded the sound out for the pause text.
extern int32_t music_paused;
// The information display level 0..2 (F9).
extern int32_t info_display;

// Plays the loaded level until level_exit_code asks for the end (0 or a value
// with the pending bit 0x8000 keeps it going) or quit_requested is set.
void f_game_loop();
// One game tick.
void f_ingame_update_objs();
// The per-player part of a tick for one active local player.
void f_ingame_upd_char_move(int player);

// The player's tick and view steps that the loop calls (the input, controls,
// player and view topics).
void PrepareInputAssignments();
void ResetPlayerMessages(int player);
void ProcessPlayerInput(int player);
// input: the player's two input bytes of the tick, which it may rewrite.
void ApplyPlayerInput(int player, uint8_t* input);
void UpdatePlayer(int player);
void f_ingame_upd_char_anim(int player);
void f_ingame_draw(int player);
void DrawSplitDividers();
void DrawConfirmPrompt();
// Writes macro_file_name into the folder of recorded macros (made when missing).
void SaveMacro();
// The same into folder ("": the working folder).
void SaveMacroIn(const std::string& folder);

// Everything the loop calls in other topics and subsystems that tests and the
// simulator may want to see or replace. Each entry points at the procedure of
// its name; tests point entries at recorders.
struct GameLoopCalls {
    // The renderer's frame cycle.
    bool (*lock_surfaces)();
    bool (*unlock_surfaces)();
    void (*blit_flip)();
    // The players' tick and views.
    void (*prepare_input_assignments)();
    void (*reset_player_messages)(int player);
    void (*process_player_input)(int player);
    void (*apply_player_input)(int player, uint8_t* input);
    void (*update_player)(int player);
    void (*activate_events_as_player_moves)(int player);
    void (*upd_char_anim)(int player);
    void (*ingame_draw)(int player);
    void (*draw_split_dividers)();
    void (*draw_confirm_prompt)();
    void (*save_macro)();
    // The front end.
    void (*handle_confirm_prompt_input)();
    void (*handle_pause_menu_input)();
    void (*draw_pause_menu)();
    void (*write_save_preview)();
    void (*save_load_menu)();
    void (*setup_menu)();
    void (*show_help_screen)();
    void (*show_continue_screen)();
    // The network game.
    void (*server_do)();
    void (*client_do)();
    void (*server_send_level_change)();
    // Client: a stream packet to its server (on its stream, as NetSendPrivateSecurePacket sends).
    bool (*send_packet_to_server)(uint8_t* packet, uint32_t length);
    void (*server_game_mode_tick)();
    void (*record_remote_player_positions)();
    void (*draw_net_statistics)();
    void (*draw_console)();
    // The idle wait between passes (f_wait_for_tick).
    void (*wait_for_tick)(uint32_t tick);
    // Whether that wait ended early for the network alone (f_woken_for_network); null: never.
    bool (*woken_for_network)();
};
extern GameLoopCalls game_loop_calls;
// The entries as the game has them.
GameLoopCalls DefaultGameLoopCalls();

// Moments of the loop that tests and the simulator watch; null entries are skipped.
struct GameLoopObserver {
    void (*pass_start)();     // each pass, after its idle wait, before it reads the game clock
    void (*before_sounds)();  // each tick, just before the sound channels are updated
    void (*tick_done)();      // after each tick that ran
    void (*pass_end)();       // each pass, after its last step
};
extern GameLoopObserver game_loop_observer;

// --- Sound effect channels ------------------------------------------------------------

// One of the 32 channels game code asks sounds of; the loop's update turns
// requests into calls of the sound layer.
struct SoundChannel {
    int32_t x;              // world x (16.16); 0 = not positional
    int32_t y;
    int32_t voice;          // the sound layer's voice handle, 0 = none
    int32_t sound;          // sound id
    int32_t frequency;      // 0 = the sample's own
    int32_t volume;         // as requested, 63 for a request of 0
    int32_t stamp;          // game_ticks & 0xFF when the current echo wait began
    int32_t channel_state;  // SoundChannelState
};
static_assert(sizeof(SoundChannel) == 32);
static_assert(offsetof(SoundChannel, x) == 0);
static_assert(offsetof(SoundChannel, y) == 4);
static_assert(offsetof(SoundChannel, voice) == 8);
static_assert(offsetof(SoundChannel, sound) == 12);
static_assert(offsetof(SoundChannel, frequency) == 16);
static_assert(offsetof(SoundChannel, volume) == 20);
static_assert(offsetof(SoundChannel, stamp) == 24);
static_assert(offsetof(SoundChannel, channel_state) == 28);

enum SoundChannelState : int32_t {
    kChannelFree = 0,
    kChannelStart = 1,         // start a one-shot sound
    kChannelPlaying = 2,       // freed when its voice ends
    kChannelStop = 3,
    kChannelStartEcho = 4,     // start a one-shot sound that will echo
    kChannelStartMirrored = 5, // an echo copy, pan mirrored
    kChannelStartLoop = 6,
    kChannelLooping = 7,       // refreshed this tick
    kChannelLoopStale = 8,     // not refreshed: stopped next
    kChannelStartGlobal = 9,   // non-positional at full volume
    kChannelPlayingGlobal = 10,
    kChannelEcho1 = 11,        // waiting for the first, second and third echo
    kChannelEcho2 = 12,
    kChannelEcho3 = 13,
};

constexpr int kSoundChannelCount = 32;
extern SoundChannel sound_channels[kSoundChannelCount];
// 1 after RestartMusic, until the music is stopped again.
extern uint8_t music_started;

// A one-shot sound at (x, y); x = 0 is heard centred at its volume. volume 0
// means 63, frequency 0 the sample's own. Returns the channel's byte offset
// in sound_channels, 0 when nothing was taken.
int32_t PlaySoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency);
// Starts or keeps a looping sound; the caller passes back the channel it was
// given every tick (anything outside 0..31 counts as none). -1 when no channel.
int32_t PlayLoopingSoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency, int32_t channel);
// Non-positional at full volume; takes channel 0 when all are busy.
void PlaySoundGlobal(int32_t sound);
// The per-tick step: loudness, pan, starts, stops and echoes.
void UpdateSoundChannels();
// On drawn ticks: frees the channels whose voice has ended.
void FreeFinishedSoundChannels();
void FreeSoundSamples();
// Stops music and effects, clears the channels, frees the samples, unloads
// the music and closes the output.
void StopAllSounds();
// At level start: StopAllSounds, then the level's music is loaded.
void ResetSoundsForLevel();
// Starts the loaded music from its beginning with a fade-in.
void RestartMusic();

// The sound layer as the channels and the loop call it, by sound id and with
// 32-bit voice handles (0 = none). The real entries go to the platform's
// sound layer; tests and the simulator record through their own.
struct SoundLayerCalls {
    int32_t (*play_sample)(int32_t sound, int32_t frequency, int32_t volume, int32_t pan, uint32_t flags);
    void (*update_voice)(int32_t voice, int32_t frequency, int32_t volume, int32_t pan);
    void (*stop_voice)(int32_t voice);
    bool (*is_voice_playing)(int32_t voice);
    void (*free_sample)(int32_t sound);
    void (*stop_music)();
    void (*unload_music)();
    void (*close_sound_output)();
    void (*set_sample_channel_count)(int32_t n);
    bool (*sound_restart)();
    void (*mute_sound)();
    bool (*start_music)();
    void (*fade_sound_volumes)(uint32_t flags);
    bool (*load_music)(const char* name);
    void (*rewind_music)();
    void (*apply_sound_volumes)();
};
extern SoundLayerCalls sound_layer_calls;
SoundLayerCalls RealSoundLayerCalls();

inline bool LevelHasWater() { return level_state.water_level != NO_WATER; }

// --- Player input: assignments, bindings and joysticks -------------------------------

// A local player's input device, one per local player in `local` order (the
// settings file holds four).
struct InputRecord {
    int32_t device;       // 0 keyboard set 1, 1 keyboard set 2, n >= 2 joystick n - 1
    int32_t keyboard_set; // 1 or 2, 0 none: derived from the device at level start
    int32_t joystick;     // 1..4, 0 none
};
static_assert(sizeof(InputRecord) == 12);
static_assert(offsetof(InputRecord, keyboard_set) == 4);
static_assert(offsetof(InputRecord, joystick) == 8);
constexpr int kInputRecords = 4;
extern InputRecord input_records[kInputRecords];

// The eight player actions; action a has the binding codes 2a and 2a + 1 of a set.
enum ControlAction : int {
    kActionUp, kActionDown, kActionLeft, kActionRight, kActionFire, kActionWeapon, kActionJump, kActionRun,
    kControlActions
};
// Keyboard sets 1 and 2, then joysticks 1 to 4.
constexpr int kBindingSets = 6;
// Binding codes: 0 none; 1..1023 a key code, active while key_down holds it;
// 1025 joystick left, 1026 right, 1027 up, 1028 down; 2048 + m the joystick
// buttons of mask m, active while all of them are held.
struct ControlBindings {
    int32_t codes[kBindingSets][2 * kControlActions];
};
static_assert(sizeof(ControlBindings) == 384);
extern ControlBindings control_bindings;
// The bindings a fresh settings file gets.
extern const ControlBindings default_control_bindings;
// The device words a fresh settings file gives players 1 to 4.
extern const int32_t default_input_devices[kInputRecords];

// What the input reader keeps of joysticks 1..4 (index 0..3). The first
// word's low byte is the present flag DetectJoystick gave, its bit 8 the
// pause button's latch.
struct JoystickInput {
    uint8_t present;
    uint8_t pause_latch; // bit 0: bit 8 of the first word
    uint8_t readable;    // the last poll in play read it
    uint8_t used;        // it gave a direction or a button since it was last read as gone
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
// Set by the fire press that ended a pause, until fire is released.
extern int32_t fire_after_pause_latch;

// Rebuilds the player's two input bytes from its joystick and keyboard set.
void ReadPlayerControls(int player);
// index = 2 x action: one of the action's two codes in the player's joystick
// set is a joystick code that is active now (false without a joystick).
bool IsJoystickBindingActive(int player, int index);
// Empties the key-event and typed-character queues.
void FlushKeyboard();
// What a screen that starts does instead: the key presses made while the
// screens changed (after the last one stopped reading its queues) stay
// queued for it; the releases, the typed characters and the presses made
// while an earlier screen read its queues go (that screen had them, whether
// it took them or not: the letters of a name typed, fire pressed through a
// film). Every press that reaches the window is so taken by the screen it
// lands on or by the next one, never by a later one.
void FlushKeyboardKeepingPresses();

// --- Chat line and in-game commands --------------------------------------------------------

// The chat line of network games: the first character is always a blank;
// chat_length 0 = closed, else the characters including that blank;
// chat_target 0 everybody, 1 or 2 one group.
extern char chat_text[64];
extern int32_t chat_length;
extern int32_t chat_target;
// How many characters of typed_text are collected.
extern int32_t typed_length;
constexpr int kCheatWordCount = 25;
extern const char* const cheat_words[kCheatWordCount];
// The view-size keys' border (16.16 pixels) and its easing speed.
extern int32_t view_border_pos;
extern int32_t view_border_speed;
// The last seen state of the Pause key's toggle.
extern uint8_t pause_key_latch;

// The player's name as a ban-list line takes it: at most the record's 24
// bytes, control characters (CR and LF among them) left out; out holds 25.
void BanListNameOf(int player, char* out);

struct VideoModeRecord;
// What the in-game commands call in other subsystems; tests point entries at recorders.
struct PlayerInputCalls {
    void (*open_pause_menu)();
    void (*send_chat_message)(const char* text);
    void (*drop_client)(int32_t client, int32_t reason);
    void (*add_player_to_ban_list)(int32_t player);
    void (*log_packet_stats)();
    bool (*set_video_mode)(VideoModeRecord* request);
    void (*report_video_mode_failure)(const VideoModeRecord& request);
    void (*layout_viewports)();
};
extern PlayerInputCalls player_input_calls;
PlayerInputCalls DefaultPlayerInputCalls();

// --- Input macros --------------------------------------------------------------------------

// Word index = player + game_player_count x game_ticks.
constexpr uint32_t kMacroWords = 16800;
// Recorded words from this index on carry a cleared macro bit.
constexpr uint32_t kMacroLastMarkedWord = 16792;
constexpr int32_t kMacroMaxPlayers = 32;
extern uint16_t macro_buffer[kMacroWords];
extern uint32_t macro_word_count;
// A bare file name (of the working folder or the folder of recorded macros).
extern char macro_file_name[64];
constexpr int kMacroListEntries = 16;
extern char macro_file_list[kMacroListEntries][16];
extern int32_t macro_file_count;

// The player's input word becomes the macro's word at index, or the macro
// bit is cleared when the macro has no word there.
void PlayInputWord(int player, uint32_t index);
// Stores the player's input word at index while the buffer has room.
void RecordInputWord(int player, uint32_t index);
// Reads macro_file_name and sets the game up as it was recorded; false when
// the file cannot be opened or is not a sound macro. The name is looked for
// in the folder of recorded macros, then in the working folder.
bool LoadMacro();
// The same from folder alone ("": the working folder).
bool LoadMacroFrom(const std::string& folder);
// A macro file: a tag ("23  " when written), the level name (32 bytes),
// difficulty, game mode, player count, a character per player, the word
// count and the words (little-endian, player + player count x tick).
constexpr uint32_t kMacroFileMostBytes = 4 + 32 + 12 + 4 * kMacroMaxPlayers + 4 + 2 * kMacroWords;
struct MacroContents {
    char level[32]; // always ends in a NUL
    int32_t difficulty;
    int32_t game_mode;
    int32_t player_count;
    int32_t characters[kMacroMaxPlayers];
    uint32_t word_count;
    uint16_t words[kMacroWords];
};
// Checks a macro file's bytes as the game loads them: nullptr and the
// contents in out, or what is wrong with them (out then holds nothing usable).
const char* ParseMacroBytes(const uint8_t* data, size_t size, MacroContents* out);
// Lists the "*.W7M" files of the working folder, then those of the folder of
// recorded macros not listed yet, into macro_file_list.
void ListMacroFiles();
// macro_file_name for recording a level: the level's name in upper case,
// ".W7L" turned into ".W7M" or ".W7M" appended. False (and an empty name)
// when the level name is not a bare file name.
bool NameMacroAfterLevel(const char* level);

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

// Ids read from object words: creator, special and aux words come from save
// games and level parameters, so every id is checked before it is followed.
// The player record of an id 0x8000 + n with n below 32; nullptr for anything else.
Player* PlayerFromId(int32_t id);
// The record in slot 1..object_capacity - 1 (a freed slot is read as it lies);
// nullptr for anything else.
GameObject* ObjectFromSlot(int32_t slot);

// --- Ice shards ------------------------------------------------------------------------------

// Scatters ice shards around an object (target below 0x8000 is a slot) or a
// player (0x8000 + n) and ends its freeze. size 0 and 1 are the big showers.
void ShatterFrozenObject(int32_t target, int32_t size);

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
// The frame count of a loaded animation; 0 for any other number.
int32_t AnimFrameCount(uint32_t anim);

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
// The screen box in which the overlap test places the sprite; false when its
// frame has no mask or size, so that it overlaps nothing.
bool SpriteBox(const SpriteView& v, int32_t* left, int32_t* top, int32_t* width, int32_t* height);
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
// The same, smoothed for player 0 while config has kConfigSmoothCamera (PELL2_HACK_SCROLL).
void ext_ingame_upd_camera_w(int player);
// The player's camera position (16.16 world position of the view's top-left).
int32_t* PlayerCameraX(int player);
int32_t* PlayerCameraY(int player);

// What game and object code asks of the network game and the front end, the
// tiers above (weapon_calls and shot_service_calls have the shots' own, and
// network_game_calls of game/network_game.h the rest of the network game's);
// program/game_calls.cpp points the entries at them.
struct GameServiceCalls {
    // The network id of a new object.
    uint16_t (*make_net_object_id)(int32_t creator, int32_t type, int32_t x, int32_t y);
    // A player warps into the secret level: keeps the game in "SAVEGAME.666"
    // and names the secret level; 0, or -1 when the snapshot could not be written.
    int32_t (*save_return_snapshot)();
};
extern GameServiceCalls game_service_calls;
