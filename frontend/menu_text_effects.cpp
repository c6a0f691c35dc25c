// Menu text transitions: during a menu frame the text routines' three letter
// blitters record the letters instead of drawing them; at the end of the
// frame the running effect moves them from their start positions to where
// the text routines wanted them, and draws each with a shadow.
#include <algorithm>
#include <cstring>

#include "frontend/frontend.h"
#include "platform/platform.h"
#include "render/render.h"

// Letters stay in motion across frames because slot k of letter_buffer takes the k-th letter's
// fresh home but keeps the x, y and speed of the frame before. StartMenuTextEffect allocates and
// resets; then a frame runs BeginTextRecording, the text routines and PlayMenuTextEffect, which
// restores the blitters, advances the effect and draws. EndMenuTextEffect frees the pool. Text
// must be recorded in the same order from frame to frame, or a letter inherits another one's
// motion. Effects 0 to 5 end by milliseconds, 6 by steps, 7 and 8 by ticks, and an ended effect
// draws the letters at home.
LetterRecord* letter_buffer = nullptr;
int32_t letter_count = 0;
int32_t text_effect_number = 0;
// The first automatic start gives effect 8.
int32_t text_effect_counter = 7;
uint8_t* text_blend_table = nullptr;

namespace {

constexpr int kEffectPool = 11;
constexpr uint32_t kLetterBufferSize = 64 * 1024;
// Record checks only the letter count, so this equality keeps the last record inside the allocated
// bytes.
static_assert(kLetterBufferSize == kMaxRecordedLetters * sizeof(LetterRecord));
// 16 blend fractions times 16 x 16 pairs of shades, one byte each.
constexpr uint32_t kBlendTableSize = 4096;
constexpr int32_t kLastEffect = 8;
// Puts last_tick ahead of the clock, so a first frame played within 10 ticks of the start sees a
// negative difference and advances by one tick.
constexpr int32_t kStartTickLead = 10;
constexpr int32_t kSpringReach = 1024;        // 16 pixels in 1/64 pixel
constexpr int32_t kShadowDrop = 4;
constexpr int32_t kScaledShadowDrop = 8;
constexpr int32_t kShadowRow = 36;
constexpr int32_t kNoShadowParameter = 512;
constexpr int32_t kLetterWorkSize = 2048;
constexpr uint8_t kEmptyNibblePair = 47;

// Records hold an index into this list: an image pointer does not fit a
// 32-bit field. Allocated with the letter buffer.
const uint8_t** letter_images = nullptr;

// The effect clock: whether the first frame ran, and its start (ms) or its
// accumulated ticks; effect 6's step counter.
bool effect_started = false;
uint32_t effect_start_ms = 0;
int32_t effect_ticks = 0;
int32_t effect_steps = 0;
uint32_t last_tick = 0;

// The mask wraps angles at 1024 steps a turn, so negative and large ones are valid; the cosine is
// the sine 256 steps ahead.
int32_t Sin(int32_t i) { return sine_table[i & 1023]; }
int32_t Cos(int32_t i) { return sine_table[(i + 256) & 1023]; }

// Writes image, home and parameter only; x, y and the speeds stay as the last frame left them. A
// letter past the limit, or one recorded without a buffer, is dropped and not drawn at all.
void Record(const uint8_t* image, int32_t x, int32_t y, int32_t parameter) {
    if (!letter_buffer || letter_count >= kMaxRecordedLetters) return;
    LetterRecord& r = letter_buffer[letter_count];
    letter_images[letter_count] = image;
    r.image = letter_count;
    r.home_x = x * 64;
    r.home_y = y * 64;
    r.parameter = parameter;
    ++letter_count;
}

const uint8_t* ImageOf(const LetterRecord& r) {
    return r.image >= 0 && r.image < letter_count ? letter_images[r.image] : nullptr;
}

// One damped step. From rest 640 units short of home, the speeds are 160, 240, 240 and 180, so the
// letter reaches home on the third step, overshoots and swings back. The clamp holds the pull from
// far away to 16 pixels a step. Integer division lets a letter stop up to 3 units off, which the
// final draw at home hides.
void SpringAxis(int32_t home, int32_t* current, int32_t* speed) {
    const int32_t distance = std::clamp(home - *current, -kSpringReach, kSpringReach);
    *speed = (3 * *speed + distance) / 4;
    *current += *speed;
}

void SpringStep() {
    for (int32_t k = 0; k < letter_count; ++k) {
        LetterRecord& r = letter_buffer[k];
        SpringAxis(r.home_x, &r.x, &r.speed_x);
        SpringAxis(r.home_y, &r.y, &r.speed_y);
    }
}

// The parameter alone tells which blitter recorded the letter: RecordLetterColourMapped added
// kColourMappedLetter to its row, and that is taken off again here.
void DrawLetter(const uint8_t* image, int32_t x, int32_t y, int32_t parameter) {
    if (parameter >= kColourMappedLetter) sprite_blitters[kBlitColourMapped](image, x, y, parameter - kColourMappedLetter);
    else if (parameter != 0) sprite_blitters[kBlitColourOffset](image, x, y, parameter);
    else sprite_blitters[kBlitPlain](image, x, y, 0);
}

// All shadows first, then all letters, at current / unit (toward zero).
void DrawLetters(int32_t unit, bool at_home) {
    // With a single pass, a letter's shadow would darken neighbours already drawn.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t k = 0; k < letter_count; ++k) {
            const LetterRecord& r = letter_buffer[k];
            const uint8_t* image = ImageOf(r);
            if (!image) continue;
            const int32_t x = (at_home ? r.home_x : r.x) / (at_home ? 64 : unit);
            const int32_t y = (at_home ? r.home_y : r.y) / (at_home ? 64 : unit);
            if (pass == 0) sprite_blitters[kBlitShadow](image, x, y + kShadowDrop, 0);
            else DrawLetter(image, x, y, r.parameter);
        }
    }
}

uint32_t Draw() { return RandomDraw(); }

// Runs on the first played frame, not in StartMenuTextEffect, because start positions and speeds
// derive from recorded homes. Effect 1 computes x and y from home each frame, and effects 7 and 8
// do not use them, so those have no case here.
void StartEffect(int32_t effect) {
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    switch (effect) {
    case 0: {
        // The text starts squeezed to a quarter of its distances, either at the top left corner or
        // moved a whole screen down, right or both.
        const int32_t y_offset = (Draw() & 1) == 0 ? H * 64 : 0;
        const int32_t x_offset = (Draw() & 1) == 0 ? W * 64 : 0;
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            r.x = x_offset + r.home_x / 4;
            r.y = y_offset + r.home_y / 4;
            r.speed_x = r.speed_y = 0;
        }
        break;
    }
    case 2:
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            r.x = W * 32;
            r.y = H * 32;
            // The speed is the whole way home, so the first spring step covers about three
            // quarters of it.
            r.speed_x = r.home_x - r.x;
            r.speed_y = r.home_y - r.y;
        }
        break;
    case 3: {
        // Factor 2 starts letters twice as far from the top left corner; -1 mirrors them beyond
        // the screen edge. Each axis draws its own factor.
        const int32_t mx = (Draw() & 15) < 7 ? 2 : -1;
        const int32_t my = (Draw() & 15) < 7 ? 2 : -1;
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            r.x = r.home_x * mx;
            r.y = r.home_y * my;
            r.speed_x = (r.home_x - r.x) / 3;
            r.speed_y = (r.home_y - r.y) / 3;
        }
        break;
    }
    case 4:
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            // A random 1/64 of the screen width, already in 1/64 pixel: 32 gives the middle.
            r.x = W * static_cast<int32_t>(Draw() & 63);
            r.y = H * static_cast<int32_t>(Draw() & 63);
            r.speed_x = static_cast<int32_t>(Draw() & 0x7FF) - 0x3FF;
            r.speed_y = static_cast<int32_t>(Draw() & 0x7FF) - 0x3FF;
        }
        break;
    case 5:
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            r.x = r.home_x;
            r.y = r.home_y;
            r.speed_x = static_cast<int32_t>(Draw() & 0x7FF) - 0x3FF;
            r.speed_y = static_cast<int32_t>(Draw() & 0x7FF) - 0x3FF;
        }
        for (int32_t k = 0; k < letter_count; ++k) {
            // About one letter in eight trades places with a partner. Fewer than two letters must
            // be skipped, as the remainder below would divide by zero for a single one.
            if ((Draw() & 7) != 7 || letter_count < 2) continue;
            const int32_t partner = static_cast<int32_t>((Draw() & 0x7FFF) % uint32_t(letter_count - 1));
            LetterRecord &a = letter_buffer[k], &b = letter_buffer[partner];
            std::swap(a.x, b.x);
            std::swap(a.y, b.y);
            a.speed_x = static_cast<int32_t>(Draw() & 0x1FFF) - 0xFFF;
            a.speed_y = static_cast<int32_t>(Draw() & 0x1FFF) - 0xFFF;
            b.speed_x = static_cast<int32_t>(Draw() & 0x1FFF) - 0xFFF;
            b.speed_y = static_cast<int32_t>(Draw() & 0x1FFF) - 0xFFF;
        }
        break;
    case 6:
        // 1/4096 pixel until the throw ends.
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            r.x = (W / 2) * 4096;
            r.y = (H + static_cast<int32_t>(Draw() & 0xFF) * 4) * 4096;
            // The shift spreads the way home over the 32 steps of the throw.
            r.speed_x = (r.home_x * 64 - r.x) >> 5;
            // Aims 768 pixels above home. RunThrow's fall adds 0x1800 after each move, which over
            // 32 steps sums to 496 * 0x1800, or 744 pixels, so the throw ends about 24 pixels
            // above home.
            r.speed_y = (r.home_y * 64 - r.y - 0x300000) >> 5;
        }
        break;
    default: break;
    }
}

// Effects 0 to 5: true once the effect has ended.
bool RunTimedEffect(int32_t effect, int32_t d) {
    const uint32_t t = f_ms_since_start() - effect_start_ms;
    switch (effect) {
    case 1: {
        if (t > 1024) return true;
        const int32_t W = render_target.wSrc, H = render_target.hSrc;
        const int32_t ti = static_cast<int32_t>(t);
        // The angle grows with the square of time, so the spin speeds up: 512 ms gives 1024, one
        // full turn, and 1024 ms gives 4096, four turns. The factor ti / 1024 below grows the text
        // from nothing at the same time, so it ends upright and at full size.
        const int32_t angle = ti * ti / 256;
        const int32_t C = ti * Cos(angle) / 1024, S = ti * Sin(angle) / 1024;
        for (int32_t k = 0; k < letter_count; ++k) {
            LetterRecord& r = letter_buffer[k];
            const int64_t kx = r.home_x / 64 - W / 2, ky = r.home_y / 64 - H / 2;
            r.x = static_cast<int32_t>((kx * C + ky * S) / 65536 + W / 2) * 64;
            r.y = static_cast<int32_t>((ky * C - kx * S) / 65536 + H / 2) * 64;
        }
        DrawLetters(64, false);
        return false;
    }
    case 5:
        if (t >= 93 * 16) return true;
        // For the first 768 ms the letters stand still, the swapped ones in each other's places;
        // then the springs sort them out.
        if (t >= 48 * 16)
            for (int32_t i = 0; i < d; ++i) SpringStep();
        break;
    default:
        if (t >= 65 * 16) return true;
        // One step per tick, not per frame, keeps the speed of the motion independent of the frame
        // rate.
        for (int32_t i = 0; i < d; ++i) SpringStep();
        break;
    }
    DrawLetters(64, false);
    return false;
}

bool RunThrow(int32_t d) {
    if (effect_steps < 32) {
        for (int32_t i = 0; i < d && effect_steps < 32; ++i) {
            for (int32_t k = 0; k < letter_count; ++k) {
                LetterRecord& r = letter_buffer[k];
                r.x += r.speed_x;
                r.y += r.speed_y;
                r.speed_y += 0x1800;
            }
            // The last throw step changes units from 1/4096 to 1/64 pixel, which SpringStep
            // expects. The speed becomes the remaining offset, pointing away from home: 24 pixels
            // above gives -1536, so the letter bounces up before it settles. Ticks left over in
            // this frame are dropped.
            if (++effect_steps == 32) {
                for (int32_t k = 0; k < letter_count; ++k) {
                    LetterRecord& r = letter_buffer[k];
                    r.speed_x = (r.x - r.home_x * 64) / 64;
                    r.speed_y = (r.y - r.home_y * 64) / 64;
                    r.x /= 64;
                    r.y /= 64;
                }
                DrawLetters(64, false);
                return false;
            }
        }
        DrawLetters(4096, false);
        return false;
    }
    // Steps 32 to 71 are spring steps, one per frame whatever the tick count, so this part lasts
    // 40 frames.
    if (effect_steps > 71) return true;
    SpringStep();
    ++effect_steps;
    DrawLetters(64, false);
    return false;
}

bool RunZoom(int32_t effect, int32_t d) {
    effect_ticks += d;
    // J is the zoom with 0x10000 as actual size. Effect 7 shrinks from nearly 16 times, reaching
    // actual size at tick 60; effect 8 grows from zero and reaches it at tick 64.
    const int64_t J = effect == 7 ? int64_t(64 - effect_ticks) * 0x4000 : int64_t(effect_ticks) * 0x400;
    if (effect == 7 ? J <= 0xFFFE : J >= 0x10000) return true;
    const int64_t W = render_target.wSrc, H = render_target.hSrc;
    for (int32_t k = 0; k < letter_count; ++k) {
        const LetterRecord& r = letter_buffer[k];
        const uint8_t* image = ImageOf(r);
        if (!image) continue;
        const int64_t x = W / 2 + J * (r.home_x / 64 - W / 2) / 65536;
        const int64_t y = H / 2 + J * (r.home_y / 64 - H / 2) / 65536;
        // The zoom is passed with 256 as actual size. In effect 8 it is 4 per tick, so
        // DrawScaledLetter shows nothing before tick 13.
        DrawScaledLetter(image, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(J / 256),
                         r.parameter);
    }
    return false;
}

} // namespace

// An argument of 0 asks for the next effect in rotation, so effect 0 itself comes up in its turn
// or through a negative argument. The counter survives EndMenuTextEffect, which lets successive
// screens show different effects.
void StartMenuTextEffect(int32_t effect) {
    if (effect == 0) {
        text_effect_counter += 1;
        if (text_effect_counter > kLastEffect) text_effect_counter = 0;
        effect = text_effect_counter;
    }
    text_effect_number = std::clamp(effect, 0, kLastEffect);
    if (!letter_buffer) {
        letter_buffer = static_cast<LetterRecord*>(memPoolAlloc(kEffectPool, kLetterBufferSize));
        letter_images = static_cast<const uint8_t**>(
            memPoolAlloc(kEffectPool, kMaxRecordedLetters * sizeof(const uint8_t*)));
        // The two arrays are used together, so a missing image list also disables the record
        // buffer, the one pointer the other functions test.
        if (!letter_images) letter_buffer = nullptr;
    }
    letter_count = 0;
    effect_started = false;
    effect_start_ms = 0;
    effect_ticks = effect_steps = 0;
    last_tick = f_get_timer_ticks() + kStartTickLead;
    if (text_effect_number >= 7 && !text_blend_table) BuildTextBlendTable();
}

void EndMenuTextEffect() {
    // Buffer, image list and blend table all come from this pool, so their pointers must be
    // cleared together; the next start allocates them anew.
    memPoolFree(kEffectPool);
    letter_buffer = nullptr;
    letter_images = nullptr;
    letter_count = 0;
    text_blend_table = nullptr;
    effect_started = false;
    effect_start_ms = 0;
    effect_ticks = effect_steps = 0;
}

// From here until PlayMenuTextEffect these three blitters only record. Leaving that call out would
// keep later text off the screen.
void BeginTextRecording() {
    letter_count = 0;
    sprite_blitters[kBlitPlain] = RecordLetterPlain;
    sprite_blitters[kBlitColourOffset] = RecordLetterColourOffset;
    sprite_blitters[kBlitColourMapped] = RecordLetterColourMapped;
}

void RecordLetterPlain(const uint8_t* image, int32_t x, int32_t y, int32_t) { Record(image, x, y, 0); }
void RecordLetterColourOffset(const uint8_t* image, int32_t x, int32_t y, int32_t offset) {
    Record(image, x, y, offset);
}
void RecordLetterColourMapped(const uint8_t* image, int32_t x, int32_t y, int32_t row) {
    Record(image, x, y, row + kColourMappedLetter);
}

void PlayMenuTextEffect() {
    // Must come before any drawing: DrawLetter uses the same table entries, which would otherwise
    // record the letters again.
    SelectSpriteBlitters(bits_per_pixel);
    const uint32_t now = f_get_timer_ticks();
    int32_t d = static_cast<int32_t>(now - last_tick);
    // A negative difference counts as one tick, and one above 1 loses a tick: 5 becomes 4, while 0
    // and 1 stay.
    if (d < 0) d = 1;
    else if (d > 1) d -= 1;
    last_tick = now;
    if (!letter_buffer) {
        letter_count = 0;
        return;
    }
    const int32_t effect = text_effect_number;
    if (!effect_started) {
        effect_started = true;
        effect_start_ms = f_ms_since_start();
        StartEffect(effect);
    }
    bool settled = false;
    // Without a blend table the zoom effects count as settled at once, so the text still appears.
    if (effect <= 5) settled = RunTimedEffect(effect, d);
    else if (effect == 6) settled = RunThrow(d);
    else settled = !text_blend_table || RunZoom(effect, d);
    if (settled) DrawLetters(64, true);
    letter_count = 0;
}

void BuildTextBlendTable() {
    if (!text_blend_table) text_blend_table = static_cast<uint8_t*>(memPoolAlloc(kEffectPool, kBlendTableSize));
    if (!text_blend_table) return;
    // Entry k, j, i lies k sixteenths of the way from shade i to shade j. For i = 2, j = 10, k =
    // 8, entry 2210 holds 2 + 8 * 8 / 16 = 6.
    for (int32_t k = 0; k < 16; ++k)
        for (int32_t j = 0; j < 16; ++j)
            for (int32_t i = 0; i < 16; ++i) text_blend_table[k * 256 + j * 16 + i] = static_cast<uint8_t>(i + (j - i) * k / 16);
}

// Draws one letter enlarged or reduced, blending four neighbouring source pixels for each screen
// pixel. Letter and shadow are written in one pass from top to bottom, so the letter's lower rows
// cover its own shadow.
void DrawScaledLetter(const uint8_t* image, int32_t x, int32_t y, int32_t zoom, int32_t parameter) {
    if (!image || !text_blend_table || zoom <= 49) return;
    const int32_t w = SpriteImageWidth(image);
    const int32_t rows = SpriteImageHeight(image);
    // Blending reads the row below as well, so the last row serves only as a lower neighbour, and
    // a one-row image draws nothing.
    const int32_t h = rows - 1;
    const int64_t sw = int64_t(zoom) * w / 256, sh = int64_t(zoom) * h / 256;
    if (sw <= 0 || sh <= 0) return;
    // The work area holds the letter and the nibble pairs' spill.
    if (4 * (int64_t(w) * rows / 4 + 1) + 1 > kLetterWorkSize) return;
    const int64_t W = render_target.wSrc, H = render_target.hSrc;
    if (!render_target.pixels || x >= W || y >= H || x + sw <= 0 || y + sh <= 0) return;
    uint8_t work[kLetterWorkSize];
    memset(work, kEmptyNibblePair, sizeof work);
    UnpackRleImageNibblePairs(image, work);
    // Source pixels per screen pixel in 16.16. A width of 10 at zoom 512 covers 20 pixels with
    // step 0x8000; the fourth, at 0x18000, takes column 1 with fraction 8 of 16.
    const int64_t step_x = (int64_t(w) << 16) / sw, step_y = (int64_t(h) << 16) / sh;
    // Only the drawn range is clipped; sampling still counts from x and y, so a letter partly off
    // screen keeps its shape.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + sw, W);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + sh, H);
    // Blended values from the limit up are transparent.
    const int32_t limit = parameter == kNoShadowParameter ? 15 : 14;
    const bool shadow = parameter != kNoShadowParameter;
    const uint8_t* table = text_blend_table;
    for (int64_t ty = y0; ty < y1; ++ty) {
        const int64_t sy = (ty - y) * step_y;
        const int64_t source_row = std::min<int64_t>(sy >> 16, h - 1);
        const uint8_t* upper = work + source_row * w;
        const uint8_t* lower = upper + w;
        const int32_t fy = static_cast<int32_t>(sy >> 12) & 15;
        uint8_t* row = render_target.pixels + ty * render_target.pitch;
        // Null when the shadow would fall below the picture.
        uint8_t* shadow_row = ty + kScaledShadowDrop < H ? row + kScaledShadowDrop * render_target.pitch : nullptr;
        for (int64_t tx = x0; tx < x1; ++tx) {
            const int64_t sx = (tx - x) * step_x;
            const int64_t column = std::min<int64_t>(sx >> 16, w - 1);
            const int32_t fx = static_cast<int32_t>(sx >> 12) & 15;
            // A work byte holds a pixel in its low nibble and the one to its right in the high
            // nibble, just the pair index the table needs. The first two lookups blend across, the
            // third blends those results down.
            const int32_t a = table[fx * 256 + upper[column]];
            const int32_t b = table[fx * 256 + lower[column]];
            const int32_t v = table[fy * 256 + b * 16 + a];
            if (v >= limit) continue;
            int32_t index;
            // Colour-mapped letters lose their row here and share one range at half the shade
            // steps.
            if (parameter == kNoShadowParameter) index = 48 - v;
            else if (parameter >= kColourMappedLetter) index = v / 2 + 0x28;
            else if (bits_per_pixel != 8 && parameter == 0) index = v + 0x22;
            else index = v + parameter + 0x21;
            if (bits_per_pixel == 8) {
                row[tx] = static_cast<uint8_t>(index);
                if (shadow && shadow_row) shadow_row[tx] = brightness_table[kShadowRow][shadow_row[tx]];
            } else {
                reinterpret_cast<uint16_t*>(row)[tx] = palette16[index & 255];
                if (shadow && shadow_row) {
                    // Halves the colour channels together; the mask removes bits shifted into a
                    // neighbouring channel.
                    uint16_t& p = reinterpret_cast<uint16_t*>(shadow_row)[tx];
                    p = static_cast<uint16_t>((p >> 1) & half_mask);
                }
            }
        }
    }
}
