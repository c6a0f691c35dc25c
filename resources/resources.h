// Services of the data-file readers: the data library, the shared zlib block
// reader, the language file and the level texts.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

struct FileObject;

// Every record below is read straight into memory, so the file's little-endian
// byte order must be the machine's.
static_assert(std::endian::native == std::endian::little);

// --- Codes of the block and file readers ---------------------------------------------
constexpr int kReadOk = 0;
constexpr int kReadFileNotFound = -1;
constexpr int kReadBadSignature = -3;
constexpr int kReadVersionTooNew = -4;
constexpr int kReadSizeMismatch = -5;
constexpr int kReadDataError = -6; // CRC mismatch or a zlib data error
constexpr int kReadZlibError = -8;
constexpr int kReadFailed = -9;

// Reads packed_size bytes at the file's position and inflates them into
// destination (capacity destination_size). 0, -9 read error, -6 zlib data
// error, -8 any other zlib error. produced, when given, receives the number of
// bytes inflated, which callers compare with what they expect.
int ReadZlibBlock(FileObject* file, void* destination, uint32_t destination_size, uint32_t packed_size,
                  uint32_t* produced = nullptr);
// CRC-32 of the next count bytes of file; the position is left where it was.
uint32_t FileSpanCrc(FileObject* file, uint32_t count);

// --- Data library ("Data.w7d") ---------------------------------------------------------
constexpr char kDataLibraryName[] = "Data.w7d";
constexpr uint8_t kDataLibrarySignature[8] = {'P', 'L', 'I', 'B', 0xDE, 0xAD, 0xBA, 0xBE};
constexpr uint32_t kDataLibraryVersion = 0x100;

struct DataLibraryHeader {
    uint8_t signature[8];     // kDataLibrarySignature
    uint32_t version;         // kDataLibraryVersion
    uint32_t file_size;       // of the whole file
    uint32_t crc;             // crc32 from 0 of bytes 28 to the end
    uint32_t dir_packed_size; // the directory's zlib stream follows the header
    uint32_t dir_size;        // inflated: whole LibraryDirEntry records
};
static_assert(sizeof(DataLibraryHeader) == 28);
static_assert(offsetof(DataLibraryHeader, version) == 8);
static_assert(offsetof(DataLibraryHeader, file_size) == 12);
static_assert(offsetof(DataLibraryHeader, crc) == 16);
static_assert(offsetof(DataLibraryHeader, dir_packed_size) == 20);
static_assert(offsetof(DataLibraryHeader, dir_size) == 24);

struct LibraryDirEntry {
    char name[36];        // NUL-terminated, compared without regard to case
    uint32_t offset;      // of the zlib stream, from the end of the packed directory
    uint32_t unused;
    uint32_t packed_size;
    uint32_t size;        // inflated
};
static_assert(sizeof(LibraryDirEntry) == 52);
static_assert(offsetof(LibraryDirEntry, offset) == 36);
static_assert(offsetof(LibraryDirEntry, unused) == 40);
static_assert(offsetof(LibraryDirEntry, packed_size) == 44);
static_assert(offsetof(LibraryDirEntry, size) == 48);

// Inflates the resource into destination; false (and nothing read) when it is
// larger than capacity.
bool LoadLibraryResource(const char* name, void* destination, uint32_t capacity);
// The same for a resource the game can do without: a missing name gives false
// instead of the fatal path (a missing or damaged library stays fatal).
bool TryLoadLibraryResource(const char* name, void* destination, uint32_t capacity);
// Whether the library holds a resource of that name, without the fatal path
// for a missing one (a missing or damaged library stays fatal).
bool LibraryHasResource(const char* name);
// Inflates the resource into a block of numbered pool `pool`.
void* LoadLibraryResourceAlloc(const char* name, int pool);
uint32_t LibraryResourceSize(const char* name);
// Forgets the open library and its directory. The game keeps both for the whole
// run; tests and tools start over with it.
void CloseDataLibrary();

// Makes the program's own folder the working folder, so that data files are
// found by their plain names.
void f_set_cwd();

// --- Language file (".W7S") and level texts ----------------------------------------------
constexpr uint32_t kLanguageTextCount = 328;
constexpr int kLanguageCount = 6;
// By language index; the file is the name plus ".W7S".
extern const char* const language_names[kLanguageCount];

struct LanguageLevelEntry {
    char name[9];           // level base name, upper case, NUL-padded
    uint8_t last_text;      // the level's records end with the one of this text index
    uint16_t record_offset; // into the record area
};
static_assert(sizeof(LanguageLevelEntry) == 12);
static_assert(offsetof(LanguageLevelEntry, last_text) == 9);
static_assert(offsetof(LanguageLevelEntry, record_offset) == 10);

// A level text record in the record area: u8 text index, u8 length, the text (no NUL).
constexpr int kLevelTextCount = 16;
constexpr int kLevelTextSize = 512;

extern const char* language_strings[kLanguageTextCount];
// The current language, -1 before the first load.
extern int32_t language_index;
// The loaded level's text slots.
extern char (&level_texts)[kLevelTextCount][kLevelTextSize];

// Loads the texts of a language (0..5), or with -1 of the language the
// settings name. Any failure ends the program.
void LoadLanguageFile(int index);
// Replaces the loaded level's texts with those of the current language.
void LoadLevelTexts(const char* level_file_name);
// Frees the loaded texts (tests; the game keeps one language loaded).
void UnloadLanguageFile();

// --- Level (".w7l") and tileset (".w7t") files ------------------------------------------

// Little-endian fields of unaligned file records: bytes in the record, read and
// written through these so no unaligned load is ever made.
struct LeU16 {
    uint8_t b[2];
    uint16_t get() const { return static_cast<uint16_t>(b[0] | b[1] << 8); }
    void set(uint16_t v) { b[0] = static_cast<uint8_t>(v), b[1] = static_cast<uint8_t>(v >> 8); }
    operator uint16_t() const { return get(); }
};
struct LeU32 {
    uint8_t b[4];
    uint32_t get() const { return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24; }
    void set(uint32_t v) {
        for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> 8 * i);
    }
    operator uint32_t() const { return get(); }
};
struct LeS32 {
    LeU32 u;
    int32_t get() const { return static_cast<int32_t>(u.get()); }
    void set(int32_t v) { u.set(static_cast<uint32_t>(v)); }
    operator int32_t() const { return get(); }
};
static_assert(sizeof(LeU16) == 2 && alignof(LeU16) == 1);
static_assert(sizeof(LeU32) == 4 && alignof(LeU32) == 1);
static_assert(sizeof(LeS32) == 4 && alignof(LeS32) == 1);

// Level and tileset names are taken into buffers of this size, extension included.
constexpr uint32_t kLevelNameBufferSize = 260;

// The text notice that starts every level and tileset file, compared byte for byte.
constexpr uint32_t kDataFileNoticeSize = 180;
constexpr char kDataFileNotice[kDataFileNoticeSize + 1] =
    "                      Pell Hobblefoot 2 Data File\r\n\r\n"
    "         This data file may be copied only with the whole game.\r\n"
    "             Copyright (C) 1998-1999 Vorn Blastware, Inc.\r\n\r\n"
    "\x1A";
static_assert(sizeof kDataFileNotice == kDataFileNoticeSize + 1);

constexpr uint16_t kLevelVersion = 0x202;
constexpr uint8_t kTilesetSignature[8] = {'T', 'I', 'L', 'E', 0xDE, 0xAD, 0xBE, 0xAF};

struct FileStreamSizes {
    LeU32 packed_size;
    LeU32 size; // inflated
};

// The 262-byte header of level and tileset files; four zlib streams follow it.
struct LevelFileHeader {
    char notice[kDataFileNoticeSize];
    char signature[4];     // "LEVL" or "TILE"
    uint8_t extra[4];      // levels: byte 3 the signed list flag; tilesets: DE AD BE AF
    char title[32];
    LeU16 version;         // high byte major, low byte minor; not read for tilesets
    LeU32 file_size;
    LeU32 crc;             // crc32 from 0 of bytes 262 to the end
    FileStreamSizes streams[4];
};
static_assert(sizeof(LevelFileHeader) == 262);
static_assert(offsetof(LevelFileHeader, signature) == 180);
static_assert(offsetof(LevelFileHeader, extra) == 184);
static_assert(offsetof(LevelFileHeader, title) == 188);
static_assert(offsetof(LevelFileHeader, version) == 220);
static_assert(offsetof(LevelFileHeader, file_size) == 222);
static_assert(offsetof(LevelFileHeader, crc) == 226);
static_assert(offsetof(LevelFileHeader, streams) == 230);

// An animated tile as the level file stores it.
struct AnimatedTile {
    LeU16 frame_wait;    // steps the last frame is held after each pass
    LeU16 random_wait;   // range of a random change of the frame wait
    LeU16 pingpong_wait; // steps the last frame is held before running backwards
    uint8_t pingpong;    // non-zero: forwards, then backwards
    uint8_t speed;       // steps per second
    uint8_t frame_count; // at most 64
    LeU16 frames[64];    // tile values
};
static_assert(sizeof(AnimatedTile) == 137);
static_assert(offsetof(AnimatedTile, pingpong) == 6);
static_assert(offsetof(AnimatedTile, speed) == 7);
static_assert(offsetof(AnimatedTile, frame_count) == 8);
static_assert(offsetof(AnimatedTile, frames) == 9);

constexpr uint32_t kMaxAnimatedTiles = 131; // the room the record has
constexpr uint32_t kMaxAnimatedFrames = 64;

// The level's settings record, the first stream of a level file, kept byte for
// byte as the file has it (an unaligned blob: multi-byte fields are LeU*).
struct LevelInfo {
    uint8_t unread_0[9];
    uint8_t min_light;
    uint8_t start_light;
    LeU16 animated_count;
    uint8_t split_vertical;        // non-zero: views side by side
    uint8_t unread_14[5];
    char title[32];
    char tileset[32];
    char unread_83[32];
    char next_level[32];           // taken when the level ends
    char return_level[32];         // entered with a return snapshot
    char music[32];
    char texts[16][512];           // level_texts
    LeU32 layer_flags[8];
    uint8_t unused_8435[8];
    uint8_t layer_has_tiles[8];    // 0: no map data, the layer is never drawn
    LeU32 unread_8451[8];
    LeU32 layer_width[8];          // in tiles
    LeU32 layer_height[8];
    LeU32 unused_8547[8];
    LeU32 unused_8579[2];
    uint8_t unread_8587[64];
    LeS32 layer_x_speed[8];        // 16.16 factor of the camera's motion
    LeS32 layer_y_speed[8];
    LeS32 layer_auto_x_speed[8];   // non-zero: 16.16 pixels per game-clock tick, camera ignored
    LeS32 layer_auto_y_speed[8];
    uint8_t unread_8779[29];
    uint8_t fade_colour[3];        // red, green, blue
    LeU16 first_animated_tile;
    uint8_t unread_8813[4096];
    uint8_t mirrored_use[1024];    // per static tile: non-zero when used mirrored
    // Per tile value: 0..1023 the tile types, 1024..2047 those of the mirrored values.
    uint8_t tile_types[2048];
    AnimatedTile animated[kMaxAnimatedTiles];
    uint8_t unused_tail[120];
};
static_assert(sizeof(LevelInfo) == 34048);
static_assert(offsetof(LevelInfo, min_light) == 9);
static_assert(offsetof(LevelInfo, start_light) == 10);
static_assert(offsetof(LevelInfo, animated_count) == 11);
static_assert(offsetof(LevelInfo, split_vertical) == 13);
static_assert(offsetof(LevelInfo, title) == 19);
static_assert(offsetof(LevelInfo, tileset) == 51);
static_assert(offsetof(LevelInfo, next_level) == 115);
static_assert(offsetof(LevelInfo, return_level) == 147);
static_assert(offsetof(LevelInfo, music) == 179);
static_assert(offsetof(LevelInfo, texts) == 211);
static_assert(offsetof(LevelInfo, layer_flags) == 8403);
static_assert(offsetof(LevelInfo, layer_has_tiles) == 8443);
static_assert(offsetof(LevelInfo, layer_width) == 8483);
static_assert(offsetof(LevelInfo, layer_height) == 8515);
static_assert(offsetof(LevelInfo, unused_8579) == 8579);
static_assert(offsetof(LevelInfo, layer_x_speed) == 8651);
static_assert(offsetof(LevelInfo, layer_y_speed) == 8683);
static_assert(offsetof(LevelInfo, layer_auto_x_speed) == 8715);
static_assert(offsetof(LevelInfo, layer_auto_y_speed) == 8747);
static_assert(offsetof(LevelInfo, fade_colour) == 8808);
static_assert(offsetof(LevelInfo, first_animated_tile) == 8811);
static_assert(offsetof(LevelInfo, mirrored_use) == 12909);
static_assert(offsetof(LevelInfo, tile_types) == 13933);
static_assert(offsetof(LevelInfo, animated) == 15981);
static_assert(sizeof(LevelInfo::texts) == sizeof(char[kLevelTextCount][kLevelTextSize]));

// The loaded level's record. LoadLevel overwrites it; ReadLevelTitle and
// LevelFileCrc overwrite its title.
extern LevelInfo level_info;
// level_info.tile_types; animated tile slots are rewritten at every step.
extern uint8_t (&tile_types)[2048];
constexpr uint8_t kTranslucentTile = 1; // a tile type: blended over what lies behind

// A layer larger than this could not be reached by 16.16 positions.
constexpr uint32_t kMaxLayerTiles = 1024;

// The level tables, all in memory pool 0 (freed with it between levels).
// The event map itself is event_map (game/game.h); this is its stream's size in bytes.
extern uint32_t event_map_size;
// Groups of four tile values; group 0 is never drawn.
extern uint16_t* tile_groups;
extern uint32_t tile_groups_size; // in bytes
// Per layer: where its map starts in the map block, and one pointer per row to
// its (width + 3) / 4 group indexes. A layer without tiles reads empty rows.
// The readers own them: InstallLevelTables sets them, ForgetLevelTables
// empties them; the renderer and the game only read them.
extern uint16_t* layer_map_start[8];
extern uint16_t** layer_rows[8];

// Tile numbers from first_animated_tile up to first_animated_tile +
// animated_tile_count - 1 are the slots of the animated tiles.
extern uint32_t first_animated_tile;
extern uint32_t animated_tile_count;
// The expanded step sequence of each animated tile.
struct AnimatedTileSteps {
    const uint16_t* steps; // tile values
    uint32_t count;        // 1 .. kMaxAnimatedSteps
};
constexpr uint32_t kMaxAnimatedSteps = 2048;
extern AnimatedTileSteps animated_tile_steps[kMaxAnimatedTiles];

// The 47 level files that come with the game.
constexpr int kBuiltinLevelCount = 47;
extern const char* const builtin_level_names[kBuiltinLevelCount];

// A level file as read and checked, before any of it is put into play. Its
// tables are blocks of memory pool 0, as the installed ones are, so that
// installing takes them over; a refused level's blocks go with the pool.
struct LevelRecord {
    LevelFileHeader header;
    // Signature and version passed: the header's title may be shown.
    bool header_accepted = false;
    LevelInfo info;
    // The event map: one word per tile of layer 3, one pointer per row.
    uint32_t** event_rows = nullptr;
    uint32_t event_width = 0;
    uint32_t event_height = 0;
    uint32_t event_map_size = 0; // in bytes
    // Groups of four tile values; group 0 is never drawn.
    uint16_t* tile_groups = nullptr;
    uint32_t tile_groups_size = 0; // in bytes
    // Per layer: where its map starts, and one pointer per row to its groups.
    uint16_t* layer_map_start[8] = {};
    uint16_t** layer_rows[8] = {};
};

// Loads "<name>.w7l" (any extension given is replaced): 0 or a kRead* code,
// logged as "Warning! LoadLevel(<name>): <text>".
int LoadLevel(const char* name);
// The reader behind LoadLevel: parses, then installs (level_install_hooks)
// only a level that passed every check; a refused level leaves the loaded one
// as it was. name is used only in the version message.
int ReadLevelFile(FileObject* file, const char* name, uint32_t file_size);
// Reads and checks the whole file into record: 0 or a kRead* code. Touches
// nothing of the game's, the renderer's or the window's.
int ParseLevelFile(FileObject* file, uint32_t file_size, LevelRecord* record);
// The readers' own share of installing a parsed level, once level_info holds
// its settings record: the level tables and the animated tiles' steps.
void InstallLevelTables(const LevelRecord& record);
// Forgets the level tables and the tileset's, which go with memory pool 0
// (ResetGameResources).
void ForgetLevelTables();

// What the level and tileset readers hand on to the tiers above once a file
// has passed every check: the game's level state and event map, the
// renderer's layers and colour tables. program/resource_hooks.cpp points the
// entries at game/level_install.h; a null entry installs nothing.
struct TilesetRecord;
struct LevelInstallHooks {
    // The whole level; InstallLevelTables does the readers' own part of it.
    void (*install_level)(const LevelRecord& record);
    // The whole tileset; InstallTilesetTables does the readers' own part of it.
    void (*install_tileset)(const TilesetRecord& record);
};
extern LevelInstallHooks level_install_hooks;
// The log text of a LoadLevel code ("" for codes it does not log).
const char* LevelLoadErrorText(int code);
// name: a buffer of kLevelNameBufferSize bytes, changed in place to end in
// ".w7l". Puts the header's title into level_info.title and returns the list
// flag + 1; 0 for a missing file, another signature or another version.
int ReadLevelTitle(char* name);
// The header CRC of a sound level file of the current version, else 0.
uint32_t LevelFileCrc(const char* name);
// False for the names of builtin_level_names, compared without regard to case.
bool IsCustomLevelName(const char* name);

// The tileset's settings block, the first stream of a tileset file. The
// offsets stay as the file has them; the tables below hold the pointers.
struct TilesetInfo {
    uint8_t palette[256][4];           // red, green, blue, flags
    uint32_t tile_count;               // tiles with images
    uint8_t opaque[2048];              // per tile value: every pixel solid
    uint32_t image_offset[2048];       // into stream 2
    uint32_t transparency_offset[2048]; // into stream 3
    uint32_t mask_offset[2048];        // into stream 4
};
static_assert(sizeof(TilesetInfo) == 27652);
static_assert(offsetof(TilesetInfo, tile_count) == 1024);
static_assert(offsetof(TilesetInfo, opaque) == 1028);
static_assert(offsetof(TilesetInfo, image_offset) == 3076);
static_assert(offsetof(TilesetInfo, transparency_offset) == 11268);
static_assert(offsetof(TilesetInfo, mask_offset) == 19460);

constexpr uint32_t kTileValues = 2048; // tile numbers 0..1023 and their mirrored forms
constexpr uint32_t kMirroredTile = 0x400;
constexpr uint32_t kTileImageSize = 1024;  // 32 rows of 32 palette indices
constexpr uint32_t kTileMaskRows = 32;

extern TilesetInfo tileset;
// Per tile value (bit 10 = mirrored), never null once a tileset is loaded;
// values without a picture show an empty tile. Animated tile slots are
// rewritten at every step.
extern const uint8_t* tile_images[kTileValues];
// 32 u32 mask rows (bit k = pixel k), then 32 run lists (count n, n pairs of
// skip, length). Records are not aligned: read the mask words bytewise.
extern const uint8_t* tile_transparency[kTileValues];
constexpr uint32_t kTransparencyMaskSize = kTileMaskRows * 4; // the run lists follow
// 32 u32 rows; bit x of row y set = pixel (x, y) is solid.
extern const uint32_t* tile_masks[kTileValues];

// A tileset file as read and checked, before any of it is put into play. The
// offsets in info are checked against the three blocks (memory pool 0, as the
// installed tables are), which installing takes over.
struct TilesetRecord {
    uint32_t crc = 0; // the header's
    TilesetInfo info;
    const uint8_t* images = nullptr;       // stream 2: the tile pictures
    const uint8_t* transparency = nullptr; // stream 3: the transparency records
    const uint8_t* masks = nullptr;        // stream 4: the collision masks
};

// name: a buffer of kLevelNameBufferSize bytes, changed in place to end in
// ".w7t". Parses the tileset, then installs (level_install_hooks) only one that
// passed every check; a refused tileset leaves the loaded one as it was.
int LoadTileset(char* name);
// Back to no tileset (null tables), as the tables' pool goes.
void ForgetTileset();
// Reads and checks the whole file into record: 0 or a kRead* code. Touches
// nothing of the game's, the renderer's or the window's.
int ParseTilesetFile(FileObject* file, uint32_t file_size, TilesetRecord* record);
// The readers' own share of installing a parsed tileset: tileset, the tile
// tables, the caption strip, and the mirrored copies of the tiles the loaded
// level uses mirrored.
void InstallTilesetTables(const TilesetRecord& record);
// name as for LoadTileset. The header CRC of a sound tileset file, else 0.
uint32_t TilesetFileCrc(char* name);
// The strip of caption tiles (tile type above 3) for the main window's
// caption, in the tileset's own colours.
void BuildCaptionImage();
void ClearCaptionImage();

// --- Animation library ("Anims.w7a") -------------------------------------------------------------
struct SndKitSample;

constexpr char kAnimLibraryName[] = "Anims.w7a";
constexpr uint8_t kAnimLibrarySignature[8] = {'A', 'L', 'I', 'B', 0x00, 0xBA, 0xBE, 0x00};
constexpr uint16_t kAnimLibraryVersion = 0x200;
constexpr uint32_t kAnimSetCount = 109;
constexpr uint32_t kAnimRecordSlots = 512;  // slot 0 reserved; at most 511 in use
constexpr uint32_t kFrameSlots = 5000;      // slot 0 reserved; at most 4999 in use
constexpr uint32_t kSoundIdCount = 466;
constexpr uint32_t kNoFrameMask = 0xFFFFFFFF; // a frame record's mask offset when it has none

// The header's fixed part; the absolute file offsets of the sets follow it.
struct AnimLibraryHeader {
    uint8_t signature[8];      // kAnimLibrarySignature
    uint32_t header_size;      // 28 + 4 x set count
    uint16_t version;          // kAnimLibraryVersion
    uint8_t anim_record_size;  // 8
    uint8_t frame_record_size; // 24
    uint32_t file_size;
    uint32_t crc;              // crc32 from 0 of bytes 28 to the end
    uint32_t set_count;        // kAnimSetCount
};
static_assert(sizeof(AnimLibraryHeader) == 28);
static_assert(offsetof(AnimLibraryHeader, header_size) == 8);
static_assert(offsetof(AnimLibraryHeader, version) == 12);
static_assert(offsetof(AnimLibraryHeader, anim_record_size) == 14);
static_assert(offsetof(AnimLibraryHeader, frame_record_size) == 15);
static_assert(offsetof(AnimLibraryHeader, file_size) == 16);
static_assert(offsetof(AnimLibraryHeader, crc) == 20);
static_assert(offsetof(AnimLibraryHeader, set_count) == 24);
constexpr uint32_t kAnimLibraryHeaderSize = sizeof(AnimLibraryHeader) + 4 * kAnimSetCount;

struct AnimStreamSizes {
    uint32_t packed_size;
    uint32_t size; // inflated
};
static_assert(sizeof(AnimStreamSizes) == 8);

// A set's header; its four zlib streams follow it in order: animation
// records, frame records, images and masks, samples.
struct AnimSetHeader {
    char tag[4];             // "ANIM"
    uint8_t anim_count;
    uint8_t sample_count;
    uint16_t frame_count;
    uint32_t first_sound_id; // the set's samples take the ids from here on
    AnimStreamSizes streams[4];
};
static_assert(sizeof(AnimSetHeader) == 44);
static_assert(offsetof(AnimSetHeader, anim_count) == 4);
static_assert(offsetof(AnimSetHeader, sample_count) == 5);
static_assert(offsetof(AnimSetHeader, frame_count) == 6);
static_assert(offsetof(AnimSetHeader, first_sound_id) == 8);
static_assert(offsetof(AnimSetHeader, streams) == 12);

// File form of an animation record.
struct AnimRecordFile {
    uint16_t frame_count;
    uint16_t value;    // not read by the game
    uint32_t reserved; // where the frame list pointer goes in memory
};
static_assert(sizeof(AnimRecordFile) == 8);
static_assert(offsetof(AnimRecordFile, value) == 2);
static_assert(offsetof(AnimRecordFile, reserved) == 4);

// File form of a frame record: image and mask are offsets into the set's image stream.
struct AnimFrameFile {
    uint16_t width;
    uint16_t height;
    int16_t ref_a_x, ref_a_y; // y is the base line of the solid tests
    int16_t hot_x, hot_y;     // where the frame is drawn relative to its object
    int16_t ref_b_x, ref_b_y; // where shots and spawned objects leave
    uint32_t image_offset;
    uint32_t mask_offset;     // kNoFrameMask: none
};
static_assert(sizeof(AnimFrameFile) == 24);
static_assert(offsetof(AnimFrameFile, height) == 2);
static_assert(offsetof(AnimFrameFile, ref_a_x) == 4);
static_assert(offsetof(AnimFrameFile, ref_a_y) == 6);
static_assert(offsetof(AnimFrameFile, hot_x) == 8);
static_assert(offsetof(AnimFrameFile, hot_y) == 10);
static_assert(offsetof(AnimFrameFile, ref_b_x) == 12);
static_assert(offsetof(AnimFrameFile, ref_b_y) == 14);
static_assert(offsetof(AnimFrameFile, image_offset) == 16);
static_assert(offsetof(AnimFrameFile, mask_offset) == 20);

// A loaded frame. image: its sprite image (render.h), null for none. mask: one
// bit per pixel, width x height bits packed row after row, least significant
// bit first in 32-bit words; null for none. Neither is aligned.
struct AnimFrame {
    uint16_t width;
    uint16_t height;
    int16_t ref_a_x, ref_a_y;
    int16_t hot_x, hot_y;
    int16_t ref_b_x, ref_b_y;
    uint8_t* image;
    uint8_t* mask;
};

struct AnimRecord {
    uint16_t frame_count;
    uint16_t value;    // from the file, not read
    uint16_t* frames;  // global frame numbers
};

// Set names by set number, as the sound names and the content tools use them.
extern const char* const (&anim_set_names)[kAnimSetCount];
// The set number of each sound id.
extern const uint32_t (&sound_id_set)[kSoundIdCount];

// Index in anim_records of each set's first animation; 0 = not loaded. An
// animation is anim_set_first[set] + its number in the set.
extern uint32_t anim_set_first[kAnimSetCount];
extern AnimRecord anim_records[kAnimRecordSlots];
extern AnimFrame frame_table[kFrameSlots];
extern uint32_t anims_in_use;  // slot 0 included
extern uint32_t frames_in_use; // slot 0 included
// By sound id; filled by the loader while sound is on.
extern SndKitSample* sound_samples[kSoundIdCount];

// Size and CRC of the one library the game accepts: those of the library our
// build ships. Tests and tools set them to the library they open.
extern uint32_t anim_library_expected_size;
extern uint32_t anim_library_expected_crc;
// Makes the game accept the library whose file begins with these bytes (the
// size and CRC its header gives); false, changing nothing, without a header.
bool AcceptAnimationLibrary(const uint8_t* file, size_t size);
// The library's file name, kAnimLibraryName unless a tool points it elsewhere.
extern const char* anim_library_name;

// Opens and checks the library on first use, then loads set (0..108) into
// memory pool; with samples_only only its samples. Returns 0 (-1 for a set
// number outside the table, which loads nothing). Damage ends the program.
int ReadAnimationSet(int set, int pool, bool samples_only);
// Loads the set's animations, frames and samples, even when it is loaded
// already (a second copy is appended and becomes the set's entry).
void LoadAnimationSet(int set, int pool);
// LoadAnimationSet unless anim_set_first shows the set loaded.
void EnsureAnimationSet(int set, int pool);
// Empties the animation tables and the level's resources between games.
void ResetGameResources();
// Forgets the open library (tests and tools; the game keeps it for the run).
void CloseAnimationLibrary();

// The sound layer's sample loading, as the library calls it (tests and tools
// put their own in; a null loader loads no samples).
struct AnimSampleHooks {
    SndKitSample* (*load_from_memory)(const void* data, uint32_t size);
    int32_t (*free_sample)(SndKitSample* sample);
};
extern AnimSampleHooks anim_sample_hooks;

// What ResetGameResources asks of other subsystems; each points at the
// service (program/resource_hooks.cpp), and a null entry is skipped.
struct GameResourceResetHooks {
    void (*free_section_cache)();      // FreeSectionCache
    void (*discard_tile16_copies)();   // the renderer's 16-bit tile copies
    void (*free_blur_cache)();         // FreeBlurCache
    void (*clear_particles)();         // ClearParticles
    void (*console_clear)();           // ConsoleClear
    void (*clear_team_scores)();       // both capture-the-flag team scores to 0
    void (*clear_net_client_value)();  // the network client's net-action value to 0
    void (*clear_caption_image)();     // SetCaptionImage with none
    void (*set_window_title)(const char* title); // SetWindowTitle
    // The object array and the event map, which lay in pool 0; called just
    // after the level tables are forgotten.
    void (*forget_level_objects)();
};
extern GameResourceResetHooks game_resource_reset_hooks;

// --- Music (".w7b" wrappers and plain modules) ------------------------------------------------
constexpr uint8_t kMusicSignature[8] = {'M', 'U', 'S', 'E', 0xDE, 0xAD, 0xBE, 0xAF};

// The wrapper's header; one zlib stream of an "AM  " module follows it.
struct MusicFileHeader {
    uint8_t signature[8]; // kMusicSignature
    uint32_t file_size;   // of the whole file
    uint32_t unused;
    uint32_t packed_size; // of the zlib stream
    uint32_t size;        // of the module
};
static_assert(sizeof(MusicFileHeader) == 24);
static_assert(offsetof(MusicFileHeader, file_size) == 8);
static_assert(offsetof(MusicFileHeader, unused) == 12);
static_assert(offsetof(MusicFileHeader, packed_size) == 16);
static_assert(offsetof(MusicFileHeader, size) == 20);

constexpr int kMusicNameLength = 62;
constexpr uint32_t kMusicNameSize = 64;
constexpr uint32_t kMusicPathSize = 260;
// The name LoadMusic was given for the loaded music (at most 62 characters),
// which the game compares with the level's music name.
extern char current_music_name[kMusicNameSize];

// Loads a music file as the kit's current module, not started. A name
// without '.' gets ".w7b"; a name with ".w7b" in it (any case) is read as a
// wrapper (false when it is missing or damaged); any other goes to
// LoadMusicFile. A module the kit refuses ends the program.
bool LoadMusic(const char* name);
// Reads a wrapper from its start: the inflated module in a memAlloc block
// (size in module_size), or null when the file is short, has another
// signature or size, or its stream does not inflate to the module's size.
// Leaves the file in soft-error mode.
void* ReadMusicWrapper(FileObject* file, uint32_t* module_size);
