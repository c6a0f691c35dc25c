// Episodes (.w7e files: a first level and three pictures), the custom level
// list, and the single-player set-up screens: character, difficulty with its
// shatter transition, and the continue screen.
#pragma once
#include <cstddef>
#include <cstdint>

// --- Episode files ------------------------------------------------------------------------------

// The header as the file holds it, after the 4-byte header size. The three
// picture fields hold pointers in the game's memory; on disk they are not read.
struct EpisodeFileHeader {
    int32_t position;      // sort key of the list, ascending
    int32_t playable;      // non-zero: the progression rule may open it
    int32_t completed;     // ignored in the file; filled from the settings store
    uint8_t unused[128];   // the episode tools' business
    char first_level[32];  // NUL-terminated
    uint32_t width1;
    uint32_t height1;
    uint32_t picture1;
    uint32_t unused2;
    uint32_t width2; // pictures 2 and 3
    uint32_t height2;
    uint32_t picture2;
    uint32_t picture3;
};
static_assert(sizeof(EpisodeFileHeader) == 204);
static_assert(offsetof(EpisodeFileHeader, playable) == 4);
static_assert(offsetof(EpisodeFileHeader, completed) == 8);
static_assert(offsetof(EpisodeFileHeader, unused) == 12);
static_assert(offsetof(EpisodeFileHeader, first_level) == 140);
static_assert(offsetof(EpisodeFileHeader, width1) == 172);
static_assert(offsetof(EpisodeFileHeader, height1) == 176);
static_assert(offsetof(EpisodeFileHeader, picture1) == 180);
static_assert(offsetof(EpisodeFileHeader, unused2) == 184);
static_assert(offsetof(EpisodeFileHeader, width2) == 188);
static_assert(offsetof(EpisodeFileHeader, height2) == 192);
static_assert(offsetof(EpisodeFileHeader, picture2) == 196);
static_assert(offsetof(EpisodeFileHeader, picture3) == 200);
constexpr uint32_t kEpisodeHeaderSize = 204;
// Each picture at most a full 640 x 480 screen.
constexpr uint32_t kEpisodePictureMaxWidth = 640;
constexpr uint32_t kEpisodePictureMaxHeight = 480;

// An episode as the game holds it (pool 5): the file's header, the pointers
// in their own fields, the level name always terminated.
struct Episode {
    int32_t position;
    int32_t playable;
    int32_t completed;
    char first_level[32];
    uint32_t width1, height1;
    uint8_t* picture1;
    uint32_t width2, height2;
    uint8_t* picture2; // list entry, highlighted
    uint8_t* picture3; // list entry, not highlighted
};

// The most episodes the list holds; files past it are left out (logged).
constexpr int32_t kMaxEpisodes = 256;
extern Episode* episode_list[kMaxEpisodes];
extern int32_t episode_count;

// 0 read (the episode is at place episode_count; the caller counts it), -1
// cannot be opened, -2 not an episode file or damaged.
int32_t ReadEpisodeFile(const char* path);
// The stable exchange sort by position (only a strictly smaller later
// position swaps neighbours).
void SortEpisodeList();
// Whether the episode at place k can be chosen.
bool EpisodeCanBeChosen(int32_t k);
// Frees pool 5 and empties the list.
void FreeEpisodeList();

// The word that opens every episode while the episode screen is open.
extern const char kEpisodeUnlockWord[6];
// The episode screen's typed word: a letter a..z joins while fewer than five
// are typed; Backspace (8) takes the last off. True when it is the unlock word.
bool TypeUnlockLetter(char* word, uint8_t c);

// --- Custom levels ------------------------------------------------------------------------------

struct CustomLevelRecord {
    char name[64];  // the file name without its last four characters
    char title[64]; // at most 63 characters
};
static_assert(sizeof(CustomLevelRecord) == 128);
static_assert(offsetof(CustomLevelRecord, title) == 64);
constexpr int32_t kMaxCustomLevels = 256;
extern CustomLevelRecord* custom_levels;
extern int32_t custom_level_count;

// Fills custom_levels (which must hold kMaxCustomLevels records) from the
// "*.W7L" files of the working folder; the count found.
int32_t ScanCustomLevels();
int CompareCustomLevelNames(const void* a, const void* b);
// The custom list's cursor and window after one step of the list's keys
// (key: the key event without its extended bit; vertical: menu_vertical).
struct CustomListWindow {
    int32_t cursor;
    int32_t top;
};
void StepCustomListWindow(CustomListWindow* window, int32_t count, uint32_t key, int32_t vertical);

// --- Single-player set-up screens ---------------------------------------------------------------

// The character screen's slide (0 Pell end .. 45 Rusk end) and the frames it gives.
int32_t StepCharacterSlide(int32_t slide, int32_t character);
int32_t CharacterPortraitFrame(int32_t slide);
int32_t CharacterPlateFrame(int32_t slide, int32_t character);

// Changes current_level_file to the training level when easy was chosen on
// the first castle level.
void ApplyDifficultyLevelSwap();

// The shatter transition's triangle: 41 32-bit words.
struct ShatterVertex {
    int32_t screen_x;  // 16.16
    int32_t screen_y;  // 16.16
    int32_t screen_row; // whole pixels
    int32_t unused;
    int32_t offset_x;  // 16.16 layout units from the centre
    int32_t offset_y;
    int32_t u, v;      // 16.16, current texture
    int32_t next_u, next_v;
};
struct ShatterTriangle {
    int32_t centre_x, centre_y; // 16.16 in a 640 x 400 layout
    int32_t step_x, step_y;
    int32_t total_steps, steps_done;
    int32_t partner;
    int32_t angle, angle_step;
    const uint8_t* texture;
    const uint8_t* next_texture;
    ShatterVertex vertex[3];
};
static_assert(sizeof(ShatterVertex) == 40);
constexpr int32_t kShatterTriangles = 204;
constexpr int32_t kShatterSlots = 256;

// The mesh (home places) and the animated copy; the three 256 x 256 pictures.
extern ShatterTriangle* shatter_mesh;
extern ShatterTriangle* shatter_triangles;
extern uint8_t* difficulty_pictures[3];
// The difficulty last shown (-1 none) and the last transition's target.
extern int32_t shatter_shown;
extern int32_t shatter_target;
// The run-time random source StartPictureShatter reseeds from the clock;
// tests put their own seed in.
extern uint32_t (*shatter_seed_source)();

void BuildPictureMesh();
void StartPictureShatter(int32_t difficulty);
void StepPictureShatter(int32_t difficulty);
void DrawTexturedTriangle(const ShatterTriangle* triangle);
void PlaceShatterVertices(ShatterTriangle* triangle);
