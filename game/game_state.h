// The game-wide state: the mode, the players, the level's running state,
// the object type templates, the event map, the team scores and the pause.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/records.h"
#include "platform/game_units.h"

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


inline bool LevelHasWater() { return level_state.water_level != NO_WATER; }
