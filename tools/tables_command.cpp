// w7tool tables: builds every colour table from a palette file, as a level
// load does, and prints chosen rows for inspection.
//
// The palette file is 1024 bytes (256 x red, green, blue, flags: the form of
// the library's palette resources and of a tileset's colours) or 768 bytes
// (256 x red, green, blue). The palette also serves as the tileset colours,
// the fade colour is black, and the 16-bit tables use 565 unless --555.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "render/render.h"
#include "tools/writer.h"

namespace {

// Turns a palette file into the renderer's colour tables and prints chosen rows in hex. The
// command resolves its picks first, then loads the palette into the global palettes, builds the
// tables from those and prints; each step needs the one before. A table is read through its value
// function, which hides its layout and element type behind a row and a column. The tables stay in
// the renderer's globals afterwards, and only the bit depth and the pixel format are put back.
struct TableDump {
    const char* name;
    int rows;
    int columns;
    int digits; // hex digits per value
    int default_row;
    uint32_t (*value)(int row, int column);
};

// The order here is the order of printing when no table is named. Rows is the bound a picked row
// is checked against; default_row is used unchecked, so it must stay below rows. The functions
// capture nothing, which lets them convert to plain function pointers.
const TableDump kTables[] = {
    {"game_palette", 1, 256, 6, 0,
     [](int, int c) {
         // Packed as red, green, blue: 0x12, 0x34 and 0x56 print as 123456. The flags byte is not
         // shown.
         const PaletteEntry& e = game_palette[c];
         return uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
     }},
    {"luminance_table", 1, 256, 2, 0, [](int, int c) -> uint32_t { return luminance_table[c]; }},
    // One row per red cell: 32 green x 32 blue cells.
    {"colour_lut", 32, 1024, 2, 16, [](int r, int c) -> uint32_t { return colour_lut[r * 1024 + c]; }},
    {"brightness_table", 182, 256, 2, 64, [](int r, int c) -> uint32_t { return brightness_table[r][c]; }},
    {"shade_table", 16, 256, 2, 8, [](int r, int c) -> uint32_t { return shade_table[r][c]; }},
    {"blend_table", 256, 256, 2, 16, [](int r, int c) -> uint32_t { return blend_table[r][c]; }},
    {"cyan_tint_table", 16, 256, 2, 8, [](int r, int c) -> uint32_t { return cyan_tint_table[r][c]; }},
    {"texture_fade_table", 32, 256, 2, 16, [](int r, int c) -> uint32_t { return texture_fade_table[r][c]; }},
    {"grey_ramp_index", 1, 255, 2, 0, [](int, int c) -> uint32_t { return grey_ramp_index[c]; }},
    {"grey_ramp_by_index", 1, 255, 2, 0, [](int, int c) -> uint32_t { return grey_ramp_by_index[c]; }},
    {"palette16", 1, 256, 4, 0, [](int, int c) -> uint32_t { return palette16[c]; }},
    {"palette16_half", 1, 256, 4, 0, [](int, int c) -> uint32_t { return palette16_half[c]; }},
    {"palette16_opaque", 1, 256, 4, 0, [](int, int c) -> uint32_t { return palette16_opaque[c]; }},
    {"palette16_dim", 1, 256, 4, 0, [](int, int c) -> uint32_t { return palette16_dim[c]; }},
    {"grey16_table", 1, 256, 4, 0, [](int, int c) -> uint32_t { return grey16_table[c]; }},
    {"glow16_ramp", 1, 256, 4, 0, [](int, int c) -> uint32_t { return glow16_ramp[c]; }},
    {"brightness16_table", 64, 256, 4, 32, [](int r, int c) -> uint32_t { return brightness16_table[r][c]; }},
    {"ramp16_table", 4, 128, 4, 0, [](int r, int c) -> uint32_t { return ramp16_table[r][c]; }},
    {"fade_wide_table", 64, 128, 8, 32, [](int r, int c) { return fade_wide_table[r][c]; }},
    {"light_wide_b", 64, 32, 3, 32, [](int r, int c) { return light_wide_b[r][c]; }},
};

// The name must match exactly, case included. The pointer stays good for the whole run, since it
// points into kTables.
const TableDump* FindTable(const std::string& name) {
    for (const TableDump& t : kTables)
        if (name == t.name) return &t;
    return nullptr;
}

void PrintRow(FILE* out, const TableDump& t, int row) {
    // A table of one row prints its name without an index.
    if (t.rows > 1) fprintf(out, "%s[%d]:\n", t.name, row);
    else fprintf(out, "%s:\n", t.name);
    // Values of up to two digits go sixteen to a line, wider ones eight.
    int per_line = t.digits <= 2 ? 16 : 8;
    for (int c = 0; c < t.columns; ++c) {
        if (c % per_line == 0) fprintf(out, "  %4d:", c);
        fprintf(out, " %0*X", t.digits, t.value(row, c));
        // One test covers both a full line and the last column, so 256 columns do not end in a
        // blank line, and 255 columns close with a line of 15 values.
        if (c % per_line == per_line - 1 || c == t.columns - 1) fprintf(out, "\n");
    }
}

bool LoadPaletteFile(const std::string& path, std::string* error) {
    Bytes file;
    if (!ReadFileBytes(path, &file, error)) return false;
    int stride;
    // The size alone tells the two layouts apart: 256 entries of 4 bytes or of 3.
    if (file.size() == 1024) stride = 4;
    else if (file.size() == 768) stride = 3;
    else {
        *error = "a palette file holds 1024 or 768 bytes, not " + std::to_string(file.size());
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        // Entry 2 starts at byte 8 in the four-byte form and at byte 6 in the three-byte form,
        // which gets flags of 0.
        const uint8_t* p = &file[i * stride];
        game_palette[i] = {p[0], p[1], p[2], stride == 4 ? p[3] : uint8_t(0)};
    }
    memcpy(tileset_palette, game_palette, sizeof game_palette);
    return true;
}

// Every table, the 8-bit ones as a level load builds them, then the 16-bit ones.
void BuildAllTables(bool format555) {
    level_fade_colour[0] = level_fade_colour[1] = level_fade_colour[2] = 0;
    BuildTilesetColourTables();
    int32_t saved_bits = bits_per_pixel;
    PixelFormat16 saved_format = pixel_format;
    // The depth and the format are inputs of the 16-bit tables, so both must be set before the
    // build below and put back after it.
    bits_per_pixel = 16;
    // After the format number come shift, bit count and mask for red, green and blue. In 565 green
    // has 6 bits at shift 5, mask 0x07E0; in 555 it has 5 bits there, mask 0x03E0, and red moves
    // down to shift 10.
    pixel_format = format555 ? PixelFormat16{0x555, 10, 5, 0x7C00, 5, 5, 0x03E0, 0, 5, 0x001F}
                             : PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
    BuildPaletteTables();
    bits_per_pixel = saved_bits;
    pixel_format = saved_format;
}

} // namespace

int TablesCommand(const Args& args, FILE* out, FILE* err) {
    std::string palette;
    bool format555 = false;
    Args picks;
    // --555 may stand anywhere. The first other word is the palette file, and the rest are picks.
    for (const std::string& a : args) {
        if (a == "--555") format555 = true;
        else if (palette.empty()) palette = a;
        else picks.push_back(a);
    }
    if (palette.empty()) {
        fprintf(err, "usage: w7tool tables <palette> [--555] [<table>[:<row>]]...\n");
        return 2;
    }

    // Check every pick before the work.
    struct Pick {
        const TableDump* table;
        int row;
    };
    std::vector<Pick> chosen;
    for (const std::string& p : picks) {
        // "shade_table:3" splits into the name and row 3. Without a colon find gives npos, and
        // substr then takes the whole word.
        size_t colon = p.find(':');
        const TableDump* t = FindTable(p.substr(0, colon));
        if (!t) {
            fprintf(err, "w7tool tables: unknown table '%s'\n", p.c_str());
            return 2;
        }
        int row = t->default_row;
        if (colon != std::string::npos) {
            const char* text = p.c_str() + colon + 1;
            char* end = nullptr;
            long r = strtol(text, &end, 10);
            // An empty row text is refused by itself, because strtol would read it as 0. For
            // brightness_table, with 182 rows, 181 passes and 182 does not.
            if (*text == '\0' || *end != '\0' || r < 0 || r >= t->rows) {
                fprintf(err, "w7tool tables: %s has rows 0..%d\n", t->name, t->rows - 1);
                return 2;
            }
            row = static_cast<int>(r);
        }
        chosen.push_back({t, row});
    }
    // With no picks, each table is shown at its default row.
    if (chosen.empty())
        for (const TableDump& t : kTables) chosen.push_back({&t, t.default_row});

    std::string error;
    if (!LoadPaletteFile(palette, &error)) {
        // A file that cannot be used returns 1; wrong arguments return 2 above.
        fprintf(err, "w7tool tables: %s: %s\n", palette.c_str(), error.c_str());
        return 1;
    }
    BuildAllTables(format555);
    for (const Pick& p : chosen) PrintRow(out, *p.table, p.row);
    return 0;
}
