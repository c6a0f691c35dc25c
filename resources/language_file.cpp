// The language file: the game's 328 texts in one language, and the level texts
// of that language that replace the ones stored in the level file.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "resources/resources.h"

// Picks a language, loads its texts into one heap block and points language_strings into that
// block. LoadLevelTexts opens the same file again for a given level and overwrites slots of
// level_info.texts in place. It finds the file through language_index, so LoadLanguageFile has to
// come first; at -1 it returns at once. The file holds two 4-byte words, the text block, its
// offset table, a level count, the level entries, one more word and the level records.
const char* const language_names[kLanguageCount] = {"ENGLISH", "GERMAN", "DUTCH",
                                                    "SPANISH", "FRENCH", "ITALIAN"};
const char* language_strings[kLanguageTextCount] = {};
// -1 while no language is chosen. LoadLanguageFile sets it before opening the file, so it can name
// a language whose texts are still null.
int32_t language_index = -1;

// The text slots of the level's settings record.
char (&level_texts)[kLevelTextCount][kLevelTextSize] = level_info.texts;

namespace {

constexpr uint8_t kDefaultTag = 1;
constexpr uint32_t kOffsetsSize = kLanguageTextCount * 4;

// Owns the memory that the pointers in language_strings lead into; they die with it and are not
// freed one by one.
char* text_block = nullptr;

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameNameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
        if (!*a) return true;
    }
}

void LanguageFileName(int index, char* out, size_t size) {
    snprintf(out, size, "%s.W7S", language_names[index]);
}

// -1 asks for the stored setting, then the machine's language, then index 0, and stores nothing.
// An explicit index is stored for the next run; one out of range, such as -2, becomes 0 first.
int ChooseLanguage(int index) {
    if (index == -1) {
        index = ReadRegistryInt("General", "Language", -1);
        if (index == -1) {
            index = 0;
            const char* machine = ReadRegistryString("HKEY_LOCAL_MACHINE:", "Language");
            for (int i = 0; machine && i < kLanguageCount; ++i)
                if (SameNameIgnoringCase(language_names[i], machine)) {
                    index = i;
                    break;
                }
        }
        // A hand-edited setting may hold any number.
        return index >= 0 && index < kLanguageCount ? index : 0;
    }
    if (index < 0 || index >= kLanguageCount) index = 0;
    WriteRegistryInt("General", "Language", index);
    return index;
}

// The language file belongs to the installation: damage ends the program with
// the reinstall advice. The file is closed first.
void ReportCorruptLanguageFile(FileObject* f, const char* file_name) {
    f_fobj_destroy(f);
    f_log_msg_and_fatal_r("The language file \"%s\" is incomplete or corrupt.", file_name);
}

// The file is in soft-error mode: a short read is reported, not fatal.
bool ReadSoft(FileObject* f, void* buffer, uint32_t count) { return fileRead(f, buffer, count); }

} // namespace

// Can be called repeatedly. When the memory pool is already gone, the block is only forgotten, not
// freed.
void UnloadLanguageFile() {
    if (text_block && memPoolExists()) memFree(text_block);
    text_block = nullptr;
    for (const char*& s : language_strings) s = nullptr;
    language_index = -1;
}

void LoadLanguageFile(int index) {
    index = ChooseLanguage(index);
    UnloadLanguageFile();
    // Has to follow UnloadLanguageFile, which resets the index to -1.
    language_index = index;

    char file_name[32];
    LanguageFileName(index, file_name, sizeof file_name);
    FileObject* f = f_fobj_create(file_name);
    if (!f) {
        f_log_msg_and_exit("Could not load Language file \"%s\"", file_name);
        return;
    }
    uint32_t file_size = f_fobj_get_size(f);
    fileSoftErrorsOn(f);
    uint32_t count = 0;
    if (!ReadSoft(f, &count, 4)) return ReportCorruptLanguageFile(f, file_name);
    if (count != kLanguageTextCount) {
        f_fobj_destroy(f);
        f_log_msg_and_exit("Invalid Language Version in file \"%s\", found %u strings, expecting %u strings",
                           file_name, count, kLanguageTextCount);
        return;
    }
    uint32_t block_size = 0;
    // The sum is taken in 64 bits so that a huge block_size cannot wrap past the check. A block of
    // 1000 bytes needs 1000 + 1312 + 8 = 2320 bytes of file.
    if (!ReadSoft(f, &block_size, 4) || uint64_t{block_size} + kOffsetsSize + 8 > file_size)
        return ReportCorruptLanguageFile(f, file_name);
    // One byte more than the file's block: a last text without its NUL still ends.
    auto* block = static_cast<char*>(memAlloc(kDefaultTag, block_size + 1));
    block[block_size] = 0;
    uint32_t offsets[kLanguageTextCount];
    bool ok = ReadSoft(f, block, block_size) && ReadSoft(f, offsets, kOffsetsSize);
    // Strictly below block_size, so each text starts inside the block; an empty block fails here.
    for (uint32_t i = 0; ok && i < kLanguageTextCount; ++i) ok = offsets[i] < block_size;
    if (!ok) {
        memFree(block);
        return ReportCorruptLanguageFile(f, file_name);
    }
    f_fobj_destroy(f);
    // Published only after the checks above, so a damaged file leaves no pointer into a freed
    // block.
    text_block = block;
    for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = block + offsets[i];
}

// Looks the level up by its bare upper-case name: "levels/Castle1.w7l" becomes CASTLE1. Without a
// matching entry the level's texts stay as they are.
void LoadLevelTexts(const char* level_file_name) {
    if (!level_file_name || language_index < 0 || language_index >= kLanguageCount) return;
    const char* base = level_file_name;
    for (const char* p = level_file_name; *p; ++p)
        if (*p == '\\' || *p == '/') base = p + 1;
    // Searched from base on, so a dot in a folder name does not cut the name short.
    const char* dot = strrchr(base, '.');
    size_t length = dot ? static_cast<size_t>(dot - base) : strlen(base);
    // Entry names hold at most 8 characters; a longer level keeps its own texts.
    if (length > 8) return;
    char wanted[9];
    for (size_t i = 0; i < length; ++i) wanted[i] = AsciiUpper(base[i]);
    wanted[length] = 0;

    char file_name[32];
    LanguageFileName(language_index, file_name, sizeof file_name);
    FileObject* f = f_fobj_create(file_name);
    if (!f) {
        f_log_msg_and_exit("Could not load Language file %s", file_name);
        return;
    }
    uint32_t file_size = f_fobj_get_size(f);
    fileSoftErrorsOn(f);
    uint32_t head[2] = {};
    uint32_t level_count = 0;
    if (!ReadSoft(f, head, sizeof head)) return ReportCorruptLanguageFile(f, file_name);
    // Steps over the two leading words, the text block and its offsets: with head[1] = 1000 the
    // level count lies at 8 + 1000 + 1312 = 2320.
    uint64_t levels_at = 8 + uint64_t{head[1]} + kOffsetsSize;
    if (levels_at + 4 > file_size) return ReportCorruptLanguageFile(f, file_name);
    f_fobj_seek(f, static_cast<uint32_t>(levels_at));
    if (!ReadSoft(f, &level_count, 4)) return ReportCorruptLanguageFile(f, file_name);
    uint64_t entries_at = levels_at + 4;
    // The last 4 skips one word between the entries and the records; record offsets count from the
    // byte after it.
    uint64_t records_at = entries_at + uint64_t{level_count} * sizeof(LanguageLevelEntry) + 4;
    if (records_at > file_size) return ReportCorruptLanguageFile(f, file_name);

    for (uint32_t i = 0; i < level_count; ++i) {
        LanguageLevelEntry entry;
        if (!ReadSoft(f, &entry, sizeof entry)) return ReportCorruptLanguageFile(f, file_name);
        char name[sizeof entry.name + 1];
        // An entry name may fill its field without a NUL, and strstr needs one.
        memcpy(name, entry.name, sizeof entry.name);
        name[sizeof entry.name] = 0;
        // A contained name is enough, so the first of CASTLE1N and CASTLE1 serves Castle1.
        if (!strstr(name, wanted)) continue;

        uint64_t at = records_at + entry.record_offset;
        if (at > file_size) return ReportCorruptLanguageFile(f, file_name);
        f_fobj_seek(f, static_cast<uint32_t>(at));
        // Each record is a slot number, a length and that many bytes of text. The list has no
        // count: it ends after the record whose slot equals entry.last_text, and running off the
        // file before that counts as damage.
        for (;;) {
            uint8_t record[2];
            char text[256];
            if (!ReadSoft(f, record, 2) || record[0] >= kLevelTextCount || !ReadSoft(f, text, record[1]))
                return ReportCorruptLanguageFile(f, file_name);
            memcpy(level_texts[record[0]], text, record[1]);
            level_texts[record[0]][record[1]] = 0;
            if (record[0] == entry.last_text) break;
        }
        break;
    }
    f_fobj_destroy(f);
}
