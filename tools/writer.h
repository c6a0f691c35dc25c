// The content tools: writers for the game's file formats (tests use them for
// fixtures, the build for the demo data) and the w7tool sub-commands over them.
// Every text a writer takes is already in Windows-1252 unless it says UTF-8.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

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
int TablesCommand(const Args& args, FILE* out, FILE* err);
