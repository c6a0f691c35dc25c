// The logo screen's floor: one textured quadrilateral in perspective, filled
// row by row with an exact division every 32 pixels and linear steps between;
// and the seven-segment digits of the inspect overlay.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/logo_screen.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"

uint8_t logo_floor_texture[kLogoTextureSide * kLogoTextureSide];

LogoPolygon* logo_floor = nullptr;

const LogoVertex logo_floor_vertices[4] = {
    {512, 512, kLogoFloorZ, 255, 0, 0, 0, 0, 0, 0},
    {512, -512, kLogoFloorZ, 255, 255, 0, 0, 0, 0, 0},
    {-512, -512, kLogoFloorZ, 0, 255, 0, 0, 0, 0, 0},
    {-512, 512, kLogoFloorZ, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

constexpr int32_t kRun = 32;
// No near plane exists: a vertex closer to the camera plane than this (or
// behind it) keeps the whole polygon from being drawn, as do screen positions
// too far out to convert to pixels.
constexpr float kNearestZ = 0.01f;
constexpr float kFarthestPixel = 4194304.0f;

struct FloorBlock {
    LogoPolygon polygon;
    LogoVertex vertices[4];
};

bool Drawable(const LogoVertex& v) {
    return v.inv_z > 0 && v.inv_z <= 1 / kNearestZ && std::fabs(v.screen_x) < kFarthestPixel &&
           std::fabs(v.screen_y) < kFarthestPixel && std::isfinite(v.u_over_z) && std::isfinite(v.v_over_z);
}

int32_t Ceil(float v) { return LogoTrunc(std::ceil(v)); }

struct Edge {
    int32_t vertex;    // the vertex it last reached
    int32_t direction; // -1 the left edge, +1 the right edge
    int32_t end_row;
    float x = 0, iz = 0, uz = 0, vz = 0;
    float dx = 0, diz = 0, duz = 0, dvz = 0;
};

// The edge starts again from the vertex it reached, toward the next one. An
// edge of height 0 keeps its old steps and moves on again at the next row.
void MoveOn(Edge& e, const LogoPolygon& p, int32_t y) {
    const int32_t n = p.vertex_count;
    const LogoVertex& a = *p.vertices[e.vertex];
    const int32_t next = (e.vertex + e.direction + n) % n;
    const LogoVertex& b = *p.vertices[next];
    e.x = a.screen_x;
    e.iz = a.inv_z;
    e.uz = a.u_over_z;
    e.vz = a.v_over_z;
    e.end_row = Ceil(b.screen_y);
    const int32_t h = e.end_row - y;
    if (h >= 1) {
        const float rows = static_cast<float>(h);
        e.dx = (b.screen_x - a.screen_x) / rows;
        e.diz = (b.inv_z - a.inv_z) / rows;
        e.duz = (b.u_over_z - a.u_over_z) / rows;
        e.dvz = (b.v_over_z - a.v_over_z) / rows;
    }
    e.vertex = next;
}

void Step(Edge& e) {
    e.x += e.dx;
    e.iz += e.diz;
    e.uz += e.duz;
    e.vz += e.dvz;
}

// 64 times the half-texel coordinate: 7 fraction bits per texel.
int32_t TexelFixed(float over_z, float z) { return LogoRound(over_z * z / 256); }

// The texture wraps: only the 7 bits above the fraction count.
[[gnu::always_inline]] inline void TexelRun(uint8_t* out, const uint8_t* texture, int32_t U, int32_t V, int32_t dU,
                                            int32_t dV, int32_t count) {
    uint32_t u = static_cast<uint32_t>(U), v = static_cast<uint32_t>(V);
    for (int32_t k = 0; k < count; ++k) {
        out[k] = texture[((v >> 7) & 127) << 7 | ((u >> 7) & 127)];
        u += static_cast<uint32_t>(dU);
        v += static_cast<uint32_t>(dV);
    }
}

void DrawSpan(uint8_t* row, const uint8_t* texture, const Edge& l, const Edge& r, int32_t w) {
    int32_t x0 = Ceil(l.x);
    int32_t width = Ceil(r.x) - x0;
    if (width < 1 || x0 >= w) return;
    // Steps over 32 pixels, from the width before clipping.
    const float span = static_cast<float>(width);
    const float s_iz = (r.iz - l.iz) * kRun / span, s_uz = (r.uz - l.uz) * kRun / span,
                s_vz = (r.vz - l.vz) * kRun / span;
    float iz = l.iz, uz = l.uz, vz = l.vz;
    if (x0 + width > w) width = w - x0;
    if (x0 < 0) {
        width -= -x0;
        if (width <= 0) return;
        const float skipped = static_cast<float>(-x0) / kRun;
        iz += s_iz * skipped;
        uz += s_uz * skipped;
        vz += s_vz * skipped;
        x0 = 0;
    }
    float z = 16384.0f / iz;
    int32_t U = TexelFixed(uz, z), V = TexelFixed(vz, z);
    uint8_t* out = row + x0;
    while (width > 0) {
        // The exact coordinates 32 pixels on, also for the last, shorter run.
        iz += s_iz;
        uz += s_uz;
        vz += s_vz;
        z = 16384.0f / iz;
        const int32_t U1 = TexelFixed(uz, z), V1 = TexelFixed(vz, z);
        const int32_t dU = WrapSub(U1, U) >> 5, dV = WrapSub(V1, V) >> 5;
        const int32_t count = std::min(width, kRun);
        // A whole run has a fixed length, so its loop needs no test per pixel.
        if (count == kRun) TexelRun(out, texture, U, V, dU, dV, kRun);
        else TexelRun(out, texture, U, V, dU, dV, count);
        U = U1;
        V = V1;
        out += count;
        width -= count;
    }
}

// Segments of a 5 x 7 cell.
enum Segment : uint8_t {
    kTop = 1,
    kUpperRight = 2,
    kLowerRight = 4,
    kBottom = 8,
    kLowerLeft = 16,
    kUpperLeft = 32,
    kMiddle = 64,
    kDot = 128,
};

const struct {
    char c;
    uint8_t segments;
} kDigitFont[] = {
    {'0', kTop | kUpperRight | kLowerRight | kBottom | kLowerLeft | kUpperLeft},
    {'1', kUpperRight | kLowerRight},
    {'2', kTop | kUpperRight | kBottom | kLowerLeft | kMiddle},
    {'3', kTop | kUpperRight | kLowerRight | kBottom | kMiddle},
    {'4', kUpperRight | kLowerRight | kUpperLeft | kMiddle},
    {'5', kTop | kLowerRight | kBottom | kUpperLeft | kMiddle},
    {'S', kTop | kLowerRight | kBottom | kUpperLeft | kMiddle},
    {'6', kTop | kLowerRight | kBottom | kLowerLeft | kUpperLeft | kMiddle},
    {'7', kTop | kUpperRight | kLowerRight},
    {'8', kTop | kUpperRight | kLowerRight | kBottom | kLowerLeft | kUpperLeft | kMiddle},
    {'9', kTop | kUpperRight | kLowerRight | kBottom | kUpperLeft | kMiddle},
    {'D', kUpperRight | kLowerRight | kBottom | kLowerLeft | kMiddle},
    {'F', kTop | kLowerLeft | kUpperLeft | kMiddle},
    {'L', kBottom | kLowerLeft | kUpperLeft},
    {'P', kTop | kUpperRight | kLowerLeft | kUpperLeft | kMiddle},
    {'R', kTop | kUpperRight | kLowerRight | kLowerLeft | kUpperLeft | kMiddle},
    {'U', kUpperRight | kLowerRight | kBottom | kLowerLeft | kUpperLeft},
    {'-', kMiddle},
    {'.', kDot},
};

// Each segment's pixels: first and last row, first and last column.
const struct {
    uint8_t segment;
    int8_t row0, row1, col0, col1;
} kSegmentPixels[] = {
    {kTop, 0, 0, 1, 3},        {kUpperRight, 1, 2, 4, 4}, {kLowerRight, 4, 5, 4, 4}, {kBottom, 6, 6, 1, 3},
    {kLowerLeft, 4, 5, 0, 0},  {kUpperLeft, 1, 2, 0, 0},  {kMiddle, 3, 3, 1, 3},     {kDot, 6, 6, 2, 2},
};

uint8_t SegmentsOf(char c) {
    for (const auto& g : kDigitFont)
        if (g.c == c) return g.segments;
    return 0;
}

// One pixel of the digits; the frame's edges are kept even when a caller errs.
void PutDigitPixel(int32_t x, int32_t y, int32_t colour) {
    if (x < 0 || y < 0 || x >= render_target.wSrc || y >= render_target.hSrc || !render_target.pixels) return;
    uint8_t* row = render_target.pixels + ptrdiff_t(y) * render_target.pitch;
    if (bits_per_pixel == 8) {
        row[x] = static_cast<uint8_t>(colour);
    } else if (bits_per_pixel == 16) {
        const uint16_t white = 0xFFFF;
        memcpy(row + 2 * x, &white, 2);
    } else if (bits_per_pixel == 32) {
        const uint32_t white = 0xFFFFFFFF;
        memcpy(row + 4 * x, &white, 4);
    }
}

} // namespace

LogoPolygon* SetupLogoFloor() {
    auto* block = static_cast<FloorBlock*>(memPoolAlloc(14, sizeof(FloorBlock)));
    if (!block) return logo_floor = nullptr;
    memcpy(block->vertices, logo_floor_vertices, sizeof block->vertices);
    block->polygon.texture = logo_floor_texture;
    block->polygon.vertex_count = 4;
    for (int i = 0; i < 4; ++i) block->polygon.vertices[i] = &block->vertices[i];
    return logo_floor = &block->polygon;
}

void DrawLogoFloor() {
    if (!logo_floor) return;
    for (int32_t i = 0; i < logo_floor->vertex_count; ++i) ProjectLogoVertex(logo_floor->vertices[i]);
    RasterizeTexturedPolygon(*logo_floor);
}

void RasterizeTexturedPolygon(const LogoPolygon& p) {
    const int32_t n = p.vertex_count, w = render_target.wSrc, h = render_target.hSrc;
    if (n < 1 || n > 4 || !p.texture || !render_target.pixels || w <= 0 || h <= 0) return;
    int32_t top = 0, top_row = 0, bottom_row = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!p.vertices[i] || !Drawable(*p.vertices[i])) return;
        const int32_t row = Ceil(p.vertices[i]->screen_y);
        if (i == 0 || row < top_row) {
            top = i;
            top_row = row;
        }
        if (i == 0 || row > bottom_row) bottom_row = row;
    }
    if (top_row >= h || bottom_row < 0) return;
    bottom_row = std::min(bottom_row, h);
    Edge left{top, -1, top_row - 1}, right{top, +1, top_row - 1};
    for (int32_t y = top_row; y < bottom_row; ++y) {
        if (y > left.end_row) MoveOn(left, p, y);
        if (y > right.end_row) MoveOn(right, p, y);
        if (y >= 0) DrawSpan(render_target.pixels + ptrdiff_t(y) * render_target.pitch, p.texture, left, right, w);
        Step(left);
        Step(right);
    }
}

void DrawDebugDigits(int32_t x, int32_t y, const char* text, int32_t colour) {
    if (!text) return;
    for (int32_t i = 0; text[i]; ++i) {
        const uint8_t segments = SegmentsOf(text[i]);
        const int32_t cell = x + 6 * i;
        for (const auto& s : kSegmentPixels) {
            if (!(segments & s.segment)) continue;
            for (int32_t row = s.row0; row <= s.row1; ++row)
                for (int32_t col = s.col0; col <= s.col1; ++col) PutDigitPixel(cell + col, y + row, colour);
        }
    }
}

void BuildLogoFloorTexture() {
    for (int32_t i = 0; i < kLogoTextureSide; ++i)
        for (int32_t j = 0; j < kLogoTextureSide; ++j)
            logo_floor_texture[i * kLogoTextureSide + j] = ((i >> 4) + (j >> 4)) % 2 == 0 ? 215 : 197;
    constexpr int32_t last = kLogoTextureSide - 1;
    for (int32_t k = 0; k < kLogoTextureSide; ++k) {
        logo_floor_texture[k] = logo_floor_texture[last * kLogoTextureSide + k] = 192;
        logo_floor_texture[k * kLogoTextureSide] = logo_floor_texture[k * kLogoTextureSide + last] = 192;
    }
}
