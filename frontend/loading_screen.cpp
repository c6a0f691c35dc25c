// The loading screen: the "Picture.Loading" picture with the level's title or
// the waiting and downloading texts drawn into it, redrawn every 200 ms
// from the message pump with a blinking block while a client waits and a
// growing bar while it downloads.
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net.h"
#include "net/net_records.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Shows a picture during a load and keeps it alive from a periodic callback. ShowLoadingScreen
// installs the picture and its palette, writes the texts into the picture's pixels once, presents
// a first frame and only then registers the callback. LoadingScreenTick redraws from that prepared
// picture and adds the moving block or bar, using an empty loading_title as the sign that one is
// wanted. EndLoadingScreen takes the callback away before it frees the buffers the tick reads.
char loading_title[64] = {};
// The lowest bit decides whether the waiting block shows, so it changes with each tick.
uint32_t loading_tick_count = 0;

namespace {

constexpr uint32_t kRedrawMs = 200;
constexpr uint32_t kTransferBlockBytes = 124;
constexpr int32_t kFirstLine = 280;
constexpr int32_t kSecondLine = 340;
// Language texts: "Loading", waiting for the server, please wait, downloading.
constexpr int kTextLoading = 87;
constexpr int kTextWaiting = 287;
constexpr int kTextPleaseWait = 288;
constexpr int kTextDownloading = 290;

PaletteEntry saved_menu_palette[256];

const char* LanguageText(int index) {
    // A missing string becomes an empty one, so callers can pass the result on without a null
    // check.
    const char* text = language_strings[index];
    return text ? text : "";
}

// Frame 2 of the MENU set's animation 5: the mark shown under the first language's texts.
void DrawFirstLanguageMark() {
    const uint32_t first = anim_set_first[anim_set::MENU];
    // A first index of 0 is treated as a set that is not loaded. Each index is checked before its
    // use, and a missing piece just leaves the mark out.
    if (!first || first + 5 >= kAnimRecordSlots) return;
    const AnimRecord& anim = anim_records[first + 5];
    if (!anim.frames || anim.frame_count <= 2 || anim.frames[2] >= kFrameSlots) return;
    if (const uint8_t* image = frame_table[anim.frames[2]].image) DrawSpritePlain8(image, 386, 427);
}

// The texts of the kind drawn into the picture's own pixels.
void DrawLoadingTexts(int32_t kind) {
    if (!menu_picture || !menu_picture_view.pixels) return;
    // The drawing state is global, so everything changed below is put back at the end; an early
    // return in between would leave later drawing aimed at the picture.
    const RenderTarget saved_target = render_target;
    const int32_t saved_depth = bits_per_pixel, saved_shift = pixel_shift;
    const SpriteBlitter saved_plain = sprite_blitters[kBlitPlain];
    const int32_t width = static_cast<int32_t>(menu_picture_view.width);
    // The picture's pixels begin directly behind its MenuPicture header, one byte each, hence the
    // depth of 8 and the shift of 0 below.
    render_target.pixels = reinterpret_cast<uint8_t*>(menu_picture) + sizeof(MenuPicture);
    render_target.wSrc = render_target.pitch = width;
    render_target.hSrc = static_cast<int32_t>(menu_picture_view.height);
    bits_per_pixel = 8;
    pixel_shift = 0;
    // Swaps in the letter routine that widens the spacing; the normal blitter returns after the
    // texts.
    sprite_blitters[kBlitPlain] = DrawLoadingLetter;
    BuildTextBlendTable();

    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]);
    if (font) {
        if (kind == 0) {
            DrawText(kTextCentred, kFirstLine, LanguageText(kTextLoading), font);
            DrawText(kTextCentred, kSecondLine, loading_title, font);
        } else {
            DrawText(kTextCentred, kFirstLine, LanguageText(kind == 1 ? kTextWaiting : kTextDownloading), font);
            DrawText(kTextCentred, kSecondLine, LanguageText(kTextPleaseWait), font);
        }
    }
    // Still inside the redirected target, so the mark becomes part of the picture like the texts.
    if (kind == 0 && language_index == 0) DrawFirstLanguageMark();

    render_target = saved_target;
    bits_per_pixel = saved_depth;
    pixel_shift = saved_shift;
    sprite_blitters[kBlitPlain] = saved_plain;
    EndMenuTextEffect();
}

// A rectangle that does not fit the target is dropped whole, not clipped. Shifting by pixel_shift
// turns pixels into bytes: with a shift of 1, column 160 starts at byte 320.
void FillBlack(int32_t x, int32_t y, int32_t width, int32_t height) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > W || y + height > H) return;
    for (int32_t row = y; row < y + height; ++row)
        memset(render_target.pixels + row * render_target.pitch + (x << pixel_shift), 0,
               static_cast<size_t>(width) << pixel_shift);
}

void PeriodicTick(uint32_t start, uint32_t end) { LoadingScreenTick(start, end); }

} // namespace

// Spreads the letters by one and a half about column 320: x = 300 moves to 290 and x = 340 to 350,
// so centred text stays centred.
void DrawLoadingLetter(const uint8_t* image, int32_t x, int32_t y, int32_t) {
    DrawScaledLetter(image, (24 * x - 7680) / 16 + 320, y, 448, 512);
}

// The full bar is half the screen wide. At width 640 with 10 blocks, 1240 bytes are expected, and
// 310 received give 320 * 310 / 1240 = 80 pixels. The product is taken in 64 bits so that large
// transfers do not overflow.
int32_t LoadingBarWidth(int32_t screen_width, uint32_t bytes_received, uint32_t blocks_expected) {
    const uint64_t half = static_cast<uint32_t>(screen_width / 2);
    const uint64_t expected = uint64_t(kTransferBlockBytes) * blocks_expected;
    // Nothing expected gives the full bar, which also avoids dividing by zero; surplus bytes
    // cannot push it past half the screen.
    if (expected == 0 || bytes_received >= expected) return static_cast<int32_t>(half);
    return static_cast<int32_t>(half * bytes_received / expected);
}

// Kind 0 shows the level's title, 1 the waiting text, and other values the downloading text.
void ShowLoadingScreen(int32_t kind) {
    TraceTestScreen("LOADING");
    memcpy(saved_menu_palette, game_palette, sizeof saved_menu_palette);
    FreeMenuPicture();
    LoadMenuPicture("Picture.Loading");
    for (int i = 0; i < 256; ++i) {
        const uint8_t* c = menu_picture_view.palette[i];
        game_palette[i] = PaletteEntry{c[0], c[1], c[2], c[3]};
    }
    BuildPaletteTables();
    f_msg_cb_handler1();
    EnsureAnimationSet(anim_set::MENU, 0);
    LoadAnimationSet(anim_set::MENUFONT, 0);

    // Stays empty for the other kinds, which is what LoadingScreenTick tests.
    loading_title[0] = 0;
    if (kind == 0) {
        char name[kLevelNameBufferSize] = {};
        memcpy(name, level_state.current_level_file, sizeof level_state.current_level_file);
        // A network client opens no file by a server's name before the name is checked.
        const bool client = MultiplayerConnection > 0 && !is_server;
        // Cleared first, so a name that is refused does not show the title of the level before.
        level_info.title[0] = 0;
        if (!client || CheckServerFileName(name)) ReadLevelTitle(name);
        memcpy(loading_title, level_info.title, sizeof level_info.title);
        loading_title[sizeof level_info.title] = 0;
        // Trailing spaces would count in the width and push the centred title to the left.
        for (size_t n = strlen(loading_title); n > 0 && loading_title[n - 1] == ' '; --n) loading_title[n - 1] = 0;
    }
    DrawLoadingTexts(kind);

    scaled_width = 0;
    ScaleMenuPicture();
    BeginMenuFrame();
    DrawMenuPicture();
    menu_light_count = 0;
    // No wait for the next tick: the load goes on at once.
    PresentMenuFrame(0);
    // Registered last, when everything the tick draws from is ready. In safe mode the first frame
    // simply stays.
    if (!safe_mode) SetPeriodicCallback(kRedrawMs, PeriodicTick, true);
}

void LoadingScreenTick(uint32_t, uint32_t) {
    if (menu_picture && menu_work_buffer) {
        ScaleMenuPicture();
        BeginMenuFrame();
        if (render_target.pixels) {
            DrawMenuPicture();
            if (!loading_title[0]) {
                const int32_t W = render_target.wSrc, H = render_target.hSrc;
                // At a height of 480 the strip is 24 rows high and starts at row 384, four strips
                // above the bottom.
                const int32_t rows = H / 20, top = H - 4 * (H / 20);
                if (local_client.download_chunks > 0) {
                    const uint32_t received = static_cast<uint32_t>(local_client.download_received);
                    // Starts at a quarter of the width, so a full bar of half the width ends up
                    // centred.
                    FillBlack(W / 4, top, LoadingBarWidth(W, received, local_client.download_chunks), rows);
                } else if (loading_tick_count & 1) {
                    FillBlack((W - W / 16) / 2, top, W / 16, rows);
                }
            }
        }
        menu_light_count = 0;
        PresentMenuFrame(0);
    }
    ++loading_tick_count;
}

// The order matters: a tick arriving after the buffers were freed would have nothing valid to draw
// from.
void EndLoadingScreen() {
    if (!safe_mode) SetPeriodicCallback(kRedrawMs, nullptr, true);
    FreeMenuWorkBuffer();
    FreeMenuPicture();
    screen_fill_colour = 0;
}
