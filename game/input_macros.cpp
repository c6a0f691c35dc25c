// Input macros: every local player's input word, tick by tick, with the
// level, difficulty, game mode and characters they were played with. The
// "-RECORD" switch writes one per level; the main menu's attract sequence
// plays them back. Macro files are outside input: every count and name is
// checked before it is used, and a refused file changes nothing but the
// player count the loader clears first.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr uint8_t kMacroBit = 0x01;
// Bytes 2 to 5 of the version text "1.23  ".
constexpr char kMacroTag[4] = {'2', '3', ' ', ' '};
constexpr uint32_t kLevelNameBytes = sizeof level_state.current_level_file;
// Tag, level name, difficulty, game mode and player count.
constexpr uint32_t kMacroHeadBytes = 4 + kLevelNameBytes + 4 + 4 + 4;
constexpr uint32_t kListedNameLength = 12;
static_assert(sizeof(MacroContents::level) == kLevelNameBytes);
static_assert(kMacroFileMostBytes == kMacroHeadBytes + 4 * kMacroMaxPlayers + 4 + 2 * kMacroWords);

uint16_t InputWord(const Player& p) { return static_cast<uint16_t>(p.input[0] | p.input[1] << 8); }

// Writes v at *at, lowest byte first, and moves *at past it.
void PutLe32(uint8_t** at, uint32_t v) {
    for (int i = 0; i < 4; ++i) *(*at)++ = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetLe32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// A name in the working folder: no folder part, no "." or "..".
bool IsBareFileName(const char* name, size_t size) {
    const size_t n = strnlen(name, size);
    if (n == 0 || n == size) return false;
    if (strpbrk(name, "/\\:")) return false;
    return strcmp(name, ".") != 0 && strcmp(name, "..") != 0;
}

} // namespace

uint16_t macro_buffer[kMacroWords] = {};
uint32_t macro_word_count = 0;
char macro_file_name[64] = {};
char macro_file_list[kMacroListEntries][16] = {};
int32_t macro_file_count = 0;

void PlayInputWord(int player, uint32_t index) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    if (index < macro_word_count && index < kMacroWords) {
        p.input[0] = static_cast<uint8_t>(macro_buffer[index]);
        p.input[1] = static_cast<uint8_t>(macro_buffer[index] >> 8) | kMacroBit;
    } else {
        // The macro has run out: the bytes keep their last values.
        p.input[1] &= static_cast<uint8_t>(~kMacroBit);
    }
}

void RecordInputWord(int player, uint32_t index) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    // The last eight words that fit carry a cleared macro bit, so a playback ends on them.
    if (index < kMacroLastMarkedWord) p.input[1] |= kMacroBit;
    else p.input[1] &= static_cast<uint8_t>(~kMacroBit);
    if (index < kMacroWords) macro_buffer[index] = InputWord(p);
}

void SaveMacro() {
    MakeFolderOf(kMacroFiles);
    SaveMacroIn(FolderOf(kMacroFiles));
}

void SaveMacroIn(const std::string& folder) {
    f_log_msg("Saving macro: name %s", macro_file_name);
    if (!IsBareFileName(macro_file_name, sizeof macro_file_name)) {
        f_log_msg("Macro name is not a plain file name; not saved");
        return;
    }
    FileObject* f = f_fobj_create_1(PathIn(folder, macro_file_name).c_str());
    if (!f) return;
    const int32_t n = game_player_count < 0 ? 0 : game_player_count > kMacroMaxPlayers ? kMacroMaxPlayers
                                                                                         : game_player_count;
    // A longer game than the buffer holds keeps the words that were stored.
    const uint64_t words = static_cast<uint64_t>(n) * static_cast<uint64_t>(game_ticks < 0 ? 0 : game_ticks);
    macro_word_count = static_cast<uint32_t>(words < kMacroWords ? words : kMacroWords);
    // The head, its size known before a byte is written: tag, level name,
    // difficulty, mode, player count, each player's character, word count.
    std::vector<uint8_t> head(kMacroHeadBytes + 4 * static_cast<uint32_t>(n) + 4);
    memcpy(head.data(), kMacroTag, 4);
    memcpy(head.data() + 4, level_state.current_level_file, kLevelNameBytes);
    uint8_t* at = head.data() + 4 + kLevelNameBytes;
    PutLe32(&at, static_cast<uint32_t>(level_state.difficulty));
    PutLe32(&at, static_cast<uint32_t>(game_mode));
    PutLe32(&at, static_cast<uint32_t>(n));
    for (int k = 0; k < n; ++k) PutLe32(&at, static_cast<uint32_t>(players[k].character));
    PutLe32(&at, macro_word_count);
    std::vector<uint8_t> body;
    body.reserve(2 * macro_word_count);
    for (uint32_t i = 0; i < macro_word_count; ++i) {
        body.push_back(static_cast<uint8_t>(macro_buffer[i]));
        body.push_back(static_cast<uint8_t>(macro_buffer[i] >> 8));
    }

    fileSoftErrorsOn(f);
    fileWrite(f, head.data(), static_cast<uint32_t>(head.size()));
    if (!body.empty()) fileWrite(f, body.data(), static_cast<uint32_t>(body.size()));
    if (fileSoftErrorsOff(f)) f_log_msg("SaveConfig didnt work!");
    else f_log_msg("Macro Saved OK");
    f_fobj_destroy(f);
}

const char* ParseMacroBytes(const uint8_t* data, size_t size, MacroContents* out) {
    // The version tag is not looked at.
    if (size < kMacroHeadBytes) return "the file is too short";
    memcpy(out->level, data + 4, sizeof out->level);
    out->level[sizeof out->level - 1] = 0;
    out->difficulty = GetLe32(data + 4 + kLevelNameBytes);
    out->game_mode = GetLe32(data + 8 + kLevelNameBytes);
    const int32_t n = GetLe32(data + 12 + kLevelNameBytes);
    out->player_count = n;
    if (n < 1 || n > kMacroMaxPlayers) return "the player count is not 1 to 32";
    if (out->game_mode < kSinglePlayerMode || out->game_mode > kCaptureTheFlagMode)
        return "the game mode is not 0 to 5";
    if (!IsBareFileName(out->level, sizeof out->level)) return "the level is not a plain file name";
    const size_t rest = 4 * static_cast<size_t>(n) + 4;
    if (size - kMacroHeadBytes < rest) return "the file is too short";
    const uint8_t* at = data + kMacroHeadBytes;
    for (int k = 0; k < n; ++k) {
        out->characters[k] = GetLe32(at + 4 * k);
        // A character is an animation set number.
        if (out->characters[k] < 0 || out->characters[k] >= static_cast<int32_t>(kAnimSetCount))
            return "a character is not an animation set";
    }
    const uint32_t w = static_cast<uint32_t>(GetLe32(at + 4 * n));
    if (w > kMacroWords) return "it holds more than 16800 words";
    if ((size - kMacroHeadBytes - rest) / 2 < w) return "the file is too short";
    out->word_count = w;
    at += rest;
    for (uint32_t i = 0; i < w; ++i) out->words[i] = static_cast<uint16_t>(at[2 * i] | at[2 * i + 1] << 8);
    return nullptr;
}

bool LoadMacro() {
    // The player's recording of a level goes before the demo of the same name.
    const std::string recorded = FolderOf(kMacroFiles);
    if (!recorded.empty() && IsBareFileName(macro_file_name, sizeof macro_file_name) &&
        fileExists(PathIn(recorded, macro_file_name).c_str()))
        return LoadMacroFrom(recorded);
    return LoadMacroFrom("");
}

bool LoadMacroFrom(const std::string& folder) {
    game_player_count = 0;
    if (!IsBareFileName(macro_file_name, sizeof macro_file_name)) {
        f_log_msg("Macro name is not a plain file name; not loaded");
        return false;
    }
    FileObject* f = f_fobj_create(PathIn(folder, macro_file_name).c_str());
    if (!f) return false;
    FileObjectCloser closer{f};
    // Bytes past the longest macro there can be are never looked at.
    const uint32_t size = std::min<uint32_t>(f_fobj_get_size(f), kMacroFileMostBytes);
    std::vector<uint8_t> bytes(size);
    fileSoftErrorsOn(f);
    const bool read = size == 0 || fileRead(f, bytes.data(), size);
    fileSoftErrorsOff(f);
    static MacroContents m;
    const char* fault = read ? ParseMacroBytes(bytes.data(), bytes.size(), &m) : "the file cannot be read";
    if (fault) {
        f_log_msg("Macro %s not loaded: %s", macro_file_name, fault);
        return false;
    }

    memcpy(level_state.current_level_file, m.level, sizeof m.level);
    level_state.difficulty = m.difficulty;
    game_mode = m.game_mode;
    game_player_count = m.player_count;
    local_player_count = m.player_count;
    for (int k = 0; k < kMaxPlayers; ++k) {
        Player& p = players[k];
        if (k < m.player_count) {
            p.character = m.characters[k];
            p.local = k + 1;
            p.active = 1;
        } else {
            p.local = 0;
            p.active = 0;
        }
    }
    macro_word_count = m.word_count;
    memcpy(macro_buffer, m.words, sizeof m.words[0] * m.word_count);
    return true;
}

void ListMacroFiles() {
    macro_file_count = 0;
    memset(macro_file_list, 0, sizeof macro_file_list);
    // The demos of the data, then the player's own recordings where they lie
    // apart (installed), a name listed once.
    std::vector<std::string> folders{""};
    if (!FolderOf(kMacroFiles).empty()) folders.push_back(FolderOf(kMacroFiles));
    for (const std::string& folder : folders) {
        const std::string pattern = PathIn(folder, "*.W7M");
        for (const char* name = fileFindFirst(pattern.c_str()); name && macro_file_count < kMacroListEntries;
             name = fileFindNext()) {
            bool listed = false;
            for (int32_t i = 0; i < macro_file_count; ++i)
                listed = listed || strncasecmp(macro_file_list[i], name, kListedNameLength) == 0;
            if (listed) continue;
            FileObject* f = f_fobj_create(PathIn(folder, name).c_str());
            if (!f) continue;
            // A file too short for its tag is skipped rather than ending the program.
            fileSoftErrorsOn(f);
            uint8_t tag[4];
            fileRead(f, tag, sizeof tag);
            const bool failed = fileSoftErrorsOff(f) != 0;
            f_fobj_destroy(f);
            if (failed) continue;
            strncpy(macro_file_list[macro_file_count], name, kListedNameLength);
            ++macro_file_count;
        }
    }
    attract_step = 0;
    f_log_msg("%i macro files found in current directory", macro_file_count);
}

bool NameMacroAfterLevel(const char* level) {
    char name[sizeof macro_file_name] = {};
    const size_t room = sizeof name - 5; // ".W7M" and the NUL always fit
    size_t n = 0;
    for (; n < room && level[n]; ++n) name[n] = static_cast<char>(toupper(static_cast<unsigned char>(level[n])));
    memset(macro_file_name, 0, sizeof macro_file_name);
    if (level[n] || !IsBareFileName(name, sizeof name)) {
        f_log_msg("Level name \"%s\" is not a plain file name; no macro", name);
        return false;
    }
    if (strstr(name, ".W7L") && n >= 3) memcpy(name + n - 3, "W7M", 3);
    else memcpy(name + n, ".W7M", 4);
    memcpy(macro_file_name, name, sizeof name);
    return true;
}
