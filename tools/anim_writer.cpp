// Animation library writer: sprite images and masks from 8-bit pictures, the
// library file, its text description, and the anim-pack sub-command.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// A run's length shares its code byte with the top bit that marks copied pixels, which leaves
// seven bits for the length.
constexpr uint32_t kMaxRun = 127;
// The game loads a set into tables whose slot 0 is reserved: 511 animation
// slots and 4999 frame slots remain for the sets of a level together.
constexpr uint32_t kMostFramesPerSet = kFrameSlots - 2;

// The default for encode_library_sample. It looks at the two tags of a WAV file, at bytes 0 and 8,
// and hands the file on unchanged.
bool PassWaveThrough(const Bytes& wav, Bytes* out, std::string* error) {
    if (wav.size() < 12 || memcmp(wav.data(), "RIFF", 4) != 0 || memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file";
        return false;
    }
    *out = wav;
    return true;
}

// The sound ids the set's samples take: from first, count of them.
void SetSoundIds(uint32_t set, uint32_t* first, uint32_t* count) {
    *first = kSoundIdCount;
    *count = 0;
    // Relies on sound_id_set being in ascending order, because it stops at the first id of a later
    // set. With the sets 0, 0, 1, 3, set 1 gets first 2 and count 1. Set 2 has no ids and gets
    // first 3, the place where they would begin, with count 0.
    for (uint32_t id = 0; id < kSoundIdCount; ++id) {
        if (sound_id_set[id] < set) continue;
        if (*first == kSoundIdCount) *first = id;
        if (sound_id_set[id] != set) break;
        ++*count;
    }
}

// A frame may lack an image, a mask or both; only what is present is checked.
bool CheckFrame(const AnimFrameSource& f, std::string* error) {
    if (!f.image.empty()) {
        // The size found by walking the image must match exactly, so extra bytes at the end are
        // refused as well. This comes before the width and height are read from the same data.
        if (SpriteImageSize(f.image.data(), static_cast<uint32_t>(f.image.size())) != f.image.size()) {
            *error = "a frame's image is not a sprite image";
            return false;
        }
        if (SpriteImageWidth(f.image.data()) != f.width || SpriteImageHeight(f.image.data()) != f.height) {
            *error = "a frame's size differs from its image's";
            return false;
        }
    }
    // The bits are rounded up to words of 32: a frame of 10 x 10 has 100 bits, which take 4 words
    // or 16 bytes.
    if (!f.mask.empty() && f.mask.size() != (size_t{f.width} * f.height + 31) / 32 * 4) {
        *error = "a frame's mask does not have one bit per pixel in whole words";
        return false;
    }
    return true;
}

// Appends one set to the file: a header and four compressed streams holding the animation records,
// frame records, image data and samples. A set without animations still gets its header, and
// CheckLibrary refuses a set that has none.
bool BuildSet(uint32_t set, const AnimSetSource& source, ByteWriter* file, std::string* error) {
    const std::string name = anim_set_names[set];
    // The header keeps this count in a single byte.
    if (source.animations.size() > 255) {
        *error = "set " + name + " has more than 255 animations";
        return false;
    }
    uint32_t first_id, id_count;
    SetSoundIds(set, &first_id, &id_count);
    // The header stores only the first sound id, so the samples have to fit into the run of ids
    // the set owns.
    if (source.samples.size() > id_count) {
        *error = "set " + name + " has " + std::to_string(source.samples.size()) + " samples but " +
                 std::to_string(id_count) + " sound ids";
        return false;
    }

    // The four streams grow side by side while the animations are walked, because a frame record
    // needs the position its image takes in the image stream.
    ByteWriter records, frames, images, samples;
    uint32_t frame_count = 0;
    for (const AnimSource& a : source.animations) {
        if (a.frames.size() > 0xFFFF) {
            *error = "set " + name + " has an animation of more than 65535 frames";
            return false;
        }
        records.Put(AnimRecordFile{static_cast<uint16_t>(a.frames.size()), a.value, 0});
        for (const AnimFrameSource& f : a.frames) {
            if (!CheckFrame(f, error)) {
                *error = "set " + name + ": " + *error;
                return false;
            }
            // Both offsets start out as "none" and are replaced below only for the data the frame
            // really has.
            AnimFrameFile r{f.width, f.height, f.ref_a_x, f.ref_a_y, f.hot_x, f.hot_y, f.ref_b_x, f.ref_b_y,
                            kNoFrameMask, kNoFrameMask};
            if (!f.mask.empty()) {
                // Offsets count from the start of the uncompressed image stream, not from the
                // start of the file.
                r.mask_offset = static_cast<uint32_t>(images.Size());
                images.Append(f.mask);
            }
            // An offset past the image data leaves the frame without a picture.
            if (!f.image.empty()) {
                r.image_offset = static_cast<uint32_t>(images.Size());
                images.Append(f.image);
            }
            frames.Put(r);
            ++frame_count;
        }
    }
    // The limit is on the frames of all the set's animations together, so it can only be tested
    // after the loop.
    if (frame_count > kMostFramesPerSet) {
        *error = "set " + name + " has " + std::to_string(frame_count) + " frames; the game loads at most " +
                 std::to_string(kMostFramesPerSet);
        return false;
    }
    for (const Bytes& s : source.samples) {
        // The stored length includes its own four bytes: a sample of 100 bytes is written as 104.
        samples.U32(static_cast<uint32_t>(4 + s.size()));
        samples.Append(s);
    }

    // This order fixes both the entries of header.streams and the order of the data in the file.
    const Bytes* raw[4] = {&records.Data(), &frames.Data(), &images.Data(), &samples.Data()};
    AnimSetHeader header{};
    memcpy(header.tag, "ANIM", 4);
    header.anim_count = static_cast<uint8_t>(source.animations.size());
    header.sample_count = static_cast<uint8_t>(source.samples.size());
    header.frame_count = static_cast<uint16_t>(frame_count);
    header.first_sound_id = first_id;
    Bytes packed[4];
    // Compression has to come before the header is written, since the header carries the packed
    // and unpacked size of each stream.
    for (int i = 0; i < 4; ++i) {
        packed[i] = ZlibCompress(*raw[i]);
        header.streams[i] = {static_cast<uint32_t>(packed[i].size()), static_cast<uint32_t>(raw[i]->size())};
    }
    file->Put(header);
    for (const Bytes& p : packed) file->Append(p);
    return true;
}

// Splits at any white space, which also drops the CR of a line ending in CR LF. A file name with a
// space in it therefore falls apart into two words.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Base 0 accepts 0x1F as 31 and reads a leading zero as octal, so 010 is 8. On failure *out is
// left alone.
bool ParseNumber(const std::string& text, long low, long high, long* out) {
    char* end = nullptr;
    long v = strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < low || v > high) return false;
    *out = v;
    return true;
}

// Only a is turned to upper case, so b must already be in upper case to match. The casts matter
// because toupper is not defined for negative char values.
bool SameNameIgnoringCase(const std::string& a, const char* b) {
    if (a.size() != strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    return true;
}

// A name wins over a number; the word is read as a number only after no name has matched.
bool FindSet(const std::string& word, uint32_t* set) {
    for (uint32_t i = 0; i < kAnimSetCount; ++i)
        if (SameNameIgnoringCase(word, anim_set_names[i])) {
            *set = i;
            return true;
        }
    long n;
    if (!ParseNumber(word, 0, kAnimSetCount - 1, &n)) return false;
    *set = static_cast<uint32_t>(n);
    return true;
}

// Expects the word frame in w[0], the picture in w[1] and options in any order after that. The
// options are read first, because they decide how the picture is encoded.
bool ParseFrame(const std::vector<std::string>& w, const std::string& folder, AnimFrameSource* frame,
                std::string* error) {
    if (w.size() < 2) {
        *error = "frame needs a picture";
        return false;
    }
    // Index 0 is transparent unless an option says otherwise. The option opaque sets -1, which no
    // 8-bit pixel can equal.
    int transparent = 0;
    bool mask = false, translucent = false;
    size_t i = 2;
    // Called with i on the keyword; it reads the two words after it and steps over all three. For
    // "frame p.pcx hot 5" i is 2 and there are 4 words, so the second number is missing and it
    // fails.
    auto point = [&](int16_t* x, int16_t* y) {
        long vx, vy;
        if (i + 2 >= w.size()) return false;
        if (!ParseNumber(w[i + 1], -32768, 32767, &vx) || !ParseNumber(w[i + 2], -32768, 32767, &vy)) return false;
        *x = static_cast<int16_t>(vx);
        *y = static_cast<int16_t>(vy);
        i += 3;
        return true;
    };
    while (i < w.size()) {
        const std::string& key = w[i];
        bool ok = true;
        if (key == "hot") ok = point(&frame->hot_x, &frame->hot_y);
        else if (key == "a") ok = point(&frame->ref_a_x, &frame->ref_a_y);
        else if (key == "b") ok = point(&frame->ref_b_x, &frame->ref_b_y);
        else if (key == "mask") mask = true, ++i;
        else if (key == "translucent") translucent = true, ++i;
        else if (key == "opaque") transparent = -1, ++i;
        else if (key == "transparent") {
            long v;
            ok = i + 1 < w.size() && ParseNumber(w[i + 1], 0, 255, &v);
            if (ok) transparent = static_cast<int>(v);
            i += 2;
        } else {
            *error = "unknown frame option '" + key + "'";
            return false;
        }
        if (!ok) {
            *error = "frame option '" + key + "' needs its numbers";
            return false;
        }
    }
    Bytes file;
    Image8 picture;
    // The picture is looked for relative to the description's folder, while an absolute path
    // replaces that folder.
    std::string path = (std::filesystem::path(folder) / w[1]).string();
    if (!ReadFileBytes(path, &file, error) || !ReadImage8(file, &picture, error)) {
        *error = w[1] + ": " + *error;
        return false;
    }
    // The first word of a sprite image has 15 bits for the width and 16 for the height.
    if (picture.width > 0x7FFF || picture.height > 0xFFFF) {
        *error = w[1] + ": a frame is at most 32767 x 65535 pixels";
        return false;
    }
    frame->width = static_cast<uint16_t>(picture.width);
    frame->height = static_cast<uint16_t>(picture.height);
    frame->image = EncodeSpriteImage(picture.pixels.data(), picture.width, picture.height, transparent, translucent);
    // The mask uses the same transparent index as the image, so with opaque all of its pixels are
    // set.
    if (mask) frame->mask = BuildFrameMask(picture.pixels.data(), picture.width, picture.height, transparent);
    return true;
}

} // namespace

// Called for a sample line of the description. Another encoder can be put here to change what is
// stored in the library.
bool (*encode_library_sample)(const Bytes& wav, Bytes* out, std::string* error) = PassWaveThrough;

// Codes an image row by row: a byte of 1 to 127 skips that many transparent pixels, and a byte
// with the top bit set is followed by that many pixels to copy. With 0 transparent, the row 0 0 5
// 6 0 7 0 0 becomes 02, 82 05 06, 01, 81 07 and the row end.
Bytes EncodeSpriteImage(const uint8_t* pixels, uint32_t width, uint32_t height, int transparent,
                        bool translucent) {
    ByteWriter w;
    w.U32((width & 0x7FFF) | (translucent ? kSpriteTranslucentFlag : 0) | height << 16);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + size_t{y} * width;
        // Transparent pixels at the end of a row need no code.
        uint32_t end = width;
        while (end > 0 && row[end - 1] == transparent) --end;
        // A run stops where transparency changes or at 127 pixels. 200 solid pixels therefore
        // become FF with 127 pixels and C9 with the other 73.
        for (uint32_t x = 0; x < end;) {
            bool clear = row[x] == transparent;
            uint32_t run = 1;
            while (x + run < end && run < kMaxRun && (row[x + run] == transparent) == clear) ++run;
            if (clear) {
                w.U8(static_cast<uint8_t>(run));
            } else {
                w.U8(static_cast<uint8_t>(0x80 | run));
                w.Append(row + x, run);
            }
            x += run;
        }
        // Written for an entirely transparent row too, where it is the only byte.
        w.U8(kSpriteRowEnd);
    }
    return w.Take();
}

// The bits run on from row to row without padding, lowest bit first. In a picture 10 wide, the
// pixel at x 3, y 1 is bit 13, so it sets 0x20 in byte 1. The length is rounded up to whole words,
// as CheckFrame requires.
Bytes BuildFrameMask(const uint8_t* pixels, uint32_t width, uint32_t height, int transparent) {
    size_t bits = size_t{width} * height;
    Bytes mask((bits + 31) / 32 * 4, 0);
    for (size_t i = 0; i < bits; ++i)
        if (pixels[i] != transparent) mask[i / 8] |= static_cast<uint8_t>(1 << (i % 8));
    return mask;
}

// The first bytes decide the format, not the file name. The sizes are tested first, so an empty
// file reaches the error message without a read.
bool ReadImage8(const Bytes& file, Image8* out, std::string* error) {
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return ReadBmp8(file, out, error);
    if (!file.empty() && file[0] == 0x0A) return ReadPcx8(file, out, error);
    *error = "not an 8-bit PCX or BMP picture";
    return false;
}

// Builds the file front to back and fills in afterwards what is not known at first: the set
// offsets, the file size and, last, the CRC.
bool BuildAnimationLibrary(const AnimLibrarySource& source, Bytes* out, std::string* error) {
    ByteWriter file;
    AnimLibraryHeader header{};
    memcpy(header.signature, kAnimLibrarySignature, sizeof header.signature);
    header.header_size = kAnimLibraryHeaderSize;
    header.version = kAnimLibraryVersion;
    header.anim_record_size = sizeof(AnimRecordFile);
    header.frame_record_size = sizeof(AnimFrameFile);
    header.set_count = kAnimSetCount;
    file.Put(header);
    // Holds the place of the offset table; the loop below overwrites an entry just before its set
    // is appended.
    for (uint32_t s = 0; s < kAnimSetCount; ++s) file.U32(0);
    for (uint32_t s = 0; s < kAnimSetCount; ++s) {
        file.PatchU32(sizeof header + 4 * s, static_cast<uint32_t>(file.Size()));
        if (!BuildSet(s, source.sets[s], &file, error)) return false;
    }
    // The offsets were already cut to 32 bits above. Failing here keeps a file in which one of
    // them had wrapped from being returned.
    if (file.Size() > UINT32_MAX) {
        *error = "the library would be larger than 4 GB";
        return false;
    }
    file.PatchU32(offsetof(AnimLibraryHeader, file_size), static_cast<uint32_t>(file.Size()));
    *out = file.Take();
    // The sum starts behind the header, so storing the CRC there does not change it. CheckLibrary
    // computes it over the same range.
    uint32_t crc = Crc32(out->data() + sizeof header, out->size() - sizeof header);
    memcpy(out->data() + offsetof(AnimLibraryHeader, crc), &crc, 4);
    return true;
}

// Reads the text line by line and keeps the current set as its state: an anim line adds to that
// set, and a frame line adds to the set's latest animation. Naming a set again continues it. After
// a failure *out holds whatever was read up to that line.
bool ParseAnimDescription(const std::string& text, const std::string& folder, AnimLibrarySource* out,
                          std::string* error) {
    *out = AnimLibrarySource{};
    std::istringstream in(text);
    std::string line;
    int line_number = 0;
    AnimSetSource* set = nullptr;
    // The message may be *error itself, as for a bad frame. That works because the new text is
    // complete before it is assigned.
    auto fail = [&](const std::string& message) {
        *error = "line " + std::to_string(line_number) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_number;
        std::vector<std::string> w = Words(line);
        // Blank lines and comments are skipped only after they are counted, so the numbers in
        // messages match the text file.
        if (w.empty() || w[0][0] == '#') continue;
        if (w[0] == "set") {
            uint32_t number;
            if (w.size() != 2 || !FindSet(w[1], &number)) return fail("set needs a set name or number 0..108");
            set = &out->sets[number];
        } else if (!set) {
            return fail("'" + w[0] + "' before the first set");
        } else if (w[0] == "anim") {
            long value = 0;
            if (w.size() > 2 || (w.size() == 2 && !ParseNumber(w[1], 0, 0xFFFF, &value)))
                return fail("anim takes one value 0..65535");
            set->animations.push_back(AnimSource{static_cast<uint16_t>(value), {}});
        } else if (w[0] == "frame") {
            if (set->animations.empty()) return fail("frame before the set's first anim");
            AnimFrameSource frame;
            if (!ParseFrame(w, folder, &frame, error)) return fail(*error);
            set->animations.back().frames.push_back(std::move(frame));
        } else if (w[0] == "sample") {
            if (w.size() != 2) return fail("sample needs one WAV file");
            Bytes wav, record;
            if (!ReadFileBytes((std::filesystem::path(folder) / w[1]).string(), &wav, error) ||
                !encode_library_sample(wav, &record, error))
                return fail(w[1] + ": " + *error);
            // Samples keep the order of their lines, which decides their place in the set's run of
            // sound ids.
            set->samples.push_back(std::move(record));
        } else {
            return fail("unknown item '" + w[0] + "'");
        }
    }
    return true;
}

// Returns 2 for a wrong number of arguments and 1 when reading, parsing, building or writing
// fails.
int AnimPackCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 2) {
        fprintf(err, "usage: w7tool anim-pack <description> <library>\n");
        return 2;
    }
    Bytes text, library;
    AnimLibrarySource source;
    std::string error;
    // Pictures and samples are named relative to the description, so the command can be run from
    // any folder.
    std::string folder = std::filesystem::path(args[0]).parent_path().string();
    // The steps stop at the first failure, and writing comes last, so a faulty description leaves
    // an existing library as it was.
    if (!ReadFileBytes(args[0], &text, &error) ||
        !ParseAnimDescription(std::string(text.begin(), text.end()), folder, &source, &error) ||
        !BuildAnimationLibrary(source, &library, &error) || !WriteFileBytes(args[1], library, &error)) {
        fprintf(err, "w7tool anim-pack: %s\n", error.c_str());
        return 1;
    }
    uint32_t animations = 0, frames = 0, samples = 0;
    for (const AnimSetSource& s : source.sets) {
        animations += static_cast<uint32_t>(s.animations.size());
        for (const AnimSource& a : s.animations) frames += static_cast<uint32_t>(a.frames.size());
        samples += static_cast<uint32_t>(s.samples.size());
    }
    // Size and CRC are taken from the finished bytes, so the line reports what was really stored.
    const auto* h = reinterpret_cast<const AnimLibraryHeader*>(library.data());
    fprintf(out, "%s: %u animations, %u frames, %u samples; size %u, CRC %08X\n", args[1].c_str(), animations,
            frames, samples, h->file_size, h->crc);
    return 0;
}
