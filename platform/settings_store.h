// The settings store's file form: one text file per root in the style of a
// registry export. The registry calls (platform.h) are built on this; the
// reader is kept apart so that tests and the fuzzer can feed it any bytes.
//
//   ; comment
//   [HKEY_CURRENT_USER\Software\Vorn Blastware\Pell Hobblefoot 2\1.23\System]
//   "Name"="text"                  string (the stored data ends in a zero byte)
//   "Music Volume"=hex:50,00,00,00 binary
//   "Other"=dword:00000050         32-bit number (the game reads only binary numbers)
//   "Raw"=hex(7):41,00             any other type, by number
//   @="..."                        the key's unnamed value
//
// Names are compared ignoring the case of A-Z. Hex lists may go on over lines
// that end in '\'. A line that cannot be read is skipped and counted.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;

// Limits of what the store holds; anything longer is refused on reading and writing.
constexpr size_t kMaxKeyComponent = 255;
constexpr size_t kMaxKeyPath = 1024;
constexpr size_t kMaxValueName = 255;
constexpr size_t kMaxValueData = 65536;
constexpr size_t kMaxStoreFile = 4u << 20;

struct SettingsValue {
    std::string name; // "" is the unnamed value
    uint32_t type;
    std::string data;
};

struct SettingsKey {
    std::string path; // components joined by '\', no empty ones; "" is the root
    std::vector<SettingsValue> values;
};

// A key exists when it is listed or when a listed key lies below it.
struct SettingsStore {
    std::vector<SettingsKey> keys;
};

struct StoreReadReport {
    uint32_t bad_lines = 0;
    uint32_t first_bad_line = 0; // 1-based; 0 when every line was read
};

bool SameName(const std::string& a, const std::string& b);
// Checks a key path and brings it to the stored form; false when a component
// is too long, holds a control character, or the whole path is too long.
bool NormaliseKeyPath(const std::string& path, std::string* out);
// Checks a value name: not too long and free of control characters.
bool IsValidValueName(const std::string& name);

SettingsKey* FindStoreKey(SettingsStore& store, const std::string& path);
bool StoreKeyExists(const SettingsStore& store, const std::string& path);
bool StoreKeyHasSubKeys(const SettingsStore& store, const std::string& path);
SettingsKey& AddStoreKey(SettingsStore& store, const std::string& path);
SettingsValue* FindStoreValue(SettingsKey& key, const std::string& name);
void SetStoreValue(SettingsKey& key, const std::string& name, uint32_t type, std::string data);

// Reads the text of the store of one root ("HKEY_CURRENT_USER"); sections of
// another root are skipped as bad lines. The store is added to.
StoreReadReport ParseSettingsStore(const char* root, const char* bytes, size_t size, SettingsStore* store);
std::string FormatSettingsStore(const char* root, const SettingsStore& store);
