// Save games: the slot files "SAVEGAME.%03u", the secret level's return
// snapshot "SAVEGAME.666" and the running game's preview "SAVEGAME.TMP".
// f_savegame_save, f_savegame_load and RestoreReturnSnapshot are declared in
// frontend/screens.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The word that opens every save, snapshot and preview file: the bytes "23  "
// of the version text "1.23  ".
constexpr uint32_t kSaveVersionTag = 0x20203332;
constexpr uint32_t kThumbnailWidth = 160;
constexpr uint32_t kThumbnailHeight = 100;
constexpr uint32_t kThumbnailSize = kThumbnailWidth * kThumbnailHeight;
// The first word of a thumbnail area that holds no thumbnail.
constexpr uint32_t kNoThumbnailSign = 0xCAFEBABE;
// The preview writer's and the return snapshot's buffer.
constexpr uint32_t kSavePreviewBufferSize = 16384;
constexpr uint32_t kPlayerRecordSize = 1444;
constexpr uint32_t kTriggerStateSize = 32;
constexpr int32_t kSaveMaxPlayers = 4;
// Files larger than this are not save games of ours.
constexpr uint32_t kSaveFileMaxSize = 64u << 20;

// Fields 3 to 7 of a save file: what the load/save screen lists.
struct SaveMenuHeader {
    char save_name[32];
    char level_file[32];
    char level_title[32];
    int32_t player_count;
    int32_t game_mode;
};
static_assert(sizeof(SaveMenuHeader) == 104);
static_assert(offsetof(SaveMenuHeader, level_file) == 32);
static_assert(offsetof(SaveMenuHeader, level_title) == 64);
static_assert(offsetof(SaveMenuHeader, player_count) == 96);
static_assert(offsetof(SaveMenuHeader, game_mode) == 100);

// Fields 8 to 11, between the menu header and the players block.
struct SaveGameFields {
    int32_t game_ticks;
    int32_t episode;
    int32_t secret_level_return;
    char return_level[64];
};
static_assert(sizeof(SaveGameFields) == 76);
static_assert(offsetof(SaveGameFields, return_level) == 12);

// The thumbnail, the menu header and the typed name: at its start, the
// 16,000 thumbnail bytes, then the 104-byte menu header. Set up by whoever
// saves (the load/save screen, the preview writer, the return snapshot).
extern uint8_t* save_preview_buffer;

// A save file read whole and checked from its first byte to its last. Blocks
// are inflated only where the holder asked for them; the sizes are always known.
struct SaveObjectRecord {
    uint32_t slot;
    uint32_t code;   // never 0: free slots are not listed
    size_t offset;   // of the slot's bytes 4 to 127 in `file`
};
struct SaveFileContents {
    std::vector<uint8_t> file;
    uint8_t thumbnail[kThumbnailSize];
    SaveMenuHeader header;
    SaveGameFields fields;
    std::vector<uint8_t> players;   // player_count x 1444
    uint8_t level_state[164];
    int32_t object_count;           // N: slots 1 to N - 1 follow
    std::vector<SaveObjectRecord> objects;
    uint32_t block_length[6];       // the compressed length of blocks 2, 12, 13, 16, 17, 18
    uint32_t event_map_size;        // inflated sizes of the level blocks
    uint32_t tile_groups_size;
    std::vector<uint8_t> event_map; // filled only when the level blocks were asked for
    std::vector<uint8_t> tile_groups;
    uint8_t trigger_states[kTriggerStateSize];
};
enum SaveBlockIndex { kBlockThumbnail, kBlockPlayers, kBlockLevelState, kBlockEventMap, kBlockTileGroups, kBlockTriggers };

// Checks the bytes of a save file: the tag, the player count 1 to 4, the
// game mode, N within the saved mode's object capacity, every behaviour
// code, every block inflating whole (players and level state at their exact
// sizes), every text ending inside its field and the level names being bare
// file names. with_level_blocks keeps the event map and tile groups. False
// with the reason in *why, filling *out only partly.
bool ParseSaveFile(std::vector<uint8_t> bytes, bool with_level_blocks, SaveFileContents* out, std::string* why);
// Reads a whole file (a path) in soft-error mode; false when it
// is missing, unreadable or larger than kSaveFileMaxSize.
bool ReadSaveFileBytes(const char* name, std::vector<uint8_t>* bytes);
// "SAVEGAME.%03u" of a save id (the snapshot's name for negative ids), in
// the folder of save games.
std::string SaveFileName(int32_t id);
// "SAVEGAME.TMP" in the folder of save games.
std::string SavePreviewFileName();

// Reads a slot file as the load/save screen lists it: the thumbnail and the
// menu header into save_preview_buffer. False (and the no-thumbnail sign in
// the buffer) when the file is missing or does not pass ParseSaveFile.
bool ReadSaveThumbnail(const char* name);

// Step 5 of the play sequence: a pending load of a slot (256 + slot) or of the
// return snapshot (512) after the level was set up. When it fails the game
// ends (level_exit_code 3) rather than playing on with a mix of two games;
// false then. pending_save_load and save_menu_request end at 0.
bool FinishPendingSaveLoad();

// The running game's preview "SAVEGAME.TMP", written on the loop's request.
void WriteSavePreview();
void SaveLoadMenu();
// A player warps into the secret level: keeps the game in "SAVEGAME.666"
// and names the secret level; 0, or -1 when the snapshot could not be written.
int32_t SaveReturnSnapshot();
