// The game options of the command line: mode, difficulty, players, network
// role and limits, a server to join, and a level to start at once. Read once
// at start-up; ends with the single-instance lock.
#include <cstdint>
#include <cstring>

#include "frontend/frontend.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/console.h"
#include "net/net.h"
#include "net/net_records.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"

namespace {

constexpr int32_t kPell = 54;
constexpr int32_t kRusk = 85;
constexpr int32_t kNetworkStart = 9;
constexpr char kLevelExtension[] = ".W7L";

bool IsSpace(char c) { return c == ' '; }

// Cuts the first occurrence of option (the line is upper case by now); the
// text after it moves over it. Returns where it was, or null.
char* CutOption(char* line, const char* option) {
    char* p = strstr(line, option);
    if (!p) return nullptr;
    const size_t length = strlen(option);
    memmove(p, p + length, strlen(p + length) + 1);
    return p;
}

// Cuts the option and the signed number after it (leading spaces allowed),
// with the spaces that follow the digits. No digits read as 0. Numbers
// beyond 32 bits saturate, which every caller's clamp then brings in range.
bool CutOptionNumber(char* line, const char* option, int32_t* number) {
    char* at = CutOption(line, option);
    if (!at) return false;
    const char* p = at;
    while (IsSpace(*p)) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int64_t value = 0;
    if (*p < '0' || *p > '9') {
        *number = 0;
        return true;
    }
    while (*p >= '0' && *p <= '9') {
        if (value < INT64_C(0x100000000)) value = value * 10 + (*p - '0');
        ++p;
    }
    while (IsSpace(*p)) ++p;
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *number = static_cast<int32_t>(value);
    memmove(at, p, strlen(p) + 1);
    return true;
}

int32_t Clamp(int32_t n, int32_t low, int32_t high) { return n < low ? low : n > high ? high : n; }

void ToUpperAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
}

// The game modes of the command line: the first present is taken.
struct ModeOption {
    const char* option;
    int32_t mode;
    const char* level; // the level a server of this mode hosts unless one is named
};
const ModeOption kModeOptions[] = {
    {"-COOP", kCooperativeMode, nullptr},
    {"-BATTLE", kBattleMode, "BATTLE1.W7L"},
    {"-TREASURE", kTreasureHuntMode, "TREASUR1.W7L"},
    {"-RACE", kRaceMode, "RACE1.W7L"},
    {"-CAPTURE", kCaptureTheFlagMode, "CAPTURE1.W7L"},
};

struct DifficultyOption {
    const char* option;
    int32_t difficulty;
};
const DifficultyOption kDifficultyOptions[] = {{"-HARD", 2}, {"-MEDIUM", 1}, {"-EASY", 0}};

// In this order, so that of several the last here wins (and the longer names
// go before the shorter ones they begin with).
struct CacheOption {
    const char* option;
    uint32_t sections;
};
const CacheOption kCacheOptions[] = {{"-MAXCACHE128", 128}, {"-MAXCACHE32", 32}, {"-MAXCACHE8", 8}, {"-MAXCACHE2", 2}};

void SetServerAddress(const NetAddress& address) {
    server_address = address;
    chosen_server.address = address;
    chosen_server.state = 1;
    server_selected = 0;
    level_exit_code = kNetworkStart;
}

// -W7I "name": the address in a server shortcut file. False when nothing was set.
bool TakeShortcutFile(char* line) {
    char* option = strstr(line, "-W7I \"");
    if (!option) return false;
    char* name = option + 6;
    if (char* quote = strchr(name, '"')) *quote = 0;
    FileObject* file = f_fobj_create(name);
    if (!file) return false;
    FileObjectCloser closer{file};
    const uint32_t size = f_fobj_get_size(file);
    if (size >= kServerShortcutLimit) return false;
    char text[kServerShortcutLimit] = {};
    fileSoftErrorsOn(file);
    fileRead(file, text, size);
    fileSoftErrorsOff(file);
    NetAddress address;
    if (!ParseServerAddressText(text, &address)) {
        f_log_msg("-W7I: syntax error \"%s\"", text);
        return false;
    }
    SetServerAddress(address);
    f_log_msg("Server %s specified through .w7i file \"%s\"", netAddressToText(&address, false), name);
    return true;
}

// -CONNECT [PELL2://]a.b.c.d[:port]. False when nothing was set.
bool TakeConnectAddress(char* line) {
    char* option = strstr(line, "-CONNECT");
    if (!option) return false;
    const char* text = option + 8;
    while (IsSpace(*text)) ++text;
    // The line is upper case, so the scheme is matched in upper case.
    if (strncmp(text, "PELL2://", 8) == 0) text += 8;
    NetAddress address;
    if (!ParseServerAddressText(text, &address)) {
        f_log_msg("-CONNECT: syntax error \"%s\"", text);
        return false;
    }
    SetServerAddress(address);
    f_log_msg("Server specified on command line %s", netAddressToText(&address, false));
    return true;
}

// The rest of the line names a level. An empty name (only spaces left by the
// cut options) keeps the mode's level, and a name that does not fit the level
// state with its extension is refused.
void TakeLevelName(const char* line) {
    if (strlen(line) < 2) return;
    const char* start = line;
    while (IsSpace(*start)) ++start;
    size_t length = strlen(start);
    while (length > 0 && IsSpace(start[length - 1])) --length;
    if (length == 0) return;
    char* level = level_state.current_level_file;
    const size_t capacity = sizeof level_state.current_level_file;
    bool has_extension = false;
    for (size_t i = 0; i + 4 <= length && !has_extension; ++i)
        has_extension = memcmp(start + i, kLevelExtension, 4) == 0;
    const size_t needed = length + (has_extension ? 0 : 4) + 1;
    if (needed > capacity) {
        f_log_msg("Level name on the command line is too long (%u characters), ignored", static_cast<unsigned>(length));
        level[0] = 0;
        return;
    }
    memcpy(level, start, length);
    level[length] = 0;
    if (!has_extension) strcat(level, kLevelExtension);
}

} // namespace

// "%u.%u.%u.%u:%u" as the C library reads it (blanks before each number, an
// optional sign, the value taken mod 2^32), written out so that any text is
// read safely whatever its numbers.
int32_t ScanServerAddress(const char* text, uint32_t values[5]) {
    int32_t count = 0;
    const char* p = text;
    for (int32_t i = 0; i < 5; ++i) {
        if (i > 0) {
            if (*p != (i == 4 ? ':' : '.')) break;
            ++p;
        }
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        if (*p < '0' || *p > '9') break;
        uint32_t value = 0;
        while (*p >= '0' && *p <= '9') value = value * 10 + static_cast<uint32_t>(*p++ - '0');
        values[i] = negative ? 0u - value : value;
        ++count;
    }
    return count;
}

bool ParseServerAddressText(const char* text, NetAddress* address) {
    uint32_t v[5] = {};
    const int32_t count = ScanServerAddress(text, v);
    if (count < 4) return false;
    const uint32_t ip = ((v[0] * 256 + v[1]) * 256 + v[2]) * 256 + v[3];
    *address = NetIpAddress(ip, count == 5 ? static_cast<uint16_t>(v[4]) : kGameStreamPort);
    return true;
}

void ParseCommandLine() {
    direct_level = 0;
    char* line = command_line;
    if (!line || !*line) {
        LoadBanList();
        LoadChatFilter();
        if (!is_server) EnsureSingleInstance();
        return;
    }
    ToUpperAscii(line);

    recording_macro = 0;
    if (CutOption(line, "-RECORD")) {
        f_log_msg("Macro Recording ON");
        recording_macro = 1;
    }

    for (int i = 0; i < 4; ++i) players[i].character = i % 2 == 0 ? kPell : kRusk;
    demo_playing = 0;
    level_state.difficulty = 1;
    game_mode = kSinglePlayerMode;
    game_player_count = 1;

    int32_t n = 0;
    if (CutOptionNumber(line, "-PLAYER", &n)) {
        n = Clamp(n, 1, 4);
        game_player_count = n;
        local_player_count = n;
    }

    level_state.current_level_file[0] = 0;
    for (const ModeOption& m : kModeOptions) {
        if (!CutOption(line, m.option)) continue;
        game_mode = m.mode;
        if (m.level) strcpy(level_state.current_level_file, m.level);
        break;
    }
    for (const DifficultyOption& d : kDifficultyOptions) {
        if (!CutOption(line, d.option)) continue;
        level_state.difficulty = d.difficulty;
        break;
    }

    if (!CutOption(line, "-NOFILTER")) {
        LoadBanList();
        LoadChatFilter();
    }
    if (CutOption(line, "-NOTRIPLE")) triple_buffering = 0;
    for (const CacheOption& c : kCacheOptions)
        if (CutOption(line, c.option)) max_cache_sections = c.sections;

    is_client = 1;
    is_server = 0;
    max_players = 16;
    if (CutOption(line, "-SERVER")) {
        is_server = 1;
        level_state.score_limit = 5;
        level_exit_code = kNetworkStart;
    }
    if (CutOptionNumber(line, "-MAXPLAYERS", &n)) max_players = static_cast<int8_t>(Clamp(n, 2, kMaxPlayers));
    if (CutOptionNumber(line, "-COUNTS", &n)) level_state.score_limit = Clamp(n, 1, 100);

    // Neither is cut: a -W7I name ends the line at its closing quote, and
    // their text reaches the level name, which then never starts directly.
    const bool shortcut = TakeShortcutFile(line);
    const bool connect = TakeConnectAddress(line);

    TakeLevelName(line);

    const char* level = level_state.current_level_file;
    if (!shortcut && !connect && level[0] && fileExists(level) && (recording_macro || IsCustomLevelName(level))) {
        direct_level = 1;
        cheat_mode = 0;
        local_player_count = game_player_count;
    } else if (!is_server) {
        // A server keeps the name: it is the level it will host.
        level_state.current_level_file[0] = 0;
    }
    if (level_exit_code == kNetworkStart && is_server) direct_level = 0;

    LoadStandardPalette();
    if (!is_server) EnsureSingleInstance();
}
