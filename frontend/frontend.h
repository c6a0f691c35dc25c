// Services of the front end that the platform layer and the renderer call.
#pragma once
#include <cstddef>
#include <cstdint>

// The whole game: menus, play sequence and the orderly end.
void MainProg();

// Reads the game options left on the command line once at start-up and ends
// with the single-instance lock.
void ParseCommandLine();
// Reads "%u.%u.%u.%u:%u" from text as the C library would; the count of
// numbers read (0 to 5).
int32_t ScanServerAddress(const char* text, uint32_t values[5]);
// A server address of a .w7i file or -CONNECT: four numbers (each taken whole
// into 32 bits) and an optional port (10052 when absent). False with fewer
// than four numbers; address is then untouched.
struct NetAddress;
bool ParseServerAddressText(const char* text, NetAddress* address);
// A .w7i server shortcut this long or longer is ignored.
constexpr uint32_t kServerShortcutLimit = 512;

// The animated logo show. restore keeps the current video mode aside and puts
// it back at the end (the screen does so by itself when it has to change the
// mode). True when the show ran to its end, false when Esc or the quit
// request stopped it.
bool ShowLogoScreen(bool restore);

// --- Menu frame and menu input ----------------------------------------------------------------

// The menu values of this frame: -1 up / +1 down, -1 left / +1 right, and 1
// select / -1 back; 0 none. Every PollMenuInput clears them first.
extern int32_t menu_vertical;
extern int32_t menu_horizontal;
extern int32_t menu_select;
// The joystick's last menu event, kept across frames: -1 left, 1 right, -2
// up, 2 down, 128 select, 256 back, 0 none. One latch serves every direction.
extern int32_t joystick_latch;
// JoystickChanges() as the menu input last looked for its joysticks: when the
// count moves on, a pad came or went and the present flags are read again.
extern uint32_t menu_joystick_changes;
// 1 while the menu input has stopped the music because the program is paused.
extern int32_t menu_music_paused;
// Set by the setup pages (2 while they draw, 1 after); kept, but no frame reads it.
extern int32_t menu_frame_mode;
// The navigation sounds, one drawn at random per menu event.
extern const uint16_t menu_select_sounds[8];

// Takes timer_ticks_prev, selects the sprite blitters of the drawing depth,
// sets menu_frame_active and locks the screen.
void BeginMenuFrame();
// Clears confirm_prompt, lights the screen when menu_light_count is set,
// shades the status bar when shade is non-zero, writes a requested
// screenshot, presents, and pumps messages until the game clock has moved on.
void EndMenuFrame(int32_t shade);
// The same without the wait for the next tick, for a screen drawn only now
// and then (the loading screen), whose caller goes on working at once.
void PresentMenuFrame(int32_t shade);
// Darkens the bottom 16 rows of the locked screen (20 when wider than 400
// pixels), the top row brightened and each row below darker.
void ShadeStatusBar();
// One pump pass, then one key event and the joystick (0..3) into the menu
// values; a navigation sound for each event (left and right only with
// horizontal_sound). Returns the key event taken (code + 256 for an extended
// key), 0 for a release or none. While the program is paused it reads nothing
// and stops the music once; the first poll after restarts it.
uint16_t PollMenuInput(int32_t joystick, int32_t horizontal_sound);
// The joystick's part of the menu input, through joystick_latch.
void PollMenuJoystick(int32_t joystick);

// --- Menu graphics ----------------------------------------------------------------------------

// A picture resource of the data library: this header, then width x height
// 8-bit pixels row by row. Read only through ViewMenuPicture.
struct MenuPicture {
    uint32_t width;
    uint32_t height;
    uint32_t unused;
    uint8_t palette[256][4]; // red, green, blue, flags
};
static_assert(sizeof(MenuPicture) == 1036);
static_assert(offsetof(MenuPicture, height) == 4);
static_assert(offsetof(MenuPicture, unused) == 8);
static_assert(offsetof(MenuPicture, palette) == 12);

// A picture whose sizes were checked against the bytes that hold it.
struct MenuPictureView {
    uint32_t width = 0;
    uint32_t height = 0;
    const uint8_t (*palette)[4] = nullptr;
    const uint8_t* pixels = nullptr;
};
// False when width or height is 0 or 1036 + width x height passes size.
bool ViewMenuPicture(const void* data, uint32_t size, MenuPictureView* view);

// The one menu picture (pool 10) and its checked view; its screen-sized copy
// or another screen's work buffer (pool 9), and the screen size it was scaled for.
extern MenuPicture* menu_picture;
extern MenuPictureView menu_picture_view;
extern uint8_t* menu_work_buffer;
extern int32_t scaled_width;
extern int32_t scaled_height;
// The menu textures and the background's animated 32 x 32 tile and clock.
extern uint8_t menu_texture_16[256];
extern uint8_t menu_texture_32[1024];
extern uint8_t background_tile[1024];
extern int32_t background_angle;

void LoadMenuTextures();
void LoadMenuPalette();
void LoadStandardPalette();
// The rotating, zooming textured background over the whole locked screen.
void DrawMenuBackground();
// The title line (when text is not null) and the menu logo.
void DrawMenuTitle(const char* text);
// Loads the named picture resource into pool 10 as menu_picture; a picture
// whose sizes do not fit its resource ends the program naming it.
void LoadMenuPicture(const char* name);
void AllocMenuWorkBuffer(uint32_t size);
void FreeMenuWorkBuffer();
void FreeMenuPicture();
void ScaleMenuPicture();
void DrawMenuPicture();

// Frame 0 is the raw picture the caller put in frame_table[0]. scale < 0:
// -256 is the frame's own size; scale > 0: relative to a 320 x 200 screen.
// Frames > 0 are unpacked into buffer (width x height bytes).
void DrawScaledPicture(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale);
void DrawScaledPictureRemapped(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale, int32_t player);
// Sprite command 12: DrawScaledPicture with the sprite list's scratch, which
// holds kSpriteScratchSize bytes; larger frames are not drawn.
constexpr uint32_t kSpriteScratchSize = 0x4000;
void DrawScaledPictureCommand(int32_t x, int32_t y, int32_t frame, uint8_t* scratch, int32_t scale);

// A smoothly scaled picture, kept by its caller in a 128 KB block; rebuilt
// when the key (depth x screen width x screen height + frame + 0xCAFE)
// changes. 16-bit screens: a 32 x 32 table (i x j / 32), then 5-5-5 pixels;
// 8-bit screens: palette indices. 0 is transparent. A picture too large for
// the block is not built.
constexpr uint32_t kSmoothPictureCacheSize = 128 * 1024;
constexpr uint32_t kSmoothPictureDataSize = kSmoothPictureCacheSize - 24;
struct SmoothPictureCache {
    uint32_t key;
    int32_t x_offset;
    int32_t y_offset;
    uint32_t row_length; // scaled width - 1
    uint32_t row_count;  // scaled height
    uint32_t bytes_used;
    uint8_t data[kSmoothPictureDataSize];
};
static_assert(offsetof(SmoothPictureCache, x_offset) == 4);
static_assert(offsetof(SmoothPictureCache, y_offset) == 8);
static_assert(offsetof(SmoothPictureCache, row_length) == 12);
static_assert(offsetof(SmoothPictureCache, row_count) == 16);
static_assert(offsetof(SmoothPictureCache, bytes_used) == 20);
static_assert(offsetof(SmoothPictureCache, data) == 24);
static_assert(sizeof(SmoothPictureCache) == kSmoothPictureCacheSize);
uint32_t SmoothPictureKey(int32_t frame);
// buffer must hold (width + 1) x (height + 1) bytes of the frame.
void BuildSmoothPicture(int32_t frame, uint8_t* buffer, int32_t scale, SmoothPictureCache* cache);
void DrawSmoothScaledPicture(int32_t x, int32_t y, int32_t frame, uint8_t* buffer, int32_t scale,
                             SmoothPictureCache* cache);

// The title picture fading in (from white after the intro film), and its
// dissolve into falling blocks.
void FadeInTitle(const char* name);
void DissolveTitle();

// --- Menu text transition effects -------------------------------------------------------------

// One letter a menu frame drew, as the recorders keep it. Positions in 1/64
// pixel unless an effect says otherwise.
struct LetterRecord {
    int32_t image;     // the letter's entry in the frame's image list
    int32_t home_x;
    int32_t home_y;
    int32_t parameter; // 0 plain, up to 0xFFFF colour offset, 0x10000 + row colour mapped
    int32_t x;
    int32_t y;
    int32_t speed_x;
    int32_t speed_y;
};
static_assert(sizeof(LetterRecord) == 32);
static_assert(offsetof(LetterRecord, home_x) == 4);
static_assert(offsetof(LetterRecord, home_y) == 8);
static_assert(offsetof(LetterRecord, parameter) == 12);
static_assert(offsetof(LetterRecord, x) == 16);
static_assert(offsetof(LetterRecord, y) == 20);
static_assert(offsetof(LetterRecord, speed_x) == 24);
static_assert(offsetof(LetterRecord, speed_y) == 28);

constexpr int32_t kMaxRecordedLetters = 2048;
constexpr int32_t kColourMappedLetter = 0x10000;
extern LetterRecord* letter_buffer;
extern int32_t letter_count;
extern int32_t text_effect_number;
extern int32_t text_effect_counter;
// The interpolation table of effects 7 and 8: [k][j][i] = i + (j - i) x k / 16.
extern uint8_t* text_blend_table;

void StartMenuTextEffect(int32_t effect);
void EndMenuTextEffect();
void BeginTextRecording();
void RecordLetterPlain(const uint8_t* image, int32_t x, int32_t y, int32_t unused);
void RecordLetterColourOffset(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void RecordLetterColourMapped(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void PlayMenuTextEffect();
void BuildTextBlendTable();
// One letter scaled by zoom / 256, top-left corner at (x, y), with its shadow
// (parameter 512 draws none). Needs text_blend_table.
void DrawScaledLetter(const uint8_t* image, int32_t x, int32_t y, int32_t zoom, int32_t parameter);
