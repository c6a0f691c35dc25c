// Save games, the secret level's return snapshot and the running game's
// preview. A file is read whole and checked from its first byte to its last
// before anything of the game changes, so a damaged or foreign file is
// refused and leaves the game as it was. A save is written to a temporary
// file that then replaces the slot, so a failed write keeps the old save.
#include "frontend/save_games.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "frontend/screens.h"
#include "game/behaviours.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

uint8_t* save_preview_buffer = nullptr;

namespace {

// Negative ids all map to the snapshot's file name; the two values differ in f_savegame_load,
// where -2 asks for the full load and -1 for the header part alone.
constexpr int32_t kSnapshotId = -1;
constexpr int32_t kSnapshotFullId = -2;
// Added to a slot number to ask for the full load: 259 is slot 3 with its level part.
constexpr int32_t kFullLoad = 256;
// FinishPendingSaveLoad catches this value itself and never hands it to f_savegame_load, which
// would take it for slot 256.
constexpr int32_t kRestoreSnapshot = 512;
// An object's bytes after its behaviour word. The word is stored separately, so that a free slot
// costs 4 bytes in the file.
constexpr uint32_t kObjectTail = sizeof(GameObject) - 4;
// The level blocks are checked by inflating them; no level of ours is larger.
constexpr uint32_t kMaxLevelBlock = kMaxLayerTiles * kMaxLayerTiles * 4;
const char* const kPreviewName = "SAVEGAME.TMP";

// Both records are copied to and from the file as raw memory, so a change of either layout must
// stop the build rather than misread old saves.
static_assert(sizeof(LevelState) == sizeof(SaveFileContents::level_state));
static_assert(sizeof(Player) == kPlayerRecordSize);

// --- Reading -------------------------------------------------------------------------------------

class ByteReader {
public:
    // Keeps a reference, so the vector must outlive the reader and must not be resized while it
    // reads.
    explicit ByteReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool Take(void* out, size_t n) {
        // pos_ never passes the size, so the subtraction cannot wrap; pos_ + n could, for a huge
        // n. A refused read leaves the position where it was. With a null out the bytes are merely
        // skipped.
        if (n > bytes_.size() - pos_) return false;
        if (out) std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    bool Word(uint32_t* out) {
        uint8_t b[4];
        if (!Take(b, 4)) return false;
        *out = b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    size_t pos() const { return pos_; }
    size_t left() const { return bytes_.size() - pos_; }

private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// Inflates a whole zlib stream into out (room bytes), or only counts it
// when out is null. The inflated size, or -1 when the stream is damaged,
// ends early or holds more than room bytes.
int64_t Inflate(const uint8_t* in, uint32_t n, uint8_t* out, uint32_t room) {
    // Zeroed allocator fields make zlib use its default allocation functions.
    z_stream z = {};
    if (inflateInit(&z) != Z_OK) return -1;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = n;
    uint8_t scratch[16384];
    uint64_t total = 0;
    int result = Z_OK;
    do {
        // Once out is full, further output goes to scratch. That gives zlib the space to reach the
        // end of the stream, and shows when the stream holds too much: with room 164 and a stream
        // of 170 bytes, the last 6 land in scratch, total becomes 170 and the stream is refused.
        const bool into_out = out && total < room;
        const uint32_t space = into_out ? room - uint32_t(total) : uint32_t(sizeof scratch);
        z.next_out = into_out ? out + total : scratch;
        z.avail_out = space;
        result = inflate(&z, Z_NO_FLUSH);
        total += space - z.avail_out;
        // Overrides even Z_STREAM_END, so a stream that ends cleanly but is too long still fails.
        // It also stops the counting of a tiny block that would inflate without end. Input that
        // runs out early leaves the loop through zlib's Z_BUF_ERROR.
        if (total > room) result = Z_DATA_ERROR;
    } while (result == Z_OK);
    inflateEnd(&z);
    return result == Z_STREAM_END ? int64_t(total) : -1;
}

// Level names taken from files must not lead to another folder or drive, so separators and the
// colon are refused along with the two dot names. An empty name passes.
bool PlainName(const char* name) {
    return !std::strpbrk(name, "/\\:") && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// The search is bounded by the field, so it may be run on unchecked bytes. It has to come before
// strlen, PlainName or any other use as a C string.
bool Terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

// Chosen by the mode stored in the save, since Parse may run before that game's level is set up.
// FitsLoadedLevel later compares the count with the array really in use.
int32_t ObjectCapacityOf(int32_t mode) {
    return mode == kSinglePlayerMode ? OBJECT_SLOTS_SINGLE_PLAYER : OBJECT_SLOTS_OTHER_MODES;
}

// How far Parse goes: kMenuPart stops after the menu header, kWholeFile checks everything but
// drops the inflated level blocks, and kWholeWithLevel keeps them for ApplyLevelPart.
enum ParseDepth { kMenuPart, kWholeFile, kWholeWithLevel };

// Returns false so that a check can set its reason and leave in one statement.
bool Fail(std::string* why, const std::string& text) {
    *why = text;
    return false;
}

// One compressed block. With out, inflated into it and required to fill it
// exactly (exact bytes); otherwise only counted up to room. *size gets the
// inflated size.
bool TakeBlock(ByteReader& r, const std::vector<uint8_t>& file, const char* name, uint8_t* out, uint32_t exact,
               uint32_t room, uint32_t* length, uint32_t* size, std::string* why) {
    if (!r.Word(length)) return Fail(why, std::string("cut short before the ") + name + " block");
    // Must precede the use of the pointer below: the length comes from the file and could reach
    // past its end.
    if (*length > r.left()) return Fail(why, std::string("the ") + name + " block runs past the end of the file");
    const uint8_t* in = file.data() + r.pos();
    // Moves past the compressed bytes first, so on success the reader stands at the next block's
    // length word.
    r.Take(nullptr, *length);
    const int64_t n = Inflate(in, *length, out, out ? exact : room);
    if (n < 0) return Fail(why, std::string("the ") + name + " block does not inflate");
    // Inflate already refuses a block that is too long, so this catches one that is too short and
    // would leave the end of out unfilled.
    if (out && n != exact)
        return Fail(why, std::string("the ") + name + " block holds " + std::to_string(n) + " bytes, not " +
                             std::to_string(exact));
    *size = uint32_t(n);
    return true;
}

bool CheckMenuHeader(const SaveMenuHeader& h, std::string* why) {
    if (!Terminated(h.save_name, sizeof h.save_name) || !Terminated(h.level_file, sizeof h.level_file) ||
        !Terminated(h.level_title, sizeof h.level_title))
        return Fail(why, "a name of the header does not end inside its field");
    return true;
}

bool Parse(std::vector<uint8_t> bytes, ParseDepth depth, SaveFileContents* c, std::string* why) {
    // The file is moved in before the reader is made, because the object records keep offsets into
    // c->file that ApplyLevelPart uses after Parse has returned.
    c->file = std::move(bytes);
    const std::vector<uint8_t>& file = c->file;
    c->objects.clear();
    c->event_map.clear();
    c->tile_groups.clear();
    ByteReader r(file);
    uint32_t tag = 0, size = 0;
    if (!r.Word(&tag) || tag != kSaveVersionTag) return Fail(why, "not a save game of this version");
    if (!TakeBlock(r, file, "thumbnail", c->thumbnail, kThumbnailSize, 0, &c->block_length[kBlockThumbnail], &size,
                   why))
        return false;
    // Copied as raw bytes, which matches the little-endian words PutWord wrote on a little-endian
    // machine.
    if (!r.Take(&c->header, sizeof c->header)) return Fail(why, "cut short in the header");
    if (!CheckMenuHeader(c->header, why)) return false;
    // The preview ends its checks here. Its zeroed header has a player count of 0, which the test
    // below would refuse.
    if (depth == kMenuPart) return true;

    const SaveMenuHeader& h = c->header;
    if (!PlainName(h.level_file)) return Fail(why, "the level name is not a plain file name");
    // The count sizes the players block below, so it is bounded before the allocation: at most 4 x
    // 1444 = 5776 bytes.
    if (h.player_count < 1 || h.player_count > kSaveMaxPlayers)
        return Fail(why, "player count " + std::to_string(h.player_count) + " is not 1 to 4");
    if (h.game_mode < 0 || h.game_mode >= kGameModeCount)
        return Fail(why, "game mode " + std::to_string(h.game_mode) + " is unknown");
    if (!r.Take(&c->fields, sizeof c->fields)) return Fail(why, "cut short before the players");
    // Besides ending inside its own 64 bytes, the name must fit the level state's file name field,
    // which is where a level to be loaded is named.
    const char* back = c->fields.return_level;
    if (!Terminated(back, sizeof c->fields.return_level) || std::strlen(back) >= sizeof level_state.current_level_file ||
        !PlainName(back))
        return Fail(why, "the return level name does not fit a level name");

    const uint32_t players_size = uint32_t(h.player_count) * kPlayerRecordSize;
    c->players.assign(players_size, 0);
    if (!TakeBlock(r, file, "players", c->players.data(), players_size, 0, &c->block_length[kBlockPlayers], &size,
                   why))
        return false;
    if (!TakeBlock(r, file, "level state", c->level_state, sizeof c->level_state, 0,
                   &c->block_length[kBlockLevelState], &size, why))
        return false;
    // Copied into a real LevelState so that its text fields can be checked by name; the global
    // level_state is not touched yet.
    LevelState state;
    std::memcpy(&state, c->level_state, sizeof state);
    if (!Terminated(state.current_level_file, sizeof state.current_level_file) ||
        !Terminated(state.centre_message, sizeof state.centre_message) || !PlainName(state.current_level_file))
        return Fail(why, "a text of the level state does not end inside its field");

    uint32_t n = 0;
    if (!r.Word(&n)) return Fail(why, "cut short before the object count");
    const int32_t capacity = ObjectCapacityOf(h.game_mode);
    // The count includes slot 0, which is not stored. A count of 1 therefore means no objects, and
    // 3 means that slots 1 and 2 follow.
    if (n < 1 || n > uint32_t(capacity))
        return Fail(why, "object count " + std::to_string(n) + " is not 1 to " + std::to_string(capacity));
    c->object_count = int32_t(n);
    for (uint32_t slot = 1; slot < n; ++slot) {
        uint32_t code = 0;
        if (!r.Word(&code)) return Fail(why, "cut short in the objects");
        // A free slot is just its zero word with no tail behind it, so the next word already
        // belongs to the next slot.
        if (code == 0) continue;
        // The code becomes the object's proc when applied, so one that the game does not know has
        // to be refused here.
        if (!FindBehaviour(code)) {
            char text[64];
            snprintf(text, sizeof text, "object %u has the unknown behaviour code %08X", slot, code);
            return Fail(why, text);
        }
        // Only the place of the tail is noted. The bytes stay in c->file until the whole file has
        // passed.
        c->objects.push_back({slot, code, r.pos()});
        if (!r.Take(nullptr, kObjectTail)) return Fail(why, "cut short in the objects");
    }

    const bool level = depth == kWholeWithLevel;
    // The level blocks are counted first, so a file is refused before a large allocation.
    for (int b = 0; b < 2; ++b) {
        const SaveBlockIndex index = b == 0 ? kBlockEventMap : kBlockTileGroups;
        const char* name = b == 0 ? "event map" : "tile groups";
        uint32_t& inflated = b == 0 ? c->event_map_size : c->tile_groups_size;
        // The position of the block's length word, kept because TakeBlock moves the reader past
        // the block. The compressed bytes start 4 further on.
        const size_t at = r.pos();
        if (!TakeBlock(r, file, name, nullptr, 0, kMaxLevelBlock, &c->block_length[index], &inflated, why))
            return false;
        if (level) {
            std::vector<uint8_t>& keep = b == 0 ? c->event_map : c->tile_groups;
            keep.assign(inflated, 0);
            // The second pass inflates into a buffer of the size just counted. An empty block is
            // valid, as for a level without an event map, and needs no second pass.
            if (inflated && Inflate(file.data() + at + 4, c->block_length[index], keep.data(), inflated) != inflated)
                return Fail(why, std::string("the ") + name + " block does not inflate");
        }
    }
    if (!TakeBlock(r, file, "trigger states", c->trigger_states, kTriggerStateSize, 0, &c->block_length[kBlockTriggers],
                   &size, why))
        return false;
    // Bytes left over mean that the layout was not the expected one, even though each block passed
    // by itself.
    if (r.left() != 0) return Fail(why, std::to_string(r.left()) + " bytes follow the last block");
    return true;
}

// --- Writing -------------------------------------------------------------------------------------

void PutWord(std::vector<uint8_t>& out, uint32_t v) {
    // Lowest byte first, whatever the machine's own order: 0x20203332 is written as 32 33 20 20,
    // and ByteReader::Word puts it together again.
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    out.insert(out.end(), b, b + 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

// A text into a fixed field, always ending inside it.
void PutText(std::vector<uint8_t>& out, const char* text, size_t field) {
    std::vector<uint8_t> f(field, 0);
    if (text) {
        // At most field - 1 characters are taken, so the zero fill always leaves a terminator: a
        // 32-byte field holds 31 characters. Parse refuses a text without one.
        const size_t n = strnlen(text, field - 1);
        std::memcpy(f.data(), text, n);
    }
    PutBytes(out, f.data(), field);
}

bool PutBlock(std::vector<uint8_t>& out, const void* data, uLong n) {
    std::vector<uint8_t> packed(compressBound(n));
    // Holds the buffer's capacity on the way in and the compressed length on the way out.
    uLongf length = packed.size();
    // With n 0 the data pointer may be null, as for an empty vector or a level without tile
    // groups, so zlib is given a valid pointer instead.
    const Bytef* source = n ? static_cast<const Bytef*>(data) : reinterpret_cast<const Bytef*>("");
    if (compress(packed.data(), &length, source, n) != Z_OK) return false;
    PutWord(out, uint32_t(length));
    PutBytes(out, packed.data(), length);
    return true;
}

// Writes the bytes to a temporary file beside name and puts it over name.
bool WriteFileReplacing(const std::string& name, const std::vector<uint8_t>& bytes) {
    MakeFolderOf(kSaveGameFiles);
    const std::string temporary = name + ".NEW";
    FileObject* f = f_fobj_create_1(temporary.c_str());
    if (!f) {
        f_log_msg("Cannot create \"%s\"", temporary.c_str());
        return false;
    }
    fileSoftErrorsOn(f);
    // Both the call's result and the file's error mark must be good before the old save may be
    // replaced.
    const bool written = fileWrite(f, bytes.data(), uint32_t(bytes.size())) && !f->error;
    // Closed before the replacement, so that the complete file is what takes the slot's name.
    f_fobj_destroy(f);
    if (written && fileReplace(temporary.c_str(), name.c_str())) return true;
    f_log_msg("Cannot write \"%s\"; the old file is kept", name.c_str());
    // Reached after a failed write or a failed replacement; no half-written file stays behind.
    fileDelete(temporary.c_str());
    return false;
}

// The thumbnail of the locked frame, 15 for the darkest sample, 0 for the brightest.
bool MakeThumbnail(uint8_t* out) {
    const RenderTarget& t = render_target;
    if (!t.pixels || t.wSrc <= 0 || t.hSrc <= 0 || (bits_per_pixel != 8 && bits_per_pixel != 16)) return false;
    // Steps through the frame in 16.16 fixed point. A 640 wide frame gives 640 / 160 = 4.0 source
    // pixels per column; a 480 high one gives about 4.8 lines per row.
    const uint32_t v = (uint32_t(t.hSrc) << 16) / kThumbnailHeight;
    const uint32_t h = (uint32_t(t.wSrc) << 16) / kThumbnailWidth;
    const PixelFormat16& f = pixel_format;
    for (uint32_t j = 0; j < kThumbnailHeight; ++j) {
        const uint32_t y0 = (j * v) >> 16, y1 = (j * v + v / 2) >> 16;
        const uint8_t* row0 = t.pixels + y0 * t.pitch;
        const uint8_t* row1 = t.pixels + y1 * t.pitch;
        for (uint32_t i = 0; i < kThumbnailWidth; ++i) {
            // The same half step across: with 640 pixels, column 3 has x0 = 12 and x1 = 14. The
            // 8-bit case averages all four points, the 16-bit case reads just the upper left one.
            const uint32_t x0 = (i * h) >> 16, x1 = (i * h + h / 2) >> 16;
            uint32_t level;
            if (bits_per_pixel == 8) {
                level = (luminance_table[row1[x0]] + luminance_table[row0[x0]] + luminance_table[row1[x1]] +
                         luminance_table[row0[x1]]) /
                        64;
            } else {
                uint16_t p;
                std::memcpy(&p, row0 + 2 * x0, 2);
                // Brings each channel to 7 bits whatever its width in the pixel format: a full
                // 5-bit channel gives 31 << 2 = 124, a full 6-bit one 63 << 1 = 126.
                const uint32_t r = ((p & f.red_mask) >> f.red_shift) << (7 - f.red_bits);
                const uint32_t g = ((p & f.green_mask) >> f.green_shift) << (7 - f.green_bits);
                const uint32_t b = ((p & f.blue_mask) >> f.blue_shift) << (7 - f.blue_bits);
                // The weights add up to 16, so 7-bit channels divided by 128 give 0 to 15. White
                // in a 5-6-5 format is (620 + 1008 + 372) / 128 = 15, stored as 0.
                level = (5 * r + 8 * g + 3 * b) / 128;
            }
            out[j * kThumbnailWidth + i] = uint8_t(15 - std::min<uint32_t>(level, 15));
        }
    }
    return true;
}

// --- Applying a checked file --------------------------------------------------------------------

// The header part: level name and title, counts, mode, clock, episode, the
// secret level's way back, the players and the level state.
void ApplyHeaderPart(const SaveFileContents& c) {
    // Nothing is checked from here on; the caller must have passed the contents through Parse.
    std::memcpy(level_state.current_level_file, c.header.level_file, sizeof level_state.current_level_file);
    std::memcpy(level_info.title, c.header.level_title, sizeof level_info.title);
    game_player_count = local_player_count = c.header.player_count;
    game_mode = c.header.game_mode;
    game_ticks = c.fields.game_ticks;
    episode_index = c.fields.episode;
    return_snapshot_active = c.fields.secret_level_return;
    std::memcpy(return_level_name, c.fields.return_level, sizeof return_level_name);
    // Cleared first, so that records past the saved player count do not keep a player of the
    // previous game.
    std::memset(players, 0, sizeof players);
    std::memcpy(players, c.players.data(), c.players.size());
    std::memcpy(&level_state, c.level_state, sizeof level_state);
}

// What the full load needs of the level that was loaded for it.
bool FitsLoadedLevel(const SaveFileContents& c, std::string* why) {
    // The record slots are all below object_count, so this one test covers every write into the
    // objects array.
    if (!objects || c.object_count > object_capacity)
        return Fail(why, "its " + std::to_string(c.object_count) + " object slots do not fit the object array");
    // Negative sizes count as 0, and the product is formed in 64 bits so that it cannot wrap into
    // a matching size. A level of 100 x 50 tiles needs 5000 words, 20000 bytes.
    const uint64_t words = uint64_t(std::max(event_map.width, 0)) * uint64_t(std::max(event_map.height, 0));
    if ((words && !event_map.rows) || c.event_map_size != words * 4)
        return Fail(why, "its event map does not fit the level's " + std::to_string(event_map.width) + " x " +
                             std::to_string(event_map.height) + " tiles");
    if (c.tile_groups_size != tile_groups_size || (tile_groups_size && !tile_groups))
        return Fail(why, "its tile groups do not fit the level's " + std::to_string(tile_groups_size) + " bytes");
    return true;
}

// Overwrites the level that was just set up. FitsLoadedLevel must have passed, as the copies below
// use the loaded level's sizes and not the file's.
void ApplyLevelPart(const SaveFileContents& c) {
    // Slots the save holds free, and those past its last, are emptied: the
    // level set-up has spawned objects there that the saved game did not have.
    std::memset(objects, 0, size_t(object_capacity) * sizeof(GameObject));
    for (const SaveObjectRecord& o : c.objects) {
        GameObject& g = objects[o.slot];
        g.proc = static_cast<Behaviour>(o.code);
        // The tail goes behind the 4 bytes of proc, the same split that f_savegame_save makes.
        std::memcpy(reinterpret_cast<uint8_t*>(&g) + 4, c.file.data() + o.offset, kObjectTail);
    }
    object_high_water = c.object_count;
    const size_t row_bytes = size_t(event_map.width) * 4;
    // The file holds the rows packed one after another, while the map is reached through a pointer
    // per row. At a width of 100, row 2 starts at byte 800.
    for (int32_t y = 0; y < event_map.height; ++y)
        std::memcpy(event_map.rows[y], c.event_map.data() + size_t(y) * row_bytes, row_bytes);
    if (tile_groups_size) std::memcpy(tile_groups, c.tile_groups.data(), tile_groups_size);
    std::memcpy(trigger_states, c.trigger_states, sizeof trigger_states);
}

// The bytes 62 to 1129 of the player record that a visit to the secret
// level may have changed and that go back with the player.
struct CarriedField {
    uint16_t offset, size;
};
// Offsets into the raw player record, so they must follow any change of Player. Bytes in the gaps,
// such as 1000 to 1003 and 1074 to 1079, keep the snapshot's values.
constexpr CarriedField kCarriedFields[] = {
    {62, 1},     // energy
    {416, 4},    // lives
    {424, 4},
    {968, 4},    // score
    {976, 4},    // food
    {980, 4},    // coins
    {984, 4},    // gems
    {988, 12},   // the other counters
    {1004, 20},
    {1024, 40},  // ammunition
    {1064, 10},  // power-ups
    {1080, 40},  // the level-start copies of both
    {1120, 10},
};

} // namespace

std::string SaveFileName(int32_t id) {
    char name[32];
    if (id < 0) return FilePathOf(kSaveGameFiles, "SAVEGAME.666");
    // A slot and its full load share one file: ids 3 and 259 both give "SAVEGAME.003".
    snprintf(name, sizeof name, "SAVEGAME.%03u", static_cast<unsigned>(id >= kFullLoad ? id - kFullLoad : id));
    return FilePathOf(kSaveGameFiles, name);
}

std::string SavePreviewFileName() { return FilePathOf(kSaveGameFiles, kPreviewName); }

bool ReadSaveFileBytes(const char* name, std::vector<uint8_t>* bytes) {
    bytes->clear();
    FileObject* f = f_fobj_create(name);
    if (!f) return false;
    FileObjectCloser closer{f};
    fileSoftErrorsOn(f);
    const uint32_t size = f_fobj_get_size(f);
    // Tested before the buffer is sized, so an oversized file costs no allocation.
    if (size > kSaveFileMaxSize) return false;
    bytes->resize(size);
    return fileRead(f, bytes->data(), size) && !f->error;
}

bool ParseSaveFile(std::vector<uint8_t> bytes, bool with_level_blocks, SaveFileContents* out, std::string* why) {
    return Parse(std::move(bytes), with_level_blocks ? kWholeWithLevel : kWholeFile, out, why);
}

bool ReadSaveThumbnail(const char* name) {
    if (!save_preview_buffer) return false;
    std::vector<uint8_t> bytes;
    // Kept on the heap because the structure contains the 16,000-byte thumbnail.
    auto contents = std::make_unique<SaveFileContents>();
    std::string why;
    // The preview holds no game, only the thumbnail and an empty header.
    const bool preview = strcasecmp(name, SavePreviewFileName().c_str()) == 0;
    if (ReadSaveFileBytes(name, &bytes) && Parse(std::move(bytes), preview ? kMenuPart : kWholeFile, contents.get(), &why)) {
        std::memcpy(save_preview_buffer, contents->thumbnail, kThumbnailSize);
        std::memcpy(save_preview_buffer + kThumbnailSize, &contents->header, sizeof contents->header);
        return true;
    }
    // The reason stays empty when the file could not be read at all, so an unused slot is not
    // logged.
    if (!why.empty()) f_log_msg("Save game \"%s\" not listed: %s", name, why.c_str());
    // The whole area is cleared before the sign goes in, so the names of the slot listed before do
    // not linger.
    std::memset(save_preview_buffer, 0, kThumbnailSize + sizeof(SaveMenuHeader));
    const uint32_t sign = kNoThumbnailSign;
    std::memcpy(save_preview_buffer, &sign, 4);
    return false;
}

// Appends the fields in the order in which Parse reads them; the two must change together.
// Everything is gathered in memory first, and the slot's file is touched only at the end. Returns
// 0, or -1 on failure.
int32_t f_savegame_save(int32_t id) {
    const std::string name = SaveFileName(id);
    std::vector<uint8_t> out;
    out.reserve(1 << 16);
    PutWord(out, kSaveVersionTag);
    // Stands in when no preview buffer is set. The extra 32 bytes are for the save name, which is
    // read from just behind the thumbnail.
    static const uint8_t kBlank[kThumbnailSize + 32] = {};
    const uint8_t* preview = save_preview_buffer ? save_preview_buffer : kBlank;
    bool ok = PutBlock(out, preview, kThumbnailSize);
    PutText(out, reinterpret_cast<const char*>(preview + kThumbnailSize), 32);
    PutText(out, level_state.current_level_file, 32);
    PutText(out, level_info.title, 32);
    const int32_t count = std::clamp(game_player_count, 0, kMaxPlayers);
    PutWord(out, uint32_t(game_player_count));
    PutWord(out, uint32_t(game_mode));
    PutWord(out, uint32_t(game_ticks));
    PutWord(out, uint32_t(episode_index));
    PutWord(out, uint32_t(return_snapshot_active));
    PutText(out, return_level_name, sizeof return_level_name);
    ok = ok && PutBlock(out, players, uLong(count) * kPlayerRecordSize);
    ok = ok && PutBlock(out, &level_state, sizeof level_state);
    // The high water mark is one past the last slot written. Without an object array the count is
    // 1, so the loop is skipped and Parse still accepts the count.
    const int32_t n = objects ? std::clamp(object_high_water, 1, object_capacity) : 1;
    PutWord(out, uint32_t(n));
    for (int32_t slot = 1; slot < n; ++slot) {
        const GameObject& g = objects[slot];
        PutWord(out, static_cast<uint32_t>(g.proc));
        if (g.proc != Behaviour::None) PutBytes(out, reinterpret_cast<const uint8_t*>(&g) + 4, kObjectTail);
    }
    // Rows are gathered into one packed block, as ApplyLevelPart expects. Without a map the block
    // stays empty.
    std::vector<uint8_t> words;
    if (event_map.rows && event_map.width > 0 && event_map.height > 0) {
        words.resize(size_t(event_map.width) * size_t(event_map.height) * 4);
        for (int32_t y = 0; y < event_map.height; ++y)
            std::memcpy(words.data() + size_t(y) * event_map.width * 4, event_map.rows[y], size_t(event_map.width) * 4);
    }
    ok = ok && PutBlock(out, words.data(), uLong(words.size()));
    ok = ok && PutBlock(out, tile_groups, tile_groups ? tile_groups_size : 0);
    ok = ok && PutBlock(out, trigger_states, sizeof trigger_states);
    // A failed block leaves out incomplete, but the later fields are still appended; this test
    // keeps such bytes from reaching the disk.
    if (!ok || !WriteFileReplacing(name, out)) return -1;
    return 0;
}

int32_t f_savegame_load(int32_t id) {
    const std::string name = SaveFileName(id);
    // Slots 0 to 255 and id -1 apply just the header part, which names the level to load. The full
    // load also fills the objects and maps, so it needs that level set up already.
    const bool full = id >= kFullLoad || id <= kSnapshotFullId;
    std::vector<uint8_t> bytes;
    if (!ReadSaveFileBytes(name.c_str(), &bytes)) {
        if (fileExists(name.c_str())) f_log_msg("Save game \"%s\" cannot be read", name.c_str());
        return -1;
    }
    auto contents = std::make_unique<SaveFileContents>();
    std::string why;
    // Both tests come before the first change to the game. The fit is tested for the full load
    // alone, since the header part does not depend on the loaded level.
    if (!Parse(std::move(bytes), full ? kWholeWithLevel : kWholeFile, contents.get(), &why) ||
        (full && !FitsLoadedLevel(*contents, &why))) {
        f_log_msg("Save game \"%s\" refused: %s", name.c_str(), why.c_str());
        return -1;
    }
    ApplyHeaderPart(*contents);
    if (full) ApplyLevelPart(*contents);
    return 0;
}

void WriteSavePreview() {
    std::vector<uint8_t> buffer(kSavePreviewBufferSize, 0);
    if (!MakeThumbnail(buffer.data())) return;
    std::vector<uint8_t> out;
    PutWord(out, kSaveVersionTag);
    if (!PutBlock(out, buffer.data(), kThumbnailSize)) return;
    // The preview carries an all-zero menu header: its texts are empty but properly ended, so
    // CheckMenuHeader accepts them.
    out.resize(out.size() + sizeof(SaveMenuHeader), 0);
    WriteFileReplacing(SavePreviewFileName(), out);
}

int32_t SaveReturnSnapshot() {
    std::vector<uint8_t> buffer(kSavePreviewBufferSize, 0);
    // f_savegame_save takes its thumbnail and save name from this global. A blank buffer is lent
    // for the call, and the old pointer must come back before the local buffer is freed.
    uint8_t* const kept = save_preview_buffer;
    save_preview_buffer = buffer.data();
    const int32_t result = f_savegame_save(kSnapshotId);
    save_preview_buffer = kept;
    if (result != 0) f_log_msg("The return snapshot could not be written");
    // Set after the save, so the snapshot records the state from before the warp. The same goes
    // for the level name, which is changed further down. Both happen even when the write failed.
    return_snapshot_active = 1;
    std::memset(return_level_name, 0, sizeof return_level_name);
    std::memcpy(return_level_name, level_state.current_level_file, sizeof level_state.current_level_file);
    return_level_name[sizeof level_state.current_level_file - 1] = 0;
    // The secret level's name comes from the level file: only a bare file name is taken.
    char secret[sizeof level_state.current_level_file] = {};
    // One byte less than the field is copied, so the zeroed last byte always ends the name.
    std::memcpy(secret, level_info.return_level, sizeof secret - 1);
    if (!PlainName(secret)) {
        f_log_msg("Level name \"%s\" is not a plain file name; ignored", secret);
        secret[0] = 0;
    }
    std::memcpy(level_state.current_level_file, secret, sizeof secret);
    return result;
}

int32_t RestoreReturnSnapshot() {
    const int32_t count = std::clamp(game_player_count, 0, kMaxPlayers);
    // The load overwrites the players with their snapshot records, so the present ones are copied
    // aside first.
    std::vector<Player> gained(players, players + count);
    const int32_t result = f_savegame_load(kSnapshotFullId);
    if (result == 0) {
        // Limited to players present both before and after the load, so neither array is read past
        // its valid records.
        const int32_t back = std::min(count, std::clamp(game_player_count, 0, kMaxPlayers));
        for (int32_t p = 0; p < back; ++p)
            for (const CarriedField& f : kCarriedFields)
                std::memcpy(reinterpret_cast<uint8_t*>(&players[p]) + f.offset,
                            reinterpret_cast<const uint8_t*>(&gained[p]) + f.offset, f.size);
    }
    // Cleared after the load, which sets the flag from the file, and cleared on failure as well.
    return_snapshot_active = 0;
    return result;
}

bool FinishPendingSaveLoad() {
    const int32_t id = pending_save_load;
    // Both requests are cleared before the load is tried, so a failed one is not repeated.
    pending_save_load = 0;
    save_menu_request = 0;
    // Values up to 255 ask for no work on the loaded level, which counts as success.
    if (id <= 255) return true;
    const int32_t result = id == kRestoreSnapshot ? RestoreReturnSnapshot() : f_savegame_load(id);
    if (result == 0) return true;
    // 512 is swapped for -2 here because SaveFileName would turn it into "SAVEGAME.256" and not
    // the snapshot's name.
    f_log_msg("Could not restore \"%s\" into the level; the game ends", SaveFileName(id == kRestoreSnapshot ? -2 : id).c_str());
    level_exit_code = 3;
    return false;
}
