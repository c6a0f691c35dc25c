// Chat packets come from peers. Input: one byte of set-up (server or client,
// own client number, game mode), then a stream of packets, each read by
// ReceiveChatPacket and followed by a frame of DrawConsole into an offscreen
// picture with a font that lacks some glyphs. Every stored line must be
// printable and fit, every relay must carry the real sender, and drawing must
// stay inside the picture.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/level_format_fuzz.h"
#include "game/anim_frames.h"
#include "game/chat_commands.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/console.h"
#include "net/net_game.h"
#include "net/net_records.h"
#include "net/net_wire.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "tools/writer.h"

namespace {

using namespace level_fuzz;

constexpr int kWidth = 320, kHeight = 200, kGuard = 4096;
constexpr uint8_t kGuardByte = 0xA5;
constexpr int32_t kFontAnim = 2;
constexpr int kFirstGlyphFrame = 10;

std::vector<uint8_t> picture(kGuard + kWidth * kHeight + kGuard);
std::vector<Bytes> glyphs;
uint16_t font_frames[95];
int32_t receiving_client = 0;

bool Relay(int32_t client, uint8_t* packet, uint32_t length) {
    REQUIRE(client >= 1 && client < NET_CLIENT_RECORDS && client != receiving_client);
    REQUIRE(length >= 3 && length == packet[0] && packet[1] == st_CHAT);
    REQUIRE((packet[2] & 0x3F) == receiving_client);
    return true;
}
bool ToServer(uint8_t*, uint32_t) { abort(); }

bool Setup() {
    SetupScratch("pell2_chat_packet");
    SelectSpriteBlitters(8);
    bits_per_pixel = 8;
    pixel_shift = 0;
    // Glyphs for codes 33..126 but every seventh, 3 to 6 pixels wide.
    glyphs.reserve(95);
    for (int ch = 33; ch < 127; ++ch) {
        const int k = ch - 32;
        if (ch % 7 == 0) continue;
        const uint32_t w = 3 + ch % 4;
        std::vector<uint8_t> pixels(w * 8, static_cast<uint8_t>(ch));
        glyphs.push_back(EncodeSpriteImage(pixels.data(), w, 8, 0, false));
        AnimFrame& f = frame_table[kFirstGlyphFrame + k];
        f = AnimFrame{};
        f.width = static_cast<uint16_t>(w);
        f.height = 8;
        f.image = glyphs.back().data();
        font_frames[k] = static_cast<uint16_t>(kFirstGlyphFrame + k);
    }
    anim_set_first[anim_set::FONT] = kFontAnim - 1;
    anim_records[kFontAnim] = AnimRecord{95, 0, font_frames};
    chat_sends = {Relay, ToServer};
    for (int n = 0; n < 8; ++n) {
        players[n].active = 2;
        players[n].client = n;
        players[n].team = n & 1;
        snprintf(players[n].name, sizeof players[n].name, "Player%c%c", '0' + n, static_cast<char>(0xA7));
    }
    for (int c = 1; c < NET_CLIENT_RECORDS; ++c) net_clients[c].state = kClientJoined;
    return true;
}

void DrawFrame() {
    memset(picture.data(), kGuardByte, picture.size());
    render_target.pixels = picture.data() + kGuard;
    render_target.pitch = kWidth;
    render_target.wSrc = kWidth;
    render_target.hSrc = kHeight;
    DrawConsole();
    for (int i = 0; i < kGuard; ++i) REQUIRE(picture[i] == kGuardByte && picture[picture.size() - 1 - i] == kGuardByte);
}

void CheckLines() {
    for (int i = 0; i < CONSOLE_LINES; ++i) {
        if (console_times[i] == 0) continue;
        const uint8_t* text = console_lines[i] + 1;
        const size_t n = strnlen(reinterpret_cast<const char*>(text), CONSOLE_LINE_SIZE - 1);
        REQUIRE(n <= static_cast<size_t>(CONSOLE_TEXT_MAX));
        for (size_t k = 0; k < n; ++k) REQUIRE(text[k] >= 32 && text[k] <= 126);
    }
}

} // namespace

// Made before the first input, so that the time limit of an input covers its
// own work only, also on a busy machine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    ConsoleClear();
    is_server = data[0] & 1;
    own_client = static_cast<uint8_t>((data[0] >> 1) & 7);
    game_mode = data[0] & 0x10 ? 5 : 2;
    local_player_count = data[0] & 0x20 ? 2 : 1;
    chat_length = data[0] & 0x40 ? 5 : 0;
    strcpy(chat_text, " abcd");
    fake_ms = 1000;
    for (size_t at = 1; at < size;) {
        const uint8_t length = data[at];
        if (length < 3 || length > size - at) break;
        uint8_t packet[STREAM_PACKET_MAX];
        memcpy(packet, data + at, length);
        receiving_client = is_server ? 1 + (at & 7) : 0;
        ReceiveChatPacket(packet, receiving_client);
        CheckLines();
        // The clock moves by the packet's sender byte in 64 ms steps, so lines expire.
        fake_ms += static_cast<uint32_t>(packet[2]) * 64;
        DrawFrame();
        at += length;
    }
    return 0;
}
