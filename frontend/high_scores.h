// The high-score table "HiScores.w7h" and its screens (the list on a plane
// receding into the distance), and the credits screen shown at exit.
#pragma once
#include <cstddef>
#include <cstdint>

// --- High scores ------------------------------------------------------------------------------

// One entry of the table and of the file.
struct HighScoreRecord {
    char name[12]; // NUL-terminated
    uint32_t score;
};
static_assert(sizeof(HighScoreRecord) == 16);
static_assert(offsetof(HighScoreRecord, score) == 12);

constexpr int32_t kHighScoreCount = 20;
constexpr const char* kHighScoreFileName = "HiScores.w7h";
// The file: the version tag, then the twenty records, best first.
constexpr uint32_t kHighScoreFileSize = 4 + kHighScoreCount * sizeof(HighScoreRecord);
// The four bytes "23  " of the version text "1.23  ", as a little-endian word.
constexpr uint32_t kHighScoreTag = '2' | '3' << 8 | ' ' << 16 | uint32_t(' ') << 24;
// Name entry accepts at most this many characters.
constexpr int32_t kHighScoreNameLimit = 7;
// score_scroll units per entry; entry r (1..20) is in front at r x 1024.
constexpr int32_t kScrollPerEntry = 1024;
// The list texture: 16 bands of 128 x 32 texels, a ring of 512 rows and one spare row.
constexpr int32_t kBandWidth = 128;
constexpr int32_t kBandHeight = 32;
constexpr int32_t kBandCount = 16;
constexpr int32_t kRingRows = kBandCount * kBandHeight;
constexpr uint32_t kListTextureSize = (kRingRows + 1) * kBandWidth;
// Texels above this are transparent.
constexpr uint8_t kLastOpaqueTexel = 13;
// The list is drawn in palette entries kListColourBase + texel value.
constexpr uint8_t kListColourBase = 33;

// The table of the running high-score screen (pool 7), null otherwise.
extern HighScoreRecord* high_scores;
extern int32_t score_scroll;
// The list texture (kListTextureSize bytes, each texel in the low nibble and
// its right-hand neighbour in the high one) and the entry each band holds
// (-1: none, blank).
extern uint8_t* high_score_texture;
extern int32_t high_score_band_entry[kBandCount];
// [f][j][i] = i + f x (j - i) / 16: the filtered lines' mix of two texels.
extern uint8_t (*high_score_mix)[16][16];
// The built-in table's names.
extern const char* const kDefaultHighScoreNames[kHighScoreCount];

// The built-in table: scores 20000, 19000, ... 1000.
void FillDefaultHighScores(HighScoreRecord table[kHighScoreCount]);
// Takes a file's bytes: when they hold the tag and all twenty records the
// records replace the table (each name cut to end inside its 12 bytes) and
// the result is true; anything else leaves the table alone.
bool ReadHighScoreBytes(const uint8_t* data, size_t size, HighScoreRecord table[kHighScoreCount]);
// The file's bytes of a table.
void WriteHighScoreBytes(const HighScoreRecord table[kHighScoreCount], uint8_t out[kHighScoreFileSize]);
// The place (0..19) a score takes: above the first entry it is not below;
// -1 when it is below all twenty.
int32_t HighScorePlace(const HighScoreRecord table[kHighScoreCount], uint32_t score);
// Moves entries place..18 down one (entry 19 drops out) and puts the score
// there with an empty name.
void InsertHighScore(HighScoreRecord table[kHighScoreCount], int32_t place, uint32_t score);
// One step of name entry with the key event and the typed character of a
// frame: kNameEntryEnded for Enter or Esc (the name stays as typed),
// kNameChanged after a character was added or taken away, else 0.
constexpr int32_t kNameChanged = 1;
constexpr int32_t kNameEntryEnded = -1;
int32_t EditHighScoreName(char name[12], uint16_t key, uint8_t typed);
// Writes the table to the file through a temporary file renamed over the old
// one; false (the old file untouched) when it cannot be written.
bool SaveHighScores(const HighScoreRecord table[kHighScoreCount]);
void FreeHighScores();

// One scroll step of a batch tick: the speed v grows (by 1 up to limit) or
// falls towards target; passing the target while moving towards it stops there.
void StepScrollTowards(int32_t* position, int32_t* speed, int32_t target, int32_t limit);
// 1 when a scroll key was pressed, -1 for Esc (or the quit request), 0 on arrival.
int32_t ScrollHighScoresTo(int32_t entry, int32_t speed);
void ScrollHighScoresByKeys();
// banner: 0 none, 1 text 154 (a new entry scrolls in), 2 text 155 (name entry).
void DrawHighScoreFrame(int32_t banner);
// Draws the receding list from the texture into the locked screen.
void DrawHighScoreList();
// Draws entry k (0-based) into its band; an entry outside the table is blank.
// The entry whose name is being typed shows the blinking "_" after its name
// while high_score_cursor_shown is set.
void RenderHighScoreBand(int32_t k);
extern int32_t high_score_typed_entry; // -1 while no name is typed
extern bool high_score_cursor_shown;
// Packs a 128 x 32 band of values 0..15: each texel's right-hand neighbour
// goes into its high nibble (the last column's neighbour is transparent).
void PackHighScoreBand(const uint8_t* band, uint8_t* packed);
// Renders the bands of every entry that the scroll position shows.
void UpdateHighScoreTexture();
// The entries (0-based, possibly outside 0..19) seen on the top and bottom screen lines.
void VisibleHighScoreEntries(int32_t* first, int32_t* last);

// --- Credits screen ---------------------------------------------------------------------------

constexpr int32_t kOrderTileCount = 6924;
constexpr int32_t kCreditsPageFirst = 3000;
constexpr int32_t kWipeFirstTile = 6900;
constexpr int32_t kWipeStages = 24;
constexpr uint32_t kShadeLutSize = 4096;
// The window the credits picture scrolls in.
constexpr int32_t kCreditsWindowLeft = 160, kCreditsWindowTop = 256;
constexpr int32_t kCreditsWindowWidth = 320, kCreditsWindowHeight = 192;
constexpr int32_t kCreditsPictureRows = 935;
constexpr int32_t kCreditsCycleRows = 1200;
constexpr uint8_t kCreditsBlankColour = 99;
// Ending turns: the to-pages 666 to 668; 669 ends the screen.
constexpr int32_t kEndingFirstPage = 666;
constexpr int32_t kEndingLastPage = 668;

// A tile and the bytes that may be read from its start.
struct OrderTile {
    const uint8_t* data;
    uint32_t size;
};
// The blank tile: background everywhere, nothing drawn.
extern const uint8_t kBlankOrderTile[5];

extern int32_t credits_t15[256];
extern int32_t credits_t3[256];
extern uint8_t credits_fade[32][48];
extern const uint8_t kCreditsEdgeFade[33];

// Fills the tables T15, T3 and K.
void BuildCreditsTables();
// Entries 144 to 207 of a 256-entry palette (4 bytes each) as the screen computes them.
void ComputeCreditsPaletteEntries(uint8_t palette[256][4]);
// Offsets (count of them) into a tile table: -1, negative and offsets at or
// past tiles_size become the blank tile.
void BuildOrderTileTable(const int32_t* offsets, uint32_t count, const uint8_t* tiles, uint32_t tiles_size,
                         OrderTile table[kOrderTileCount]);
// The tile's strip mask; the blank tile's for a tile of fewer than 4 bytes.
uint32_t OrderTileMask(const OrderTile& tile);
// Draws one tile over a 32 x 32 cell; shade is the 4096-byte shade table.
void DrawOrderTile(const OrderTile& tile, uint8_t* cell, const uint8_t* shade);
// One cell of the credits window: window_row is the cell's top row in the
// window (0..191), column its left column (0..319), scroll the position in rows.
void DrawCreditsScroll(uint8_t* cell, int32_t window_row, int32_t scroll, int32_t column);
// The wipe stage of a cell at pixel (x, y) for ending phase e.
int32_t CreditsWipeStage(int32_t e, int32_t x, int32_t y);
// The credits picture the window shows (width x height palette indices).
void SetCreditsPicture(const uint8_t* pixels, uint32_t width, uint32_t height);

// The screen's state.
struct CreditsState {
    int32_t target_page;
    int32_t displayed_page;
    int32_t from_page;
    int32_t to_page;
    int32_t progress;     // 0..0xFFFF within a turn
    uint32_t previous_ms; // time of the previous pass
    int32_t scroll_start; // in 50 ms units
    int32_t palette_progress; // at the last palette update; -1 none yet
};
extern CreditsState credits;

// The ending's start: fade the sound, first turn.
void StartCreditsEnding();
// The turn update of one pass, d ms after the previous one.
void StepCreditsTurn(uint32_t d);
// Loads the screen's resources and builds its tables (pool 13); false when
// a resource cannot be used at all.
void LoadCreditsScreen();
// Every cell of the page into the locked 8-bit screen, for the time now.
void DrawCreditsCells(uint32_t now);
void DrawCreditsFrame();
void EndCreditsScreen();
