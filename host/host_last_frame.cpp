// The last presented frame of a test run, kept in memory and written at exit,
// so a scripted run can be checked by what it showed last without a file per
// frame.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "host/host_internal.h"

namespace {

std::string path;
bool kept = false;
HostFrame frame{};
std::vector<uint8_t> pixels;
HostPaletteEntry palette[256];

// A run-length PCX of one 8-bit plane with its 256-colour palette at the end.
std::vector<uint8_t> Pcx() {
    const uint32_t line = (frame.width + 1) & ~1u;
    std::vector<uint8_t> out(128, 0);
    out[0] = 10, out[1] = 5, out[2] = 1, out[3] = 8;
    const uint32_t header_words[] = {0, 0, frame.width - 1, frame.height - 1, 72, 72};
    for (int i = 0; i < 6; ++i) out[4 + 2 * i] = uint8_t(header_words[i]), out[5 + 2 * i] = uint8_t(header_words[i] >> 8);
    out[65] = 1;
    out[66] = uint8_t(line), out[67] = uint8_t(line >> 8);
    out[68] = 1;
    for (uint32_t y = 0; y < frame.height; ++y) {
        const uint8_t* row = pixels.data() + size_t(y) * frame.width;
        for (uint32_t x = 0; x < line;) {
            const uint8_t value = x < frame.width ? row[x] : 0;
            uint32_t run = 1;
            while (run < 63 && x + run < line && (x + run < frame.width ? row[x + run] : 0) == value) ++run;
            if (run > 1 || value >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
            out.push_back(value);
            x += run;
        }
    }
    out.push_back(12);
    for (const HostPaletteEntry& e : palette) {
        out.push_back(e.red);
        out.push_back(e.green);
        out.push_back(e.blue);
    }
    return out;
}

// An uncompressed 24-bit TGA, top row first.
std::vector<uint8_t> Tga() {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(frame.width), out[13] = uint8_t(frame.width >> 8);
    out[14] = uint8_t(frame.height), out[15] = uint8_t(frame.height >> 8);
    out[16] = 24;
    out[17] = 0x20;
    std::vector<uint32_t> argb(size_t(frame.width) * frame.height);
    HostFrame f = frame;
    f.pixels = pixels.data();
    if (!HostConvertFrame(f, argb.data(), frame.width)) return {};
    for (uint32_t p : argb) {
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p >> 16));
    }
    return out;
}

} // namespace

void HostKeepLastFrame(const char* file) {
    path = file ? file : "";
    // The game makes its own folder the working folder later; the name means
    // the folder the run started in.
    char here[4096];
    if (!path.empty() && path[0] != '/' && getcwd(here, sizeof here)) path = std::string(here) + "/" + path;
    kept = false;
    pixels.clear();
}

void HostNoteLastFrame(const HostFrame& f) {
    if (path.empty() || !f.pixels || f.width == 0 || f.height == 0 || f.width > 65535 || f.height > 65535) return;
    if (f.depth != 8 && f.depth != 16 && f.depth != 32) return;
    if (f.depth == 8 && !f.palette) return;
    const size_t row_bytes = size_t(f.width) * (f.depth / 8);
    pixels.resize(row_bytes * f.height);
    for (uint32_t y = 0; y < f.height; ++y) memcpy(pixels.data() + y * row_bytes, f.pixels + size_t(y) * f.pitch, row_bytes);
    frame = f;
    frame.pitch = static_cast<int32_t>(row_bytes);
    frame.pixels = nullptr;
    frame.palette = nullptr;
    frame.same_rows = nullptr;
    if (f.depth == 8) memcpy(palette, f.palette, sizeof palette);
    kept = true;
}

bool HostWriteLastFrame() {
    if (path.empty() || !kept) return false;
    const std::vector<uint8_t> bytes = frame.depth == 8 ? Pcx() : Tga();
    FILE* out = fopen(path.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "TEST: cannot write the last frame to \"%s\"\n", path.c_str());
        return false;
    }
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && written;
}
