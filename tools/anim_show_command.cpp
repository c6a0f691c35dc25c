// w7tool anim-show: loads one set of an animation library through the game's
// own reader and draws one frame with a chosen blitter into a PCX picture.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/effect_drawing.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// One choice of --mode. The name is compared exactly, and the parameter is what the blitter gets
// when the option carries no number of its own.
struct ShowMode {
    const char* name;
    int32_t slot; // normal slot; the mirrored one is kBlitMirrored above
    int32_t parameter;
};

// The first entry is also the mode used when --mode is absent, so its place matters.
const ShowMode kModes[] = {
    {"plain", kBlitPlain, 0},
    {"offset", kBlitColourOffset, 0},
    {"translucent", kBlitTranslucent, 0},
    {"solid", kBlitSolidColour, 15},
    {"tinted", kBlitTinted, 16},
    {"mapped", kBlitColourMapped, 32},
    {"shadow", kBlitShadow, 0},
    {"ramp", kBlitBrightnessRamp, 0},
    {"additive", kBlitAdditive, 0x07E0},
    {"remap", kBlitRemapped, 0},
};

// The initial values are the settings used when an option is absent. The numbers are long because
// Number writes its result through a long pointer.
struct ShowOptions {
    std::string library, out, palette;
    uint32_t set = 0;
    long anim = 0, frame = 0;
    const ShowMode* mode = &kModes[0];
    int32_t parameter = 0;
    bool mirror = false;
    int depth = 8;
    long width = 0, height = 0; // 0: the frame with a margin
    // Tells "--at 0 0" from no --at at all, since both leave x and y at zero.
    bool at_given = false;
    long x = 0, y = 0;
    long background = 0;
};

// Takes decimal, 0x and leading-zero octal text, so 0x10 is 16 and 010 is 8. Empty text, trailing
// characters and values outside low to high are refused, and then *out keeps its old value, which
// callers use to keep a default.
bool Number(const std::string& text, long low, long high, long* out) {
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// Options may stand anywhere between the five plain words, which are sorted out by position once
// the loop is done. The error text "usage" is a signal to AnimShowCommand to print the usage line
// in place of a message.
bool ParseOptions(const Args& args, ShowOptions* o, std::string* error) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves i onto the value, so the loop's own step then goes past it. The reference a still
        // names the option afterwards, because it is bound to the element and not to i.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                *error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--mirror") {
            o->mirror = true;
        } else if (a == "--mode") {
            const std::string* v = value("a mode");
            if (!v) return false;
            // Without a colon, substr takes the whole word. "solid:7" gives the name solid and the
            // parameter 7, while "solid" alone keeps the 15 from the table.
            size_t colon = v->find(':');
            std::string name = v->substr(0, colon);
            // Cleared first, so that a null mode after the search means the name was not found.
            o->mode = nullptr;
            for (const ShowMode& m : kModes)
                if (name == m.name) o->mode = &m;
            if (!o->mode) {
                *error = "unknown mode '" + name + "'";
                return false;
            }
            // Starts from the mode's default, which Number replaces only when a valid number
            // follows the colon.
            long p = o->mode->parameter;
            if (colon != std::string::npos && !Number(v->substr(colon + 1), INT32_MIN, INT32_MAX, &p)) {
                *error = "mode parameter '" + v->substr(colon + 1) + "' is not a number";
                return false;
            }
            o->parameter = static_cast<int32_t>(p);
        } else if (a == "--depth") {
            const std::string* v = value("8 or 16");
            if (!v) return false;
            if (*v != "8" && *v != "16") {
                *error = "--depth is 8 or 16";
                return false;
            }
            o->depth = std::stoi(*v);
        } else if (a == "--palette") {
            const std::string* v = value("a file");
            if (!v) return false;
            o->palette = *v;
        } else if (a == "--size") {
            const std::string* v = value("<W>x<H>");
            if (!v) return false;
            size_t cross = v->find('x');
            if (cross == std::string::npos || !Number(v->substr(0, cross), 1, 4096, &o->width) ||
                !Number(v->substr(cross + 1), 1, 4096, &o->height)) {
                *error = "--size is <W>x<H>, each 1..4096";
                return false;
            }
        } else if (a == "--at") {
            // The test on the count comes first because the two reads after it would otherwise run
            // past the end of the arguments.
            if (i + 2 >= args.size() || !Number(args[i + 1], -100000, 100000, &o->x) ||
                !Number(args[i + 2], -100000, 100000, &o->y)) {
                *error = "--at needs x and y";
                return false;
            }
            o->at_given = true;
            i += 2;
        } else if (a == "--background") {
            const std::string* v = value("a palette index");
            // A missing value ends here too, so this message replaces the one that value has just
            // set.
            if (!v || !Number(*v, 0, 255, &o->background)) {
                *error = "--background is a palette index 0..255";
                return false;
            }
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            *error = "unknown option '" + a + "'";
            return false;
        } else {
            // A bare "--" and words with a single dash, such as "-1", also count as plain words.
            positional.push_back(a);
        }
    }
    if (positional.size() != 5) {
        *error = "usage";
        return false;
    }
    o->library = positional[0];
    o->out = positional[4];
    bool found = false;
    // Names are tried first, in exact case; only a word that matches none is read as a set number.
    for (uint32_t s = 0; s < kAnimSetCount && !found; ++s)
        if (positional[1] == anim_set_names[s]) o->set = s, found = true;
    long n;
    if (!found && Number(positional[1], 0, kAnimSetCount - 1, &n)) o->set = static_cast<uint32_t>(n), found = true;
    if (!found) {
        *error = "unknown set '" + positional[1] + "'";
        return false;
    }
    // These are only the largest indexes the file format can hold, given at most 255 animations in
    // a set and 65535 frames in an animation. The real counts are compared after the set is
    // loaded.
    if (!Number(positional[2], 0, 254, &o->anim) || !Number(positional[3], 0, 65534, &o->frame)) {
        *error = "animation and frame are numbers within the set";
        return false;
    }
    return true;
}

// The checks the game makes before it trusts the library, so that a bad file
// is reported here instead of ending the program.
bool CheckLibrary(const Bytes& file, uint32_t set, std::string* error) {
    // The header is copied out of the byte buffer, so its fields can be read whatever the buffer's
    // alignment.
    AnimLibraryHeader h;
    if (file.size() < kAnimLibraryHeaderSize) {
        *error = "not an animation library: shorter than its header";
        return false;
    }
    memcpy(&h, file.data(), sizeof h);
    if (memcmp(h.signature, kAnimLibrarySignature, 8) != 0 || h.header_size != kAnimLibraryHeaderSize ||
        h.version != kAnimLibraryVersion || h.anim_record_size != sizeof(AnimRecordFile) ||
        h.frame_record_size != sizeof(AnimFrameFile) || h.set_count != kAnimSetCount) {
        *error = "not an animation library of this game";
        return false;
    }
    // The CRC covers everything behind the header, which leaves the stored size and CRC themselves
    // out of the sum.
    if (h.file_size != file.size() || h.crc != Crc32(file.data() + sizeof h, file.size() - sizeof h)) {
        *error = "size or CRC does not match the file";
        return false;
    }
    // The offset table follows the header with 4 bytes for a set, so set 3 has its offset 12 bytes
    // into the table.
    uint32_t offset;
    memcpy(&offset, file.data() + sizeof h + 4 * set, 4);
    // An offset past the end must be ruled out before the subtraction, which is unsigned: 1000 -
    // 1200 would wrap to a huge number and pass as enough room.
    if (offset > file.size() || file.size() - offset < sizeof(AnimSetHeader) ||
        memcmp(file.data() + offset, "ANIM", 4) != 0) {
        *error = std::string("set ") + anim_set_names[set] + " has no set header";
        return false;
    }
    return true;
}

// With no path the palette is a grey ramp, so a pixel's brightness shows its index. A file gives
// three bytes per colour; the fourth byte of the 1024-byte form is skipped.
bool LoadPalette(const std::string& path, std::string* error) {
    if (path.empty()) {
        for (int i = 0; i < 256; ++i) game_palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    } else {
        Bytes file;
        if (!ReadFileBytes(path, &file, error)) return false;
        int stride = file.size() == 1024 ? 4 : file.size() == 768 ? 3 : 0;
        if (!stride) {
            *error = path + ": a palette file holds 1024 or 768 bytes";
            return false;
        }
        for (int i = 0; i < 256; ++i)
            game_palette[i] = {file[i * stride], file[i * stride + 1], file[i * stride + 2], 0};
    }
    // Both palettes get the same colours, so a table built from either one agrees with the
    // picture.
    memcpy(tileset_palette, game_palette, sizeof game_palette);
    return true;
}

// Every colour table a blitter reads, for both depths.
void BuildTables(int player) {
    // The palettes must be filled before this runs. A fade colour of zero stands in for the one a
    // level would set.
    level_fade_colour[0] = level_fade_colour[1] = level_fade_colour[2] = 0;
    BuildTilesetColourTables();
    BuildPlayerColourRemap(player);
    // The depth and pixel format are switched to 16 bit for the one call that depends on them,
    // then put back, so 16-bit tables exist whatever the program was using.
    int32_t saved_bits = bits_per_pixel;
    PixelFormat16 saved_format = pixel_format;
    bits_per_pixel = 16;
    // Red has 5 bits from bit 11, green 6 bits from bit 5 and blue 5 bits from bit 0. PictureFile
    // takes pixels apart by the same layout, so the two must change together.
    pixel_format = PixelFormat16{0x565, 11, 5, 0xF800, 5, 6, 0x07E0, 0, 5, 0x001F};
    BuildPaletteTables();
    bits_per_pixel = saved_bits;
    pixel_format = saved_format;
}

// Draws into a frame of its own and restores the drawing state after.
Bytes Draw(const ShowOptions& o, const uint8_t* image, uint32_t width, uint32_t height) {
    // The drawing state is global. It is saved here and put back before returning, also because
    // render_target would otherwise keep a pointer into a buffer it does not own.
    RenderTarget saved_target = render_target;
    int32_t saved_bits = bits_per_pixel, saved_shift = pixel_shift;
    int bytes = o.depth / 8;
    // The pitch counts bytes, not pixels: a 100-pixel row takes 100 bytes at depth 8 and 200 at
    // depth 16.
    int32_t pitch = static_cast<int32_t>(width) * bytes;
    Bytes pixels(size_t(pitch) * height);
    // The background is a palette index at both depths. At 16 bit it goes through palette16, so
    // BuildTables has to run before Draw.
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        if (bytes == 1) pixels[i] = static_cast<uint8_t>(o.background);
        else memcpy(&pixels[i * 2], &palette16[o.background], 2);
    }
    render_target = RenderTarget{};
    render_target.wSrc = static_cast<int32_t>(width);
    render_target.hSrc = static_cast<int32_t>(height);
    render_target.pitch = pitch;
    render_target.pixels = pixels.data();
    bits_per_pixel = o.depth;
    // Gives 0 for depth 8 and 1 for depth 16, the shift that turns a pixel count into bytes.
    pixel_shift = o.depth >> 4;
    // The blitter table depends on the depth, so it has to be selected before a slot is called.
    SelectSpriteBlitters(o.depth);
    int32_t slot = o.mode->slot + (o.mirror ? kBlitMirrored : 0);
    int32_t image_width = SpriteImageWidth(image);
    // Without --at the picture keeps 8 pixels of margin. A mirrored one is anchored at its
    // right-hand column: an image 20 wide gets x = 8 + 19 = 27 and covers columns 8 to 27.
    int32_t x = o.at_given ? static_cast<int32_t>(o.x) : 8 + (o.mirror ? image_width - 1 : 0);
    int32_t y = o.at_given ? static_cast<int32_t>(o.y) : 8;
    sprite_blitters[slot](image, x, y, o.parameter);
    render_target = saved_target;
    bits_per_pixel = saved_bits;
    pixel_shift = saved_shift;
    // Selects the blitters for the earlier depth again, which restoring the variables alone would
    // not do.
    SelectSpriteBlitters(saved_bits);
    return pixels;
}

// An 8-bit drawing keeps its indexes and takes the palette along. A 16-bit one has no palette and
// is widened to 24-bit colour.
Bytes PictureFile(const ShowOptions& o, const Bytes& pixels, uint32_t width, uint32_t height) {
    if (o.depth == 8) {
        Image8 picture;
        picture.width = width;
        picture.height = height;
        picture.pixels = pixels;
        for (int i = 0; i < 256; ++i) {
            picture.palette[i][0] = game_palette[i].red;
            picture.palette[i][1] = game_palette[i].green;
            picture.palette[i][2] = game_palette[i].blue;
        }
        return WritePcx8(picture);
    }
    Bytes rgb(size_t{width} * height * 3);
    for (size_t i = 0; i < size_t{width} * height; ++i) {
        // The low byte is stored first. The + binds tighter than the shift, and the shift tighter
        // than the |.
        uint32_t p = pixels[2 * i] | pixels[2 * i + 1] << 8;
        uint32_t r = p >> 11 & 31, g = p >> 5 & 63, b = p & 31;
        // The top bits are repeated at the bottom so that the full range is reached: 31 gives 248
        // | 7 = 255, where a plain shift would stop at 248. Green does the same from 6 bits.
        rgb[3 * i] = static_cast<uint8_t>(r << 3 | r >> 2);
        rgb[3 * i + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
        rgb[3 * i + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
    }
    return WritePcx24(width, height, rgb);
}

} // namespace

// Returns 2 for wrong arguments and 1 when a file, the set or the frame cannot be used. The work
// goes from checking the library through loading its set to drawing and writing. Once loading has
// begun, failures only set code, so that the cleanup at the end still runs.
int AnimShowCommand(const Args& args, FILE* out, FILE* err) {
    ShowOptions o;
    std::string error;
    if (!ParseOptions(args, &o, &error)) {
        if (error == "usage")
            fprintf(err, "usage: w7tool anim-show <library> <set> <anim> <frame> [options] <out.pcx>\n");
        else fprintf(err, "w7tool anim-show: %s\n", error.c_str());
        return 2;
    }
    Bytes file;
    if (!ReadFileBytes(o.library, &file, &error) || !CheckLibrary(file, o.set, &error) ||
        !LoadPalette(o.palette, &error)) {
        fprintf(err, "w7tool anim-show: %s\n", error.c_str());
        return 1;
    }

    // The game's reader, told to accept this library.
    bool own_pool = !memPoolExists();
    if (own_pool) CreateMemoryPool();
    const char* saved_name = anim_library_name;
    // This points into o.library, so the old name must be put back before o goes out of scope.
    anim_library_name = o.library.c_str();
    AcceptAnimationLibrary(file.data(), file.size());
    // Only pictures are wanted: the set's samples stay in the file.
    uint8_t saved_sound = sound_enabled;
    sound_enabled = 0;
    // Any library still open is closed first, so that the load opens the file just named. Closing
    // again after the load keeps this file from staying open under the restored name.
    CloseAnimationLibrary();
    ResetGameResources();
    LoadAnimationSet(static_cast<int>(o.set), 1);
    CloseAnimationLibrary();
    anim_library_name = saved_name;
    sound_enabled = saved_sound;

    int code = 0;
    uint32_t first = anim_set_first[o.set];
    // The set was loaded last, so its animations run from first to the end of the slots in use.
    uint32_t count = anims_in_use - first;
    const AnimFrame* frame = nullptr;
    if (o.anim >= long(count)) {
        fprintf(err, "w7tool anim-show: set %s has %u animations\n", anim_set_names[o.set], count);
        code = 1;
    } else if (o.frame >= anim_records[first + o.anim].frame_count) {
        fprintf(err, "w7tool anim-show: animation %ld has %u frames\n", o.anim,
                anim_records[first + o.anim].frame_count);
        code = 1;
    } else {
        // The animation's frames array holds indexes into frame_table, so there is one more step
        // to reach the frame.
        frame = &frame_table[anim_records[first + o.anim].frames[o.frame]];
        if (!frame->image) {
            fprintf(err, "w7tool anim-show: the frame has no picture\n");
            code = 1;
        }
    }
    if (code == 0) {
        const uint8_t* image = frame->image;
        // The extra 16 pixels are the 8 on either side that Draw leaves around the image.
        uint32_t width = o.width ? uint32_t(o.width) : SpriteImageWidth(image) + 16u;
        uint32_t height = o.height ? uint32_t(o.height) : SpriteImageHeight(image) + 16u;
        // Only the remap mode takes its parameter as a player number, and & 31 folds it into 0 to
        // 31: 35 becomes 3. The other modes use player 0.
        BuildTables(o.mode->slot == kBlitRemapped ? (o.parameter & 31) : 0);
        Bytes pixels = Draw(o, image, width, height);
        if (!WriteFileBytes(o.out, PictureFile(o, pixels, width, height), &error)) {
            fprintf(err, "w7tool anim-show: %s\n", error.c_str());
            code = 1;
        } else {
            fprintf(out, "%s animation %ld frame %ld: %u x %u, hot spot %d %d; drawn %s%s into %u x %u at %d bit\n",
                    anim_set_names[o.set], o.anim, o.frame, frame->width, frame->height, frame->hot_x,
                    frame->hot_y, o.mode->name, o.mirror ? " mirrored" : "", width, height, o.depth);
        }
    }
    // Releases the loaded set, after which frame and its image must not be used. It has to come
    // before the pool is destroyed.
    ResetGameResources();
    if (own_pool) DestroyMemoryPool();
    return code;
}
