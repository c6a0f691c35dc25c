// The level file: the settings record, the event map, the tile-group
// dictionary and the layer maps, one zlib stream each after the shared header.
// Levels also come from servers, so every size and index in them is checked
// against what the streams really delivered before anything uses it.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/startup_hooks.h"
#include "resources/level_file_internal.h"
#include "resources/resources.h"

// Reads a level file into a LevelRecord, checks it, and turns an accepted record into the global
// tables declared here. LoadLevel opens the file, ReadLevelFile has ParseLevelFile fill the
// record, and only a fully accepted record reaches the install hook. Parsing leaves the global
// tables alone, so a refused file does not disturb them; InstallLevelTables switches them over and
// expands the animated tiles. The tables live in memory pool 0 and ForgetLevelTables drops the
// pointers to them. Separate helpers read just a level's title or checksum.
LevelInfo level_info;
uint8_t (&tile_types)[2048] = level_info.tile_types;

uint32_t event_map_size = 0;
// Four 16-bit tile values per group, 8 bytes in all; the layer maps hold indices of these groups.
uint16_t* tile_groups = nullptr;
uint32_t tile_groups_size = 0;
// Where each layer's map begins inside the one block that all maps share.
uint16_t* layer_map_start[8];
// Row pointers of each layer, the way to read a layer whether or not it holds tiles.
uint16_t** layer_rows[8];
uint32_t first_animated_tile = 0;
uint32_t animated_tile_count = 0;
// Entry k belongs to level_info.animated[k]; entries from animated_tile_count on are stale.
AnimatedTileSteps animated_tile_steps[kMaxAnimatedTiles];

const char* const builtin_level_names[kBuiltinLevelCount] = {
    "Battle1.w7l",  "Battle2.w7l",  "Battle3.w7l",  "Battlea.w7l",   "Beach.w7l",     "Beach2.w7l",
    "Orchard1.w7l", "Orchard1n.w7l", "Castle1.w7l", "Castle1n.w7l",  "Capture1.w7l",  "Capture2.w7l",
    "Capture3.w7l", "Dock1.w7l",    "Dock2.w7l",    "Abyss.w7l",     "Abyss2.w7l",    "Crystal1.w7l",
    "Crystal3.w7l", "CrystSecr.w7l", "Hell.w7l",    "Hell2.w7l",     "Grove1.w7l",    "Grove2.w7l",
    "Vault1.w7l",   "Vault2.w7l",   "Vault3.w7l",   "Keep1.w7l",     "Keep2.w7l",     "Prism1.w7l",
    "Prism2.w7l",   "Prism3.w7l",   "Race1.w7l",    "Race2.w7l",     "Race3.w7l",     "Demo1.w7l",
    "Demo2.w7l",    "Demo3.w7l",    "DemoCtf.w7l",  "DemoTrs.w7l",   "Trainer.w7l",   "Treasur1.w7l",
    "Treasur2.w7l", "Treasur3.w7l", "Pipe1.w7l",    "Pipe2.w7l",     "Pipe3.w7l",
};

namespace {

constexpr uint32_t kHeaderSize = sizeof(LevelFileHeader);
// Offset of the first animated tile entry in the settings record.
constexpr uint32_t kAnimatedEntriesAt = offsetof(LevelInfo, animated);

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
        if (!*a) return true;
    }
}

bool ValidTileValue(uint32_t v) { return v < kTileValues; }

// The settings record must hold every animated tile it counts, and its sizes
// and tile values must fit the tables they index.
int CheckLevelInfo(const LevelInfo& li, uint32_t produced) {
    // The count is checked before it is used, since the size test and the loop below both rely on
    // it.
    uint32_t n = li.animated_count;
    if (n > kMaxAnimatedTiles) return kReadFailed;
    // The record may end early, but not before its last counted animated tile; otherwise
    // zero-filled bytes would pass for a definition.
    if (produced < kAnimatedEntriesAt + n * sizeof(AnimatedTile)) return kReadSizeMismatch;
    // The animated tiles form one run that must end within 1024: first tile 1000 with 24 of them
    // fits, with 25 it does not.
    if (uint32_t{li.first_animated_tile} + n > 1024) return kReadFailed;
    for (int i = 0; i < 8; ++i)
        if (li.layer_width[i] > kMaxLayerTiles || li.layer_height[i] > kMaxLayerTiles) return kReadFailed;
    for (uint32_t k = 0; k < n; ++k) {
        const AnimatedTile& a = li.animated[k];
        // Keeps the loop below inside the frames array.
        if (a.frame_count > kMaxAnimatedFrames) return kReadFailed;
        for (uint32_t f = 0; f < a.frame_count; ++f)
            if (!ValidTileValue(a.frames[f])) return kReadFailed;
    }
    return kReadOk;
}

// A block of pool 0; never of size 0, so an empty stream still has a place.
void* PoolBlock(uint64_t size) { return memPoolAlloc(0, static_cast<uint32_t>(size < 8 ? 8 : size)); }

// Rounds up to whole groups of four tiles: width 5 takes 2 groups, width 0 none.
uint32_t GroupsPerRow(uint32_t width) { return (width + 3) / 4; }

// Spreads each animated tile's definition into its timed sequence of steps.
void ExpandAnimatedTiles() {
    for (uint32_t k = 0; k < animated_tile_count; ++k) {
        if (k % 16 == 0) f_msg_cb_handler1();
        const AnimatedTile& a = level_info.animated[k];
        // Reserves room for the longest sequence; the commit after the passes takes only the count
        // * 2 bytes really used.
        auto* steps = static_cast<uint16_t*>(memPoolReserve(0, kMaxAnimatedSteps * 2));
        uint32_t count = 0;
        // The reserved space holds 2048 steps; a longer sequence is cut there.
        auto append = [&](uint16_t v, uint32_t times) {
            for (; times > 0 && count < kMaxAnimatedSteps; --times) steps[count++] = v;
        };
        // With a random wait the sequence is laid out four times, each pass with its own drawn
        // hold, so the repetition is less regular.
        int passes = a.random_wait.get() ? 4 : 1;
        for (int p = 0; p < passes; ++p) {
            int32_t r = static_cast<int32_t>(RandomDraw() & 0x7FFF);
            // The draw, 0 to 32767, shifts frame_wait by up to random_wait either way. With
            // frame_wait 10 and random_wait 4, a draw of 0 gives 10 - 3 = 7 (the division drops
            // the fraction) and 32767 gives 14.
            int32_t hold = a.frame_wait.get() + (int32_t{a.random_wait.get()} * (r - 16383)) / 16384;
            if (hold < 0) hold = 0;
            for (uint32_t f = 0; f < a.frame_count; ++f) append(a.frames[f], 1);
            if (count == 0) continue; // no frames: nothing to hold
            // The last frame is held for pingpong_wait more steps, then all frames run backwards,
            // the last one included. Frames A B C with pingpong_wait 2 and hold 1 give A B C, C C,
            // C B A, A.
            if (a.pingpong) {
                append(steps[count - 1], a.pingpong_wait);
                for (uint32_t f = a.frame_count; f-- > 0;) append(a.frames[f], 1);
            }
            append(steps[count - 1], static_cast<uint32_t>(hold));
        }
        // A tile without frames shows the empty tile rather than nothing at all.
        if (count == 0) steps[count++] = 0;
        memPoolCommit(0, count * 2);
        animated_tile_steps[k] = {steps, count};
    }
}

} // namespace

// Replaces the extension in place, or adds one when the base name has none: "a.b/Castle1" becomes
// "a.b/Castle1.w7l". Capacity counts the NUL; when the result does not fit, name stays unchanged
// and the answer is false.
bool SetNameExtension(char* name, uint32_t capacity, const char* extension) {
    size_t length = strlen(name);
    size_t base = 0;
    for (size_t i = 0; i < length; ++i)
        if (name[i] == '\\' || name[i] == '/') base = i + 1;
    const char* dot = strrchr(name + base, '.');
    size_t keep = dot ? static_cast<size_t>(dot - name) : length;
    if (keep + strlen(extension) + 1 > capacity) return false;
    strcpy(name + keep, extension);
    return true;
}

// Lets a short read come back as false instead of ending the program. Soft mode covers just this
// one read, and an error noted when it is switched off also counts as failure.
bool ReadSoft(FileObject* file, void* buffer, uint32_t count) {
    fileSoftErrorsOn(file);
    bool ok = fileRead(file, buffer, count);
    if (fileSoftErrorsOff(file)) ok = false;
    return ok;
}

// For streams that must fill their buffer. One that inflates without error but ends early would
// leave part of the pool block unset, so it is refused as a size mismatch.
int ReadExactStream(FileObject* file, void* destination, uint32_t size, uint32_t packed_size) {
    uint32_t produced = 0;
    int code = ReadZlibBlock(file, destination, size, packed_size, &produced);
    if (code != kReadOk) return code;
    return produced == size ? kReadOk : kReadSizeMismatch;
}

// Called before pool memory is taken, since the size comes from the file. deflate gains at most
// about 1032 to 1, so 100 packed bytes may claim up to 103264.
bool PlausibleStreamSize(uint32_t size, uint32_t packed_size) {
    return size <= uint64_t{packed_size} * 1032 + 64;
}

const char* LevelLoadErrorText(int code) {
    switch (code) {
    case kReadFileNotFound: return "File not found";
    case kReadBadSignature: return "Header corrupt";
    case kReadVersionTooNew: return "Incorrect version";
    case kReadSizeMismatch: return "Premature end of file";
    case kReadDataError: return "CRC error, file corrupt";
    case kReadZlibError: return "Decompression error";
    case kReadFailed: return "File corrupt";
    default: return "";
    }
}

// Works on a copy, so the caller's name keeps its extension. A null name, one too long for the
// buffer and a file that does not open all give kReadFileNotFound.
int LoadLevel(const char* name) {
    char path[kLevelNameBufferSize];
    int code = kReadFileNotFound;
    if (name && strlen(name) < sizeof path) {
        strcpy(path, name);
        if (SetNameExtension(path, sizeof path, ".w7l")) {
            if (FileObject* file = f_fobj_create(path)) {
                FileObjectCloser closer{file};
                code = ReadLevelFile(file, path, f_fobj_get_size(file));
            }
        }
    }
    if (code < 0 && code >= -9 && code != -2)
        f_log_msg("Warning! LoadLevel(%s): %s", name ? name : "", LevelLoadErrorText(code));
    return code;
}

// Frees nothing: the tables are pool 0 blocks, and this only makes sure that no pointer or count
// still refers to them.
void ForgetLevelTables() {
    animated_tile_count = 0;
    tile_groups = nullptr;
    tile_groups_size = 0;
    event_map_size = 0;
    for (int i = 0; i < 8; ++i) {
        layer_rows[i] = nullptr;
        layer_map_start[i] = nullptr;
    }
    ForgetTileset();
}

// Fills the record and returns a read code. The four streams lie back to back after the header, so
// they must be read in order; each size is checked before the step that depends on it.
int ParseLevelFile(FileObject* file, uint32_t file_size, LevelRecord* record) {
    LevelRecord& r = *record;
    r.header_accepted = false;
    LevelFileHeader& h = r.header;
    auto* bytes = reinterpret_cast<uint8_t*>(&h);
    // The header is read in three pieces, so a file of another kind is refused after its first
    // bytes.
    if (!ReadSoft(file, bytes, kDataFileNoticeSize) || memcmp(h.notice, kDataFileNotice, kDataFileNoticeSize) != 0)
        return kReadBadSignature;
    f_msg_cb_handler1();
    if (!ReadSoft(file, h.signature, 8) || memcmp(h.signature, "LEVL", 4) != 0) return kReadBadSignature;
    // A header cut short is as corrupt as a wrong one.
    if (!ReadSoft(file, bytes + offsetof(LevelFileHeader, title), kHeaderSize - offsetof(LevelFileHeader, title)))
        return kReadBadSignature;
    // Older versions are accepted here, unlike in ReadLevelTitle and LevelFileCrc, which want the
    // exact version.
    if (h.version > kLevelVersion) return kReadVersionTooNew;
    // Set before the size and checksum tests, because ReadLevelFile shows the title even when
    // those fail.
    r.header_accepted = true;

    if (h.file_size != file_size) return kReadSizeMismatch;
    // FileSpanCrc returns the file to where it stood, just past the header, which is where stream
    // 1 begins. The whole header has been read by now, so the subtraction cannot go below zero.
    if (FileSpanCrc(file, file_size - kHeaderSize) != h.crc) return kReadDataError;

    // Stream 1: the settings record. Bytes it does not deliver read as zero.
    LevelInfo& li = r.info;
    memset(&li, 0, sizeof li);
    uint32_t info_size = h.streams[0].size;
    // Never inflates past the record. A stream that holds more than fits ends in kReadZlibError.
    if (info_size > sizeof li) info_size = sizeof li;
    uint32_t produced = 0;
    int code = ReadZlibBlock(file, &li, info_size, h.streams[0].packed_size, &produced);
    if (code != kReadOk) return code;
    // Comes before any layer size is used: the buffer sizes below are computed from these fields.
    if ((code = CheckLevelInfo(li, produced)) != kReadOk) return code;

    // Stream 2: the event map, one word per tile of layer 3.
    uint32_t width3 = li.layer_width[3], height3 = li.layer_height[3];
    uint64_t event_bytes = uint64_t{width3} * height3 * 4;
    // The size must match exactly, since the row pointers below assume width3 words in each row. A
    // layer of 256 by 64 tiles needs 65536 bytes.
    if (h.streams[1].size != event_bytes) return kReadFailed;
    auto** event_rows = static_cast<uint32_t**>(PoolBlock(uint64_t{height3} * sizeof(uint32_t*)));
    auto* events = static_cast<uint32_t*>(PoolBlock(event_bytes));
    if ((code = ReadExactStream(file, events, h.streams[1].size, h.streams[1].packed_size)) != kReadOk) return code;
    for (uint32_t row = 0; row < height3; ++row) event_rows[row] = events + uint64_t{row} * width3;
    r.event_rows = event_rows;
    r.event_width = width3;
    r.event_height = height3;
    r.event_map_size = h.streams[1].size;

    // Stream 3: the tile-group dictionary.
    uint32_t groups_size = h.streams[2].size;
    if (!PlausibleStreamSize(groups_size, h.streams[2].packed_size)) return kReadFailed;
    auto* groups = static_cast<uint16_t*>(PoolBlock(groups_size));
    if ((code = ReadExactStream(file, groups, groups_size, h.streams[2].packed_size)) != kReadOk) return code;
    // The drawers and the collision code index the tileset's tables with these.
    for (uint32_t i = 0; i < groups_size / 2; ++i)
        if (!ValidTileValue(groups[i])) return kReadFailed;
    r.tile_groups = groups;
    r.tile_groups_size = groups_size;
    // Spare bytes at the end do not make a group: 84 bytes give 10 groups, so valid indices are 0
    // to 9.
    uint32_t group_count = groups_size / 8;

    // Stream 4: the maps of the layers that hold tiles, in layer order.
    uint64_t maps_needed = 0;
    uint32_t widest_empty_row = 0;
    for (int i = 0; i < 8; ++i) {
        uint32_t row = GroupsPerRow(li.layer_width[i]);
        // Two bytes per group: a layer 10 tiles wide and 20 high takes 3 * 2 * 20 = 120 bytes.
        // Layers without tiles store nothing and only help to size the shared empty row.
        if (li.layer_has_tiles[i]) maps_needed += uint64_t{row} * 2 * li.layer_height[i];
        else if (row > widest_empty_row) widest_empty_row = row;
    }
    uint32_t maps_size = h.streams[3].size;
    if (!PlausibleStreamSize(maps_size, h.streams[3].packed_size)) return kReadFailed;
    // A longer stream is accepted and its surplus ignored; a shorter one would send the last rows
    // past the block.
    if (maps_size < maps_needed) return kReadSizeMismatch;
    auto* maps = static_cast<uint16_t*>(PoolBlock(maps_size));
    if ((code = ReadExactStream(file, maps, maps_size, h.streams[3].packed_size)) != kReadOk) return code;
    // Every group index shown must name a group of the dictionary (0 is the empty group).
    for (uint64_t i = 0; i < maps_needed / 2; ++i)
        if (maps[i] != 0 && maps[i] >= group_count) return kReadFailed;
    // Rows of a layer without tiles read one shared empty row, never another layer's data.
    auto* empty_row = static_cast<uint16_t*>(PoolBlock(uint64_t{widest_empty_row} * 2));
    memset(empty_row, 0, uint64_t{widest_empty_row} * 2);
    // Moves on only for layers that hold tiles. The map start of a layer without tiles is
    // therefore that of the next stored map, and such a layer has to be read through its rows.
    uint16_t* position = maps;
    for (int i = 0; i < 8; ++i) {
        uint32_t row = GroupsPerRow(li.layer_width[i]);
        uint32_t height = li.layer_height[i];
        bool has_tiles = li.layer_has_tiles[i] != 0;
        r.layer_map_start[i] = position;
        if (has_tiles) position += uint64_t{row} * height;
        auto** rows = static_cast<uint16_t**>(PoolBlock(uint64_t{height} * sizeof(uint16_t*)));
        for (uint32_t y = 0; y < height; ++y)
            rows[y] = has_tiles ? r.layer_map_start[i] + uint64_t{y} * row : empty_row;
        r.layer_rows[i] = rows;
        f_msg_cb_handler1();
    }
    return kReadOk;
}

// Takes the animated tile fields from level_info, not from the record, so the record's settings
// must already have been copied there.
void InstallLevelTables(const LevelRecord& record) {
    first_animated_tile = level_info.first_animated_tile;
    animated_tile_count = level_info.animated_count;
    event_map_size = record.event_map_size;
    tile_groups = record.tile_groups;
    tile_groups_size = record.tile_groups_size;
    for (int i = 0; i < 8; ++i) {
        layer_map_start[i] = record.layer_map_start[i];
        layer_rows[i] = record.layer_rows[i];
    }
    // Comes last because it reads animated_tile_count; it also takes pool 0 memory and random
    // draws.
    ExpandAnimatedTiles();
}

// Installs nothing itself: an accepted record goes to the install hook, and without a hook the
// result is still kReadOk.
int ReadLevelFile(FileObject* file, const char* name, uint32_t file_size) {
    LevelRecord record;
    int code = ParseLevelFile(file, file_size, &record);
    const LevelFileHeader& h = record.header;
    if (code == kReadVersionTooNew) {
        uint16_t version = h.version;
        // The high byte prints in decimal and the low byte as two hex digits, so 0x0205 reads
        // 2.05.
        f_log_msg("LEVEL: Level \"%s\" has version %u.%02x, not compatible with newest version %u.%02x", name,
                  version >> 8, version & 0xFF, kLevelVersion >> 8, kLevelVersion & 0xFF);
    }
    // The title shows as soon as the header is known good, whatever the rest holds.
    if (record.header_accepted) {
        char title[128];
        // The precision stops at the field's size, as the title in the file need not end in a NUL.
        snprintf(title, sizeof title, "%s - %.*s", app_info.title, static_cast<int>(sizeof h.title), h.title);
        SetWindowTitle(title);
    }
    // The record is a local of this function, so the hook must copy what it keeps; the pool blocks
    // it points to are not released here.
    if (code == kReadOk && level_install_hooks.install_level) level_install_hooks.install_level(record);
    return code;
}

// Changes name in place, so the caller's buffer must hold kLevelNameBufferSize bytes. Returns 0 on
// failure, with level_info.title left empty; otherwise the signed byte extra[3] plus 1, so 0 gives
// 1, while 255 reads as -1 and gives 0 as well. The checksum is not tested.
int ReadLevelTitle(char* name) {
    level_info.title[0] = 0;
    if (!name || !SetNameExtension(name, kLevelNameBufferSize, ".w7l")) return 0;
    FileObject* file = f_fobj_create(name);
    if (!file) return 0;
    LevelFileHeader h;
    bool ok = ReadSoft(file, &h, sizeof h);
    f_fobj_destroy(file);
    if (!ok || memcmp(h.signature, "LEVL", 4) != 0 || h.version != kLevelVersion) return 0;
    memcpy(level_info.title, h.title, sizeof h.title);
    level_info.title[sizeof level_info.title - 1] = 0;
    return static_cast<int8_t>(h.extra[3]) + 1;
}

// Returns the header's checksum only when the contents really match it, and 0 for a file that is
// absent, damaged or of another version. It also clears level_info.title.
uint32_t LevelFileCrc(const char* name) {
    level_info.title[0] = 0;
    char path[kLevelNameBufferSize];
    if (!name || strlen(name) >= sizeof path) return 0;
    strcpy(path, name);
    if (!SetNameExtension(path, sizeof path, ".w7l")) return 0;
    FileObject* file = f_fobj_create(path);
    if (!file) return 0;
    uint32_t size = f_fobj_get_size(file);
    LevelFileHeader h;
    uint32_t crc = 0;
    // The size test comes first because it keeps the subtraction in FileSpanCrc's argument
    // positive; reading the whole file for its checksum is left to the end.
    if (size > kHeaderSize && ReadSoft(file, &h, sizeof h) && h.file_size == size &&
        memcmp(h.signature, "LEVL", 4) == 0 && h.version == kLevelVersion &&
        FileSpanCrc(file, size - kHeaderSize) == h.crc)
        crc = h.crc;
    f_fobj_destroy(file);
    return crc;
}

// Compares the whole string, ignoring case: "castle1.W7L" is built in, but "Castle1" without its
// extension or with a folder in front counts as custom, as does null.
bool IsCustomLevelName(const char* name) {
    if (!name) return true;
    for (const char* builtin : builtin_level_names)
        if (SameNameIgnoringCase(name, builtin)) return false;
    return true;
}
