// The animation library: 109 numbered sets of animations, frames and sound
// samples in one file, loaded set by set into the global tables that the rest
// of the game names frames and animations by.
#include <algorithm>
#include <cstring>

#include "platform/platform.h"
#include "resources/resources.h"
#include "resources/sprite_image.h"

// --- Set names and sound ids -----------------------------------------------------------------

namespace {

constexpr const char* kSetNames[kAnimSetCount] = {
    "AMMO",       "BAT",         "BEEBOY",      "BEES",       "BIGBOX",     "BIGROCK",    "BIGTREE",
    "GORTBOSS",   "BIRD",        "BIRD3D",      "BOLLPLAT",   "BONUS",      "BOSS",       "BRIDGE",
    "BROM",       "BUMBEE",      "BUTTERFLY",   "CARROTPOLE", "CAT",        "CAT2",       "CATERPIL",
    "CHUCK",      "COMMON",      "CONTINUE",    "DEMON",      "DESTSCEN",   "MOROV",      "DEVILMOROV",
    "DIAMPOLE",   "DOG",         "DOOR",        "DRAGFLY",    "DRAGON",     "ENDING",     "ENDTUNEPELL",
    "ENDTUNERUSK", "VORNLOGO",   "UNA",         "FACES",      "FAN",        "FATCHK",     "FENCER",
    "FISH",       "FLAG",        "FLARE",       "FONT",       "FROG",       "FRUITPLAT",  "GEMRING",
    "GLOVE",      "GRASSPLAT",   "HATTER",      "HELMO",      "INTRO",      "PELL",       "PELL3D",
    "PELLSOUNDS", "JUNGLEPOLE",  "LABRAT",      "LIZARD",     "MENU",       "MENUFONT",   "MENUSOUNDS",
    "MONKEY",     "MOTH",        "ZARVO",       "K5",         "PICKUPS",    "PINBALL",    "PINKPLAT",
    "PSYCHPOLE",  "QUEEN",       "RAPIER",      "RAVEN",      "ROBOT",      "ROCK",       "ROCKTURT",
    "RUSH",       "SCIENCE",     "SKELETON",    "SMALTREE",   "SNOW",       "SONCSHIP",   "SONICPLAT",
    "SPARK",      "RUSK",        "RUSK2",       "RUSK3D",     "RUSKSOUNDS", "SPIKEBOLL",  "SPIKEBOLL3D",
    "SPIKEPLAT",  "SPRING",      "STEAM",       "STONED",     "SUCKER",     "TUBETURT",   "GRELBOSS",
    "GRELTURT",   "TURTLE",      "TWILL",       "UTERUS",     "VINE",       "WARP10",     "WARP100",
    "WARP20",     "WARP50",      "WIND",        "WITCH",
};

struct SoundRange {
    const char* set;
    uint32_t first, last;
};

// The sound ids are grouped by the set whose samples they are, in id order.
constexpr SoundRange kSoundRanges[] = {
    {"AMMO", 0, 41},          {"BAT", 42, 42},          {"GORTBOSS", 43, 49},    {"BONUS", 50, 51},
    {"BROM", 52, 60},         {"BUMBEE", 61, 61},       {"CATERPIL", 62, 62},    {"COMMON", 63, 179},
    {"DEMON", 180, 180},      {"DEVILMOROV", 181, 193}, {"DOG", 194, 198},       {"DRAGFLY", 199, 199},
    {"ENDING", 200, 200},     {"ENDTUNEPELL", 201, 201}, {"ENDTUNERUSK", 202, 202}, {"VORNLOGO", 203, 204},
    {"UNA", 205, 208},        {"FAN", 209, 209},        {"FATCHK", 210, 212},    {"FENCER", 213, 213},
    {"FROG", 214, 221},       {"GLOVE", 222, 222},      {"HATTER", 223, 227},    {"INTRO", 228, 265},
    {"PELLSOUNDS", 266, 277}, {"LABRAT", 278, 283},     {"LIZARD", 284, 287},    {"MENUSOUNDS", 288, 296},
    {"MONKEY", 297, 298},     {"MOTH", 299, 299},       {"ZARVO", 300, 314},     {"K5", 315, 338},
    {"PICKUPS", 339, 341},    {"PINBALL", 342, 346},    {"QUEEN", 347, 348},     {"RAPIER", 349, 353},
    {"ROBOT", 354, 386},      {"ROCK", 387, 387},       {"RUSH", 388, 388},      {"SCIENCE", 389, 389},
    {"SKELETON", 390, 395},   {"SMALTREE", 396, 398},   {"SONCSHIP", 399, 403},  {"RUSKSOUNDS", 404, 422},
    {"SPRING", 423, 424},     {"STEAM", 425, 425},      {"STONED", 426, 426},    {"SUCKER", 427, 435},
    {"GRELBOSS", 436, 438},   {"TURTLE", 439, 449},     {"UTERUS", 450, 462},    {"WIND", 463, 463},
    {"WITCH", 464, 465},
};

constexpr bool SameText(const char* a, const char* b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

constexpr uint32_t SetNumber(const char* name) {
    for (uint32_t i = 0; i < kAnimSetCount; ++i)
        if (SameText(kSetNames[i], name)) return i;
    return kAnimSetCount;
}

struct SoundIdTable {
    uint32_t set[kSoundIdCount];
};

constexpr SoundIdTable BuildSoundIdTable() {
    SoundIdTable t{};
    for (const SoundRange& r : kSoundRanges)
        for (uint32_t id = r.first; id <= r.last; ++id) t.set[id] = SetNumber(r.set);
    return t;
}

constexpr bool SoundRangesTileTheIds() {
    uint32_t next = 0;
    for (const SoundRange& r : kSoundRanges) {
        if (r.first != next || r.last < r.first || SetNumber(r.set) >= kAnimSetCount) return false;
        next = r.last + 1;
    }
    return next == kSoundIdCount;
}
static_assert(SoundRangesTileTheIds());

constexpr SoundIdTable kSoundIdTable = BuildSoundIdTable();

} // namespace

const char* const (&anim_set_names)[kAnimSetCount] = kSetNames;
const uint32_t (&sound_id_set)[kSoundIdCount] = kSoundIdTable.set;

// --- Tables ----------------------------------------------------------------------------------

uint32_t anim_set_first[kAnimSetCount];
AnimRecord anim_records[kAnimRecordSlots];
AnimFrame frame_table[kFrameSlots];
// Slot 0 is reserved from the start, so a loaded set never gets entry 0.
uint32_t anims_in_use = 1;
uint32_t frames_in_use = 1;
SndKitSample* sound_samples[kSoundIdCount];

// The values of the library the build writes; set when the demo data is built.
uint32_t anim_library_expected_size = 0;
uint32_t anim_library_expected_crc = 0;

bool AcceptAnimationLibrary(const uint8_t* file, size_t size) {
    if (!file || size < offsetof(AnimLibraryHeader, crc) + 4) return false;
    memcpy(&anim_library_expected_size, file + offsetof(AnimLibraryHeader, file_size), 4);
    memcpy(&anim_library_expected_crc, file + offsetof(AnimLibraryHeader, crc), 4);
    return true;
}
const char* anim_library_name = kAnimLibraryName;

// --- The library file ------------------------------------------------------------------------

namespace {

constexpr uint8_t kDefaultTag = 1;
// deflate never packs more than about 1032 bytes into one; a larger size can
// only come from damage and would ask for absurd amounts of memory.
constexpr uint64_t kMostInflatedPerPackedByte = 1032;
constexpr char kSetTag[4] = {'A', 'N', 'I', 'M'};
constexpr char kOutOfStructures[] =
    "Pell 2 ran out of internal animation structures. There are most probably too much enemies in the current "
    "level. ";

struct AnimLibrary {
    bool open = false;
    FileObject* file = nullptr;
    uint32_t size = 0;
    AnimLibraryHeader header{};
    uint32_t set_offsets[kAnimSetCount]{};
};
AnimLibrary library;

// Closes the file before the fatal path runs, so nothing stays open whichever
// way that path ends.
bool ReportCorruptLibrary() {
    CloseAnimationLibrary();
    f_log_msg_and_fatal_r("The Animation library file '%s' is incomplete, corrupt or of an unknown version.",
                          anim_library_name);
    return false;
}

bool ReadExactly(FileObject* f, void* buffer, uint32_t count) {
    fileSoftErrorsOn(f);
    bool ok = fileRead(f, buffer, count);
    if (fileSoftErrorsOff(f)) ok = false;
    return ok;
}

bool OpenLibrary() {
    if (library.open) return true;
    CloseAnimationLibrary();
    f_log_msg("Reading animation library");
    library.file = f_fobj_create(anim_library_name);
    if (!library.file) {
        f_log_msg_and_fatal_r("Could not find the Animation library file '%s'.", anim_library_name);
        return false;
    }
    FileObject* f = library.file;
    AnimLibraryHeader& h = library.header;
    library.size = f_fobj_get_size(f);

    bool ok = ReadExactly(f, &h, 12);
    f_msg_cb_handler1();
    // The header size decides how much is read next, so it must be the one
    // the set count gives before anything is taken on trust.
    if (!ok || memcmp(h.signature, kAnimLibrarySignature, sizeof h.signature) != 0 ||
        h.header_size != kAnimLibraryHeaderSize ||
        !ReadExactly(f, reinterpret_cast<uint8_t*>(&h) + 12, sizeof h - 12) ||
        !ReadExactly(f, library.set_offsets, sizeof library.set_offsets))
        return ReportCorruptLibrary();
    f_fobj_seek(f, sizeof h);

    if (h.version != kAnimLibraryVersion || h.file_size != library.size ||
        h.anim_record_size != sizeof(AnimRecordFile) || h.frame_record_size != sizeof(AnimFrameFile) ||
        h.set_count != kAnimSetCount || h.file_size != anim_library_expected_size ||
        h.crc != anim_library_expected_crc || library.size != anim_library_expected_size)
        return ReportCorruptLibrary();
    // Only the safe mode pays for reading the whole file.
    if (safe_mode && FileSpanCrc(f, anim_library_expected_size - sizeof h) != anim_library_expected_crc)
        return ReportCorruptLibrary();
    library.open = true;
    return true;
}

bool ReadSetHeader(int set, AnimSetHeader* header) {
    uint32_t offset = library.set_offsets[set];
    if (offset > library.size || library.size - offset < sizeof *header) return ReportCorruptLibrary();
    f_fobj_seek(library.file, offset);
    if (!ReadExactly(library.file, header, sizeof *header) || memcmp(header->tag, kSetTag, 4) != 0)
        return ReportCorruptLibrary();
    return true;
}

// Where stream n of the set starts: after the header and the packed streams before it.
uint64_t StreamStart(int set, const AnimSetHeader& header, int n) {
    uint64_t at = uint64_t{library.set_offsets[set]} + sizeof header;
    for (int i = 0; i < n; ++i) at += header.streams[i].packed_size;
    return at;
}

// The stream lies inside the file and its inflated size is one its packed
// size can give; checked before its memory is taken.
bool PlausibleStream(uint64_t start, const AnimStreamSizes& s) {
    return start <= library.size && s.packed_size <= library.size - start &&
           s.size <= uint64_t{s.packed_size} * kMostInflatedPerPackedByte + 64;
}

// Inflates the stream into destination and returns the bytes it produced. A
// failed read or inflation is not reported: loading goes on with what came.
uint32_t ReadStream(uint64_t start, const AnimStreamSizes& s, void* destination, uint32_t capacity) {
    if (capacity == 0 || !PlausibleStream(start, s)) return 0;
    f_fobj_seek(library.file, static_cast<uint32_t>(start));
    uint32_t produced = 0;
    ReadZlibBlock(library.file, destination, capacity, s.packed_size, &produced);
    return produced;
}

// The set's samples, while sound is on. Each record is a u32 length counting
// itself, then the sample; a length that leaves the block, or an id outside
// the set's own range, ends the walk.
void LoadSetSamples(int set, const AnimSetHeader& header) {
    const AnimStreamSizes& s = header.streams[3];
    uint64_t start = StreamStart(set, header, 3);
    if (!sound_enabled || !anim_sample_hooks.load_from_memory || header.sample_count == 0 || s.size == 0 ||
        !PlausibleStream(start, s))
        return;
    auto* block = static_cast<uint8_t*>(memAlloc(kDefaultTag, s.size));
    uint32_t produced = ReadStream(start, s, block, s.size);
    uint32_t at = 0;
    for (uint32_t i = 0; i < header.sample_count; ++i) {
        if (produced - at < 4) break;
        uint32_t length;
        memcpy(&length, block + at, 4);
        uint64_t id = uint64_t{header.first_sound_id} + i;
        if (length < 4 || length > produced - at || id >= kSoundIdCount || sound_id_set[id] != uint32_t(set)) break;
        SndKitSample* sample = anim_sample_hooks.load_from_memory(block + at + 4, length - 4);
        // A set loaded again would otherwise leave its earlier samples in the kit for good.
        if (sound_samples[id] && anim_sample_hooks.free_sample) anim_sample_hooks.free_sample(sound_samples[id]);
        sound_samples[id] = sample;
        at += length;
    }
    memFree(block);
}

void LoadSet(int set, int pool, const AnimSetHeader& header) {
    const uint32_t anim_count = header.anim_count, frame_count = header.frame_count;
    if (anims_in_use + anim_count >= kAnimRecordSlots || frames_in_use + frame_count > kFrameSlots - 1) {
        f_log_msg_and_fatal_p("%s", kOutOfStructures);
        return;
    }

    AnimRecordFile records[256] = {};
    ReadStream(StreamStart(set, header, 0), header.streams[0], records, anim_count * sizeof(AnimRecordFile));
    AnimFrameFile* frames = nullptr;
    if (frame_count) {
        frames = static_cast<AnimFrameFile*>(memAlloc(kDefaultTag, frame_count * sizeof(AnimFrameFile)));
        ReadStream(StreamStart(set, header, 1), header.streams[1], frames, frame_count * sizeof(AnimFrameFile));
    }

    // One list of the set's global frame numbers; the animations take
    // consecutive slices of it. A count that would run past the set's frames
    // is cut to what is left.
    auto* list = static_cast<uint16_t*>(memPoolAlloc(pool, std::max<uint32_t>(frame_count, 1) * 2));
    for (uint32_t i = 0; i < frame_count; ++i) list[i] = static_cast<uint16_t>(frames_in_use + i);
    uint32_t sliced = 0;
    for (uint32_t a = 0; a < anim_count; ++a) {
        AnimRecord& r = anim_records[anims_in_use + a];
        uint32_t count = std::min<uint32_t>(records[a].frame_count, frame_count - sliced);
        r.frame_count = static_cast<uint16_t>(count);
        r.value = records[a].value;
        r.frames = list + sliced;
        sliced += count;
    }

    uint8_t* images = nullptr;
    uint32_t image_bytes = 0;
    const AnimStreamSizes& s = header.streams[2];
    uint64_t start = StreamStart(set, header, 2);
    if (s.size && PlausibleStream(start, s)) {
        images = static_cast<uint8_t*>(memPoolAlloc(pool, s.size));
        image_bytes = ReadStream(start, s, images, s.size);
    }
    // An image or mask that does not lie whole inside the inflated block is
    // left out: the frame then shows nothing or has no mask.
    for (uint32_t i = 0; i < frame_count; ++i) {
        const AnimFrameFile& in = frames[i];
        AnimFrame& out = frame_table[frames_in_use + i];
        out = AnimFrame{in.width, in.height, in.ref_a_x, in.ref_a_y, in.hot_x, in.hot_y, in.ref_b_x, in.ref_b_y,
                        nullptr, nullptr};
        if (in.image_offset < image_bytes && SpriteImageSize(images + in.image_offset, image_bytes - in.image_offset))
            out.image = images + in.image_offset;
        uint64_t mask_bytes = (uint64_t{in.width} * in.height + 31) / 32 * 4;
        if (in.mask_offset != kNoFrameMask && in.mask_offset <= image_bytes &&
            mask_bytes <= image_bytes - in.mask_offset)
            out.mask = images + in.mask_offset;
    }
    if (frames) memFree(frames);

    anim_set_first[set] = anims_in_use;
    frames_in_use += frame_count;
    anims_in_use += anim_count;
    LoadSetSamples(set, header);
}

} // namespace

int ReadAnimationSet(int set, int pool, bool samples_only) {
    if (set < 0 || set >= int(kAnimSetCount)) return -1;
    if (!OpenLibrary()) return 0;
    AnimSetHeader header;
    if (!ReadSetHeader(set, &header)) return 0;
    if (samples_only) LoadSetSamples(set, header);
    else LoadSet(set, pool, header);
    return 0;
}

void LoadAnimationSet(int set, int pool) { ReadAnimationSet(set, pool, false); }

void EnsureAnimationSet(int set, int pool) {
    if (set >= 0 && set < int(kAnimSetCount) && anim_set_first[set] == 0) LoadAnimationSet(set, pool);
}

void CloseAnimationLibrary() {
    if (library.file) f_fobj_destroy(library.file);
    library = AnimLibrary{};
}

void ResetGameResources() {
    const GameResourceResetHooks& hooks = game_resource_reset_hooks;
    if (hooks.free_section_cache) hooks.free_section_cache();
    if (hooks.discard_tile16_copies) hooks.discard_tile16_copies();
    // The masks lie in the same pools as the images, so they go too.
    for (AnimFrame& f : frame_table) f.image = f.mask = nullptr;
    // So do the animations' frame lists: a record past the sets loaded next
    // (a set with fewer animations than a caller indexes) reads as empty.
    std::fill(std::begin(anim_records), std::end(anim_records), AnimRecord{});
    std::fill(std::begin(anim_set_first), std::end(anim_set_first), 0);
    memPoolFree(0);
    memPoolFree(1);
    memPoolFree(3);
    // The level's tables went with pool 0; a level refused next must not leave them in use.
    ForgetLevelTables();
    if (hooks.forget_level_objects) hooks.forget_level_objects();
    if (hooks.free_blur_cache) hooks.free_blur_cache();

    // Animation 0: one frame, frame 0, which has no picture.
    auto* list = static_cast<uint16_t*>(memPoolAlloc(0, 2));
    list[0] = 0;
    anim_records[0] = AnimRecord{1, 1, list};
    frame_table[0].image = nullptr;
    anims_in_use = 1;
    frames_in_use = 1;

    if (hooks.clear_particles) hooks.clear_particles();
    if (hooks.console_clear) hooks.console_clear();
    if (hooks.clear_team_scores) hooks.clear_team_scores();
    if (hooks.clear_net_client_value) hooks.clear_net_client_value();
    if (hooks.clear_caption_image) hooks.clear_caption_image();
    if (hooks.set_window_title) hooks.set_window_title("Pell Hobblefoot 2");
}
