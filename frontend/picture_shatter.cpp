// The difficulty screen's shatter transition: the picture as 204 triangles
// that fly, turning, to the places of partner triangles and take on the next
// picture on the way.
#include <cstring>
#include <ctime>

#include "frontend/episodes.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"

// Runs the transition between two difficulty pictures as triangles moved in fixed-point layout
// units. BuildPictureMesh lays out the resting triangles in shatter_mesh, which must be done
// before the first step. StepPictureShatter is the per-frame entry: a changed picture number makes
// StartPictureShatter copy the mesh into shatter_triangles and pair the triangles, then each one
// is moved, placed by PlaceShatterVertices and filled by DrawTexturedTriangle. The mesh stays
// unchanged during a transition, so it supplies both the start places and the partners' places.
ShatterTriangle* shatter_mesh = nullptr;
ShatterTriangle* shatter_triangles = nullptr;
uint8_t* difficulty_pictures[3] = {};
// No picture has this number, so the first step with a valid one starts a transition.
int32_t shatter_shown = -1;
// The first transition after program start comes from the easy picture.
int32_t shatter_target = 0;

namespace {

uint32_t SecondsNow() { return static_cast<uint32_t>(time(nullptr)); }

// The run-time library's generator: 15 bits a draw.
uint32_t library_random_state = 1;
// Unsigned arithmetic makes the state wrap modulo 2^32; the result is bits 16 to 30 and so is
// never negative.
int32_t LibraryRandom() {
    library_random_state = library_random_state * 214013u + 2531011u;
    return static_cast<int32_t>((library_random_state >> 16) & 0x7FFF);
}

// 12 rows of 17 make the 204 triangles. The odd row length matters: the lowest bit of the index,
// which picks the shape, flips from one row to the next.
constexpr int32_t kRows = 12;
constexpr int32_t kPerRow = 17;

} // namespace

// A pointer, so the seed can be replaced. With whole seconds, two transitions started within the
// same second get the same partner table.
uint32_t (*shatter_seed_source)() = SecondsNow;

// Rotates the offsets around the centre (1024 angle steps to a turn), then scales from the 640 x
// 400 layout to the frame. The divisions by 256 before each product leave room for 16.16 results:
// in a 320-wide frame fx is 128, and layout x 157 becomes 78.5. Call it after changing the centre
// or angle, since the drawing reads only the screen fields.
void PlaceShatterVertices(ShatterTriangle* t) {
    const int32_t a = t->angle & 1023;
    const int32_t cs = sine_table[(a + 256) & 1023] / 256, sn = sine_table[a] / 256;
    const int32_t fx = render_target.wSrc * 256 / 640, fy = render_target.hSrc * 256 / 400;
    for (ShatterVertex& v : t->vertex) {
        const int32_t x = WrapAdd(t->centre_x, WrapAdd(WrapMul(cs, v.offset_x), WrapMul(sn, v.offset_y)) / 256);
        const int32_t y = WrapAdd(t->centre_y, WrapSub(WrapMul(cs, v.offset_y), WrapMul(sn, v.offset_x)) / 256);
        v.screen_x = WrapMul(fx, x / 256);
        v.screen_y = WrapMul(fy, y / 256);
        v.screen_row = v.screen_y / 65536;
    }
}

void BuildPictureMesh() {
    if (!shatter_mesh) return;
    memset(shatter_mesh, 0, sizeof(ShatterTriangle) * kShatterSlots);
    struct Corner {
        int32_t dx, dy, tx, bottom;
    };
    // Offsets in layout units; the texture column relative to x, top or bottom row.
    static constexpr Corner kDown[3] = {{-8, -8, -8, 0}, {8, -8, 8, 0}, {0, 9, 0, 1}};
    // Both shapes list their corners clockwise on the screen, which the left and right edge walk
    // in DrawTexturedTriangle depends on.
    static constexpr Corner kUp[3] = {{0, -8, 0, 0}, {8, 9, 8, 1}, {-8, 9, -8, 1}};
    int32_t t = 0;
    for (int32_t r = 0; r < kRows; ++r)
        for (int32_t i = 0; i < kPerRow; ++i, ++t) {
            ShatterTriangle& tri = shatter_mesh[t];
            // Centres are 8 apart but triangles 16 wide, so up and down shapes interlock; the
            // 17-unit height overlaps the next row by one. Triangle 17 (r = 1, i = 0) has x = 8,
            // top = 16, bottom = 33, points up and is centred at (157, 149).
            const int32_t x = 8 + 8 * i, top = 16 * r, bottom = 16 * r + 17;
            tri.centre_x = (x + 149) << 16;
            tri.centre_y = (133 + 16 * r) << 16;
            const Corner* shape = (t & 1) ? kUp : kDown;
            for (int k = 0; k < 3; ++k) {
                ShatterVertex& v = tri.vertex[k];
                v.offset_x = shape[k].dx * 65536;
                v.offset_y = shape[k].dy * 65536;
                v.u = v.next_u = (x + shape[k].tx) << 16;
                v.v = v.next_v = (shape[k].bottom ? bottom : top) << 16;
            }
            tri.partner = t;
            PlaceShatterVertices(&tri);
        }
}

void StartPictureShatter(int32_t n) {
    if (!shatter_mesh || !shatter_triangles || n < 0 || n > 2) return;
    library_random_state = shatter_seed_source();
    int32_t table[kShatterTriangles];
    bool used[kShatterTriangles] = {};
    // Triangle 0 is its own partner: it turns in place and only its picture changes.
    table[0] = 0;
    used[0] = true;
    for (int32_t i = 1; i < kShatterTriangles; ++i) {
        // Partners share the lowest bit, so each triangle keeps pointing the way it did.
        int32_t p;
        // For i = 5 a draw of 1000 gives 184, and the lowest bit of i makes it 185. Each parity
        // has as many places as triangles, so a free one is always left and the loop can end; the
        // used marks make the table a permutation, with no place filled twice.
        do p = ((LibraryRandom() % kShatterTriangles) & ~1) | (i & 1);
        while (used[p]);
        table[i] = p;
        used[p] = true;
    }
    const int32_t from = shatter_target >= 0 && shatter_target <= 2 ? shatter_target : 0;
    for (int32_t k = 0; k < kShatterTriangles; ++k) {
        ShatterTriangle& t = shatter_triangles[k];
        // The copy resets position, angle and texture coordinates, so a transition interrupted
        // halfway starts again from the whole previous picture.
        t = shatter_mesh[k];
        const ShatterTriangle& partner = shatter_mesh[table[k]];
        t.texture = difficulty_pictures[from];
        t.next_texture = difficulty_pictures[n];
        // 15 to 22 steps. It must stay above 10, or the picture change in StepPictureShatter would
        // not be reached.
        t.total_steps = 15 + static_cast<int32_t>(RandomDraw() % 8);
        t.steps_done = 0;
        t.partner = table[k];
        t.step_x = WrapSub(partner.centre_x, t.centre_x) / t.total_steps;
        t.step_y = WrapSub(partner.centre_y, t.centre_y) / t.total_steps;
        // Rounds down: with 15 steps it is 68, which adds up to 1020 rather than a full 1024. The
        // last step therefore sets the angle to 0.
        t.angle_step = 1024 / t.total_steps;
        for (int v = 0; v < 3; ++v) {
            // The triangle lands on its partner's place, so it takes the partner's part of the
            // next picture; once all have landed that picture is whole.
            t.vertex[v].next_u = partner.vertex[v].u;
            t.vertex[v].next_v = partner.vertex[v].v;
        }
    }
    shatter_target = n;
}

void StepPictureShatter(int32_t d) {
    if (!shatter_mesh || !shatter_triangles) return;
    if (d != shatter_shown) {
        StartPictureShatter(d);
        shatter_shown = d;
    }
    for (int32_t k = 0; k < kShatterTriangles; ++k) {
        ShatterTriangle& t = shatter_triangles[k];
        if (t.steps_done < t.total_steps) {
            ++t.steps_done;
            t.centre_x = WrapAdd(t.centre_x, t.step_x);
            t.centre_y = WrapAdd(t.centre_y, t.step_y);
            t.angle = WrapAdd(t.angle, t.angle_step);
            // Steps rise by one, so this is met once per flight: after step 5 of 15, or step 12 of
            // 22. Texture and coordinates change together.
            if (t.total_steps - t.steps_done == 10) {
                t.texture = t.next_texture;
                for (ShatterVertex& v : t.vertex) {
                    v.u = v.next_u;
                    v.v = v.next_v;
                }
            }
            if (t.steps_done >= t.total_steps) t.angle = 0;
            PlaceShatterVertices(&t);
        }
        // Triangles that have landed are still drawn, which keeps the finished picture on the
        // screen.
        DrawTexturedTriangle(&t);
    }
}

namespace {

// One edge of a triangle being filled: from vertex `from` toward `to`.
struct Edge {
    int32_t from = 0, to = 0, rows = 0;
    int32_t x = 0, u = 0, v = 0;
    int32_t dx = 0, du = 0, dv = 0;
};

void StartEdge(Edge* e, const ShatterTriangle* t, int32_t from, int32_t to) {
    const ShatterVertex& a = t->vertex[from];
    const ShatterVertex& b = t->vertex[to];
    e->from = from;
    e->to = to;
    e->rows = b.screen_row - a.screen_row;
    e->x = a.screen_x;
    e->u = a.u;
    e->v = a.v;
    e->dx = e->du = e->dv = 0;
    // A level edge has no rows to step over; its steps stay 0 and the division by zero is avoided.
    if (e->rows > 0) {
        e->dx = WrapSub(b.screen_x, a.screen_x) / e->rows;
        e->du = WrapSub(b.u, a.u) / e->rows;
        e->dv = WrapSub(b.v, a.v) / e->rows;
    }
}

// Texel 0 is left undrawn. The masks wrap both coordinates into a 256 x 256 picture, while xs and
// xe are not checked here, so the caller must clip them to the row.
template <typename Pixel, typename Convert>
void FillSpan(Pixel* row, int32_t xs, int32_t xe, int32_t u, int32_t v, int32_t cu, int32_t sv, const uint8_t* picture,
              Convert convert) {
    for (int32_t x = xs; x < xe; ++x) {
        const uint8_t texel = picture[((v / 65536) & 255) * 256 + ((u / 65536) & 255)];
        if (texel) row[x] = convert(texel);
        u = WrapAdd(u, cu);
        v = WrapAdd(v, sv);
    }
}

} // namespace

void DrawTexturedTriangle(const ShatterTriangle* t) {
    if (!t || !t->texture || !render_target.pixels) return;
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    if (W <= 0 || H <= 0) return;
    int32_t top = 0;
    for (int32_t k = 1; k < 3; ++k)
        if (t->vertex[k].screen_row < t->vertex[top].screen_row) top = k;
    int32_t bottom_row = t->vertex[top].screen_row;
    for (const ShatterVertex& v : t->vertex) bottom_row = v.screen_row > bottom_row ? v.screen_row : bottom_row;
    // A triangle is small; one far off the screen is not worth a walk.
    if (bottom_row - t->vertex[top].screen_row > 4 * H + 64) return;
    const int32_t a = t->angle & 1023;
    // Moving one pixel right on the screen moves through the picture along the turned axis: at
    // angle 0 that is one texel in u and none in v.
    const int32_t cu = sine_table[(a + 256) & 1023], sv = sine_table[a];
    Edge left, right;
    // With clockwise corners, going backward from the top vertex follows the left side and going
    // forward the right side.
    StartEdge(&left, t, top, (top + 2) % 3);
    StartEdge(&right, t, top, (top + 1) % 3);
    for (int32_t y = t->vertex[top].screen_row; y < bottom_row; ++y) {
        // Each edge turns at the vertex it reached (never past the last one).
        if (y >= t->vertex[left.to].screen_row && left.to != (top + 1) % 3) StartEdge(&left, t, left.to, (left.to + 2) % 3);
        // A resting downward triangle has a level top from vertex 0 to 1, so its right edge turns
        // here on the very first row and runs from 1 to 2.
        if (y >= t->vertex[right.to].screen_row && right.to != (top + 2) % 3)
            StartEdge(&right, t, right.to, (right.to + 1) % 3);
        if (y >= 0 && y < H) {
            int32_t xs = left.x / 65536, xe = right.x / 65536;
            int32_t u = left.u, v = left.v;
            if (xs < 0) {
                // Clipping at the left must skip the hidden texels too: for xs = -5, u and v
                // advance by five steps, or the picture would slide along the frame's border.
                u = WrapAdd(u, WrapMul(cu, -xs));
                v = WrapAdd(v, WrapMul(sv, -xs));
                xs = 0;
            }
            if (xe > W) xe = W;
            uint8_t* row = render_target.pixels + static_cast<ptrdiff_t>(y) * render_target.pitch;
            if (xs < xe) {
                // At 8 bits the texel is written as it is, at 16 it goes through palette16; at
                // other depths nothing is drawn.
                if (bits_per_pixel == 8) FillSpan(row, xs, xe, u, v, cu, sv, t->texture, [](uint8_t c) { return c; });
                else if (bits_per_pixel == 16)
                    FillSpan(reinterpret_cast<uint16_t*>(row), xs, xe, u, v, cu, sv, t->texture,
                             [](uint8_t c) { return palette16[c]; });
            }
        }
        // The edges advance on rows above the frame as well, so they are in the right place when
        // the visible part begins. Only the left edge carries u and v, because each span starts
        // there.
        left.x = WrapAdd(left.x, left.dx);
        left.u = WrapAdd(left.u, left.du);
        left.v = WrapAdd(left.v, left.dv);
        right.x = WrapAdd(right.x, right.dx);
    }
}
