// The host settings screen: the mode, target count, private game and
// password, player limit, server name and level of a hosted network game,
// kept under the store's "Game" key between runs.
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/net_menus.h"
#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "platform/platform.h"


namespace {

constexpr char kGameKey[] = "Game";
constexpr int32_t kStartMode = kBattleMode;
constexpr int32_t kStartCount = 10;
constexpr int32_t kStartMaxPlayers = kMaxPlayers;
constexpr int32_t kMostCount = 100;
constexpr int32_t kMostPlayers = kMaxPlayers;
constexpr int32_t kFewestTypedPlayers = 3;
constexpr int32_t kDeleteValue = 5;
constexpr int32_t kSpaceStep = 10;

constexpr uint8_t kBackspace = 8;
constexpr uint16_t kDeleteKey = 0x2E;
constexpr uint16_t kExtendedKey = 0x100;

bool IsTextCharacter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.';
}

// Copies at most limit characters of a stored text; a missing value or one of
// another type leaves the start value.
void TakeStoredText(const char* name, char* out, size_t size, size_t limit) {
    const char* stored = ReadRegistryString(kGameKey, name);
    if (!stored) return;
    const size_t n = strnlen(stored, limit < size ? limit : size - 1);
    memcpy(out, stored, n);
    out[n] = 0;
}

// A typed letter, digit, space or "." goes on the end while the text is
// shorter than limit; Backspace takes the last one off. True when a space was added.
bool EditText(char* text, size_t limit, uint8_t typed) {
    size_t n = strlen(text);
    if (typed == kBackspace) {
        if (n) text[n - 1] = 0;
        return false;
    }
    if (!IsTextCharacter(typed) || n >= limit) return false;
    text[n] = static_cast<char>(typed);
    text[n + 1] = 0;
    return typed == ' ';
}

// The target count and the player limit: digits are appended, Backspace drops
// the last one, Space adds ten, Delete gives five, left and right step by one,
// never above most. True when Space was taken.
bool EditNumber(int32_t* value, int32_t most, const MenuFrameInput& in) {
    int32_t v = *value;
    bool space = false;
    if (in.typed >= '0' && in.typed <= '9') {
        v = static_cast<int32_t>(static_cast<uint32_t>(v) * 10u + (in.typed - '0'));
    } else if (in.typed == kBackspace) {
        v = v < 10 ? 0 : v / 10;
    } else if (in.typed == ' ') {
        v += kSpaceStep;
        space = true;
    }
    if ((in.key & ~kExtendedKey) == kDeleteKey) v = kDeleteValue;
    v += in.horizontal;
    if (v > most) v = most;
    *value = v;
    return space;
}

int32_t StepMode(int32_t mode, int32_t horizontal) {
    int32_t k = 0;
    for (int32_t i = 0; i < 3; ++i)
        if (kHostModes[i] == mode) k = i;
    if (horizontal > 0) k = (k + 1) % 3;
    else if (horizontal < 0) k = (k + 2) % 3;
    return kHostModes[k];
}

void SetModeLevel() {
    const char* level = HostModeLevel(game_mode);
    if (level) snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s", level);
}

} // namespace

int32_t StepHostItem(int32_t item, int32_t vertical, int32_t connection) {
    if (!vertical) return item;
    item += vertical;
    if (item < 0) item = kHostItemCount - 1;
    if (item >= kHostItemCount) item = 0;
    if (connection != 1 && item >= kHostPrivate && item <= kHostMaxPlayers)
        item = vertical < 0 ? kHostCount : kHostServerName;
    return item;
}

const char* HostModeLevel(int32_t mode) {
    switch (mode) {
    case kBattleMode: return "battle1";
    case kTreasureHuntMode: return "treasur1";
    case kCaptureTheFlagMode: return "capture1";
    default: return nullptr;
    }
}

bool HostSettingsFrame(HostSettingsState* s, MenuFrameInput in) {
    if (!s->editing) {
        s->item = StepHostItem(s->item, in.vertical, MultiplayerConnection);
        if (in.select > 0) {
            if (s->item == kHostGoOn) {
                // A server without a name cannot be listed: the name is asked for first.
                if (!net_server_name[0]) {
                    s->item = kHostServerName;
                    s->editing = 1;
                } else {
                    level_exit_code = 0;
                    return true;
                }
            } else if (s->item == kHostPassword) {
                s->editing = net_private_game ? 1 : 0;
            } else {
                s->editing = 1;
            }
        } else if (in.select < 0) {
            level_exit_code = 1;
            return true;
        }
        if (quit_requested) {
            level_exit_code = 1;
            return true;
        }
        return false;
    }

    bool keep_editing = false;
    switch (s->item) {
    case kHostMode:
        game_mode = StepMode(game_mode, in.horizontal);
        SetModeLevel();
        break;
    case kHostCount:
        keep_editing = EditNumber(&level_state.score_limit, kMostCount, in);
        break;
    case kHostPrivate:
        if (in.horizontal || in.typed == ' ') net_private_game = net_private_game ? 0 : 1;
        break;
    case kHostPassword:
        keep_editing = EditText(net_password, kTypedPasswordLength, in.typed);
        break;
    case kHostMaxPlayers: {
        int32_t v = max_players;
        keep_editing = EditNumber(&v, kMostPlayers, in);
        max_players = static_cast<int8_t>(v);
        break;
    }
    case kHostServerName:
        keep_editing = EditText(net_server_name, kTypedNameLength, in.typed);
        break;
    case kHostLevel:
        keep_editing = EditText(level_state.current_level_file, kTypedNameLength, in.typed);
        break;
    default: break;
    }
    if (keep_editing) in.select = 0;
    // An invalid count or player limit keeps the editing on its item.
    const bool locked = (s->item == kHostCount && level_state.score_limit <= 0) ||
                        (s->item == kHostMaxPlayers && max_players < kFewestTypedPlayers);
    if (!locked) {
        if (in.vertical) {
            s->editing = 0;
            s->item = StepHostItem(s->item, in.vertical, MultiplayerConnection);
        } else if (in.select) {
            s->editing = 0;
        }
    }
    // The quit request ends the screen even on a locked item.
    if (quit_requested) {
        level_exit_code = 1;
        return true;
    }
    return false;
}

void ReadHostSettings() {
    game_mode = kStartMode;
    level_state.score_limit = kStartCount;
    net_private_game = 0;
    memset(net_password, 0, sizeof net_password);
    max_players = kStartMaxPlayers;
    memset(net_server_name, 0, sizeof net_server_name);
    memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
    snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s", HostModeLevel(kStartMode));
    if (safe_mode) return;
    TakeStoredText("NetPassword", net_password, sizeof net_password, kStoredPasswordLength);
    if (MultiplayerConnection == 1) net_private_game = ReadRegistryInt(kGameKey, "NetPrivate", 0) ? 1 : 0;
    TakeStoredText("NetServerName", net_server_name, sizeof net_server_name, kStoredServerNameLength);
    TakeStoredText("LevelFile", level_state.current_level_file, sizeof level_state.current_level_file,
                   kStoredLevelLength);
    const int32_t mode = ReadRegistryInt(kGameKey, "MultiPlayerType", kStartMode);
    game_mode = mode == kBattleMode || mode == kTreasureHuntMode || mode == kCaptureTheFlagMode ? mode : kStartMode;
    level_state.score_limit = ReadRegistryInt(kGameKey, "MultiPlayerCount", kStartCount);
    // Kept as the signed byte it reads as; the network start brings it into range.
    max_players = static_cast<int8_t>(ReadRegistryInt(kGameKey, "MaxPlayers", kStartMaxPlayers));
}

void WriteHostSettings() {
    WriteRegistryString(kGameKey, "NetPassword", net_password);
    WriteRegistryInt(kGameKey, "NetPrivate", net_private_game);
    WriteRegistryString(kGameKey, "NetServerName", net_server_name);
    WriteRegistryInt(kGameKey, "MultiPlayerType", game_mode);
    WriteRegistryInt(kGameKey, "MaxPlayers", max_players);
    WriteRegistryString(kGameKey, "LevelFile", level_state.current_level_file);
    WriteRegistryInt(kGameKey, "MultiPlayerCount", level_state.score_limit);
}

void HostSettingsMenu() {
    TraceTestScreen("HOST_SETTINGS");
    level_exit_code = 0;
    ReadHostSettings();
    StartMenuTextEffect(0);
    // The character of the key that opened the screen (the Enter of the menu
    // before) is no input of this screen: it would select the first item.
    while (GetTypedChar()) {
    }
    HostSettingsState state;
    for (;;) {
        DrawNetMenuScreen(kNetScreenHostSettings, 0, state.item, state.editing, nullptr);
        MenuFrameInput in;
        in.key = PollTypingMenuInput(1, &in.typed);
        in.vertical = menu_vertical;
        in.horizontal = menu_horizontal;
        in.select = menu_select;
        if (HostSettingsFrame(&state, in)) break;
    }
    EndMenuTextEffect();
    WriteHostSettings();
}
