// Episode files: the header, then three zlib-packed pictures.
#include "tools/episode_writer.h"

#include <cstdlib>
#include <cstring>

#include "frontend/episodes.h"
#include "platform/platform.h"

namespace {

// Checks one picture for BuildEpisodeFile before any of the file is put together. The size must
// lie within 1 x 1 to 640 x 480, and there must be one byte for each pixel. On failure the error
// text starts with the name passed in, so the user knows which of the three to mend.
bool PictureFits(uint32_t w, uint32_t h, const Bytes& pixels, const char* which, std::string* error) {
    if (w < 1 || h < 1 || w > kEpisodePictureMaxWidth || h > kEpisodePictureMaxHeight) {
        *error = std::string(which) + " is " + std::to_string(w) + " x " + std::to_string(h) +
                 "; an episode picture is 1 x 1 to 640 x 480";
        return false;
    }
    // The cast makes the product a size_t; with the bounds tested above it is at most 640 * 480 =
    // 307200.
    if (pixels.size() != size_t(w) * h) {
        *error = std::string(which) + " holds " + std::to_string(pixels.size()) + " pixels for " + std::to_string(w) +
                 " x " + std::to_string(h);
        return false;
    }
    return true;
}

} // namespace

// Lays the file out as a 32-bit header size, the header, then each picture as a 32-bit packed
// length and its zlib data. All checks come first and the output is assigned last, so a failure
// leaves the caller's buffer as it was.
bool BuildEpisodeFile(const EpisodeSource& s, Bytes* out, std::string* error) {
    // 31 characters leave at least one zero byte at the end of the 32-byte field.
    if (s.first_level.empty() || s.first_level.size() > 31) {
        *error = "the first level's name must have 1 to 31 characters";
        return false;
    }
    // An empty name is allowed; 127 bytes leave the 128-byte field its closing zero.
    if (s.name.size() > 127) {
        *error = "the episode's name is longer than 127 characters";
        return false;
    }
    // Pictures 2 and 3 are both checked against width2 and height2, as the header has room for one
    // size for the pair.
    if (!PictureFits(s.width1, s.height1, s.picture1, "picture 1", error) ||
        !PictureFits(s.width2, s.height2, s.picture2, "picture 2", error) ||
        !PictureFits(s.width2, s.height2, s.picture3, "picture 3", error))
        return false;
    EpisodeFileHeader h;
    // The zeroes end both copied strings, which memcpy does not terminate, and give unset header
    // bytes a fixed value.
    memset(&h, 0, sizeof h);
    h.position = s.position;
    h.playable = s.playable;
    memcpy(h.unused, s.name.data(), s.name.size());
    memcpy(h.first_level, s.first_level.data(), s.first_level.size());
    h.width1 = s.width1;
    h.height1 = s.height1;
    h.width2 = s.width2;
    h.height2 = s.height2;
    ByteWriter w;
    w.U32(kEpisodeHeaderSize);
    w.Put(h);
    // The order matters: nothing in the file labels a picture, only its place does.
    for (const Bytes* picture : {&s.picture1, &s.picture2, &s.picture3}) {
        const Bytes packed = ZlibCompress(*picture);
        w.U32(static_cast<uint32_t>(packed.size()));
        w.Append(packed);
    }
    *out = w.Take();
    return true;
}

// Sorts the arguments into options and four file names, loads the three pictures, and hands them
// to BuildEpisodeFile. Options may stand between the file names, but the names keep their order:
// three pictures, then the output. Returns 2 for wrong arguments and 1 for a file or picture that
// fails.
int EpisodePackCommand(const Args& args, FILE*, FILE* err) {
    const char* usage = "usage: w7tool episode-pack <picture1> <picture2> <picture3> <out.w7e> --level <name> "
                        "[--position N] [--locked] [--name <text>]\n";
    EpisodeSource s;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that needs a value but comes last matches none of its branches and ends in the
        // usage message.
        const bool has_value = i + 1 < args.size();
        if (a == "--level" && has_value) {
            s.first_level = args[++i];
        } else if (a == "--position" && has_value) {
            char* end = nullptr;
            const long v = strtol(args[++i].c_str(), &end, 10);
            // Text such as "12x" stops the parse at the x and is refused. An empty argument needs
            // its own test, because it also leaves end at the closing zero.
            if (*end || args[i].empty() || v < INT32_MIN || v > INT32_MAX) {
                fprintf(err, "w7tool episode-pack: --position takes a whole number, not '%s'\n", args[i].c_str());
                return 2;
            }
            s.position = static_cast<int32_t>(v);
        } else if (a == "--locked") {
            s.playable = 0;
        } else if (a == "--name" && has_value) {
            std::string error;
            // The 127-byte limit on names applies after this conversion, so an accented letter
            // that takes two bytes in UTF-8 counts once.
            if (!Utf8ToWindows1252(args[++i], &s.name, &error)) {
                fprintf(err, "w7tool episode-pack: --name: %s\n", error.c_str());
                return 2;
            }
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            fprintf(err, "%s", usage);
            return 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 4 || s.first_level.empty()) {
        fprintf(err, "%s", usage);
        return 2;
    }
    Image8 pictures[3];
    std::string error;
    for (int k = 0; k < 3; ++k) {
        Bytes bytes;
        if (!ReadFileBytes(files[k], &bytes, &error) || !ReadImage8(bytes, &pictures[k], &error)) {
            fprintf(err, "w7tool episode-pack: %s: %s\n", files[k].c_str(), error.c_str());
            return 1;
        }
    }
    // Only picture 2's size is passed on, so BuildEpisodeFile could not notice every mismatch: 100
    // x 20 and 50 x 40 both hold 2000 pixels.
    if (pictures[1].width != pictures[2].width || pictures[1].height != pictures[2].height) {
        fprintf(err, "w7tool episode-pack: pictures 2 and 3 must have one size\n");
        return 1;
    }
    s.width1 = pictures[0].width;
    s.height1 = pictures[0].height;
    s.picture1 = pictures[0].pixels;
    s.width2 = pictures[1].width;
    s.height2 = pictures[1].height;
    s.picture2 = pictures[1].pixels;
    s.picture3 = pictures[2].pixels;
    Bytes file;
    if (!BuildEpisodeFile(s, &file, &error) || !WriteFileBytes(files[3], file, &error)) {
        fprintf(err, "w7tool episode-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Prints the header fields as they stand in the file, then asks the game's reader for a verdict. A
// damaged file can therefore show its header and still end with an error and exit code 1.
int EpisodeInfoCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        fprintf(err, "usage: w7tool episode-info <episode file>\n");
        return 2;
    }
    Bytes bytes;
    std::string error;
    if (!ReadFileBytes(args[0], &bytes, &error)) {
        fprintf(err, "w7tool episode-info: %s\n", error.c_str());
        return 1;
    }
    // A file too short for the header skips the printout but still goes to the reader below.
    if (bytes.size() >= 4 + sizeof(EpisodeFileHeader)) {
        uint32_t size;
        EpisodeFileHeader h;
        memcpy(&size, bytes.data(), 4);
        memcpy(&h, bytes.data() + 4, sizeof h);
        // Each buffer is one byte longer than its field, so the text ends even when the field
        // holds no zero.
        char level[33] = {}, name[129] = {};
        memcpy(level, h.first_level, 32);
        memcpy(name, h.unused, 128);
        fprintf(out, "header size %u, position %d, playable %d, first level \"%s\", name \"%s\"\n", size, h.position,
                h.playable, level, Windows1252ToUtf8(name).c_str());
        fprintf(out, "picture 1: %u x %u, pictures 2 and 3: %u x %u\n", h.width1, h.height1, h.width2, h.height2);
    }
    // The game's own reader decides whether the episode is listed.
    const bool own_pool = !memPoolExists();
    // The pool is made here only if none exists, and only then destroyed below, after the list has
    // been freed.
    if (own_pool) CreateMemoryPool();
    // The count is set aside so that the reader starts from zero, and put back once the trial
    // entry is freed.
    const int32_t saved_count = episode_count;
    episode_count = 0;
    const int32_t code = ReadEpisodeFile(args[0].c_str());
    FreeEpisodeList();
    episode_count = saved_count;
    if (own_pool) DestroyMemoryPool();
    if (code != 0) {
        fprintf(err, "w7tool episode-info: %s: %s\n", args[0].c_str(),
                code == -1 ? "cannot be opened" : "not an episode file, or damaged");
        return 1;
    }
    fprintf(out, "reads as an episode\n");
    return 0;
}
