// One frame of the network menus: the join screen, the host settings, the
// password entry and the network error screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "frontend/frontend.h"
#include "frontend/menu_screen_parts.h"
#include "frontend/net_menus.h"
#include "frontend/new_game.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"

using namespace menu_parts;

namespace {

// Builds a network menu frame from the shared game and network state; callers pass just the
// screen, the selection and the text being typed. DrawNetMenuScreen opens the frame, switches text
// to recording, lets one screen function place texts and lights, then plays the text effect and
// closes the frame. Letters reach the picture only in that play step, so a text effect must have
// been started beforehand. Light 0 is common to the screens, while light 1 marks the chosen row.
// PollTypingMenuInput is the input side, for screens where keys are also text.
constexpr int32_t kWaveAmplitude = 0x4000;
// The lock beside a server that wants a password: the menu set's fifth animation.
constexpr uint32_t kLockAnimation = 4;
// Bounds the lock picture's width times height; DrawLock skips a larger one.
constexpr uint32_t kLockBufferSize = 16 * 1024;
uint8_t lock_buffer[kLockBufferSize];

// "\xA7" "1": the letter spacing the mode names are drawn with.
std::string Spaced(const char* text) { return std::string("\xA7" "1") + text; }

// The unsigned product wraps on overflow, where a signed one would be undefined.
int32_t WavePhase() { return static_cast<int32_t>(timer_ticks_prev * 16u); }
// The bit must be a power of two, and is also the length of each half of the blink in
// milliseconds. With 256, time 300 is on and time 600 is off.
bool BlinkOn(uint32_t bit) { return (f_ms_since_start() & bit) != 0; }

void DrawPlainOrGreyed(int32_t x, int32_t y, const char* text, bool greyed, int32_t font) {
    if (greyed) DrawTextColourMapped(x, y, text, font);
    else DrawText(x, y, text, font);
}

const char* ModeName(int32_t mode) {
    switch (mode) {
    case kBattleMode: return Text(38);
    case kTreasureHuntMode: return Text(294);
    case kCaptureTheFlagMode: return Text(293);
    default: return " ";
    }
}

// --- Host settings ----------------------------------------------------------------------------

std::string ServerNameLabel() {
    // The host item's second line ("- Server -") without its dashes, and the name text after it.
    const std::string server = Text(284);
    // "- Server -" has 10 characters; taking 7 from position 2 leaves "Server " with its space,
    // which separates it from the text that follows. Under 3 characters the unsigned length would
    // wrap, hence the test.
    std::string label = "#";
    if (server.size() >= 3) label += server.substr(2, server.size() - 3);
    return label + Text(24);
}

std::string HostLabel(int32_t item) {
    switch (item) {
    case kHostMode: return Text(36);
    // The label follows the current game mode, so it changes as soon as the mode item does.
    case kHostCount: return Text(game_mode == kTreasureHuntMode ? 273 : game_mode == kCaptureTheFlagMode ? 292 : 42);
    case kHostPrivate: return Text(275);
    case kHostPassword: return Text(289);
    case kHostMaxPlayers: return std::string("#Max ") + Text(249);
    case kHostServerName: return ServerNameLabel();
    case kHostLevel: return Text(286);
    default: return Text(43);
    }
}

// Draws an item's value, which the caller places half a row below its label. Cases that show a
// choice draw and return; the others set text and share the drawing and cursor at the end.
void DrawHostValue(int32_t item, bool edited, int32_t W, int32_t y, int32_t font) {
    const int32_t x = W / 10;
    char number[16];
    const char* text = nullptr;
    switch (item) {
    case kHostMode: {
        // Centres as fractions of the width, in the order of kHostModes and a third of the screen
        // apart: 80, 293 and 506 at width 640.
        static const int32_t kCentres[3][2] = {{1, 8}, {11, 24}, {19, 24}};
        for (int32_t k = 0; k < 3; ++k) {
            const std::string name = Spaced(ModeName(kHostModes[k]));
            DrawPlainOrGreyed(CentredAt(W * kCentres[k][0] / kCentres[k][1]), y, name.c_str(),
                              game_mode != kHostModes[k], font);
        }
        return;
    }
    case kHostCount:
        snprintf(number, sizeof number, "%i", level_state.score_limit);
        text = number;
        break;
    case kHostPrivate:
        // Both choices are shown, and the one not in force is greyed.
        DrawPlainOrGreyed(x, y, Text(276), net_private_game != 0, font);
        DrawPlainOrGreyed(x + W / 3, y, Text(277), net_private_game == 0, font);
        return;
    case kHostPassword:
        // Without a private game the password has no effect here, so dashes stand in its place and
        // no cursor appears, even while editing.
        if (!net_private_game) {
            DrawTextColourMapped(x, y, "---", font);
            return;
        }
        text = net_password;
        break;
    case kHostMaxPlayers:
        snprintf(number, sizeof number, "%i", max_players);
        text = number;
        break;
    case kHostServerName: text = net_server_name; break;
    case kHostLevel: text = level_state.current_level_file; break;
    default: return;
    }
    // DrawText returns the x where the text ended, which puts the cursor right behind it.
    const int32_t end = DrawText(x, y, text, font);
    if (edited && BlinkOn(256)) DrawText(end, y, "_", font);
}

void DrawHostSettings(int32_t highlighted, int32_t editing, int32_t W, int32_t H, int32_t font) {
    DrawMenuTitle(Text(272));
    // Light 2 is set only while editing, so the count must leave it out otherwise.
    menu_light_count = editing ? 3 : 2;
    static const int32_t kAllRows[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    static const int32_t kShortRows[5] = {0, 1, 5, 6, 7};
    // Other connections leave out items 2 to 4. The row arrays hold item numbers, so the highlight
    // is compared with the item and not with the row's place on screen.
    const bool listed = MultiplayerConnection == 1;
    const int32_t* rows = listed ? kAllRows : kShortRows;
    const int32_t row_count = listed ? 8 : 5;
    // Both layouts fit the height. At 480, eight rows start at 97 with step 48 and the last value
    // stands at 457; five rows start at 160 with step 68 and end at 466.
    const int32_t top = listed ? 13 * H / 64 : H / 3;
    const int32_t step = listed ? H / 10 : H / 7;
    for (int32_t r = 0; r < row_count; ++r) {
        const int32_t item = rows[r];
        const int32_t y = top + r * step;
        const std::string label = HostLabel(item);
        if (item == highlighted) {
            DrawWaveText(W / 32, y, WavePhase(), kWaveAmplitude, label.c_str(), font);
            SetMenuLight(1, W / 64, y, 2, 0);
            if (editing) SetMenuLight(2, W / 10 + W / 8, y + step / 2, 3, 0);
        } else {
            DrawText(W / 32, y, label.c_str(), font);
        }
        DrawHostValue(item, item == highlighted && editing, W, y + step / 2, font);
    }
}

// --- Join screen ------------------------------------------------------------------------------

void DrawLock(int32_t x, int32_t y) {
    const uint32_t first = anim_set_first[anim_set::MENU];
    // A zero first animation means the set is not there; the row then simply has no lock.
    if (!first) return;
    const int32_t frame = AnimFrameNumber(first + kLockAnimation, 0);
    // AnimFrameNumber gives 0 for a missing frame, and frame 0 is the slot for raw pictures, so 0
    // must not be drawn.
    const uint8_t* image = frame > 0 ? frame_table[frame].image : nullptr;
    if (!image) return;
    // The 64-bit product cannot overflow before the comparison. A picture of 128 x 128 just fits.
    const uint64_t need = uint64_t(SpriteImageWidth(image)) * uint64_t(SpriteImageHeight(image));
    if (need > kLockBufferSize) return;
    DrawScaledPicture(x, y, frame, lock_buffer, 128);
}

// Draws one list line: number, name, then what its state allows. States 1 and 2 blink a text at
// the right edge, 3 and 4 show mode, ping and lock, and other states show number and name alone.
void DrawServerRow(int32_t k, int32_t y, bool highlighted, int32_t W, int32_t font) {
    const ServerListEntry& e = server_list[k];
    const bool other_version = e.state == 4;
    char text[64];
    snprintf(text, sizeof text, "%i", k + 1);
    // The chosen row waves, as the chosen line of every other list does: its
    // light alone hardly shows on the dark background. A server of another
    // version stays greyed; its number waves.
    if (highlighted) DrawWaveText(W / 32, y, WavePhase(), kWaveAmplitude, text, font);
    else DrawPlainOrGreyed(W / 32, y, text, other_version, font);
    // The name field may be filled to its last byte without a terminator, so it is copied into a
    // buffer one byte longer.
    char name[sizeof e.name + 1];
    memcpy(name, e.name, sizeof e.name);
    name[sizeof e.name] = 0;
    if (highlighted && !other_version) DrawWaveText(W / 32 + W / 16, y, WavePhase(), kWaveAmplitude, name, font);
    else DrawPlainOrGreyed(W / 32 + W / 16, y, name, other_version, font);
    if (e.state == 1 || e.state == 2) {
        if (BlinkOn(256)) DrawText(kTextRightAligned, y, Text(297), font);
    } else if (e.state == 3 || e.state == 4) {
        const std::string mode = Spaced(ModeName(e.game_mode));
        DrawPlainOrGreyed(CentredAt(2 * W / 3), y, mode.c_str(), other_version, font);
        snprintf(text, sizeof text, "\xA7" "1%i ms ", static_cast<int32_t>(e.ping_time));
        DrawPlainOrGreyed(kTextRightAligned, y, text, other_version, font);
        if (e.password) DrawLock(13 * W / 16, y);
    }
    // Replaces the position DrawJoin may have given light 1 in the middle of the screen, so the
    // rows must be drawn after that.
    if (highlighted) SetMenuLight(1, W / 8, y, 2, 0);
}

// Mode -1 means a connection is being made: the address line is then hidden and the waiting light
// is shown even when servers are listed.
void DrawJoin(int32_t mode, int32_t highlighted, int32_t top, const char* typed, int32_t W, int32_t H, int32_t font) {
    menu_light_count = 2;
    DrawMenuTitle(Text(264));
    DrawText(kTextRightAligned, H / 16, Text(263), font);
    const bool connecting = mode == -1;
    const bool ip = net_provider == kNetFamilyIp;
    if (!connecting && ip) {
        std::string line = Text(268);
        if (!typed || !*typed) {
            // The first dot blinks as the cursor, as it does after the first letter.
            line += BlinkOn(128) ? " _ . . . . . . ." : " . . . . . . . .";
        } else {
            line += " ";
            line += typed;
            if (BlinkOn(128)) line += "_";
        }
        DrawText(3 * W / 32, 8 * H / 9, line.c_str(), font);
    }
    // A missing list or negative count becomes 0 and a large one is cut to the array size, so the
    // code below can index by count.
    const int32_t count = !server_list || server_count < 0 ? 0 : server_count > kServerListEntries ? kServerListEntries : server_count;
    if (count == 0 || connecting) {
        SetMenuLight(1, W / 2, H / 2, 0, 2);
        // State -1 shows two steady lines; other states blink a single one.
        if (join_browser_state == -1) {
            DrawText(CentredAt(W / 2), H / 2, Text(265), font);
            DrawText(CentredAt(W / 2), H / 2 + 20, Text(266), font);
        } else if (BlinkOn(256)) {
            if (MultiplayerConnection != 1) DrawText(CentredAt(W / 2), H / 2, Text(270), font);
            else if (count == 0) DrawText(CentredAt(W / 2), H / 2, Text(269), font);
        }
    }
    if (count > 0 && join_browser_state != 0) {
        const int32_t first = top < 0 ? 0 : top;
        // At most eight rows are shown. With 10 servers and top 5, the last is 9, so five rows
        // appear.
        const int32_t last = first + 7 < count - 1 ? first + 7 : count - 1;
        for (int32_t k = first; k <= last && k < kServerListEntries; ++k)
            DrawServerRow(k, H / 3 + (k - first) * (H / 16), k == highlighted, W, font);
    }
    if (MultiplayerConnection != 1 && count == 0 && BlinkOn(256))
        DrawText(CentredAt(W / 2), 5 * H / 6, Text(271), font);
}

// --- Password entry and error screen --------------------------------------------------------

void DrawPassword(bool refused, const char* password, int32_t W, int32_t H, int32_t font) {
    menu_light_count = 1;
    DrawMenuTitle(Text(304));
    DrawText(kTextRightAligned, H / 16, Text(304), font);
    DrawText(W / 32, H / 2 - 16, Text(289), font);
    // A null password is shown as empty, leaving just the blinking cursor.
    std::string line = password ? password : "";
    if (BlinkOn(256)) line += "_";
    // A password that starts with "#" is shown whole.
    // (Not line.insert(0, "#"): g++ 12 takes that for an overlapping copy at -O2.)
    if (!line.empty() && line[0] == '#') line = "#" + line;
    DrawText(W / 16, H / 2 - 16 + H / 8, line.c_str(), font);
    // Uses the same blink bit as the cursor, so both appear together.
    if (refused && BlinkOn(256)) DrawText(CentredAt(W / 2), 3 * H / 4, Text(303), font);
}

void DrawNetError(int32_t W, int32_t H, int32_t font) {
    menu_light_count = 1;
    DrawMenuTitle(nullptr);
    DrawText(CentredAt(W / 2), H / 2 - 2 * (H / 16), Text(298), font);
    const NetErrorMessage m = NetErrorMessageFor(is_server, net_failure_reason);
    // A negative index marks a message that has no language text and brings its own string.
    DrawText(CentredAt(W / 2), H / 2, m.index >= 0 ? Text(m.index) : m.text, font);
    // Reason 10 shows the message without the three further lines. This test looks at the reason
    // alone, even where the server flag chose the message.
    if (net_failure_reason != 10) {
        DrawText(CentredAt(W / 2), H / 2 + 4 * (H / 16), Text(305), font);
        DrawText(CentredAt(W / 2), H / 2 + 5 * (H / 16), Text(306), font);
        DrawText(CentredAt(W / 2), H / 2 + 6 * (H / 16), Text(307), font);
    }
}

} // namespace

// Reads menu keys and typed characters together, so that a key meaning both is acted on once.
// Returns the key code and stores the character in typed, even when that character also selects or
// leaves.
uint16_t PollTypingMenuInput(int32_t horizontal_sound, uint8_t* typed) {
    uint16_t key = PollMenuInput(0, horizontal_sound);
    // A second poll in the same call when the first brought neither key nor movement nor
    // selection.
    if (!key && !menu_vertical && !menu_horizontal && !menu_select) key = PollMenuInput(0, horizontal_sound);
    // Bit 0x100 is ignored for the comparison: 0x10D counts as 13, Enter. For Enter, Escape and
    // space the poll's selection is cleared, because the typed character below decides.
    const uint16_t code = key & ~0x100;
    if (code == 13 || code == 27 || code == 32) menu_select = 0;
    *typed = GetTypedChar();
    if (*typed == 13 || *typed == ' ') menu_select = 1;
    else if (*typed == 27) menu_select = -1;
    // Comes last, so a request to quit overrides a selection made in the same call.
    if (quit_requested) menu_select = -1;
    return key;
}

// The meaning of second depends on the screen: first visible row for the join list, editing flag
// for the host settings, refused flag for the password. Likewise text is the typed address or the
// password.
void DrawNetMenuScreen(int32_t screen, int32_t mode, int32_t highlighted, int32_t second, const char* text) {
    BeginMenuFrame();
    DrawMenuBackground();
    BeginTextRecording();
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const int32_t font = MenuFont(W <= 400);
    SetMenuLight(0, 32, 16, 0, 2);
    // Without the menu font the screen shows its background only.
    if (font) switch (screen) {
    case kNetScreenJoin: DrawJoin(mode, highlighted, second, text, W, H, font); break;
    case kNetScreenHostSettings: DrawHostSettings(highlighted, second, W, H, font); break;
    case kNetScreenPassword: DrawPassword(second != 0, text, W, H, font); break;
    case kNetScreenError: DrawNetError(W, H, font); break;
    default: break;
    }
    // Needed even when no text was drawn, since it also puts back the blitters that
    // BeginTextRecording replaced. It must precede EndMenuFrame for the letters to be part of this
    // frame.
    PlayMenuTextEffect();
    EndMenuFrame(1);
}
