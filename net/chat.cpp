// Chat between the machines of a network game: the typed line goes out as
// stream packet 27, the server relays what it receives, and every machine
// masks the words of its "FILTER.LST" in the lines it shows from others.
#include <cstring>
#include <vector>

#include "game/chat_commands.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/console.h"
#include "net/list_files.h"
#include "net/net_game.h"
#include "net/net_records.h"
#include "net/net_wire.h"
#include "platform/platform.h"

namespace {

constexpr char kFilterFile[] = "FILTER.LST";
constexpr size_t kFirstSize = 8192;
constexpr size_t kGrowth = 4096;
constexpr int32_t kFilterTextMax = 250;
// Bits 0-5 of the sender byte: the client; bits 6-7 the chat mode.
constexpr uint8_t kSenderClientBits = 0x3F;

std::vector<char> chat_filter;
size_t chat_filter_used = 0;
int32_t chat_filter_count = 0;

bool SendToClient(int32_t client, uint8_t* packet, uint32_t length) {
    if (client < 1 || client >= NET_CLIENT_RECORDS || ServerIgnoresClient(client)) return false;
    return NetSendPrivateSecurePacket(net_clients[client].stream, packet, length);
}

bool SendToServer(uint8_t* packet, uint32_t length) {
    return NetSendPrivateSecurePacket(client_stream, packet, length);
}

// Bits 6-7 of the sender byte: 0 for everybody, else a team line for team mode - 1.
constexpr int kModeShift = 6;

// Server: the team a line is for, or -1 for everybody. In capture the flag a
// line with mode bits goes to its sender's team (clients of even numbers
// and the server's own players are team 0, odd ones team 1), whatever mode
// the sender wrote; outside it there are no teams.
int32_t TeamOfLine(uint8_t sender_byte, int32_t client) {
    if (game_mode != kCaptureTheFlagMode || (sender_byte >> kModeShift) == 0) return -1;
    return client & 1;
}

// Server: the packet to every joined client but skipped (0 skips none) of
// the team (-1: all of them).
void SendToJoinedClients(uint8_t* packet, uint32_t length, int32_t skipped, int32_t team) {
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        if (c == skipped || !ClientHasJoined(c) || (team >= 0 && (c & 1) != team)) continue;
        if (chat_sends.to_client) chat_sends.to_client(c, packet, length);
    }
}

// A peer's text goes on without the bytes that drive a terminal or a text
// drawer (0-31 and 127): each becomes "?". Bytes from 128 are the
// Windows-1252 letters of other languages and stay.
void MaskControlBytes(uint8_t* text, int32_t length) {
    for (int32_t i = 0; i < length; ++i)
        if (text[i] < 32 || text[i] == 127) text[i] = '?';
}

void FilterLine(const char* text, int32_t length, void*) {
    if (text[0] == ';' || length < 3) return;
    // The line end goes; a last line without one keeps all its characters.
    if (text[length - 1] == '\n') --length;
    // The word is kept as ApplyChatFilter reads a text, by its letters alone,
    // so "bad word" or "bad-word" in the list masks "b.a.d w o r d" in a line.
    char word[LIST_LINE_MAX + 1];
    const int32_t letters = NameLetters(text, length, word, sizeof word);
    // An empty word would match everywhere.
    if (letters == 0) {
        f_log_msg("FILTER.LST: a word without a letter is left out: %.*s", static_cast<int>(length), text);
        return;
    }
    if (chat_filter.size() < kFirstSize) chat_filter.resize(kFirstSize);
    while (chat_filter_used + static_cast<size_t>(letters) + 1 > chat_filter.size())
        chat_filter.resize(chat_filter.size() + kGrowth);
    memcpy(chat_filter.data() + chat_filter_used, word, static_cast<size_t>(letters) + 1);
    chat_filter_used += static_cast<size_t>(letters) + 1;
    ++chat_filter_count;
}

} // namespace

ChatSends DefaultChatSends() { return {SendToClient, SendToServer}; }
ChatSends chat_sends = DefaultChatSends();

void SendChatMessage(const char* text) {
    if (!text || !text[0]) return;
    StreamPacket packet{};
    packet.type = st_CHAT;
    const uint8_t mode = static_cast<uint8_t>((chat_target & 3) << 6);
    packet.chat.sender = is_server ? mode : static_cast<uint8_t>(mode | (own_client & kSenderClientBits));
    // A packet's length byte counts the whole packet, so the text ends before 253 characters.
    const size_t length = strnlen(text, STREAM_PACKET_MAX - 3);
    packet.chat.text = {reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length)};
    uint8_t bytes[STREAM_PACKET_MAX];
    const int32_t size = EncodeStreamPacket(packet, bytes);
    if (size == 0) return;
    if (is_server) SendToJoinedClients(bytes, static_cast<uint32_t>(size), 0, TeamOfLine(packet.chat.sender, 0));
    else if (chat_sends.to_server) chat_sends.to_server(bytes, static_cast<uint32_t>(size));
    // The own line is shown as typed, unfiltered.
    ConsoleAddChatLine(bytes);
}

void ReceiveChatPacket(const uint8_t* packet, int32_t client) {
    const int32_t length = packet[0];
    if (length < 3 || packet[1] != st_CHAT) return;
    uint8_t copy[STREAM_PACKET_MAX];
    static_assert(STREAM_PACKET_MAX >= UINT8_MAX, "the copy holds whatever the length byte says");
    memcpy(copy, packet, static_cast<size_t>(length));
    int32_t team = -1;
    if (is_server) {
        // The sender byte comes from the peer: the server knows who really sent it,
        // so no client can speak as another, nor to the other team as its own.
        team = TeamOfLine(copy[2], client);
        const uint8_t mode = static_cast<uint8_t>(team >= 0 ? team + 1 : copy[2] >> kModeShift);
        copy[2] = static_cast<uint8_t>(mode << kModeShift | (client & kSenderClientBits));
        MaskControlBytes(copy + 3, length - 3);
    }
    char* shown = ConsoleAddChatLine(copy);
    if (is_server) SendToJoinedClients(copy, static_cast<uint32_t>(length), client, team);
    if (shown) ApplyChatFilter(shown);
}

bool ApplyChatFilter(char* text) {
    if (chat_filter_count == 0) return false;
    // Letters only, upper case, each with its place in the text.
    char letters[kFilterTextMax + 1];
    int32_t at[kFilterTextMax];
    int32_t n = 0;
    const int32_t text_length = static_cast<int32_t>(strnlen(text, kFilterTextMax));
    for (int32_t i = 0; i < text_length; ++i) {
        char c = text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < 'A' || c > 'Z') continue;
        at[n] = i;
        letters[n++] = c;
    }
    letters[n] = 0;
    bool masked = false;
    const char* word = chat_filter.data();
    for (int32_t w = 0; w < chat_filter_count; ++w, word += strlen(word) + 1) {
        const size_t word_length = strlen(word);
        if (word_length == 0) continue;
        // Each search goes on after the last match, so masking never meets its own '-'.
        for (char* found = strstr(letters, word); found; found = strstr(found + word_length, word)) {
            const int32_t first = static_cast<int32_t>(found - letters);
            const int32_t next = first + static_cast<int32_t>(word_length);
            // Up to the next letter after the word, so the gaps after it go too.
            const int32_t end = next < n ? at[next] : text_length;
            for (int32_t i = at[first]; i < end; ++i) text[i] = '-';
            memset(found, '-', word_length);
            masked = true;
        }
    }
    return masked;
}

void LoadChatFilter() {
    chat_filter.clear();
    chat_filter.shrink_to_fit();
    chat_filter_used = 0;
    chat_filter_count = 0;
    ReadListFile(FilePathOf(kServerListFiles, kFilterFile).c_str(), FilterLine, nullptr);
}

int32_t ChatFilterWordCount() { return chat_filter_count; }
const char* ChatFilterWords() { return chat_filter.data(); }
