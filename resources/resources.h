// Services of the data-file readers: the data library, the shared zlib block
// reader, the language file and the level texts.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

struct FileObject;

// Every record below is read straight into memory, so the file's little-endian
// byte order must be the machine's.
static_assert(std::endian::native == std::endian::little);

// --- Codes of the block and file readers ---------------------------------------------
constexpr int kReadOk = 0;
constexpr int kReadFileNotFound = -1;
constexpr int kReadBadSignature = -3;
constexpr int kReadVersionTooNew = -4;
constexpr int kReadSizeMismatch = -5;
constexpr int kReadDataError = -6; // CRC mismatch or a zlib data error
constexpr int kReadZlibError = -8;
constexpr int kReadFailed = -9;

// Reads packed_size bytes at the file's position and inflates them into
// destination (capacity destination_size). 0, -9 read error, -6 zlib data
// error, -8 any other zlib error. produced, when given, receives the number of
// bytes inflated, which callers compare with what they expect.
int ReadZlibBlock(FileObject* file, void* destination, uint32_t destination_size, uint32_t packed_size,
                  uint32_t* produced = nullptr);
// CRC-32 of the next count bytes of file; the position is left where it was.
uint32_t FileSpanCrc(FileObject* file, uint32_t count);

// --- Data library ("Data.w7d") ---------------------------------------------------------
constexpr char kDataLibraryName[] = "Data.w7d";
constexpr uint8_t kDataLibrarySignature[8] = {'P', 'L', 'I', 'B', 0xDE, 0xAD, 0xBA, 0xBE};
constexpr uint32_t kDataLibraryVersion = 0x100;

struct DataLibraryHeader {
    uint8_t signature[8];     // kDataLibrarySignature
    uint32_t version;         // kDataLibraryVersion
    uint32_t file_size;       // of the whole file
    uint32_t crc;             // crc32 from 0 of bytes 28 to the end
    uint32_t dir_packed_size; // the directory's zlib stream follows the header
    uint32_t dir_size;        // inflated: whole LibraryDirEntry records
};
static_assert(sizeof(DataLibraryHeader) == 28);
static_assert(offsetof(DataLibraryHeader, version) == 8);
static_assert(offsetof(DataLibraryHeader, file_size) == 12);
static_assert(offsetof(DataLibraryHeader, crc) == 16);
static_assert(offsetof(DataLibraryHeader, dir_packed_size) == 20);
static_assert(offsetof(DataLibraryHeader, dir_size) == 24);

struct LibraryDirEntry {
    char name[36];        // NUL-terminated, compared without regard to case
    uint32_t offset;      // of the zlib stream, from the end of the packed directory
    uint32_t unused;
    uint32_t packed_size;
    uint32_t size;        // inflated
};
static_assert(sizeof(LibraryDirEntry) == 52);
static_assert(offsetof(LibraryDirEntry, offset) == 36);
static_assert(offsetof(LibraryDirEntry, unused) == 40);
static_assert(offsetof(LibraryDirEntry, packed_size) == 44);
static_assert(offsetof(LibraryDirEntry, size) == 48);

// Inflates the resource into destination; false (and nothing read) when it is
// larger than capacity.
bool LoadLibraryResource(const char* name, void* destination, uint32_t capacity);
// Inflates the resource into a block of numbered pool `pool`.
void* LoadLibraryResourceAlloc(const char* name, int pool);
uint32_t LibraryResourceSize(const char* name);
// Forgets the open library and its directory. The game keeps both for the whole
// run; tests and tools start over with it.
void CloseDataLibrary();

// Makes the program's own folder the working folder, so that data files are
// found by their plain names.
void f_set_cwd();

// --- Language file (".W7S") and level texts ----------------------------------------------
constexpr uint32_t kLanguageTextCount = 328;
constexpr int kLanguageCount = 6;
// By language index; the file is the name plus ".W7S".
extern const char* const language_names[kLanguageCount];

struct LanguageLevelEntry {
    char name[9];           // level base name, upper case, NUL-padded
    uint8_t last_text;      // the level's records end with the one of this text index
    uint16_t record_offset; // into the record area
};
static_assert(sizeof(LanguageLevelEntry) == 12);
static_assert(offsetof(LanguageLevelEntry, last_text) == 9);
static_assert(offsetof(LanguageLevelEntry, record_offset) == 10);

// A level text record in the record area: u8 text index, u8 length, the text (no NUL).
constexpr int kLevelTextCount = 16;
constexpr int kLevelTextSize = 512;

extern const char* language_strings[kLanguageTextCount];
// The current language, -1 before the first load.
extern int32_t language_index;
// The loaded level's text slots.
extern char (&level_texts)[kLevelTextCount][kLevelTextSize];

// Loads the texts of a language (0..5), or with -1 of the language the
// settings name. Any failure ends the program.
void LoadLanguageFile(int index);
// Replaces the loaded level's texts with those of the current language.
void LoadLevelTexts(const char* level_file_name);
// Frees the loaded texts (tests; the game keeps one language loaded).
void UnloadLanguageFile();
