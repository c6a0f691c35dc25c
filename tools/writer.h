// The content tools: writers for the game's file formats (tests use them for
// fixtures, the build for the demo data) and the w7tool sub-commands over them.
// Every text a writer takes is already in Windows-1252 unless it says UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A strict order of byte strings for the keys of a map, shorter ones first.
// std::less<Bytes> would serve, but g++ 12 at -O3 sees its memcmp as one of
// unbounded length and warns (-Wstringop-overread) where it is inlined.
struct BytesOrder {
    bool operator()(const Bytes& a, const Bytes& b) const {
        if (a.size() != b.size()) return a.size() < b.size();
        return !a.empty() && std::memcmp(a.data(), b.data(), a.size()) < 0;
    }
};

// --- Building blocks ---------------------------------------------------------------------

// Appends little-endian fields to a growing file image.
class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void Append(const void* data, size_t size);
    void Append(const Bytes& data) { Append(data.data(), data.size()); }
    // The text cut to width bytes, NUL-padded to width.
    void FixedText(const std::string& text, size_t width);
    // A plain record, byte for byte (the records are little-endian like the machine).
    template <class Record>
    void Put(const Record& record) {
        Append(&record, sizeof record);
    }
    void PatchU32(size_t at, uint32_t v);
    size_t Size() const { return bytes_.size(); }
    const Bytes& Data() const { return bytes_; }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

// One zlib stream, as zlib's compress makes it.
Bytes ZlibCompress(const void* data, size_t size);
inline Bytes ZlibCompress(const Bytes& data) { return ZlibCompress(data.data(), data.size()); }
// zlib crc32 from 0.
uint32_t Crc32(const void* data, size_t size);

bool ReadFileBytes(const std::string& path, Bytes* out, std::string* error);
bool WriteFileBytes(const std::string& path, const Bytes& bytes, std::string* error);

// UTF-8 to Windows-1252; fails (naming the place) on bad UTF-8 or a character
// that has no Windows-1252 byte.
bool Utf8ToWindows1252(const std::string& utf8, std::string* out, std::string* error);
std::string Windows1252ToUtf8(const std::string& text);

// --- Data library ("Data.w7d") -------------------------------------------------------------

struct LibraryResource {
    std::string name; // at most 35 bytes
    Bytes data;
};
// A second directory entry, after the resources, for the data of target.
struct LibraryAlias {
    std::string name;
    std::string target;
};
bool BuildDataLibrary(const std::vector<LibraryResource>& resources, const std::vector<LibraryAlias>& aliases,
                      Bytes* out, std::string* error);

struct LibraryListing {
    std::string name;
    uint32_t size;
    uint32_t packed_size;
    uint32_t offset; // absolute
};
// Checks a library as the game does (signature, version, size, CRC, directory)
// and lists its entries in directory order.
bool ListDataLibrary(const Bytes& file, std::vector<LibraryListing>* out, std::string* error);

// --- 8-bit pictures (PCX) and sprite images ------------------------------------------------------

struct Image8; // below, with the tileset writer

// An 8-bit PCX of one plane with its 256-colour palette.
bool ReadPcx8(const Bytes& file, Image8* out, std::string* error);
Bytes WritePcx8(const Image8& image);
// A 24-bit PCX (three planes) from width x height red, green, blue triples.
Bytes WritePcx24(uint32_t width, uint32_t height, const Bytes& rgb);
// A .pcx or .bmp picture by its first bytes.
bool ReadImage8(const Bytes& file, Image8* out, std::string* error);

// The run-length sprite image of width x height palette indices (1..32767 by
// 1..65535). Pixels equal to transparent become skips; with -1 every pixel is
// copied.
Bytes EncodeSpriteImage(const uint8_t* pixels, uint32_t width, uint32_t height, int transparent,
                        bool translucent);
// The frame mask: one bit per pixel that is not transparent, packed row after
// row, least significant bit first in little-endian 32-bit words.
Bytes BuildFrameMask(const uint8_t* pixels, uint32_t width, uint32_t height, int transparent);

// --- Animation library ("Anims.w7a") ----------------------------------------------------------

struct AnimFrameSource {
    uint16_t width = 0, height = 0;
    int16_t ref_a_x = 0, ref_a_y = 0;
    int16_t hot_x = 0, hot_y = 0;
    int16_t ref_b_x = 0, ref_b_y = 0;
    Bytes image; // a sprite image; empty: none (its offset then lies past the image data)
    Bytes mask;  // empty: none. A frame's mask is stored just before its image.
};
struct AnimSource {
    uint16_t value = 0; // stored, not read by the game
    std::vector<AnimFrameSource> frames;
};
struct AnimSetSource {
    std::vector<AnimSource> animations;
    // Sample records as stored: the game hands each to the sound layer. The
    // set's samples take its sound ids in order.
    std::vector<Bytes> samples;
};
struct AnimLibrarySource {
    AnimSetSource sets[109]; // by set number
};
// Checks the limits the game loads within (animations and frames per set,
// sound ids of the set) and writes the library.
bool BuildAnimationLibrary(const AnimLibrarySource& source, Bytes* out, std::string* error);
// The sample record of a WAV file. Until the writer of the kit's "AS  " form
// exists this stores the WAV file as it is, which the kit reads as well.
extern bool (*encode_library_sample)(const Bytes& wav, Bytes* out, std::string* error);

// The description anim-pack reads, one item per line (files relative to the
// description's folder):
//   set <NAME or number>        the following items belong to this set
//   anim [<value>]              starts an animation of the set
//   frame <picture> [hot <x> <y>] [a <x> <y>] [b <x> <y>] [mask] [translucent] [transparent <index>|opaque]
//                               a frame of the animation: an 8-bit .pcx or .bmp;
//                               index 0 is transparent unless said otherwise
//   sample <file.wav>           the set's next sample
// Blank lines and lines starting with '#' are skipped.
bool ParseAnimDescription(const std::string& text, const std::string& folder, AnimLibrarySource* out,
                          std::string* error);

// --- Language file (".W7S") ------------------------------------------------------------------

struct LevelTextRecord {
    uint8_t index; // text slot 0..15
    std::string text;
};
struct LanguageLevel {
    std::string name; // level base name, at most 8 bytes; stored upper case
    std::vector<LevelTextRecord> records;
};
struct LanguageDescription {
    std::vector<std::string> texts; // the game wants exactly 328
    std::vector<LanguageLevel> levels;
};

// The UTF-8 description lang-pack reads. One item per line:
//   text <words>              the next text (a bare "text" is an empty one)
//   level <NAME>              starts a level entry
//   record <slot> <words>     a level text of the entry above, slot 0..15
// Blank lines and lines starting with '#' are skipped. In words, \n is the
// game's line break (byte '@'), \\ a backslash and \xHH any byte.
bool ParseLanguageDescription(const std::string& utf8, LanguageDescription* out, std::string* error);
bool BuildLanguageFile(const LanguageDescription& description, Bytes* out, std::string* error);

// --- Level (".w7l") and tileset (".w7t") files ---------------------------------------------------

// The form both share: the 262-byte header (notice, the 8 signature bytes,
// title, version, size, CRC, stream sizes) and the four streams packed.
Bytes BuildLevelFormatFile(const uint8_t signature[8], const std::string& title, uint16_t version,
                           const Bytes streams[4]);

struct LevelLayerDescription {
    uint32_t flags = 0;     // kLayer* bits of render/render.h
    bool has_tiles = false;
    uint32_t width = 0;     // in tiles
    uint32_t height = 0;
    int32_t speed_x = 65536; // 16.16
    int32_t speed_y = 65536;
    int32_t auto_x = 0;      // 16.16 pixels per game-clock tick
    int32_t auto_y = 0;
    std::vector<uint16_t> tiles; // width x height tile values, row after row (with has_tiles)
};
struct AnimatedTileDescription {
    uint8_t speed = 10; // steps per second
    uint16_t frame_wait = 0;
    uint16_t random_wait = 0;
    uint16_t pingpong_wait = 0;
    bool pingpong = false;
    std::vector<uint16_t> frames; // tile values, at most 64
};
struct LevelDescription {
    std::string title; // the header's and the record's
    std::string tileset, next_level, return_level, music;
    uint16_t version = 0x202;
    int8_t list_flag = 0;
    uint8_t min_light = 64;
    uint8_t start_light = 64;
    bool split_vertical = false;
    uint8_t fade_colour[3] = {0, 0, 0};
    std::string texts[16];
    uint8_t tile_types[1024] = {}; // also the types of the mirrored values
    // 0: the slots take the last numbers below 1024.
    uint16_t first_animated_tile = 0;
    std::vector<AnimatedTileDescription> animated;
    LevelLayerDescription layers[8];
    std::vector<uint32_t> events; // layer 3 width x height words, or empty for none
};

// The text description level-pack reads, one item per line:
//   title|tileset|next|return|music <words>
//   version <n>   list-flag <n>   light <minimum> <start>   split <0|1>   fade <r> <g> <b>
//   text <slot> <words>            a level text, slot 0..15
//   tile-type <tile> <type>
//   first-animated <tile>
//   animated <speed> <frame wait> <random wait> <ping-pong wait> <ping-pong 0|1> <frame>...
//   layer <n> <width> <height> [flags <n>] [speed <x> <y>] [auto <x> <y>] [tiles]
//   row <tile>...                  the next row of the last layer (short rows end in empty tiles)
//   event <x> <y> <word>
// Numbers may be hexadecimal (0x...). Speeds are factors (1 = moves with the
// camera), automatic speeds pixels per tick, both with decimals. A tile is a
// number, '.' for 0, with an 'm' suffix for the mirrored tile. A layer holds
// tiles when it has rows or says "tiles". Blank lines and '#' lines are skipped.
bool ParseLevelDescription(const std::string& text, LevelDescription* out, std::string* error);
bool BuildLevelFile(const LevelDescription& description, Bytes* out, std::string* error);

struct TilesetDescription {
    std::string title;
    uint8_t palette[256][4] = {}; // red, green, blue, flags
    std::vector<Bytes> tiles;     // 1024-byte pictures, 32 rows of 32; tile 0 first; at most 1024
    // Per tile, 32 rows (bit x = pixel x solid); empty: solid where the picture is not 0.
    std::vector<std::vector<uint32_t>> masks;
};
bool BuildTilesetFile(const TilesetDescription& description, Bytes* out, std::string* error);
// The transparency record of a 32 x 32 tile picture: 32 solid-pixel mask rows,
// then per row the runs of solid (non-zero) pixels as (skip, length) pairs.
Bytes TileTransparencyRecord(const Bytes& image);

// An 8-bit palettised picture, as uncompressed 8-bit BMP files hold it.
struct Image8 {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t palette[256][4] = {}; // red, green, blue, 0
    Bytes pixels;                 // width x height, top row first
};
bool ReadBmp8(const Bytes& file, Image8* out, std::string* error);
Bytes WriteBmp8(const Image8& image);
// Cuts the picture into 32 x 32 tiles, left to right and top to bottom (at
// most count, 0 = all); a mask picture of the same size marks solid pixels
// with any index but 0.
bool TilesetFromImages(const Image8& picture, const Image8* mask, uint32_t count, TilesetDescription* out,
                       std::string* error);

// --- Plain PCM samples ("WAVE") ---------------------------------------------------------------

// A "WAVE" form of 8- or 16-bit PCM; values are signed and interleaved by
// channel (8-bit ones, -128..127, are stored unsigned as the form has them).
Bytes BuildWaveSample(const std::vector<int16_t>& values, uint32_t rate, uint16_t channels, uint16_t bits);

// --- Music: "MUSE" wrappers and the kit's "AM  ", "AI  " and "AS  " forms ----------------------
// The layout of patterns and of the instrument and sample parameters is the
// sound kit's own (host/sound_kit_formats.md).

struct AsSampleSource {
    // Signed values (8-bit samples -128..127); a two-channel sample interleaved.
    std::vector<int16_t> values;
    bool bits16 = true;
    bool stereo = false;
    uint32_t rate = 22050; // Hz at which note C-4 plays it
    uint16_t default_volume = 0x7FFF;
    int16_t pan = 0; // offset from the centre, for the sample's own pan
    int8_t relative_note = 0;
    int8_t fine_tune = 0; // 1/128 semitone
    bool looped = false;
    bool ping_pong = false;
    uint32_t loop_start = 0; // frames; the loop ends before loop_end
    uint32_t loop_end = 0;
    // How the data is stored: delta-coded (16-bit: in whole words or byte by
    // byte) and unsigned; the kit undoes both when it loads the sample.
    bool delta = false;
    bool word_delta = false;
    bool unsigned_data = false;
    Bytes extension; // empty, or the 158-byte block
};
// An "AS  " sample form.
Bytes BuildAsSample(const AsSampleSource& sample);
// The "AS  " form of a plain PCM "WAVE" file (8 or 16 bits, one or two
// channels) at the file's rate; fails on any other file. The animation
// library's samples are stored this way.
bool EncodeAsSampleFromWave(const Bytes& wav, Bytes* out, std::string* error);

struct EnvelopePoint {
    uint16_t tick;
    uint16_t level; // 0..64
};
struct InstrumentSource {
    uint8_t bank = 0;    // 0 or 1
    uint8_t program = 0; // 0..127: the instrument is number bank x 128 + program
    uint8_t note_slots[96] = {}; // sample slot of each note 1..96
    std::vector<EnvelopePoint> envelope; // at most 12 points; none: full volume, key off cuts
    int sustain = -1; // point numbers, -1 none
    int loop_start = -1;
    int loop_end = -1;
    uint16_t fade_out = 0; // of 65536 a tick after the key is off
    std::vector<AsSampleSource> samples;
};
// An "AI  " instrument bank.
Bytes BuildAiBank(const std::vector<InstrumentSource>& instruments);

struct NoteEntry {
    uint8_t channel = 0;
    uint8_t note = 0;        // 0 none, 1..96 = C-0..B-7, 97 key off
    int16_t instrument = -1; // -1 none
    int16_t volume = -1;     // 0..64, -1 none
    int16_t effect = -1;     // 0..15, -1 none
    uint8_t param = 0;
};
struct PatternSource {
    uint8_t number = 0;
    uint16_t rows = 64;                        // 1..256
    std::vector<std::vector<NoteEntry>> cells; // by row; rows past its end are empty
};
// The kit's packed pattern data.
Bytes EncodePattern(const PatternSource& pattern);

struct ModuleSource {
    std::string name;
    uint8_t mode_flags = 0;
    uint8_t channels = 4;
    uint8_t speed = 6;
    uint8_t tempo = 125;
    uint16_t period_low = 1814;
    uint16_t period_high = 13696;
    uint8_t volume = 127;
    std::vector<uint8_t> pan;    // per channel, 0 left .. 128 centre .. 255 right; missing: 128
    std::vector<uint8_t> orders; // at least one entry
    std::vector<PatternSource> patterns;
    std::vector<InstrumentSource> instruments; // stored as one nested "AI  " bank
};
// An "AM  " module; fails when the source breaks a limit of the form.
bool BuildAmModule(const ModuleSource& module, Bytes* out, std::string* error);
// A ".w7b" wrapper around a module.
Bytes BuildMusicFile(const Bytes& module);

// The description music-pack reads, one item per line (files relative to
// the description's folder; numbers may be hexadecimal, 0x...):
//   name <words>   channels <n>   speed <n>   tempo <n>   volume <0..127>
//   flags <n>      periods <lowest> <highest>   pan <channel> <0..255>
//   order <pattern>...                   appends to the order list
//   instrument <number> [fadeout <n>] [sustain <point>] [loop <from> <to>]
//   envelope <tick>:<level>...           the last instrument's volume envelope
//   sample <source> [rate <hz>] [volume <0..32767>] [relative <n>] [fine <n>]
//          [loop [<start> <end>]] [pingpong] [notes <first> <last>] [pan <n>] [8bit] [delta] [unsigned]
//                                        the last instrument's next sample, for the
//                                        notes given (all when none are); source is
//                                        <file.wav>, or sine|square|saw <cycle frames> <frames>,
//                                        or noise <frames>
//   pattern <number> [rows <n>]
//   row <row> <cell>...                  a row of the last pattern, one cell per channel:
//                                        '.' or note/instrument/volume/effect, each field
//                                        '-' or empty for none and trailing ones left out;
//                                        notes C-4, C#4, off; effects three hex digits (F06)
// Blank lines and lines starting with '#' are skipped.
bool ParseMusicDescription(const std::string& text, const std::string& folder, ModuleSource* out,
                           std::string* error);

// --- w7tool ----------------------------------------------------------------------------------

using Args = std::vector<std::string>;
struct W7ToolCommand {
    const char* name;
    const char* usage; // the arguments after the name
    const char* summary;
    int (*run)(const Args& args, FILE* out, FILE* err);
};
extern const W7ToolCommand w7tool_commands[];
extern const size_t w7tool_command_count;

// argv[0] is the program; returns the exit code.
int RunW7Tool(int argc, const char* const* argv, FILE* out, FILE* err);

int LibPackCommand(const Args& args, FILE* out, FILE* err);
int LibListCommand(const Args& args, FILE* out, FILE* err);
int LangPackCommand(const Args& args, FILE* out, FILE* err);
int AnimPackCommand(const Args& args, FILE* out, FILE* err);
int AnimShowCommand(const Args& args, FILE* out, FILE* err);
int RenderLevelCommand(const Args& args, FILE* out, FILE* err);
int TablesCommand(const Args& args, FILE* out, FILE* err);
int LevelPackCommand(const Args& args, FILE* out, FILE* err);
int TilesetPackCommand(const Args& args, FILE* out, FILE* err);
int LevelInfoCommand(const Args& args, FILE* out, FILE* err);
int MusicPackCommand(const Args& args, FILE* out, FILE* err);
int DemoCommand(const Args& args, FILE* out, FILE* err);
int SaveInfoCommand(const Args& args, FILE* out, FILE* err);
int HiScoreInfoCommand(const Args& args, FILE* out, FILE* err);
int SettingsInfoCommand(const Args& args, FILE* out, FILE* err);
int MacroInfoCommand(const Args& args, FILE* out, FILE* err);
int ShortcutInfoCommand(const Args& args, FILE* out, FILE* err);
int FoldersCommand(const Args& args, FILE* out, FILE* err);
int IconCommand(const Args& args, FILE* out, FILE* err);
// A PNG picture of RGBA pixels (rows top down); false when the sizes do not match.
bool EncodePng(int width, int height, const Bytes& rgba, Bytes* png);
