// Services of the renderer that the other subsystems call.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/game_constants.h"
#include "platform/display/display_palette.h"
#include "platform/display/render_target.h"

// --- Shared constant tables -----------------------------------------------------------------

// 65536 x sin(2 pi i / 1024), truncated towards zero; cosine is entry (i + 256) & 1023.
extern const int32_t (&sine_table)[1024];

// --- Game palette and 8-bit colour tables -----------------------------------------------------

// The colours being drawn with. Colour matching forces entry 0 to black and
// entries 15 and 255 to white.
extern PaletteEntry game_palette[256];
// The level's own colours, as the tileset brought them; effects that rewrite
// game_palette recompute it from these.
extern PaletteEntry tileset_palette[256];
// The colour the textured background fades into (red, green, blue), from the level.
extern uint8_t level_fade_colour[3];

// (19591 R + 38446 G + 7499 B) >> 16 of each game_palette entry, and that >> 2, >> 3.
extern uint8_t luminance_table[256];
extern uint8_t luminance64_table[256];
extern uint8_t luminance32_table[256];
// i x weight >> 16 per channel; built on the first colour-matching preparation.
extern uint8_t luma_weight_r[256];
extern uint8_t luma_weight_g[256];
extern uint8_t luma_weight_b[256];

// Candidates of the nearest-colour search: entry 0 and entries 10..245 (the
// others are the display's system colours), sorted by luminance key.
struct ColourMatchRecord {
    int32_t red;
    int32_t green;
    int32_t blue;
    uint8_t index;
    uint8_t key; // luminance64_table of index
};
constexpr int kColourMatchCount = 237;
extern ColourMatchRecord colour_match_list[kColourMatchCount];
// Per luminance key 0..63: the first list position and how many records to search.
extern uint8_t match_window_start[64];
extern uint8_t match_window_count[64];
// d x d for d = -255..255, at d + 255.
extern int32_t square_table[511];

// Nearest-colour cache, one cell per 8 x 8 x 8 block of colours. kColourLutEmpty
// marks a cell not searched yet; palette index 1 is never a search result.
extern uint8_t colour_lut[32768];
constexpr uint8_t kColourLutEmpty = 1;
inline int ColourLutCell(int r, int g, int b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); }

// Row r: every entry scaled by r/64, lifted towards white above 64; rows
// 128..181 repeat row 127.
extern uint8_t brightness_table[182][256];
// Row k dims every entry to (16 + k)/32.
extern uint8_t shade_table[16][256];
// [row][column]: rows 16..239 mix two thirds of the row colour with one third
// of the column colour; rows 240..247 haze the column colour; rows 0 and 1
// are the identity, row 15 is all 15.
extern uint8_t blend_table[256][256];
// Row k: red scaled by (16 + k)/32, green and blue by (16 + k)/16.
extern uint8_t cyan_tint_table[16][256];
// Row k pulls colours 48..79 towards 80.
extern uint8_t texture_fade_table[32][256];
// One of the greys 32..39 for palette indices 0..254: by luminance, by index.
extern uint8_t grey_ramp_index[255];
extern uint8_t grey_ramp_by_index[255];
// The four fixed brightness ramps of palette indices.
extern const uint8_t ramp_colours[4][32];
// Per player, the remap of its character sprites' fur colours.
extern uint8_t player_remap[kMaxPlayers][256];
// The textured background's 256 x 256 texture, row-major; values 0..127.
extern uint8_t background_texture[256 * 256];

// Rebuilds the matching structures from game_palette and empties colour_lut.
void PrepareColourMatching();
// Searches the candidates for the colour and stores the result in its colour_lut cell.
uint8_t NearestPaletteColour(uint8_t r, uint8_t g, uint8_t b);
// The colour_lut cell's index, searching only when the cell is still empty,
// so the first colour to reach a cell decides it until the next preparation.
uint8_t MatchColourCached(uint8_t r, uint8_t g, uint8_t b);
// Prepares, hands game_palette to the display and fills every colour_lut cell.
void SetPaletteAndFillColourLut();
void BuildBrightnessTable();
void BuildShadeTable();
// Every 8-bit table of a freshly loaded tileset palette, in the order that
// decides the cache cells; pumps messages between stages.
void BuildTilesetColourTables();
// Rebuilds player_remap[player] from the player's fur colours (team colours
// forced in capture the flag, and written back to the player).
void BuildPlayerColourRemap(int player);
// Sort order of colour_match_list: key of a minus key of b.
int CompareMatchKeys(const ColourMatchRecord* a, const ColourMatchRecord* b);

// --- 16-bit colour tables and the palette effect --------------------------------------------

// Masks for per-channel halving, quartering and clearing each channel's lowest bit.
extern uint32_t half_mask;
extern uint32_t quarter_mask;
extern uint32_t even_mask;

extern uint16_t palette16[256];
extern uint32_t palette16_word[256];
extern uint32_t palette16_high[256];          // palette16 << 16, the upper pixel of a pair
extern uint32_t palette16_half[256];          // (palette16 >> 1) & half_mask
// As palette16, but 1 in place of black for every index but 0, so 0 can mark
// a transparent pixel in 16-bit tile images.
extern uint16_t palette16_opaque[256];
extern uint32_t palette16_opaque_word[256];
extern uint32_t palette16_opaque_high[256];
extern uint32_t palette16_dim[256];           // three quarters brightness
extern uint32_t grey16_table[256];            // luminance / 2 as a grey pixel
extern uint16_t glow16_ramp[256];             // by level
// The wide format: each channel a 10-bit field, red at 20, green at 10, blue
// at 0, so sums of fields do not carry into the next one.
inline uint32_t WideFieldShift(uint32_t channel_shift) { return 10 * (channel_shift / 5); }
// Row h (0 the fade colour .. 63 the colour itself), slot k: tileset_palette
// entry 128 + k, wide format; slots 128..255 unused.
extern uint32_t fade_wide_table[64][256];
// Row: light level 0..63; column: 5-bit channel value (32..63 unused).
extern uint32_t light_wide_r[64][64];
extern uint32_t light_wide_g[64][64];
extern uint32_t light_wide_b[64][64];
// Four 128-colour gradients through the control colours of ramp_colours.
extern uint16_t ramp16_table[4][128];
// Row r: each palette colour scaled by r/32, whitened above row 32.
extern uint16_t brightness16_table[64][256];

// After every change of game_palette: the luminance tables, then either the
// display palette (8-bit drawing) or every 16-bit table (16-bit drawing).
void BuildPaletteTables();
// Once per drawn frame: the single-player palette effect of player 0 (8-bit drawing only).
void StepPaletteEffect();

// --- Row fade profile and fixed-point product ------------------------------------------------

// Rows of the tallest view the fade profile serves.
constexpr int kMaxViewHeight = 1200;
// Per view row, 0 (middle, most faded) .. 63 (top and bottom, clear).
extern int32_t background_row_fade[kMaxViewHeight];
extern int32_t background_row_fade_height;
// The pixel height of the view being drawn.
extern int32_t view_height;

// Rebuilds background_row_fade when view_height has changed since the last build.
void BuildBackgroundRowFade();
// The 16.16 product: bits 16..47 of the 64-bit product.
int32_t MultiplyFixed(int32_t a, int32_t b);

// --- Tile layers and parallax -----------------------------------------------------------------

// Eight layers: 0 the nearest (drawn last), 3 the main layer the game plays
// on, 7 the farthest, which never scrolls.
constexpr int kLayerCount = 8;
constexpr int kMainLayer = 3;
// Bits of a layer's flags word in the level.
constexpr uint32_t kLayerWrapX = 1;        // repeats horizontally
constexpr uint32_t kLayerWrapY = 2;        // repeats vertically
constexpr uint32_t kLayerAnchorBottom = 4; // bottom of the reference screen (without kLayerWrapY)
constexpr uint32_t kLayerTextured = 8;     // drawn as the textured background
constexpr uint32_t kLayerLightDots = 16;   // light dots over it (layer 7's bit only)

// The level's layer settings, taken over by SetupLayersFromLevel.
extern uint8_t layer_wrap_x[kLayerCount];
extern uint8_t layer_wrap_y[kLayerCount];
extern uint8_t layer_anchor_bottom[kLayerCount];
extern uint8_t layer_textured[kLayerCount];
extern uint8_t layer_light_dots[kLayerCount];
extern uint8_t layer_has_tiles[kLayerCount]; // 0: never drawn, never occludes
extern uint32_t layer_width[kLayerCount];    // in tiles
extern uint32_t layer_groups_per_row[kLayerCount];
extern uint32_t layer_height[kLayerCount];
extern int32_t layer_x_speed[kLayerCount];   // 16.16 factor of the camera's motion
extern int32_t layer_y_speed[kLayerCount];
// For the view being drawn: the layer pixel (16.16) at the view's top-left corner.
extern int32_t layer_x[kLayerCount];
extern int32_t layer_y[kLayerCount];
// Per layer, the group indexes a view can show: 32 rows of 8 cells, filled by
// the layer drawing and emptied with each new level. A group, four tiles side
// by side, is drawn as a section of 128 x 32 pixels.
constexpr int kGridRows = 32;
constexpr int kGridSections = 8;
constexpr int kSectionTiles = 4;
extern uint32_t layer_grid[kLayerCount][kGridRows][kGridSections];

// A view in frame pixels.
struct ViewRect {
    int32_t left, top, right, bottom;
};

void SetupLayersFromLevel();
// Sets layer_x and layer_y of layers 0 to 6 for the view of player, whose
// camera (16.16 world position of the view's top-left) is camera_x, camera_y.
void ComputeLayerPositions(int player, int32_t camera_x, int32_t camera_y, const ViewRect& view);

// Per tile value, its 16-bit copy (1024 pixels, rows of 32) or null. An
// animated tile slot and the tile it showed may share one copy.
extern uint16_t* tile16_copies[2048];
// Makes the 16-bit copy of a tile value with the current palette.
void MakeTile16(uint32_t value);
// Drops every 16-bit copy (the palette or the pixel format changed).
void DiscardTile16Copies();
// The textured background's texture from the top-left 8 x 8 tiles of the
// layers flagged textured.
void BuildBackgroundTexture();

// --- Animated tiles ---------------------------------------------------------------------------

// Per animated tile, the tile value it shows now.
extern uint16_t animated_tile_frame[131];
// Shows every animated tile's step for the millisecond clock, through its
// slot's entries in the tileset's tables, tile_types and tile16_copies.
void StepAnimatedTiles();
// The tile value at step of animated tile number tile (clamped to the last
// step); 0 for a tile number that is not an animated tile.
uint16_t GetAnimatedTileFrame(uint32_t tile, uint32_t step);
// The index of the tile's last step; 0 for a tile number that is not animated.
uint32_t GetAnimatedTileLastIndex(uint32_t tile);

// --- Sprite images and sprite blitters ------------------------------------------------------

// A sprite image is a u32 header (bits 0-14 width, bit 15 translucent, bits
// 16-31 height) followed by one row of codes per line, top first: 0x00-0x7F
// skips that many pixels, 0x81-0xFF copies the (code & 0x7F) bytes that follow,
// 0x80 ends the row.
constexpr uint32_t kSpriteTranslucentFlag = 0x8000;
constexpr uint8_t kSpriteRowEnd = 0x80;

// The header is not aligned in the image data.
inline uint32_t SpriteImageHeader(const uint8_t* image) {
    return uint32_t(image[0]) | uint32_t(image[1]) << 8 | uint32_t(image[2]) << 16 | uint32_t(image[3]) << 24;
}
inline int32_t SpriteImageWidth(const uint8_t* image) { return SpriteImageHeader(image) & 0x7FFF; }
inline int32_t SpriteImageHeight(const uint8_t* image) { return SpriteImageHeader(image) >> 16; }
// The bytes a well-formed image takes: width and height at least 1, every row
// ended by 0x80 and describing no more than the width, all within available
// bytes. 0 for anything else. The blitters and decoders trust what passed.
uint32_t SpriteImageSize(const uint8_t* image, uint32_t available);

// Every slot has this form; Plain, Translucent and Shadow ignore the parameter.
using SpriteBlitter = void (*)(const uint8_t* image, int32_t x, int32_t y, int32_t param);

// Slot numbers: the normal member of a mode, and the mirrored one 10 above it.
// Mirrored drawing puts the image's first column at x and grows leftwards.
enum SpriteBlitterSlot : int32_t {
    kBlitTranslucent = 0,
    kBlitTinted = 1,
    kBlitSolidColour = 2,    // parameter: palette index of the fill
    kBlitColourOffset = 3,   // parameter: signed offset added to each index
    kBlitColourMapped = 4,   // parameter: brightness row
    kBlitShadow = 5,
    kBlitBrightnessRamp = 6, // parameter: ramp 0..3
    kBlitPlain = 7,
    kBlitAdditive = 8,       // parameter: a channel mask of the 16-bit format
    kBlitRemapped = 9,       // parameter: player 0..31
    kBlitMirrored = 10,
    kBlitTranslucentMirrored = kBlitTranslucent + kBlitMirrored,
    kBlitTintedMirrored = kBlitTinted + kBlitMirrored,
    kBlitSolidColourMirrored = kBlitSolidColour + kBlitMirrored,
    kBlitColourOffsetMirrored = kBlitColourOffset + kBlitMirrored,
    kBlitColourMappedMirrored = kBlitColourMapped + kBlitMirrored,
    kBlitShadowMirrored = kBlitShadow + kBlitMirrored,
    kBlitBrightnessRampMirrored = kBlitBrightnessRamp + kBlitMirrored,
    kBlitPlainMirrored = kBlitPlain + kBlitMirrored,
    kBlitAdditiveMirrored = kBlitAdditive + kBlitMirrored,
    kBlitRemappedMirrored = kBlitRemapped + kBlitMirrored,
};
constexpr int32_t kSpriteBlitterSlots = 20;

// Filled for the drawing depth; callers name a slot, never a depth. Front-end
// effects may re-point a slot until the next SelectSpriteBlitters.
extern SpriteBlitter sprite_blitters[kSpriteBlitterSlots];
// Depth 8 installs the 8-bit members, any other value the 16-bit ones.
void SelectSpriteBlitters(int32_t depth);

// The members. Each draws into render_target, clipped to wSrc x hSrc; an image
// wholly outside draws nothing. Parameters outside their tables are brought
// into them (the row or index is masked or clamped).
void DrawSpritePlain8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpritePlainMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteColourOffset8(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteColourOffsetMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteTranslucent8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteTranslucentMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteSolidColour8(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteSolidColourMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteTinted8(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteTintedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteColourMapped8(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteColourMappedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteShadow8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteShadowMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteBrightnessRamp8(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteBrightnessRampMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteRemapped8(const uint8_t* image, int32_t x, int32_t y, int32_t player);
void DrawSpriteRemappedMirrored8(const uint8_t* image, int32_t x, int32_t y, int32_t player);
// Additive drawing exists only in 16-bit frames; this fills its 8-bit slots.
void f_nullsub_1(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);

void DrawSpritePlain16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpritePlainMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteColourOffset16(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteColourOffsetMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t offset);
void DrawSpriteTranslucent16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteTranslucentMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteSolidColour16(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteSolidColourMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t colour);
void DrawSpriteTinted16(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteTintedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t tint);
void DrawSpriteColourMapped16(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteColourMappedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t row);
void DrawSpriteShadow16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteShadowMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t unused = 0);
void DrawSpriteBrightnessRamp16(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteBrightnessRampMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t ramp);
void DrawSpriteAdditive16(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask);
void DrawSpriteAdditiveMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t channel_mask);
void DrawSpriteRemapped16(const uint8_t* image, int32_t x, int32_t y, int32_t player);
void DrawSpriteRemappedMirrored16(const uint8_t* image, int32_t x, int32_t y, int32_t player);

// --- Image unpacking ------------------------------------------------------------------------

// Sprite images into plain 8-bit buffers of h rows. "Over" decoders leave
// transparent pixels as the buffer holds them; the others write them as 0.
// Nothing is written past a row's width (or the pitch, when that is smaller).
void UnpackRleImage(const uint8_t* image, uint8_t* buffer);           // pitch w, every byte written
void UnpackRleImageOver(const uint8_t* image, uint8_t* buffer);       // pitch w
void UnpackRleImageMirrored(const uint8_t* image, uint8_t* buffer);   // pitch w, rows reversed, over
// As UnpackRleImageOver, then each byte becomes its own low nibble with its
// right-hand neighbour's low nibble above it. The buffer must hold
// 4 x (w x h / 4 + 1) + 1 bytes.
void UnpackRleImageNibblePairs(const uint8_t* image, uint8_t* buffer);
void UnpackRleImagePitch128(const uint8_t* image, uint8_t* buffer);     // zeros up to column w - 1 only
void UnpackRleImageOverPitch128(const uint8_t* image, uint8_t* buffer);
void UnpackRleImageOverPitch256(const uint8_t* image, uint8_t* buffer);

// --- Video modes and viewports ---------------------------------------------------------------

// The mode a film's own mode replaces, between SaveVideoMode and RestoreVideoMode.
extern VideoModeRecord saved_video_mode;
// The full-screen driver has a blitter and is not bank-switched (as found at
// the last SetVideoMode).
extern uint8_t display_accelerated;
// 1 unless "-NOTRIPLE": a full screen gets three flip surfaces when video memory allows.
extern uint8_t triple_buffering;
// Set by the film player and the logo screen; they narrow the mode filter to
// their own mode and keep the palette tables and viewports as they are.
extern uint8_t cinematic_playing;
extern uint8_t logo_screen_running;
// The playing film's size and depth, set before its mode is.
extern uint32_t film_width;
extern uint32_t film_height;
extern uint8_t film_depth;

// Installs the game's mode selection; depth_mask bit i enables 8 x (i + 1)
// bits per pixel (-1: 8 and 16). Re-install whenever the filter's flags change.
bool SelectVideoMode(int32_t depth_mask);
// Outside films and the logo screen: modes up to 640 wide at 8 bits (16 with MMX).
bool GameModeFilter(const VideoModeRecord& mode);
// Sets exclusive, displaySurfaces and workSurfaces of the request by the game's
// rules; true when the mode is open afterwards (a mode already open is kept).
bool SetVideoMode(VideoModeRecord* request);
// The handler of menu choices: on failure tries any compatible mode, then ends
// the program. Lays the viewports out again.
bool SetVideoModeOrFail(const VideoModeRecord& request);
// Alt+Enter: between window and full screen. Returns 0.
int32_t ToggleFullScreen();
// The fatal "Could not set video mode ..." message; does not come back.
void ReportVideoModeFailure(const VideoModeRecord& request);
// For the screens that bring their own mode (films, the logo show, the
// credits): the current mode's record at this size and depth, then any
// compatible driver, then without the full-screen bytes; the fatal report
// when none works.
void SetScreenVideoMode(uint32_t width, uint32_t height, uint8_t depth);
void SaveVideoMode();
// Back to the saved mode, keeping a window or full-screen switch made meanwhile.
void RestoreVideoMode();
// Drops the tile sections kept in video memory (a new mode loses them).
void FreeSectionCache();

// Size of every local player's view.
extern int32_t viewport_width;
extern int32_t viewport_height;
// Even number of pixels by which the view drawer shrinks each view.
extern int32_t view_inset;
// Local players shown on this machine, 1..4.
extern int32_t local_player_count;
// The light cells, one byte per 8 x 8 pixels, 64 = unchanged.
constexpr int32_t kLightGridRows = 70;
constexpr int32_t kLightGridPitch = 128;
extern uint8_t light_grid_store[kLightGridRows * kLightGridPitch];

// Views for local_player_count players on the open screen (halves split as
// level_state.split_vertical says, quarters for three or four), each
// player's view origins, and the light cells filled with the ambient levels.
void LayoutViewports();

// --- Frame lock and present ----------------------------------------------------------------

// How the last lock was taken: 0 none (or it failed), 1 the back buffer,
// 2 work surface 0 of the full screen, 3 work surface 0 of any other display.
extern int32_t frame_lock_mode;
// 1 from the beginning to the end of a menu frame.
extern int32_t menu_frame_active;
// Palette index ClearScreenAndFlip fills with.
extern uint8_t screen_fill_colour;

// Per frame: f_lock_surfaces, draw into render_target (whose pixels and pitch
// are valid only until the unlock), f_unlock_surfaces, f_do_blit_flip. A frame
// that cannot be locked is not drawn.
bool f_lock_surfaces();
bool f_unlock_surfaces();
void f_do_blit_flip();
void ClearScreenAndFlip();

// --- Screenshots -----------------------------------------------------------------------------

// Set by F12; the frame end calls f_do_screenshot (after drawing, before the unlock).
extern int32_t screenshot_request;
// Screenshots of this run; the next file is numbered one higher.
extern uint32_t screenshot_counter;

// Writes "Pell%04u" .pcx (8-bit screens) or .tga in the current folder,
// locking the screen for it when it is not locked; clears screenshot_request.
void f_do_screenshot();
// A null palette leaves the palette out. A file that cannot be created is logged and skipped.
void WritePcxScreenshot(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        const PaletteEntry* palette);
// 24-bit picture from 16-bit (or, with bits 32, 32-bit) pixels in pixel_format.
void WriteTgaScreenshot(const char* name, const uint8_t* pixels, int32_t width, int32_t height, int32_t pitch,
                        int32_t bits = 16);

// --- Sprite list -------------------------------------------------------------------------------

// How a queued entry is drawn; numbers 19 to 31 draw nothing.
enum SpriteCommand : uint8_t {
    kSpritePlain = 0,
    kSpriteTranslucent = 1,
    kSpriteTinted = 2,              // parameter: palette index of the tint
    kSpriteRotated = 3,             // x, y 16.16; parameter: scale (64 full size); direction: angle
    kSpriteRotatedRamp = 4,         // as 3, through a colour ramp
    kSpriteBrightnessRamp = 5,      // parameter: ramp 0..3 (gem shine)
    kSpritePlayerLens = 6,          // parameter: player
    kSpritePlayerTrail = 7,         // parameter: player
    kSpritePlayerRing = 8,          // parameter: player
    kSpritePlayerRipple = 9,        // parameter: player
    kSpriteObjectRoutine = 10,      // f_nullsub_2
    kSpriteSolidColour = 11,        // parameter: palette index (hit flash 15)
    kSpriteScaledPicture = 12,      // parameter: scale in 32nds
    kSpriteBentColumn = 13,         // frame field: the vine object's slot
    kSpriteNothing = 14,
    kSpriteAdditive = 15,           // 16-bit frames only; parameter 0 red, 1 green, else blue
    kSpriteFrozen = 16,             // blurred glow of the shape
    kSpriteRemapped = 17,           // parameter: player 0..31
    kSpriteColourOffset = 18,       // parameter: signed offset; never mirrored
};
constexpr int32_t kSpriteCommandCount = 19;

struct SpriteListEntry {
    int32_t x;          // column in the view (for commands 3 and 4, 16.16 with no fraction)
    int32_t y;
    uint16_t frame;     // AnimFrame number
    uint8_t parameter;
    uint8_t direction;  // bit 7: mirrored, x is then the rightmost column; commands 3, 4: angle
    uint8_t command;    // bits 0-4: SpriteCommand
    uint8_t special;    // bit 0, commands 3 and 4: flash or frozen
    uint8_t layer;      // bits 0-2: layer; bits 3-7, commands 3 and 4: blend level
    uint8_t view;       // player record whose view shows it
};
static_assert(sizeof(SpriteListEntry) == 16);
static_assert(offsetof(SpriteListEntry, x) == 0);
static_assert(offsetof(SpriteListEntry, y) == 4);
static_assert(offsetof(SpriteListEntry, frame) == 8);
static_assert(offsetof(SpriteListEntry, parameter) == 10);
static_assert(offsetof(SpriteListEntry, direction) == 11);
static_assert(offsetof(SpriteListEntry, command) == 12);
static_assert(offsetof(SpriteListEntry, special) == 13);
static_assert(offsetof(SpriteListEntry, layer) == 14);
static_assert(offsetof(SpriteListEntry, view) == 15);

constexpr int32_t kSpriteListSize = 512;
// One list for every local view, filled in queuing order during the last
// tick of a batch and drawn layer by layer after it.
extern SpriteListEntry sprite_list[kSpriteListSize];
extern int32_t sprite_count;
// Per layer: something was queued for it since the last clear.
extern int32_t layer_has_sprites[8];

// Every submitter does nothing while more_ticks_left is set, queues one entry
// per local view (player records in order) and drops what no longer fits.
// Positions are 16.16 world positions; layer 0..7.
void ClearSpriteList();
// The object's current frame on layer 3, the command chosen from its state;
// only where a view sees it.
void SubmitObjectSprite(int slot);
// Direction < 0 mirrors; only where a view sees it. Command 0 with a
// translucent image becomes 1.
void SubmitSprite(int32_t x, int32_t y, int32_t layer, int32_t direction, int32_t command, int32_t parameter,
                  int32_t frame);
// Rotated and scaled (command 3, or 4 for the gem ring); slot 0 for no object.
void SubmitObjectStateSprite(int slot, int32_t x, int32_t y, int32_t layer, int32_t angle, int32_t scale,
                             int32_t frame, int32_t level);
// Command 12 for every view, no visibility test.
void SubmitScaledSprite(int32_t x, int32_t y, int32_t layer, int32_t parameter, int32_t frame);
// Any command for every view, no hot spot and no visibility test.
void SubmitSpriteCommand(int32_t x, int32_t y, int32_t layer, int32_t command, int32_t frame, int32_t parameter);

// --- Sprite-list drawing -----------------------------------------------------------------------

// The commands drawn by other topics, each pointed at its routine; a null
// entry draws nothing, and tests record through them.
struct SpriteCommandHooks {
    void (*draw_rotated_sprite)(int32_t entry);                             // 3, 4: DrawRotatedSprite
    void (*draw_player_lens)(int32_t view, int32_t player);                 // 6: DrawPlayerLens
    void (*draw_player_trail)(int32_t view, int32_t player);                // 7: DrawPlayerTrail
    void (*draw_player_ring)(int32_t view, int32_t player, int32_t layer);  // 8: DrawPlayerRing
    void (*draw_player_ripple)(int32_t view, int32_t player, int32_t layer);// 9: DrawPlayerRipple
    // 10: the behaviours' empty routine f_nullsub_2, so null draws the same.
    void (*object_routine)(int32_t x, int32_t y, int32_t parameter, int32_t view);
    void (*draw_scaled_picture)(int32_t x, int32_t y, int32_t frame, uint8_t* scratch, int32_t scale); // 12
    void (*draw_bent_column)(int32_t x, int32_t y, int32_t slot);           // 13: DrawBentColumn
    void (*draw_particles)(int32_t view);                                   // after layer 3: DrawParticles
};
extern SpriteCommandHooks sprite_command_hooks;

// The entries queued for layer and view, in queue order; after layer 3 the particles.
void DrawSpriteListLayer(int32_t layer, int32_t view);
// One frame at once, its hot spot at pixel (x, y). Direction < 0 mirrors;
// mode 0 plain, 1 translucent, 2.. brightness ramp mode - 2, < 0 remap table mode + 256.
void DrawFrameNow(int32_t x, int32_t y, int32_t direction, int32_t mode, int32_t frame);
// The whole render target to the low byte of colour (both bytes of a 16-bit pixel).
void FillScreen(int32_t colour);

// --- Blurred frames ---------------------------------------------------------------------------

// The last eight blurred images, by key (0 = empty); the oldest is replaced.
constexpr int32_t kBlurCacheSize = 8;
extern uint32_t blur_keys[kBlurCacheSize];
extern uint32_t blur_ages[kBlurCacheSize];
extern uint8_t* blur_images[kBlurCacheSize];

// The icy glow of a frozen sprite at a sprite-list position (for a mirrored
// entry x is the rightmost column).
void DrawBlurredFrame(int32_t x, int32_t y, int32_t frame, int32_t mirrored);
// Brightness 0..255 per pixel of a width x height unpacked frame, from the
// four pixels three steps away; always divided by four.
void BlurFrameImage(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination);
void FreeBlurCache();

// --- Text drawing -----------------------------------------------------------------------------

// x alignment codes: up to 0x4000 the left edge; up to 0xFFFF centred on the
// view's centre + (x - 0x8000); above, the right end at wSrc - (x - 0x10000).
constexpr int32_t kTextCentred = 0x8000;
constexpr int32_t kTextRightAligned = 0x10000;
// In-string bytes: 167 + digit sets the letter spacing to 48 - digit code,
// '|' steps the colour-offset cycle, '#' first is not drawn (in wave text it
// starts colour cycling), '@' is a new line of wave text.
constexpr uint8_t kTextSpacingCode = 167;

// A font is an animation: glyph of code ch is its frame ch - 32. y is 10
// pixels below the glyph origin line. Returns the x after the last glyph.
int32_t DrawText(int32_t x, int32_t y, const char* text, int32_t font);
void DrawTextColourMapped(int32_t x, int32_t y, const char* text, int32_t font);
void DrawTextColourOffset(int32_t x, int32_t y, const char* text, int32_t offset, int32_t font);
// Leftwards from x, last character first; no alignment, no control bytes.
void DrawTextRightToLeft(int32_t x, int32_t y, const char* text, int32_t font);
void DrawBobbingText(int32_t x, int32_t y, int32_t phase, int32_t divisor, const char* text, int32_t font);
void DrawWaveText(int32_t x, int32_t y, int32_t phase, int32_t divisor, const char* text, int32_t font);
// Name tags: glyphs queued on layer 0 at a 16.16 world position; negative x centres.
void QueueWorldText(int32_t x, int32_t y, const char* text, int32_t font);
// Sees every text call above (its name, position, text and font) before it
// draws; tests and the simulator record through it. Null: nothing watches.
using TextCallObserver = void (*)(const char* call, int32_t x, int32_t y, const char* text, int32_t font);
extern TextCallObserver text_call_observer;
// The level's centre message, t ticks after it started (drawn for 1..280).
void DrawHudCentreMessage(int32_t t);
// A level text, t from -420 up to -1.
void DrawHudLevelText(int32_t t, int32_t slot);

// --- Rotated sprites, shield effects and the player trail ------------------------------------

// One turned and scaled frame as its rasteriser fills it. Corners in the order
// top-left, top-right, bottom-right, bottom-left of the unturned frame; x, y
// are 16.16 view positions, u, v 16.16 texture positions.
struct RotatedQuad {
    int32_t du_dx;           // texture step per screen pixel to the right
    int32_t dv_dx;
    int32_t mode_parameter;  // brightness_table row (colour mapped) or tint colour
    const uint8_t* texels;   // unpacked frame: rows of 128 bytes, a zero row below
    int32_t texel_rows;      // rows the texture holds; rows beyond read as transparent
    struct Corner {
        int32_t x, y, u, v;
    } corner[4];
};

// Sprite-list entry index (commands 3 and 4). Only frames unpacked by
// UnpackAnimFrames (128-byte rows) may be queued with these commands.
void DrawRotatedSprite(int32_t entry);
void RotateSpritePlain8(const RotatedQuad& quad);
void RotateSpritePlain16(const RotatedQuad& quad);
void RotateSpriteColourMapped8(const RotatedQuad& quad);
void RotateSpriteColourMapped16(const RotatedQuad& quad);
void RotateSpriteTinted8(const RotatedQuad& quad);
void RotateSpriteTinted16(const RotatedQuad& quad);
void RotateSpriteFrozen8(const RotatedQuad& quad);
void RotateSpriteFrozen16(const RotatedQuad& quad);
void RotateSpriteBrightnessRamp8(const RotatedQuad& quad);
void RotateSpriteBrightnessRamp16(const RotatedQuad& quad);
// The hanging vine of the object in slot, from its origin (x, y) in view pixels.
void DrawBentColumn(int32_t x, int32_t y, int32_t slot);

// floor(sqrt(i)).
extern const uint8_t (&sqrt_table)[2048];
// 128 x 128 band values the ripple draws where they are 0..3; the front end fills it.
extern uint8_t plasma_table[128 * 128];
// Views and players are player record numbers; layer 3 is the front half of
// the ring and the ripple, any other layer the back half.
void DrawPlayerLens(int32_t view, int32_t player);
void DrawPlayerRing(int32_t view, int32_t player, int32_t layer);
void DrawPlayerRipple(int32_t view, int32_t player, int32_t layer);
// Centre (cx, cy) in view pixels, shape factors xs, ys in 1/256, radius R
// (1..45); D is 32 for the lens and, by its sign, the half of the ring and ripple.
void DrawLensEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D);
void DrawRingEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D);
void DrawRippleEffect(int32_t cx, int32_t cy, int32_t xs, int32_t ys, int32_t R, int32_t D);

// The 16-bit trail's brightening of a pixel's low and high byte.
extern uint16_t trail_glow_low[256];
extern uint8_t trail_glow_high[256];
void BuildTrailGlowTables();
void DrawPlayerTrail(int32_t view, int32_t player);
void DrawTrailCircle8(int32_t cx, int32_t cy, int32_t r, const uint8_t* tint_row);
void DrawTrailCircle16(int32_t cx, int32_t cy, int32_t r);

// Points the sprite-list drawer's hooks for commands 3, 4, 6 to 9 and 13 at
// the routines above, and its particle hook at DrawParticles.
void InstallSpriteEffectHooks();

// --- Particles -------------------------------------------------------------------------------

// Particle kinds (the type byte); 0 marks a free record. Tile fragments are
// 64..255, of which 64 and 65 are spawned; 8..63 neither move nor draw.
enum ParticleType : uint8_t {
    kParticleFree = 0,
    kParticlePixels = 1,          // up to 3 x 3 pixels of an exploded frame
    kParticleDot = 2,             // falling fire dot that smokes
    kParticleTranslucentDot = 3,  // rising smoke, fading
    kParticleDrip = 4,
    kParticleSpark = 5,           // drawn as a streak along its speed
    kParticleText = 6,            // floating score
    kParticleSnowflake = 7,
    kParticleTileFragment = 64,   // flung sideways
    kParticleTileFragmentSlow = 65,
};

struct Particle {
    int32_t x;          // 16.16 world position
    int32_t y;
    int32_t dx;         // 16.16 per tick
    int32_t dy;
    int32_t parameter;  // tile value of a tile fragment
    uint8_t type;       // ParticleType
    uint8_t size;       // size or variant
    uint8_t seen;       // 1 at spawn, +1 per view that draws it, 0 after each update
    // Pixels: colours of the 3 x 3 block, row-major (0 is not drawn, but for
    // the first). Dots, drips, sparks: byte 0 colour, which also ages. Text: a
    // NUL-ended decimal number. Snowflake: variant 0..7, melt counter, fall
    // counter. Tile fragment: byte 0 the quarter.
    uint8_t data[9];
};
static_assert(sizeof(Particle) == 32);
static_assert(offsetof(Particle, x) == 0);
static_assert(offsetof(Particle, y) == 4);
static_assert(offsetof(Particle, dx) == 8);
static_assert(offsetof(Particle, dy) == 12);
static_assert(offsetof(Particle, parameter) == 16);
static_assert(offsetof(Particle, type) == 20);
static_assert(offsetof(Particle, size) == 21);
static_assert(offsetof(Particle, seen) == 22);
static_assert(offsetof(Particle, data) == 23);

// One pool for every view.
constexpr int32_t kParticleCount = 1024;
extern Particle particles[kParticleCount];
// Spawners scan upwards from here; every record below it is in use.
extern int32_t particle_search_start;
// Set by DrawParticles, cleared at the end of UpdateParticles.
extern int32_t particles_drawn;

// Empties the whole pool (between games).
void ClearParticles();
// A particle at (x, y) (16.16). Type 3 starts at colour 71, type 4 at colour
// 32 with a random upward speed; other types take only position and type and
// keep the rest of the record they reuse. Nothing when the pool is full.
void AddParticle(int32_t x, int32_t y, int32_t type);
// The four 16 x 16 quarters of tile value tile at tile (tile_x, tile_y) of the
// main layer; mode 0 bursts apart (type 64), mode 1 slides (type 65), others
// spawn nothing.
void SpawnTileFragments(int32_t tile_x, int32_t tile_y, uint32_t tile, int32_t mode);
// A spark thrown towards direction (-1 or 1; 0 spawns nothing).
void SpawnSparkParticle(int32_t x, int32_t y, int32_t direction);
void SpawnSparkParticleWithVelocity(int32_t x, int32_t y, int32_t dx, int32_t dy);
// The points floating up and away; numbers above 99999999 show as 99999999.
void SpawnScoreParticle(int32_t x, int32_t y, uint32_t points);
void SpawnSnowflakeParticle(int32_t x, int32_t y);
// Bursts the current frame of the object in slot into pixels: mode 0 pixel
// blocks, mode 2 faster ones, mode 1 falling fire dots; other modes nothing.
void ExplodeFrameToPixels(int32_t slot, int32_t mode);
// Once per game tick: moves every particle and frees the ones no view drew
// since the last update, if a view was drawn.
void UpdateParticles();
// Every particle into the view of local player record view (render_target is
// that view); the sprite-list drawing calls it after layer 3.
void DrawParticles(int32_t view);
// Dot shapes at view pixel (x, y), clipped to the view: shape 0 one pixel, 1
// two across, 2 a 2 x 2 square, 3 a blob of rows of 3, 5 and 3 pixels (from
// x - 1 in the middle row). The solid dot's shape is size & 3; the
// translucent dot's is colour & 3, so a fading dot shrinks as it goes.
void DrawSolidDot(int32_t x, int32_t y, int32_t size, int32_t colour);
void DrawTranslucentDot(int32_t x, int32_t y, int32_t size, int32_t colour);

// --- Tile layer drawing, occlusion, textured background, light dots --------------------------

// The view being drawn (set by DrawTileLayers): size, top-left frame pixel, player.
extern int32_t view_width;
extern int32_t view_left;
extern int32_t view_top;
extern int32_t view_player;
// The grid tables hold views up to this size.
constexpr int32_t kMaxTileView = 640;
constexpr int32_t kMaxTileViewHeight = 960;
// Per layer, where the grid's first cell lies relative to the view: 0..-127, 0..-31.
extern int32_t layer_offset_x[kLayerCount];
extern int32_t layer_offset_y[kLayerCount];
// Per grid tile, bit 31 - n set: tile row n can be seen and is drawn.
extern uint32_t layer_vis[kLayerCount][kGridRows][kGridSections * kSectionTiles];
// Set by tests: every layer_vis mask all ones, nothing skipped.
extern uint8_t occlusion_forced_off;

// A 16 x 16 quarter of a tile (quarter bit 0 right half, bit 1 lower half)
// with its top-left corner at view pixel (x, y); the tile-fragment particles use it.
void DrawTileFragment(int32_t x, int32_t y, uint32_t tile, uint32_t quarter);
// Slots of the section cache: 512, or 128, 32, 8 or 2 after the game command
// line's -MAXCACHE128, -MAXCACHE32, -MAXCACHE8 or -MAXCACHE2.
extern uint32_t max_cache_sections;
// Redraws the cached slot of a group where its tiles changed; -1 when the
// group is not cached. The mask is not used: all four tiles are compared.
int32_t RefreshSection(uint32_t group, uint32_t mask);
// For the scenery code after it rewrote a group's tiles: refreshes the group
// while the cache exists and the accelerated road is in use.
void RefreshSectionIfCached(uint32_t group, uint32_t mask);

// Draws the layers of one view (rectangle in frame pixels, less view_inset)
// into render_target, farthest first, each followed by its sprites.
void DrawTileLayers(int32_t player, const ViewRect& view);
// The software road for an 8-bit or a 16-bit frame whose pixel (0, 0) is frame.
void DrawTileLayers8(uint8_t* frame, int32_t pitch);
void DrawTileLayers16(uint8_t* frame, int32_t pitch);
void OcclusionPass();
// Draws the textured background in place of a layer (the callers pass 7).
void DrawTexturedBackground(int32_t layer, int32_t player);

// Light dots over the textured background (layer 7's light-dot flag).
struct LightDot {
    int16_t x, y;
    int16_t x_factor, y_factor;
    uint8_t brightness;
};
constexpr int32_t kMaxLightDots = 80;
extern LightDot light_dots[kMaxLightDots];
extern int32_t light_dot_count;
extern int32_t light_dots_view_width;
void ScatterLayerLightDots();
void DrawLayerLightDots();

// --- Light grid, lighting overlay and water --------------------------------------------------

// The current view's part of light_grid_store: cell (2, 2) is the light at the
// view's top-left pixel, rows of kLightGridPitch cells; 64 = unchanged, 0
// black, 127 the brightest.
extern uint8_t* light_grid;
// The last column and row of the current view's cells: view size / 8 + 4.
extern int32_t light_grid_width;
extern int32_t light_grid_height;
// Sums of five cells to their smoothed value; its first byte is 0xFF until built.
extern uint8_t light_smooth_table[636];
// Moves a cell one frame towards the ambient level it was built for.
extern uint8_t light_decay_map[128];
// Particles that light a menu screen (0: no menu lighting).
extern int32_t menu_light_count;

// Light shapes on the current view's cells (centre and radius in cells),
// clipped to columns 0..light_grid_width and rows 0..light_grid_height.
void BlendLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v);   // cell = (v + cell) / 2
void LiftLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v);    // cell = min(64, cell + v)
void AddLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t v);     // cell = cell + v
// Each cell wanders by a random step; cells below 64 stay within floor..64.
void FlickerLightDisc(int32_t cx, int32_t cy, int32_t r, int32_t unused, int32_t floor);
// A light of value v at world position (x, y) (16.16) spread over four cells
// by its position inside them; camera of the view player.
void AddPointLight(int32_t view_player, int32_t x, int32_t y, int32_t v);
// Sixteen wobbling points of rising brightness circling (x, y), radius by s.
void AddSparkleRing(int32_t view_player, int32_t x, int32_t y, int32_t s);

// n >= 0: decays, lights and smooths the cells of local player n's view and
// applies them to render_target (the view). n < 0: a menu screen lit by the
// first -n particles.
void DrawViewLighting(int32_t n);
// Applies light_grid to render_target's clip rectangle.
void DrawLightingOverlay();
// The 8 x 8 ordered dither of the 16-bit lighting, in the wide format.
extern const uint8_t light_dither_matrix[8][8];
extern uint32_t light_dither_565[8][8];
extern uint32_t light_dither_555[8][8];
void BuildLightDitherTable();

// Four sine periods for the water's waves; entry 0 is 63 until built.
extern int32_t water_wave[1024];
// Per palette index, half the water colour (177..239) it is drawn as; rebuilt
// when 64 - the view's ambient level differs from water_remap_key.
extern uint8_t water_remap[256];
extern int32_t water_remap_key;
// Light blue to dark blue, the 16-bit colour in both halves.
extern uint32_t water_tint16[64];
// Everything drawn below level_state.water_level in view player's view.
void DrawWater(int32_t view_player);
