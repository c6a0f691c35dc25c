// Film encoder. Rows equal to the previous frame's are one 0x80; other rows
// use block copies from the same row of the previous frame where 24 or more
// pixels match, literal runs elsewhere.
#include "tools/film_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "resources/cinematics.h"

namespace {

// Shorter matches stay in the literal run. 24 is also the smallest length the one-byte block code
// takes, as 0x82, which leaves 0x80 free for the row end and 0x81 for long blocks.
constexpr uint32_t kMinBlock = 24;

void PutU16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// Hashes the name up to its first dot in upper case: out/Intro.v2.w7v counts as INTRO. Without a
// dot, find gives npos and substr keeps the whole name.
uint32_t BaseNameCrc(const std::string& file_name) {
    std::string base = std::filesystem::path(file_name).filename().string();
    base = base.substr(0, base.find('.'));
    for (char& c : base) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return Crc32(base.data(), base.size());
}

// x looks for matches while literal_start marks the first pixel not yet written, so the pixels
// between them belong to the next literal run. A row of 100 pixels whose first 40 all differ and
// whose last 60 match gives the operations 0x28 (40 literals), 0xA6 (60 copied) and 0x80 (row
// end).
void CodeRow(const uint8_t* row, const uint8_t* prev, uint32_t width, FilmStreams& s) {
    Bytes& ops = s[kCineOps];
    uint32_t x = 0, literal_start = 0;
    auto flush_literal = [&](uint32_t end) {
        while (literal_start < end) {
            const uint32_t n = std::min<uint32_t>(end - literal_start, 0xFFFF);
            // Lengths 1 to 127 are the operation byte itself. Longer runs write 0 and a u16, low
            // byte first, which is why runs are cut at 0xFFFF. n is at least 1 here, so a 0 byte
            // can only announce a long run.
            if (n <= 0x7F) ops.push_back(static_cast<uint8_t>(n));
            else ops.push_back(0), PutU16(ops, n);
            s[kCinePixels].insert(s[kCinePixels].end(), row + literal_start, row + literal_start + n);
            literal_start += n;
        }
    };
    while (x < width) {
        uint32_t match = 0;
        while (x + match < width && row[x + match] == prev[x + match]) ++match;
        if (match < kMinBlock) {
            // literal_start stays behind, so the pixels of a short match go out with the literals
            // around it. With no match x must still move by 1, or the loop would not end.
            x += match ? match : 1;
            continue;
        }
        flush_literal(x);
        for (uint32_t left = match; left;) {
            const uint32_t n = std::min<uint32_t>(left, 0xFFFF);
            // 24 to 149 become 0x82 to 0xFF. The lower bound matters after a split: a match of
            // 65545 leaves a rest of 10, which n - 22 cannot express, so it takes the 0x81 form.
            if (n <= 149 && n >= kMinBlock) ops.push_back(static_cast<uint8_t>(0x80 | (n - 22)));
            else ops.push_back(0x81), PutU16(ops, n);
            // The comparison was made in place, so the source column is the target column, moved
            // on by what earlier pieces of a split match have covered.
            PutU16(s[kCineColumns], x + (match - left));
            s[kCineRows].push_back(127);
            left -= n;
        }
        x += match;
        literal_start = x;
    }
    flush_literal(width);
    ops.push_back(0x80);
}

} // namespace

// The body is built before the header, because the header holds maxima known only after the last
// group. Each group adds four chunks in stream order, each a u32 length and its packed bytes. The
// compressors run on through the film, so a group can be inflated only after those before it.
Bytes BuildFilmFromStreams(uint32_t width, uint32_t height, uint16_t ms_per_frame, uint32_t frame_count,
                           const std::vector<FilmStreams>& groups, const std::string& file_name) {
    z_stream z[4] = {};
    for (z_stream& zs : z) deflateInit(&zs, Z_BEST_COMPRESSION);
    // Largest unpacked size of each stream in one group; largest is the same for packed chunks.
    // Starting at 1 means a stream that stays empty is still listed as 1.
    uint32_t sizes[4] = {1, 1, 1, 1};
    uint32_t largest = 1;
    ByteWriter body;
    for (const FilmStreams& group : groups) {
        for (int i = 0; i < 4; ++i) {
            const Bytes& in = group[i];
            sizes[i] = std::max<uint32_t>(sizes[i], static_cast<uint32_t>(in.size()));
            // The compressor is not called for an empty stream, so its state passes unchanged to
            // the next group.
            if (in.empty()) {
                body.U32(0);
                continue;
            }
            Bytes packed(deflateBound(&z[i], static_cast<uLong>(in.size())) + 64);
            z[i].next_in = const_cast<Bytef*>(in.data());
            z[i].avail_in = static_cast<uInt>(in.size());
            z[i].next_out = packed.data();
            z[i].avail_out = static_cast<uInt>(packed.size());
            // A sync flush brings out all the input so far, ends on a byte boundary and keeps the
            // window. Z_FINISH is not used, so no chunk carries a zlib trailer.
            deflate(&z[i], Z_SYNC_FLUSH);
            packed.resize(packed.size() - z[i].avail_out);
            largest = std::max<uint32_t>(largest, static_cast<uint32_t>(packed.size()));
            body.U32(static_cast<uint32_t>(packed.size()));
            body.Append(packed);
        }
    }
    for (z_stream& zs : z) deflateEnd(&zs);
    ByteWriter w;
    w.Append(kCinematicSignature, sizeof kCinematicSignature);
    w.U32(0);
    w.U32(BaseNameCrc(file_name));
    w.U32(width);
    w.U32(height);
    w.U16(8);
    w.U16(ms_per_frame);
    w.U32(frame_count);
    for (uint32_t size : sizes) w.U32(size);
    w.U32(largest);
    w.Append(body.Data());
    return w.Take();
}

bool BuildFilm(const std::vector<Image8>& frames, uint16_t ms_per_frame, const std::string& file_name, Bytes* out,
               std::string* error) {
    if (frames.empty()) {
        *error = "a film needs at least one frame";
        return false;
    }
    const uint32_t width = frames[0].width, height = frames[0].height;
    if (width == 0 || height == 0 || width > kFilmMaxSide || height > kFilmMaxSide) {
        *error = "frame size " + std::to_string(width) + " x " + std::to_string(height) + " is not allowed";
        return false;
    }
    std::vector<FilmStreams> groups;
    // The first frame is compared with zeros and may copy blocks from them, so decoding has to
    // start from an all-zero frame.
    Bytes previous(size_t(width) * height, 0);
    const Image8* last = nullptr;
    for (size_t f = 0; f < frames.size(); ++f) {
        const Image8& frame = frames[f];
        // The check on the pixel count keeps the row offsets below inside both buffers.
        if (frame.width != width || frame.height != height || frame.pixels.size() != previous.size()) {
            *error = "frame " + std::to_string(f + 1) + " differs in size from the first";
            return false;
        }
        FilmStreams s;
        // Each group opens with a palette operation, before any row: 1 with 1024 palette bytes at
        // the head of the pixel stream, or 0 to keep the palette in use.
        if (!last || memcmp(last->palette, frame.palette, sizeof frame.palette) != 0) {
            s[kCineOps].push_back(1);
            const uint8_t* p = &frame.palette[0][0];
            s[kCinePixels].insert(s[kCinePixels].end(), p, p + 1024);
        } else {
            s[kCineOps].push_back(0);
        }
        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = frame.pixels.data() + size_t(y) * width;
            const uint8_t* prev = previous.data() + size_t(y) * width;
            // A row end with no operation before it leaves the row as it was. Rows of the first
            // frame go through CodeRow even when they are all zero.
            if (f > 0 && memcmp(row, prev, width) == 0) s[kCineOps].push_back(0x80);
            else CodeRow(row, prev, width, s);
        }
        previous = frame.pixels;
        last = &frame;
        groups.push_back(std::move(s));
    }
    *out = BuildFilmFromStreams(width, height, ms_per_frame, static_cast<uint32_t>(frames.size()), groups,
                                file_name);
    return true;
}

int FilmEncodeCommand(const Args& args, FILE* out, FILE* err) {
    std::string folder, target;
    long ms = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--ms" && i + 1 < args.size()) ms = strtol(args[++i].c_str(), nullptr, 10);
        else if (folder.empty()) folder = args[i];
        else if (target.empty()) target = args[i];
        else folder.clear(), target.clear(), i = args.size();
    }
    // A third name cleared both paths in the loop, so it ends here too, as does --ms without a
    // number, which strtol reads as 0. The upper limit is what the u16 header field holds.
    if (folder.empty() || target.empty() || ms < 1 || ms > 0xFFFF) {
        fprintf(err, "usage: w7tool film-encode <frames folder> --ms N <out.w7v>\n");
        return 2;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && (ext == ".bmp" || ext == ".pcx")) names.push_back(entry.path().string());
    }
    if (ec) {
        fprintf(err, "w7tool: cannot read folder %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    // The order is by text, not by number: frame10.bmp comes before frame2.bmp, so numbered frames
    // need leading zeros.
    std::sort(names.begin(), names.end());
    std::vector<Image8> frames;
    std::string error;
    for (const std::string& name : names) {
        Bytes file;
        Image8 image;
        if (!ReadFileBytes(name, &file, &error) || !ReadImage8(file, &image, &error)) {
            fprintf(err, "w7tool: %s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        frames.push_back(std::move(image));
    }
    Bytes film;
    if (!BuildFilm(frames, static_cast<uint16_t>(ms), target, &film, &error) ||
        !WriteFileBytes(target, film, &error)) {
        fprintf(err, "w7tool: %s\n", error.c_str());
        return 1;
    }
    fprintf(out, "%s: %zu frames of %u x %u, %zu bytes\n", target.c_str(), frames.size(), frames[0].width,
            frames[0].height, film.size());
    return 0;
}
