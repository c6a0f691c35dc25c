// The logo screen's ball drawing: pre-shaded round sprites resampled from the
// sphere maps of "Balls.Dump" (one per size and light direction, cached),
// merged row by row through a 16-bit depth row in which every sprite pixel
// carries the bulge of a sphere; and the inspect overlay of the debug key I.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"

// Draws the logo's balls over the picture already in the render target, one screen row at a time.
// ReadBallsDump checks the map data and records where its parts lie; BuildLogoBallSprite resamples
// them into a shaded sprite and a bulge map. DrawLogoBalls takes the balls starting on each row
// from logo_sort_list, Activate turns them into entries of the active list, and DrawActiveRow
// merges those entries by depth. The dump, the sprite cache and the frame's sort list and row
// counts must be ready before drawing.
uint8_t logo_inspect = 0;

BallsDump logo_balls_dump;
// Indexed by LogoSpriteKey; a null place means that sprite has not been built yet.
uint8_t** logo_sprite_cache = nullptr;
// One map per size, since the bulge does not depend on the light.
uint8_t* logo_bulge_maps[kLogoSpriteSizes];

namespace {

// Places in the dump's offset table: the height map at 0, 64 shading maps from 1, 128 span tables
// from 65, and the shade tables from 193.
constexpr uint32_t kHeightMapValue = 0;
constexpr uint32_t kFirstShadingMap = 1;
constexpr uint32_t kFirstSpanTable = 65;
constexpr uint32_t kFirstShadeTable = 193;

// Built byte by byte, so neither alignment nor the machine's byte order matters. The cast keeps
// the top byte from being shifted into a sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The result is false in every case, so a check can report and give up in one return statement. A
// null or empty error buffer just drops the text.
bool Fail(char* error, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool Fail(char* error, size_t size, const char* format, ...) {
    if (error && size) {
        va_list args;
        va_start(args, format);
        vsnprintf(error, size, format, args);
        va_end(args);
    }
    return false;
}

// Height map sample i (16.16), read unaligned.
int32_t Height(uint32_t i) { return static_cast<int32_t>(Le32(logo_balls_dump.height_map + 4 * i)); }

constexpr int32_t kMaxActive = static_cast<int32_t>(kLogoMaxBalls);
// Only the first active_count entries are valid. Their order changes as balls end, which is fine
// because depth decides what is in front.
ActiveBallSpan active[kMaxActive];
int32_t active_count = 0;
uint8_t row_buffer[kLogoMaxWidth];
uint16_t depth_row[kLogoMaxWidth];

// Moves the entry's three pointers past one row of its span table.
void SkipRow(ActiveBallSpan& a) {
    // A span is a pair of first column and length. Sprite and bulge bytes are packed without the
    // gaps beside the spans, so both move by the length alone.
    const uint8_t length = a.spans[1];
    a.spans += 2;
    a.bulge += length;
    a.sprite += length;
}

// A ball that cannot be drawn is skipped without an entry; DrawLogoBalls notices this by the
// unchanged active_count.
void Activate(int32_t place, int32_t light_x) {
    const LogoBall& b = logo_balls[logo_sort_list[place]];
    const int32_t n = b.screen_diameter;
    if (n < 1 || n >= kLogoSpriteSizes || active_count >= kMaxActive) return;
    const int64_t dx = std::clamp<int64_t>(int64_t{b.left} - light_x, INT32_MIN, INT32_MAX);
    const int32_t key = LogoSpriteKey(n, static_cast<int32_t>(dx));
    // Sprites are built on first use. The build also makes the size's bulge map, so that map can
    // be tested only afterwards.
    const uint8_t* sprite = logo_sprite_cache[key] ? logo_sprite_cache[key] : BuildLogoBallSprite(key);
    if (!sprite || !logo_bulge_maps[n]) return;
    ActiveBallSpan& a = active[active_count++];
    a.x = b.left;
    a.colour_base = b.colour_base;
    a.rows_left = static_cast<uint8_t>(n);
    a.visible_width = static_cast<uint8_t>(n);
    a.columns_cut = 0;
    a.depth_key = b.depth_key;
    a.spans = logo_balls_dump.spans[n];
    a.bulge = logo_bulge_maps[n];
    a.sprite = sprite;
    // A ball of size 20 at left = -5 keeps 15 visible columns, remembers 5 cut ones and is placed
    // at column 0.
    if (a.x < 0) {
        a.visible_width = static_cast<uint8_t>(n + a.x);
        a.columns_cut = static_cast<uint8_t>(-a.x);
        a.x = 0;
    }
    if (a.x + a.visible_width > logo_frame_width) a.visible_width = static_cast<uint8_t>(logo_frame_width - a.x);
}

// One row of every active ball into the row buffer; entries that end leave
// the list, the last one taking their place and being drawn next.
void DrawActiveRow() {
    for (int32_t i = 0; i < active_count;) {
        ActiveBallSpan& a = active[i];
        // With 5 columns cut, a span from column 2 of length 16 begins at -3: three pixels are
        // skipped in both maps and 13 are drawn from column 0.
        int32_t x0 = a.spans[0] - a.columns_cut, length = a.spans[1];
        const uint8_t* bulge = a.bulge;
        const uint8_t* sprite = a.sprite;
        // The entry moves on by the whole span before clipping; the local pointers still refer to
        // this row.
        SkipRow(a);
        if (x0 < 0) {
            length += x0;
            bulge -= x0;
            sprite -= x0;
            x0 = 0;
        }
        // Can be zero or negative when the span lies right of the visible part; the loop then
        // draws nothing.
        const int32_t pixels = std::min(length, a.visible_width - x0);
        const int32_t at = a.x + x0;
        for (int32_t k = 0; k < pixels; ++k) {
            // A bulge larger than the key wraps far away and is never drawn.
            const uint32_t d = uint32_t{a.depth_key} - bulge[k];
            // The smaller value is in front: key 1000 with bulge 40 gives 960 and covers key 980
            // with bulge 10, which gives 970. On a tie the pixel drawn first stays.
            if (d < depth_row[at + k]) {
                depth_row[at + k] = static_cast<uint16_t>(d);
                // The sprite holds only a shade; adding the base moves it into the ball's own
                // colours, so balls of different colours share sprites.
                row_buffer[at + k] = static_cast<uint8_t>(sprite[k] + a.colour_base);
            }
        }
        if (--a.rows_left == 0) a = active[--active_count];
        else ++i;
    }
}

// The light flickers as a small block; the floor's corners are labelled with
// their world positions.
void DrawInspectOverlay() {
    const int32_t w = logo_frame_width, h = logo_frame_height;
    const float lx = logo_light.screen_x, ly = logo_light.screen_y;
    // The margin of 3 leaves room for the whole block. Testing the floats before truncating them
    // also turns away values that are not numbers.
    if (lx >= 0 && lx < static_cast<float>(w - 3) && ly >= 0 && ly < static_cast<float>(h - 3)) {
        const uint8_t colour = static_cast<uint8_t>(RandomDraw());
        const int32_t x = LogoTrunc(lx), y = LogoTrunc(ly);
        for (int32_t row = 0; row < 3; ++row)
            memset(render_target.pixels + ptrdiff_t(y + row) * render_target.pitch + x, colour, 3);
    }
    if (!logo_floor) return;
    for (int32_t i = 0; i < logo_floor->vertex_count; ++i) {
        const LogoVertex& v = *logo_floor->vertices[i];
        if (!(v.screen_x >= 10 && v.screen_x <= 500 && v.screen_y >= 10 && v.screen_y <= 440)) continue;
        char text[48];
        const int length = snprintf(text, sizeof text, "%d, %d, %d", LogoTrunc(v.x), LogoTrunc(v.y), LogoTrunc(v.z));
        const int32_t x = LogoTrunc(v.screen_x), y = LogoTrunc(v.screen_y);
        // Allows 6 columns per character, less the last gap, and 7 rows; a label that would cross
        // the edge is left out whole.
        if (length <= 0 || x + 6 * length - 1 > w || y + 7 > h) continue;
        DrawDebugDigits(x, y, text, 255);
    }
}

} // namespace

// Fills out only after every check has passed. The stored pointers lead into data, which must
// therefore stay in memory as long as the dump is used.
bool ReadBallsDump(const uint8_t* data, uint32_t size, BallsDump* out, char* error, size_t error_size) {
    if (!data || size < kBallsDumpHeaderValues * 4)
        return Fail(error, error_size, "%u bytes, shorter than its header", size);
    BallsDump dump{};
    for (uint32_t i = 0; i < kBallsDumpOffsets; ++i) dump.offsets[i] = Le32(data + 4 * i);
    for (int32_t n = 0; n < kLogoSpriteSizes; ++n) dump.byte_counts[n] = Le32(data + 4 * (kBallsDumpOffsets + n));
    // Summed in 64 bits, so an offset near the 32-bit limit cannot wrap round and seem to fit.
    const auto inside = [size](uint32_t offset, uint64_t bytes) { return uint64_t{offset} + bytes <= size; };

    if (!inside(dump.offsets[kHeightMapValue], uint64_t{kLogoMapSamples} * 4))
        return Fail(error, error_size, "the height map at %u runs past the end", dump.offsets[kHeightMapValue]);
    dump.height_map = data + dump.offsets[kHeightMapValue];
    for (int32_t l = 0; l < kLogoLightIndexes; ++l) {
        const uint32_t offset = dump.offsets[kFirstShadingMap + l];
        if (!inside(offset, kLogoMapSamples))
            return Fail(error, error_size, "shading map %d at %u runs past the end", l, offset);
        dump.shading_maps[l] = data + offset;
    }
    for (int32_t n = 0; n < kLogoSpriteSizes; ++n) {
        const uint32_t offset = dump.offsets[kFirstSpanTable + n];
        if (!inside(offset, 2 * uint64_t(n)))
            return Fail(error, error_size, "the spans of size %d at %u run past the end", n, offset);
        const uint8_t* spans = data + offset;
        uint32_t pixels = 0;
        for (int32_t j = 0; j < n; ++j) {
            // A span leaving its square would read the maps outside their rows.
            if (spans[2 * j] + spans[2 * j + 1] > n)
                return Fail(error, error_size, "size %d, row %d: a span of %u from column %u is wider than the size",
                            n, j, spans[2 * j + 1], spans[2 * j]);
            pixels += spans[2 * j + 1];
        }
        // BuildLogoBallSprite allocates this byte count but writes one byte per span pixel, so a
        // mismatch would overrun the sprite.
        if (pixels != dump.byte_counts[n])
            return Fail(error, error_size, "size %d: a byte count of %u for spans of %u pixels", n,
                        dump.byte_counts[n], pixels);
        dump.spans[n] = spans;
        const uint32_t shades = dump.offsets[kFirstShadeTable + n];
        if (!inside(shades, pixels))
            return Fail(error, error_size, "the shadow of size %d at %u runs past the end", n, shades);
        dump.shades[n] = data + shades;
    }
    *out = dump;
    return true;
}

// Shifts dx from -w..w to 0..2w and divides it into light rows 0 to 63. With a width of 640 and a
// divisor of 20, dx = 0 gives row 32; size 50 then has the key 32 * 128 + 50 = 4146. A divisor
// below 1 counts as 1.
int32_t LogoSpriteKey(int32_t size, int32_t dx) {
    size = std::clamp(size, 1, kLogoSpriteSizes - 1);
    const int64_t w = logo_frame_width;
    const int64_t x = std::clamp<int64_t>(int64_t{dx} + w, 0, 2 * w);
    const int32_t row = static_cast<int32_t>(std::min<int64_t>(x / std::max(logo_shade_divisor, 1), 63));
    return row * kLogoSpriteSizes + size;
}

uint8_t* BuildLogoBallSprite(int32_t key) {
    // Undoes LogoSpriteKey: the low seven bits are the size and the rest the light, so 4146 gives
    // 50 and 32.
    const int32_t n = key & (kLogoSpriteSizes - 1), light = key >> 7;
    if (key < 0 || key >= kLogoSpriteCacheSize || n == 0 || !logo_sprite_cache || !logo_balls_dump.spans[n])
        return nullptr;
    const uint32_t count = logo_balls_dump.byte_counts[n];
    auto* sprite = static_cast<uint8_t*>(memPoolAlloc(14, std::max<uint32_t>(count, 1)));
    if (!sprite) return nullptr;
    logo_sprite_cache[key] = sprite;
    uint8_t* bulge = nullptr;
    // Stays null when the size already has its map or the allocation fails, and the height work
    // below is then skipped.
    if (!logo_bulge_maps[n]) bulge = logo_bulge_maps[n] = static_cast<uint8_t*>(memPoolAlloc(14, std::max<uint32_t>(count, 1)));

    const uint8_t* spans = logo_balls_dump.spans[n];
    const uint8_t* M = logo_balls_dump.shading_maps[light];
    // 4194304 is 64 in 16.16, so a step is 64 map samples divided by the size. Size 32 steps by
    // 2.0 and starts at 1.0, the middle of its first step.
    const int32_t step = 4194304 / n, half = step / 2;
    uint32_t at = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t v = half + j * step, vi = v >> 16, vf = v & 0xFFFF;
        const int32_t first = spans[2 * j], length = spans[2 * j + 1];
        int32_t u = first * step + half;
        for (int32_t k = 0; k < length; ++k, ++at, u += step) {
            const int32_t ui = u >> 16;
            // i0 and i0 + 1 are neighbours in one map row, i1 and i1 + 1 those below; the
            // fractions of u and v blend the four.
            const uint32_t i0 = uint32_t(vi) * kLogoMapSide + uint32_t(ui), i1 = i0 + kLogoMapSide;
            if (bulge) {
                // The heights are the file's: their arithmetic wraps as a 32-bit machine's did.
                const int32_t uf = (u & 0xFFFF) >> 8;
                // Fraction and difference each give up 8 bits before they are multiplied, so the
                // product is in 16.16 again.
                const int32_t top = WrapAdd(Height(i0), WrapMul(uf, WrapSub(Height(i0 + 1), Height(i0)) / 256));
                const int32_t bottom = WrapAdd(Height(i1), WrapMul(uf, WrapSub(Height(i1 + 1), Height(i1)) / 256));
                const int32_t h = WrapAdd(top, WrapMul(vf >> 8, WrapSub(bottom, top) / 256));
                // Twice the size times the height, rounded: size 20 at a height of 0.5 (32768)
                // gives a bulge of 20.
                bulge[at] = static_cast<uint8_t>(WrapAdd(WrapMul(WrapMul(n, h), 4) / 2, 32768) >> 16);
            }
            const int32_t uf = u & 0xFFFF;
            const int32_t top = (M[i0 + 1] - M[i0]) * uf + M[i0] * 65536;
            const int32_t bottom = (M[i1 + 1] - M[i1]) * uf + M[i1] * 65536;
            const int32_t value = top + (vf >> 8) * ((bottom - top) / 256);
            // Scales a map value of 0 to 255 down to a shade of 0 to 30: 255 becomes 30 and 128
            // becomes 15.
            sprite[at] = static_cast<uint8_t>((value * 31) >> 24);
        }
    }
    return sprite;
}

// Builds the small sizes for every light ahead of time; larger ones wait until Activate needs
// them.
void PrebuildLogoBallSprites() {
    for (int32_t size = 1; size <= kLogoPrebuiltSizes; ++size)
        for (int32_t light = 0; light < kLogoLightIndexes; ++light) BuildLogoBallSprite(light * kLogoSpriteSizes + size);
}

void DrawLogoBalls() {
    const int32_t w = logo_frame_width, h = logo_frame_height;
    if (!render_target.pixels || w <= 0 || h <= 0) return;
    if (logo_balls && logo_sprite_cache && logo_balls_dump.spans[1]) {
        const int32_t light_x = LogoTrunc(logo_light.screen_x);
        active_count = 0;
        // Row 0's range can hold balls that begin above the frame, so it is handled apart from the
        // other rows.
        for (int32_t place = logo_row_counts[0]; place < logo_row_counts[1]; ++place) {
            const int32_t before = active_count;
            Activate(place, light_x);
            const int32_t top = logo_balls[logo_sort_list[place]].top;
            if (active_count == before || top >= 0) continue;
            // Only the rows inside the frame are drawn.
            ActiveBallSpan& a = active[active_count - 1];
            // At top = -5 a ball of size 20 has five rows skipped and 15 left. Its pointers must
            // pass those rows, or the ball would begin with its upper edge.
            for (int32_t skip = 0; skip < -top; ++skip) SkipRow(a);
            a.rows_left = static_cast<uint8_t>(a.rows_left + top);
        }
        for (int32_t y = 0; y < h; ++y) {
            if (y > 0)
                for (int32_t place = logo_row_counts[y]; place < logo_row_counts[y + 1]; ++place) Activate(place, light_x);
            if (active_count == 0) continue;
            uint8_t* row = render_target.pixels + ptrdiff_t(y) * render_target.pitch;
            // Starting from the frame's own pixels keeps the background wherever no ball covers
            // it.
            memcpy(row_buffer, row, size_t(w));
            // Depth is only compared within a row, so one row of values, reset to the farthest, is
            // enough.
            std::fill_n(depth_row, w, uint16_t{0xFFFF});
            DrawActiveRow();
            memcpy(row, row_buffer, size_t(w));
        }
    }
    // Drawn last, so the balls do not cover it.
    if (logo_inspect) DrawInspectOverlay();
}
