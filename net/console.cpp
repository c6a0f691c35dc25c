// The message console over the game view: the last eight lines of joins,
// kills, kicks and chat, each shown for eight seconds, and the open chat line.
#include "net/console.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/chat_commands.h"
#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net_game.h"
#include "net/net_wire.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

uint8_t console_lines[CONSOLE_LINES][CONSOLE_LINE_SIZE];
uint32_t console_times[CONSOLE_LINES];

namespace {

constexpr int32_t kLineStep = 20;

// Language texts of the console.
constexpr int kTextChatPrompt = 246;
constexpr int kTextKill = 309;             // killer, victim
constexpr int kTextLocalKilledBy = 310;    // killer
constexpr int kTextLocalKilled = 311;
constexpr int kTextKilled = 312;           // victim
constexpr int kTextKilledItself = 313;     // victim
constexpr int kTextJoined = 314;           // player
constexpr int kTextLeft = 315;             // player

// The text drawer's codes: "§1" one pixel tighter, each "|" the next colour offset.
constexpr char kTighter[] = {static_cast<char>(kTextSpacingCode), '1', 0};
constexpr const char* kTeamColours[2] = {"|||", "||"};

const char* LanguageText(int index) {
    const char* text = language_strings[index];
    return text ? text : "";
}

std::string PlayerName(int player) {
    const Player& p = players[player];
    return std::string(p.name, strnlen(p.name, sizeof p.name));
}

// A language text with its "%s" places filled in order (a missing one is
// empty) and "%%" as "%"; other bytes stay as they are, so neither a text
// from the file nor a name can act as a format.
std::string FillNames(const char* text, const std::string& first = {}, const std::string& second = {}) {
    std::string out;
    int used = 0;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += used == 0 ? first : used == 1 ? second : std::string();
            ++used;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The slot a new line goes to, emptied and stamped; a full console drops its oldest line.
uint8_t* TakeSlot() {
    int32_t slot = 0;
    while (slot < CONSOLE_LINES && console_times[slot] != 0) ++slot;
    if (slot == CONSOLE_LINES) {
        memmove(console_lines[0], console_lines[1], sizeof console_lines - sizeof console_lines[0]);
        memmove(console_times, console_times + 1, sizeof console_times - sizeof console_times[0]);
        slot = CONSOLE_LINES - 1;
    }
    const uint32_t now = f_ms_since_start();
    // A stamp of 0 marks an empty slot, so the first millisecond counts as the second.
    console_times[slot] = now ? now : 1;
    memset(console_lines[slot], 0, CONSOLE_LINE_SIZE);
    camera_reset_count = 2;
    return console_lines[slot];
}

static_assert(CONSOLE_TEXT_MAX + 2 <= CONSOLE_LINE_SIZE, "a line's byte 0, its text and the NUL");

void AddPlainLine(const char* text) {
    uint8_t* line = TakeSlot();
    line[0] = CONSOLE_PLAIN_LINE;
    // The slot is zeroed, so the text ends there; a longer one is cut at the line's width.
    memcpy(line + 1, text, strnlen(text, CONSOLE_TEXT_MAX));
}

void RemoveLine(int32_t slot) {
    for (int32_t i = slot; i + 1 < CONSOLE_LINES; ++i) {
        memcpy(console_lines[i], console_lines[i + 1], CONSOLE_LINE_SIZE);
        console_times[i] = console_times[i + 1];
    }
    memset(console_lines[CONSOLE_LINES - 1], 0, CONSOLE_LINE_SIZE);
    console_times[CONSOLE_LINES - 1] = 0;
    camera_reset_count = 2;
}

bool LaterLinesUsed(int32_t slot) {
    for (int32_t i = slot + 1; i < CONSOLE_LINES; ++i)
        if (console_times[i]) return true;
    return false;
}

// The lowest-numbered joined player of the client, or -1.
int SenderPlayer(int32_t client) {
    for (int n = 0; n < kMaxPlayers; ++n)
        if (players[n].client == client && players[n].active == kPlayerJoined) return n;
    return -1;
}

// Draws one line at y (a chat line as its sender's name and the text);
// false when it is a chat line whose sender has left.
bool DrawLine(const uint8_t* line, int32_t x, int32_t y, bool have_font, int32_t font) {
    const char* text = reinterpret_cast<const char*>(line + 1);
    if (line[0] == CONSOLE_PLAIN_LINE) {
        if (have_font) DrawText(x, y, (std::string(kTighter) + "|" + text).c_str(), font);
        return true;
    }
    const int sender = SenderPlayer(line[0] & 0x0F);
    if (sender < 0) return false;
    if (!have_font) return true;
    const bool team_line = line[0] & CONSOLE_TEAM_LINE;
    std::string head = kTighter;
    const int32_t team = players[sender].team;
    if (game_mode == kCaptureTheFlagMode && (team == 0 || team == 1)) head += kTeamColours[team];
    if (team_line) head += "[";
    head += PlayerName(sender);
    head += team_line ? "]: " : ": ";
    const int32_t after = DrawText(x, y, head.c_str(), font);
    DrawText(after, y, text, font);
    return true;
}

} // namespace

void ConsoleClear() {
    memset(console_lines, 0, sizeof console_lines);
    memset(console_times, 0, sizeof console_times);
    memset(chat_text, 0, sizeof chat_text);
    chat_length = 0;
}

void ConsoleAddLine(const char* text) {
    // The log keeps what the console showed, for servers without a screen.
    f_log_msg("Console: %s", text ? text : "");
    AddPlainLine(text ? text : "");
}

void ConsoleAddPlayerLine(PlayerLine kind, int32_t player) {
    char line[CONSOLE_LINE_SIZE];
    const FormatArg args[] = {FormatArg(players[player].name)};
    FormatLanguageText(line, sizeof line, kind == PlayerLine::joined ? kTextJoined : kTextLeft, args, 1);
    ConsoleAddLine(line);
}

void ConsoleAddKillMessage(int killer, int victim) {
    if (victim < 0 || victim >= kMaxPlayers) return;
    const bool by_player = killer >= 0 && killer < kMaxPlayers;
    std::string text;
    if (players[victim].local && local_player_count == 1) {
        if (!by_player || killer == victim) text = FillNames(LanguageText(kTextLocalKilled));
        else text = FillNames(LanguageText(kTextLocalKilledBy), PlayerName(killer));
    } else if (!by_player) {
        text = FillNames(LanguageText(kTextKilled), PlayerName(victim));
    } else if (killer == victim) {
        text = FillNames(LanguageText(kTextKilledItself), PlayerName(victim));
    } else {
        text = FillNames(LanguageText(kTextKill), PlayerName(killer), PlayerName(victim));
    }
    AddPlainLine(text.c_str());
}

char* ConsoleAddChatLine(const uint8_t* packet) {
    const int32_t length = packet[0];
    if (length < 3) return nullptr;
    const uint8_t sender = packet[2];
    const int32_t mode = sender >> 6;
    if (game_mode == kCaptureTheFlagMode && mode != 0) {
        if (is_server) {
            // A host's players are team 0; a server without players of its
            // own shows both teams' lines on its console.
            if (mode == 2 && is_client) return nullptr;
        } else if (mode - 1 != (own_client & 1)) {
            return nullptr;
        }
    }
    uint8_t* line = TakeSlot();
    char* text = reinterpret_cast<char*>(line + 1);
    // Peer text: cut to the line and only printable characters kept.
    SanitizePeerText({packet + 3, static_cast<uint32_t>(length - 3)}, text, CONSOLE_TEXT_MAX + 1);
    line[0] = static_cast<uint8_t>((sender & 0x0F) | ((mode & 1) << 7));
    return text[0] ? text : nullptr;
}

void DrawConsole() {
    const uint32_t now = f_ms_since_start();
    int32_t used = 0;
    for (uint32_t t : console_times) used += t != 0;
    int32_t y = local_player_count == 1 ? render_target.hSrc - 10 - kLineStep * used
                                        : render_target.hSrc / 2 - kLineStep * used;
    const int32_t x = render_target.wSrc / 32;
    const bool have_font = anim_set_first[anim_set::FONT] != 0;
    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::FONT]) + 1;

    for (int32_t i = 0; i < CONSOLE_LINES; ++i) {
        if (console_times[i] == 0) continue;
        if (!DrawLine(console_lines[i], x, y, have_font, font)) console_times[i] = 0;
        y += kLineStep;
    }

    // Lines older than their time, or stamped in the future (the clock was
    // started again), go; so does a line whose sender left, closing its gap.
    for (int32_t i = 0; i < CONSOLE_LINES;) {
        const int32_t age = MsSince(now, console_times[i]);
        const bool expired = console_times[i] == 0 ? LaterLinesUsed(i)
                                                    : age > static_cast<int32_t>(CONSOLE_LINE_MS) ||
                                                          age < -static_cast<int32_t>(CONSOLE_LINE_MS);
        if (expired) RemoveLine(i);
        else ++i;
    }

    if (chat_length > 0 && have_font) {
        std::string line = chat_target == 1 ? kTeamColours[0] : chat_target == 2 ? kTeamColours[1] : "";
        line += LanguageText(kTextChatPrompt);
        line.append(chat_text + 1, strnlen(chat_text + 1, sizeof chat_text - 1));
        if (now & 0x100) line += "_";
        DrawText(x, y, line.c_str(), font);
    }
}
