// The splash window: a borderless picture in the middle of the desktop from
// the first moment of the start-up until the first display opens (or a
// message box or the fatal path needs the screen).
//
// The picture is an 8-bit image with its own colour table, drawn here: it
// uses entries 10 to 245 only, so the twenty static colours of a palettised
// desktop stay as they are.
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/host_spy.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

namespace {

constexpr int32_t kWidth = 320, kHeight = 200;

struct SplashPicture {
    uint8_t pixels[kWidth * kHeight];
    uint32_t colours[256]; // 0x00RRGGBB
};

// Colour table ranges.
constexpr int kSky = 10, kSkySteps = 64;        // 10..73
constexpr int kHill = 74, kHillSteps = 64;      // 74..137
constexpr int kSun = 138, kSunSteps = 32;       // 138..169
constexpr int kLetters = 170, kShadow = 171, kFoot = 172, kCoat = 173, kFace = 174;

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// 5 x 7 letters of the title, one row per byte, bit 4 the leftmost pixel.
struct Glyph {
    char c;
    uint8_t rows[7];
};
const Glyph kGlyphs[] = {
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
};

void Put(SplashPicture& p, int x, int y, uint8_t c) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) p.pixels[y * kWidth + x] = c;
}

void Text(SplashPicture& p, const char* text, int y, int scale) {
    const int width = static_cast<int>(strlen(text)) * 6 * scale - scale;
    int x = (kWidth - width) / 2;
    for (const char* t = text; *t; ++t, x += 6 * scale) {
        for (const Glyph& g : kGlyphs) {
            if (g.c != *t) continue;
            for (int r = 0; r < 7; ++r)
                for (int b = 0; b < 5; ++b)
                    if (g.rows[r] & (0x10 >> b))
                        for (int sy = 0; sy < scale; ++sy)
                            for (int sx = 0; sx < scale; ++sx) {
                                Put(p, x + b * scale + sx + 1, y + r * scale + sy + 1, kShadow);
                                Put(p, x + b * scale + sx, y + r * scale + sy, kLetters);
                            }
        }
    }
}

void Fill(SplashPicture& p, int x0, int y0, int x1, int y1, uint8_t c) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) Put(p, x, y, c);
}

void DrawPicture(SplashPicture& p) {
    for (int i = 0; i < 256; ++i) p.colours[i] = 0;
    for (int i = 0; i < kSkySteps; ++i) p.colours[kSky + i] = Rgb(40 + i * 2, 70 + i * 2, 160 + i);
    for (int i = 0; i < kHillSteps; ++i) p.colours[kHill + i] = Rgb(20 + i, 90 + i * 2, 30 + i / 2);
    for (int i = 0; i < kSunSteps; ++i) p.colours[kSun + i] = Rgb(255, 200 + i * 55 / 31, 60 + i * 4);
    p.colours[kLetters] = Rgb(255, 230, 90);
    p.colours[kShadow] = Rgb(60, 30, 10);
    p.colours[kFoot] = Rgb(120, 70, 30);
    p.colours[kCoat] = Rgb(40, 120, 60);
    p.colours[kFace] = Rgb(240, 190, 150);

    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) p.pixels[y * kWidth + x] = uint8_t(kSky + y * kSkySteps / kHeight);
    // The sun, brightest in the middle.
    for (int y = 20; y < 84; ++y)
        for (int x = 224; x < 288; ++x) {
            const int dx = x - 256, dy = y - 52, d2 = dx * dx + dy * dy;
            if (d2 < 28 * 28) Put(p, x, y, uint8_t(kSun + kSunSteps - 1 - d2 * kSunSteps / (28 * 28 + 1)));
        }
    // Two rolling hills, the nearer one darker at its foot.
    for (int x = 0; x < kWidth; ++x) {
        const int far_top = 130 + ((x * 7) % 40 < 20 ? (x * 7) % 40 : 40 - (x * 7) % 40) / 2;
        int near_top = 150 + ((x + 40) % 160 < 80 ? (x + 40) % 160 : 160 - (x + 40) % 160) / 4;
        for (int y = far_top; y < kHeight; ++y) Put(p, x, y, uint8_t(kHill + 40 + (y - far_top) / 4));
        for (int y = near_top; y < kHeight; ++y) Put(p, x, y, uint8_t(kHill + 30 - (y - near_top) * 30 / (kHeight - near_top + 1)));
    }
    // The hero, small on the near hill: big feet, green coat, round face.
    Fill(p, 66, 146, 76, 150, kFoot);
    Fill(p, 80, 146, 90, 150, kFoot);
    Fill(p, 70, 128, 86, 146, kCoat);
    for (int y = 112; y < 128; ++y)
        for (int x = 70; x < 86; ++x)
            if ((x - 78) * (x - 78) + (y - 120) * (y - 120) < 50) Put(p, x, y, kFace);
    Text(p, "PELL HOBBLEFOOT", 34, 2);
    Text(p, "2", 58, 4);
}

bool splash_shown = false;

} // namespace

void f_create_splash() {
    if (!app_info.splash_on) return;
    static SplashPicture picture;
    DrawPicture(picture);
    std::vector<uint32_t> rgb(kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i) rgb[static_cast<size_t>(i)] = picture.colours[picture.pixels[i]];
    // No failure is reported: the start-up goes on without a splash.
    splash_shown = HostCreateSplashWindow(app_info.splash_caption, rgb.data(), kWidth, kHeight);
}

void DestroySplash() {
    if (!app_info.splash_on || !splash_shown) return;
    HostDestroySplashWindow();
    splash_shown = false;
}

bool SplashWindowExists() { return splash_shown && HostSplashWindowExists(); }
