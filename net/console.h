// The message console of network games, chat with its word filter, and the
// server's ban list. Game and object code reach the console through
// network_game_calls (game/network_game.h).
#pragma once
#include <cstdint>

// --- Message console ---------------------------------------------------------------------

constexpr int32_t CONSOLE_LINES = 8;
constexpr int32_t CONSOLE_LINE_SIZE = 64;
constexpr int32_t CONSOLE_TEXT_MAX = 62;     // characters after byte 0, before the NUL
constexpr uint32_t CONSOLE_LINE_MS = 8000;   // a line's life on screen
constexpr uint8_t CONSOLE_PLAIN_LINE = 255;  // byte 0 of a line that is no chat
constexpr uint8_t CONSOLE_TEAM_LINE = 0x80;  // byte 0 of a chat line: bits 0-3 sender's client

// Byte 0 says what the line is, the text follows from byte 1, NUL-terminated.
extern uint8_t console_lines[CONSOLE_LINES][CONSOLE_LINE_SIZE];
// Millisecond stamps of the lines; 0 is an empty slot. Used slots come first.
extern uint32_t console_times[CONSOLE_LINES];

// Empties the lines, their stamps and the chat line.
void ConsoleClear();
// Adds a line to the console; the oldest scrolls out.
void ConsoleAddLine(const char* text);
// The line of a kill of victim (0..31) by killer: another player, himself, or
// nothing (outside 0..31); a single local player reads that he was killed.
void ConsoleAddKillMessage(int killer, int victim);
// Shows a stream packet 27 (packet[0] its length, at least 3, and that many
// bytes readable) as a chat line. Returns the stored text, or null when this
// machine does not show it (capture-the-flag team routing) or it is empty.
char* ConsoleAddChatLine(const uint8_t* packet);
// The line of a player who joined or left (the player's name in the language
// text), shown and logged as ConsoleAddLine does; player is 0..31.
enum class PlayerLine { joined, left };
void ConsoleAddPlayerLine(PlayerLine line, int32_t player);

// --- Chat -------------------------------------------------------------------------------

// A stream packet 27 from a peer: packet[0] its length (at least 3, and that
// many bytes readable), packet[1] 27; client is the sending client's number
// on the server, 0 on a client. The server puts the real sender into the
// sender byte before showing and relaying it to the other joined clients.
void ReceiveChatPacket(const uint8_t* packet, int32_t client);

// Masks every word of the filter list found in text (letters compared
// upper case, anything between them skipped) with '-'; true when it masked any.
bool ApplyChatFilter(char* text);
// Reads "FILTER.LST" of the folder of the server's lists (the working folder
// in a build folder); a missing file leaves the list empty.
void LoadChatFilter();
// Words in the list, and the list itself: each line's letters in upper case
// (NameLetters), NUL-terminated.
int32_t ChatFilterWordCount();
const char* ChatFilterWords();

// Where a chat packet goes: to one client's stream (server) or to the
// server's (client). Tests point them at recorders; they report whether the
// packet was handed on.
struct ChatSends {
    bool (*to_client)(int32_t client, uint8_t* packet, uint32_t length);
    bool (*to_server)(uint8_t* packet, uint32_t length);
};
ChatSends DefaultChatSends();
extern ChatSends chat_sends;

// --- Ban list ---------------------------------------------------------------------------

// Reads "BANLIST.LST" of the folder of the server's lists (the working folder
// in a build folder); a missing file leaves the list empty.
void LoadBanList();
// True when the player of the joining client matches an entry: a banned
// address (IP games only) or a banned name inside the player's letters.
bool IsPlayerBanned(int32_t client, int32_t player);
// True when the client's address matches an address entry (IP games only):
// a ban given in play bans every client of that machine, joined or not.
bool IsClientAddressBanned(int32_t client);
// The list in memory: address entries "ip", a wildcard byte (bit 3 first
// number .. bit 0 fourth) and four numbers; name entries upper-case letters and a NUL.
int32_t BanListEntryCount();
const uint8_t* BanListBytes();
int32_t BanListBytesUsed();
// Empties the list in memory (the files stay as they are).
void ClearBanList();

// Reduces a name as the ban list and the chat filter compare it: upper case,
// letters A to Z only, at most out_size - 1 of them. Returns the letter count.
int32_t NameLetters(const char* text, int32_t length, char* out, int32_t out_size);

// --- What the game loop and the in-game commands call ------------------------------------------

void DrawConsole();
// Sends the chat line (from its leading blank on) to the other machines and shows it.
void SendChatMessage(const char* text);
// Appends the player to the ban list (file and memory).
void AddPlayerToBanList(int32_t player);
