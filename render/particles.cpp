// Sparks, smoke and fire dots, pixel debris, tile fragments, floating scores
// and snowflakes: one fixed pool for every view, moved once per tick and drawn
// straight into the view after the main layer's sprites.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/display/display.h"
#include "platform/display/render_target.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/colour_tables16.h"
#include "render/image_unpack.h"
#include "render/palette.h"
#include "render/particles.h"
#include "render/section_cache.h"
#include "render/shield_effects.h"
#include "render/sine_table.h"
#include "render/sprite_list_draw.h"
#include "render/text_draw.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "resources/sprite_image.h"

// Zero-filled at start, and type 0 is kParticleFree, so the whole pool begins empty. A particle
// stays in the same record for its whole life, and MoveSnowflake relies on that by deriving a
// flake's sway from its index.
Particle particles[kParticleCount];
// May reach kParticleCount once the last record is claimed. The next search then finds nothing,
// drops that spawn and starts again from 0.
int32_t particle_search_start = 0;
int32_t particles_drawn = 0;

namespace {

constexpr int32_t kMaxScore = 99999999; // eight digits and the NUL fill the text bytes

int32_t Neg(int32_t a) { return WrapSub(0, a); }
// Negates in unsigned arithmetic, so the lowest int32_t gives 2147483648, which a signed result
// could not hold.
uint32_t Magnitude(int32_t v) { return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v); }
// A whole-pixel position as 16.16.
int32_t FromPixels(int32_t p) { return static_cast<int32_t>(static_cast<uint32_t>(p) << 16); }
// 0..32767, which as a 16.16 speed is just under half a pixel per tick. Callers double or
// quadruple it for wider ranges.
int32_t Random15() { return static_cast<int32_t>(RandomDraw() & 0x7FFF); }

// The run-time library's generator: 15-bit results. Exploding frames pick
// their pixels with it, apart from the game's random table.
uint32_t runtime_rand_state = 1;
// Returns bits 16..30 of the state and relies on unsigned wrap-around. From the initial state 1
// the next state is 1103527590, so the first result is 16838.
uint32_t RuntimeRand() {
    runtime_rand_state = runtime_rand_state * 1103515245u + 12345u;
    return (runtime_rand_state >> 16) & 0x7FFF;
}
// A pixel index below count; images of more than 32768 pixels take two draws
// so their lower part can burst too.
uint32_t PickPixel(uint32_t count) {
    // Two draws join into a 30-bit number. The count must not be 0 because of the remainder below;
    // ExplodeFrameAt returns before this for an empty image.
    const uint32_t r = count > 0x8000 ? RuntimeRand() << 15 | RuntimeRand() : RuntimeRand();
    return r % count;
}

bool UnderWater(const ParticleWorld& w, int32_t y) { return y > w.water_level; }

// A free record from the search start up; the next search starts after it.
// With none the spawn is dropped and the next search starts at 0.
int32_t FindFreeParticle() {
    for (int32_t i = std::max(particle_search_start, 0); i < kParticleCount; ++i) {
        if (particles[i].type == kParticleFree) {
            particle_search_start = i + 1;
            return i;
        }
    }
    particle_search_start = 0;
    return -1;
}

void FreeParticle(int32_t i) {
    particles[i].type = kParticleFree;
    // Lowering the start, and never raising it here, keeps every record below it in use. With the
    // start at 10, freeing record 3 moves it to 3, and freeing record 7 afterwards leaves it at 3.
    if (i < particle_search_start) particle_search_start = i;
}

// Claims a record with position, type and seen count; the rest is left as the
// previous occupant had it.
Particle* SpawnParticle(int32_t x, int32_t y, uint8_t type) {
    const int32_t i = FindFreeParticle();
    if (i < 0) return nullptr;
    Particle& p = particles[i];
    p.x = x;
    p.y = y;
    p.type = type;
    // Counts as seen from the start, so the next MoveParticles does not free it before a view has
    // had the chance to draw it.
    p.seen = 1;
    return &p;
}

// --- Moving ---------------------------------------------------------------------------------

// Returns false when the particle is freed.
bool MovePixels(Particle& p, const ParticleWorld& w) {
    // Pixels move sideways first and then vertically, each with its own solid test, so a wall
    // reverses dx and a floor or ceiling reverses dy. Drag takes 256 off the sideways speed each
    // tick and stops it at 0 instead of letting it change sign.
    const int32_t g = w.gravity;
    if (p.dx > 256)
        p.dx -= 256;
    else if (p.dx < -256)
        p.dx += 256;
    else
        p.dx = 0;
    p.x = WrapAdd(p.x, p.dx);
    if (w.is_solid_at(p.x, p.y)) {
        // Steps back out of the wall and keeps seven eighths of the speed: 8000 becomes -7000.
        p.x = WrapSub(p.x, p.dx);
        p.dx = WrapMul(p.dx, -7) / 8;
    }
    p.y = WrapAdd(p.y, p.dy);
    p.dy = WrapAdd(p.dy, UnderWater(w, p.y) ? g / 8 : g / 2);
    if (w.is_solid_at(p.x, p.y)) {
        // A bounce keeps half the speed. A dy of 65536 becomes -32768 and the pixel rises by that
        // much at once; a dy under 32768 halves to 16383 or less and ends the particle.
        const int32_t h = p.dy / 2;
        p.dy = Neg(h);
        // Too slow to bounce: it settles and goes.
        if (Magnitude(h) <= 0x3FFF) return false;
        p.y = WrapAdd(p.y, p.dy);
    }
    return true;
}

bool MoveDot(Particle& p, const ParticleWorld& w) {
    const int32_t g = w.gravity;
    // The colour doubles as the age. It starts at 40, goes up on one tick in eight on average and
    // ends the dot at 48, so a dot lasts about 64 ticks. One ageing step in eight also leaves a
    // smoke dot a pixel above. Nothing here reads dx, which a reused record may still hold from
    // before.
    if ((RandomDraw() & 7) == 0) {
        ++p.data[0];
        if ((RandomDraw() & 7) == 0) AddParticle(p.x, WrapSub(p.y, kPx), kParticleTranslucentDot);
    }
    if (p.data[0] > 47) return false;
    p.dy = WrapAdd(p.dy, UnderWater(w, p.y) ? g / 32 : g / 8);
    p.y = WrapAdd(p.y, p.dy);
    if (w.is_solid_at(p.x, p.y)) {
        // Steps back to the position before the hit, then rebounds at half speed.
        p.y = WrapSub(p.y, p.dy);
        p.dy = Neg(p.dy) / 2;
    }
    return true;
}

bool MoveTranslucentDot(Particle& p) {
    // Rises by less than a pixel per tick and jitters sideways by a random sine entry. The colour
    // counts down from 71, one tick in sixteen on average, and the dot is freed on reaching 63,
    // after about 128 ticks.
    p.y = WrapSub(p.y, Random15() * 2);
    p.x = WrapAdd(p.x, sine_table[RandomDraw() & 0x3FF]);
    if ((RandomDraw() & 15) == 0) --p.data[0];
    return p.data[0] > 63;
}

bool MoveDrip(Particle& p, const ParticleWorld& w) {
    const int32_t g = w.gravity;
    // Ages from 32 and is freed at 40, about 64 ticks on average. There is no solid test, so a
    // drip falls through the level, and dx is not used.
    if ((RandomDraw() & 7) == 0) ++p.data[0];
    if (p.data[0] > 39) return false;
    p.dy = WrapAdd(p.dy, UnderWater(w, p.y) ? g / 16 : g / 4);
    p.y = WrapAdd(p.y, p.dy);
    return true;
}

bool MoveSpark(Particle& p, const ParticleWorld& w) {
    const int32_t g = w.gravity;
    // Ages from 40 and is freed at 46, about 24 ticks on average. Sparks fly through solid pixels.
    if ((RandomDraw() & 3) == 0) ++p.data[0];
    if (p.data[0] > 45) return false;
    p.dy = WrapAdd(p.dy, UnderWater(w, p.y) ? g / 32 : g / 8);
    p.y = WrapAdd(p.y, p.dy);
    p.x = WrapAdd(p.x, p.dx);
    return true;
}

void MoveText(Particle& p) {
    p.x = WrapAdd(p.x, p.dx);
    p.y = WrapAdd(p.y, p.dy);
    // It speeds up until it has left every view.
    p.dx = WrapAdd(p.dx, p.dx / 16);
    // Each tick adds a sixteenth, so -32768 becomes -34816. The function returns nothing because
    // age never ends a score: it goes when MoveParticles finds that no view drew it.
    p.dy = WrapAdd(p.dy, p.dy / 16);
}

bool MoveSnowflake(Particle& p, const ParticleWorld& w, int32_t index) {
    uint8_t& variant = p.data[0];
    uint8_t& melt = p.data[1];
    uint8_t& fall = p.data[2];
    // A landed flake no longer moves. Its counter starts at 1 and goes up every tick, advancing
    // the variant at each multiple of 8 up to 7, and the flake is freed when the counter reaches
    // 71, 70 ticks after landing.
    if (melt != 0) {
        ++melt;
        if ((melt & 7) == 0 && variant < 7) ++variant;
        return melt <= 70;
    }
    p.x = WrapAdd(p.x, p.dx);
    p.y = WrapAdd(p.y, p.dy);
    // A drift of its own phase per record, so neighbouring flakes sway apart.
    const uint32_t phase = (64u * static_cast<uint32_t>(index) + static_cast<uint32_t>(game_ticks)) & 0x3FF;
    // The random part is -511..512. Records lie 64 sine steps apart in a cycle of 1024, so records
    // 0 and 16 sway in phase.
    const int32_t wander = static_cast<int32_t>(RandomDraw() & 0x3FF) - 511 + sine_table[phase] / 128;
    p.dx = WrapAdd(p.dx, wander);
    p.dy = WrapAdd(p.dy, static_cast<int32_t>(RandomDraw() & 0x3FF));
    // Solid pixels are ignored until this counter has run down from 35, so a new flake can pass
    // through whatever it starts in. Only after that can it land and start to melt.
    if (fall != 0) {
        --fall;
    } else if (w.is_solid_at(p.x, p.y)) {
        melt = 1;
        p.dx = p.dy = 0;
    }
    return true;
}

void MoveTileFragment(Particle& p, const ParticleWorld& w) {
    const int32_t g = w.gravity;
    // Fragments neither collide nor age. They fall until no view draws them, and MoveParticles
    // then frees them.
    p.y = WrapAdd(p.y, p.dy);
    p.x = WrapAdd(p.x, p.dx);
    p.dy = WrapAdd(p.dy, UnderWater(w, p.y) ? g / 8 : g / 2);
}

// --- Drawing --------------------------------------------------------------------------------

bool Wide() { return bits_per_pixel == 16; }

// The pixel at view (x, y), or null outside the view.
uint8_t* PixelAt(int32_t x, int32_t y) {
    const RenderTarget& t = render_target;
    // The one clipping test for everything plotted pixel by pixel here. Callers must check for
    // null, since shapes may hang over any edge.
    if (x < 0 || y < 0 || x >= t.wSrc || y >= t.hSrc) return nullptr;
    return t.pixels + static_cast<ptrdiff_t>(y) * t.pitch + (static_cast<ptrdiff_t>(x) << pixel_shift);
}

uint16_t& Pixel16(uint8_t* p) { return *reinterpret_cast<uint16_t*>(p); }

void PutSolid(uint8_t* p, uint8_t colour) {
    if (Wide())
        Pixel16(p) = palette16[colour];
    else
        *p = colour;
}

// The dot shapes: calls plot(x, y) for each pixel.
template <typename Plot>
void DotShape(int32_t shape, int32_t x, int32_t y, Plot plot) {
    // The mask makes any value a valid shape. The largest one reaches from x - 1 to x + 3 and down
    // to y + 2, so plot has to clip for itself.
    switch (shape & 3) {
    case 0: plot(x, y); break;
    case 1:
        plot(x, y);
        plot(x + 1, y);
        break;
    case 2:
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t c = 0; c < 2; ++c) plot(x + c, y + r);
        break;
    default:
        for (int32_t c = 0; c < 3; ++c) plot(x + c, y);
        for (int32_t c = -1; c < 4; ++c) plot(x + c, y + 1);
        for (int32_t c = 0; c < 3; ++c) plot(x + c, y + 2);
        break;
    }
}

void DrawPixelBlock(const Particle& p, int32_t x, int32_t y) {
    // Sizes 0, 1, 2 and 3 give sides of 1, 2, 3 and 3. The colours are packed by that side, so a 2
    // x 2 block uses data[0..3]; ExplodeFrameAt must fill them in the same layout.
    const int32_t side = (p.size & 3) == 0 ? 1 : (p.size & 3) == 1 ? 2 : 3;
    for (int32_t r = 0; r < side; ++r) {
        for (int32_t c = 0; c < side; ++c) {
            const int32_t k = r * side + c;
            if (k != 0 && p.data[k] == 0) continue;
            if (uint8_t* at = PixelAt(x + c, y + r)) PutSolid(at, p.data[k]);
        }
    }
}

void PutDrip(uint8_t* p, uint8_t colour) {
    // An even mix in 16-bit colour: half of what is there plus half of the drip's colour. The mask
    // removes the bits that the shift moves into the neighbouring channel. With 8-bit colour the
    // drip is opaque.
    if (Wide())
        Pixel16(p) = static_cast<uint16_t>(((Pixel16(p) >> 1) & half_mask) + palette16_half[colour]);
    else
        *p = colour;
}

void DrawDrip(const Particle& p, int32_t x, int32_t y) {
    if (uint8_t* at = PixelAt(x, y)) PutDrip(at, p.data[0]);
    // The second pixel is chosen anew at every draw, to the right, below, diagonal or on the first
    // one, so the drip flickers. Drawing thereby takes numbers from RandomDraw, as movement does.
    const int32_t x2 = x + static_cast<int32_t>(RandomDraw() & 1);
    const int32_t y2 = y + ((RandomDraw() & 1) ? 0 : 1);
    if (uint8_t* at = PixelAt(x2, y2)) PutDrip(at, p.data[0]);
}

void DrawSnowflake(const Particle& p, int32_t x, int32_t y) {
    const uint32_t anim = anim_set_first[anim_set::SNOW];
    if (anim == 0 || anim >= kAnimRecordSlots) return;
    const AnimRecord& a = anim_records[anim];
    // The variant is the frame number, so a set with fewer frames than variants shows nothing for
    // the higher ones.
    if (!a.frames || p.data[0] >= a.frame_count) return;
    DrawFrameNow(x, y, 1, 0, a.frames[p.data[0]]);
}

// Three quarters of each channel, each kept inside its own field.
uint32_t ThreeQuarters(uint32_t v) {
    const PixelFormat16& f = pixel_format;
    uint32_t out = 0;
    // Masking before and after keeps the channels apart. A full 5-bit field of 31 gives 93, and
    // shifted down by two 23; the remainder bits would otherwise land in the field below.
    for (uint32_t mask : {f.red_mask, f.green_mask, f.blue_mask}) out |= (((v & mask) * 3) >> 2) & mask;
    return out;
}

// The spark and where it was 2, 4 and 6 ticks ago along its speed.
void DrawSparkStreak(const Particle& p, int32_t camera_x, int32_t camera_y) {
    const uint8_t colour = p.data[0];
    const uint32_t bright = Wide() ? ThreeQuarters(palette16_word[colour]) : 0;
    for (int32_t k = 0; k < 4; ++k) {
        // The trail is worked out from the current speed, not from stored positions, so it is
        // always straight. Each of the four dots is clipped separately, and the tail can show
        // while the head is outside the view.
        const int32_t x = WrapSub(WrapSub(p.x, WrapMul(2 * k, p.dx)), camera_x) / kPx;
        const int32_t y = WrapSub(WrapSub(p.y, WrapMul(2 * k, p.dy)), camera_y) / kPx;
        uint8_t* at = PixelAt(x, y);
        if (!at) continue;
        // Three quarters of the spark plus a quarter of the background. For a full 5-bit channel
        // that is 23 + 7 = 30, so the sum does not carry into the next channel.
        if (Wide())
            Pixel16(at) = static_cast<uint16_t>(bright + ((Pixel16(at) >> 2) & quarter_mask));
        else
            *at = colour;
    }
}

void DrawScoreText(const Particle& p, int32_t x, int32_t y) {
    // Without the font set its animation number would name another set's animation.
    if (anim_set_first[anim_set::FONT] == 0) return;
    // A record reused without its text may hold no NUL.
    char text[sizeof p.data + 1];
    memcpy(text, p.data, sizeof p.data);
    text[sizeof p.data] = '\0';
    DrawText(x, y, text, static_cast<int32_t>(anim_set_first[anim_set::FONT] + 1));
}

// The particle's colour bytes from the unpacked image: buffer holds w x h
// pixels and then zeros up to size bytes.
uint8_t ImageByte(const uint8_t* buffer, uint64_t size, uint64_t index) { return index < size ? buffer[index] : 0; }

} // namespace

void ClearParticles() {
    memset(particles, 0, sizeof particles);
    particle_search_start = 0;
}

void AddParticle(int32_t x, int32_t y, int32_t type) {
    // The type is cut to a byte before the test, so 256 counts as 0 and spawns nothing.
    const uint8_t t = static_cast<uint8_t>(type);
    if (t == kParticleFree) return;
    Particle* p = SpawnParticle(x, y, t);
    if (!p) return;
    if (t == kParticleTranslucentDot) {
        p->data[0] = 71;
    } else if (t == kParticleDrip) {
        p->data[0] = 32;
        p->dy = -Random15();
    }
}

void SpawnTileFragments(int32_t tile_x, int32_t tile_y, uint32_t tile, int32_t mode) {
    if (mode != 0 && mode != 1) return;
    for (int32_t q = 0; q < 4; ++q) {
        // Bit 0 of q picks the column and bit 1 the row of the quarter. For tile_x 3 and q 1 this
        // gives (6 + 1) x 16 = pixel 112.
        const int32_t x = WrapMul(WrapAdd(WrapMul(2, tile_x), q & 1), 16);
        const int32_t y = WrapMul(WrapAdd(WrapMul(2, tile_y), q >> 1), 16);
        Particle* p = SpawnParticle(FromPixels(x), FromPixels(y), mode == 0 ? kParticleTileFragment : kParticleTileFragmentSlow);
        // When the pool fills up part way, the quarters already spawned stay.
        if (!p) return;
        p->parameter = static_cast<int32_t>(tile);
        p->data[0] = static_cast<uint8_t>(q);
        // In mode 0 the left quarters fly left and the right ones right, at up to nearly one pixel
        // per tick. In mode 1 all four drift right at less than an eighth of a pixel.
        if (mode == 0)
            p->dx = (q & 1) ? Random15() * 2 : -Random15() * 2;
        else
            p->dx = static_cast<int32_t>(RandomDraw() & 0x1FFF);
        p->dy = q >= 2 ? Random15() * 2 : 0;
    }
}

void SpawnSparkParticle(int32_t x, int32_t y, int32_t direction) {
    if (direction == 0) return;
    Particle* p = SpawnParticle(x, y, kParticleSpark);
    if (!p) return;
    p->size = 0;
    p->data[0] = 40;
    // Gives -24575..8192, so most sparks start upwards.
    p->dy = 8192 - Random15();
    // Setting 0x8000 above the 14 random bits gives a minimum speed: after doubling, 65536..98302,
    // or one to just under one and a half pixels per tick for a direction of 1 or -1.
    p->dx = WrapMul(WrapMul(direction, static_cast<int32_t>((RandomDraw() & 0x3FFF) | 0x8000)), 2);
}

void SpawnSparkParticleWithVelocity(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    Particle* p = SpawnParticle(x, y, kParticleSpark);
    if (!p) return;
    p->size = 0;
    p->data[0] = 40;
    p->dx = dx;
    p->dy = dy;
}

void SpawnScoreParticle(int32_t x, int32_t y, uint32_t points) {
    Particle* p = SpawnParticle(x, y, kParticleText);
    if (!p) return;
    p->size = 0;
    // Up and to the left: half to three quarters of a pixel sideways and one to one and a half
    // pixels up per tick.
    p->dx = -static_cast<int32_t>(RandomDraw() & 0x3FFF) - 0x8000;
    p->dy = -Random15() - 0x10000;
    char text[16];
    snprintf(text, sizeof text, "%u", std::min(points, static_cast<uint32_t>(kMaxScore)));
    // Clearing first supplies the terminating NUL, since only the digits are copied. The cap at
    // eight digits keeps the text inside the nine data bytes.
    memset(p->data, 0, sizeof p->data);
    memcpy(p->data, text, strlen(text));
}

void SpawnSnowflakeParticle(int32_t x, int32_t y) {
    Particle* p = SpawnParticle(x, y, kParticleSnowflake);
    if (!p) return;
    p->size = 0;
    p->dx = -static_cast<int32_t>(RandomDraw() & 0x3FFF) - 0x8000;
    p->dy = Random15() * 4;
    p->data[0] = static_cast<uint8_t>(RandomDraw() & 7);
    // A melt counter of 0 means falling. Both counters must be set here, because a reused record
    // would bring old values and the flake could start out half melted.
    p->data[1] = 0;
    p->data[2] = 35;
}

void ExplodeFrameAt(int32_t x, int32_t y, int32_t frame, int32_t direction, int32_t mode) {
    if (mode < 0 || mode > 2) return;
    if (frame < 1 || frame >= static_cast<int32_t>(kFrameSlots)) return;
    const AnimFrame& f = frame_table[frame];
    if (!f.image) return;
    const int32_t w = SpriteImageWidth(f.image), h = SpriteImageHeight(f.image);
    const uint32_t count = static_cast<uint32_t>(w) * static_cast<uint32_t>(h);
    if (count == 0) return;
    // Room past the image for the neighbours of its last rows, read as empty.
    const uint64_t size = uint64_t{count} + 1024;
    if (size > 0xFFFFFFFFu) return;
    auto* buffer = static_cast<uint8_t*>(memPoolReserve(0, static_cast<uint32_t>(size)));
    if (!buffer) return;
    UnpackRleImage(f.image, buffer);
    memset(buffer + count, 0, 1024);

    // The hot spot is mirrored for a sprite facing left. With x at pixel 100, hot_x -8 and w 16,
    // x0 is 92 either way; facing right column 0 lands on 92, and with direction -1 it lands on
    // 108.
    const int32_t x0 = direction >= 1 ? x / kPx + f.hot_x : x / kPx - f.hot_x - w;
    const int32_t y0 = y / kPx + f.hot_y;
    // One particle per 16 pixels of the image's area, empty ones included, and at least one: a 32
    // x 32 frame gives up to 64.
    const uint32_t bursts = std::max<uint32_t>(count / 16, 1);
    for (uint32_t n = 0; n < bursts; ++n) {
        const int32_t i = FindFreeParticle();
        if (i < 0) return;
        uint32_t pick = count;
        // The value count stands for nothing found. Sixteen misses in a row end the whole burst,
        // which happens sooner the emptier the image is or becomes.
        for (int tries = 0; tries < 16 && pick == count; ++tries) {
            const uint32_t c = PickPixel(count);
            if (buffer[c] != 0) pick = c;
        }
        if (pick == count) {
            // The claimed record was never filled: it stays free for the next search.
            particle_search_start = std::min(particle_search_start, i);
            return;
        }
        const uint8_t colour = buffer[pick];
        // Taken out of the image so that no later particle starts from this pixel or copies it as
        // a neighbour. Neighbours copied below are not removed and may appear again.
        buffer[pick] = 0;
        const int32_t column = static_cast<int32_t>(pick % static_cast<uint32_t>(w));
        const int32_t row = static_cast<int32_t>(pick / static_cast<uint32_t>(w));
        Particle& p = particles[i];
        p.x = FromPixels(WrapAdd(x0, direction < 0 ? w - column : column));
        p.y = FromPixels(WrapAdd(y0, row));
        p.seen = 1;
        if (mode == 1) {
            // Fire dots ignore the image's colour and start at 40, the low end of MoveDot's ageing
            // range. The image only decides where they appear.
            p.type = kParticleDot;
            p.dy = Random15();
            p.data[0] = 40;
            p.size = static_cast<uint8_t>(RandomDraw() & 3);
            if ((RandomDraw() & 7) == 1) AddParticle(p.x, WrapSub(p.y, kPx), kParticleTranslucentDot);
            continue;
        }
        p.type = kParticlePixels;
        if (mode == 0) {
            // About one pixel per tick either way, and one to just under three pixels up. Mode 2
            // doubles both ranges.
            p.dx = Random15() * 4 - 0xFFFC;
            p.dy = -0x10000 - Random15() * 4;
        } else {
            p.dx = Random15() * 8 - 0x1FFF8;
            p.dy = -0x20000 - Random15() * 8;
            RandomDraw(); // a draw whose value the size below replaces
        }
        p.size = static_cast<uint8_t>(RandomDraw() & 3);
        memset(p.data, 0, sizeof p.data);
        p.data[0] = colour;
        if (p.size == 1) {
            p.data[1] = ImageByte(buffer, size, uint64_t{pick} + 1);
            p.data[2] = ImageByte(buffer, size, uint64_t{pick} + w);
            p.data[3] = ImageByte(buffer, size, uint64_t{pick} + w + 1);
        } else if (p.size >= 2) {
            // Bits 1-8 choose which of the block's other eight pixels come along.
            const uint32_t chosen = RandomDraw();
            // k / 3 is the row and k % 3 the column, so k = 5 reads the pixel one row down and two
            // to the right and stores it in data[5], where DrawPixelBlock expects it. Pixels not
            // chosen stay 0 and are skipped when drawn.
            for (uint32_t k = 1; k < 9; ++k)
                if (chosen & (1u << k)) p.data[k] = ImageByte(buffer, size, uint64_t{pick} + (k / 3) * uint64_t(w) + k % 3);
        }
    }
}

void MoveParticles(const ParticleWorld& w) {
    // MoveDot may spawn smoke during this loop. Smoke that lands in a higher record is moved in
    // this same pass; in a lower one it waits for the next tick.
    for (int32_t i = 0; i < kParticleCount; ++i) {
        Particle& p = particles[i];
        if (p.type == kParticleFree) continue;
        // Drawn frames passed it by: it has left every view.
        if (p.seen == 0 && particles_drawn) {
            FreeParticle(i);
            continue;
        }
        bool keep = true;
        switch (p.type) {
        case kParticlePixels: keep = MovePixels(p, w); break;
        case kParticleDot: keep = MoveDot(p, w); break;
        case kParticleTranslucentDot: keep = MoveTranslucentDot(p); break;
        case kParticleDrip: keep = MoveDrip(p, w); break;
        case kParticleSpark: keep = MoveSpark(p, w); break;
        case kParticleText: MoveText(p); break;
        case kParticleSnowflake: keep = MoveSnowflake(p, w, i); break;
        default:
            if (p.type >= kParticleTileFragment) MoveTileFragment(p, w);
            break;
        }
        if (!keep) FreeParticle(i);
        p.seen = 0;
    }
    particles_drawn = 0;
}

void DrawParticlesAt(int32_t camera_x, int32_t camera_y) {
    particles_drawn = 1;
    const RenderTarget& t = render_target;
    if (!t.pixels) return;
    const int32_t w = t.wSrc, h = t.hSrc;
    for (Particle& p : particles) {
        if (p.type == kParticleFree) continue;
        const int32_t x = WrapSub(p.x, camera_x) / kPx;
        const int32_t y = WrapSub(p.y, camera_y) / kPx;
        if (p.type == kParticleSpark) {
            DrawSparkStreak(p, camera_x, camera_y);
            // Counted as seen even with every dot outside the view, so while views are being drawn
            // a spark ends by age and not by leaving the screen.
            ++p.seen;
        } else if (p.type == kParticleText) {
            // The left margin keeps a score whose first digits are already cut off. There is no
            // lower limit on y, so a score below the view still counts as seen and can rise into
            // it.
            if (x >= -64 && y >= 0 && x <= w) {
                DrawScoreText(p, x, y);
                ++p.seen;
            }
        } else if (p.type >= kParticleTileFragment) {
            // The wide margins, 128 pixels above the view, keep fragments alive that are still
            // about to fall into sight.
            if (x >= -64 && x < w + 48 && y >= -128 && y < h + 48) {
                DrawTileFragment(x, y, static_cast<uint32_t>(p.parameter), p.data[0] & 3u);
                ++p.seen;
            }
        } else if (x >= 0 && x < w - 4 && y >= 0 && y < h - 3) {
            // These kinds lose their seen mark as soon as they leave the view, so the next update
            // frees them unless another view draws them. The margins of 4 and 3 leave room for the
            // blocks and dots on the right and bottom; a large dot at x = 0 still reaches column
            // -1, which PixelAt rejects.
            switch (p.type) {
            case kParticlePixels: DrawPixelBlock(p, x, y); break;
            case kParticleDot: DrawSolidDot(x, y, p.size, p.data[0]); break;
            case kParticleTranslucentDot: DrawTranslucentDot(x, y, p.size, p.data[0]); break;
            case kParticleDrip: DrawDrip(p, x, y); break;
            case kParticleSnowflake: DrawSnowflake(p, x, y); break;
            default: break; // 8..63 show nothing
            }
            ++p.seen;
        }
    }
}

void DrawSolidDot(int32_t x, int32_t y, int32_t size, int32_t colour) {
    if (!render_target.pixels) return;
    const uint8_t c = static_cast<uint8_t>(colour);
    DotShape(size, x, y, [c](int32_t px, int32_t py) {
        if (uint8_t* at = PixelAt(px, py)) PutSolid(at, c);
    });
}

void DrawTranslucentDot(int32_t x, int32_t y, int32_t /*size*/, int32_t colour) {
    if (!render_target.pixels) return;
    const uint8_t c = static_cast<uint8_t>(colour);
    const uint8_t* row = blend_table[c];
    // With 16-bit colour the tint is one fixed colour, the smoke's table row at column 46, mixed
    // half and half with the background. With 8-bit colour each background pixel is looked up in
    // that row.
    const uint32_t tint = palette16_half[row[46]];
    // The shape follows the colour: 71, 70, 69 and 68 give shapes 3, 2, 1 and 0, and 67 to 64 run
    // through them once more, so smoke shrinks twice before it goes.
    DotShape(colour, x, y, [row, tint](int32_t px, int32_t py) {
        uint8_t* at = PixelAt(px, py);
        if (!at) return;
        if (Wide())
            Pixel16(at) = static_cast<uint16_t>(tint + ((Pixel16(at) >> 1) & half_mask));
        else
            *at = row[*at];
    });
}
