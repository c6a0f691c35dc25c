// The network game's menus: the host settings, the network error screen, the
// join screen with its server list and the password entry, one drawing
// routine for all four, and the seams their tests use. The screens
// themselves (HostSettingsMenu, JoinGameMenu, ShowNetErrorScreen) are
// declared in frontend/screens.h.
#pragma once
#include <cstdint>

#include "game/game_constants.h"
#include "net/net_socket.h"

// --- Drawing ------------------------------------------------------------------------------------

enum NetMenuScreen : int32_t {
    kNetScreenJoin = 1,
    kNetScreenHostSettings = 3,
    kNetScreenPassword = 4,
    kNetScreenError = 5,
};
// mode -1 on the join screen while the list servers are contacted, else 0.
// second: host settings 1 while the highlighted item is edited; join screen
// the first visible row; password entry 1 while a refusal is shown. text:
// the join screen's typed address, the password entry's password.
void DrawNetMenuScreen(int32_t screen, int32_t mode, int32_t highlighted, int32_t second, const char* text);

// PollMenuInput for screens with typing. When a key's release took the
// frame's event the next event is read too. Enter, Esc and Space select or
// back out through their typed characters (which come in the frame they are
// typed), not through their key events, which lag behind fast typing.
uint16_t PollTypingMenuInput(int32_t horizontal_sound, uint8_t* typed);

// --- Host settings --------------------------------------------------------------------------------

// The modes a server hosts, in the order the mode item shows them.
constexpr int32_t kHostModes[3] = {kBattleMode, kTreasureHuntMode, kCaptureTheFlagMode};

constexpr int32_t kHostItemCount = 8;
enum HostItem : int32_t {
    kHostMode,
    kHostCount,
    kHostPrivate,
    kHostPassword,
    kHostMaxPlayers,
    kHostServerName,
    kHostLevel,
    kHostGoOn,
};
// The longest texts typed into the password and into the name and level.
constexpr uint32_t kTypedPasswordLength = 14;
constexpr uint32_t kTypedNameLength = 30;
// The longest texts taken from the store.
constexpr uint32_t kStoredPasswordLength = 15;
constexpr uint32_t kStoredServerNameLength = 31;
constexpr uint32_t kStoredLevelLength = 13;

// The highlight after a move up (-1) or down (+1): wrapping at both ends, and
// without list servers (connection other than 1) stepping over the private
// game, password and player limit items.
int32_t StepHostItem(int32_t item, int32_t vertical, int32_t connection);
// The host settings screen's standard level of one of kHostModes; null otherwise.
const char* HostModeLevel(int32_t mode);

// One frame of the host settings screen after its input was read: the item
// highlighted and whether it is being edited.
struct HostSettingsState {
    int32_t item = kHostMode;
    int32_t editing = 0;
};
// What a frame read: the menu values, the key event and the typed character.
struct MenuFrameInput {
    int32_t vertical = 0;
    int32_t horizontal = 0;
    int32_t select = 0;
    uint16_t key = 0;
    uint8_t typed = 0;
};
// Applies one frame's input; true when the screen ends (level_exit_code says how).
bool HostSettingsFrame(HostSettingsState* state, MenuFrameInput input);
// The start values, then the stored ones unless safe_mode; and the seven writes.
void ReadHostSettings();
void WriteHostSettings();

// --- Network error screen -------------------------------------------------------------------------

// The message of the error screen: a language text's index, or the program's
// own text (then index is -1).
struct NetErrorMessage {
    int32_t index;
    const char* text;
};
NetErrorMessage NetErrorMessageFor(int32_t server, uint8_t reason);

// --- Join screen and password entry ---------------------------------------------------------------

// What the join screen calls in the browser and the datagram protocol; tests
// put fakes in. Each entry points at the routine of its name.
struct JoinScreenCalls {
    bool (*browser_start)();
    void (*browser_read_list_servers)();
    void (*ping_server_list)();
    void (*browser_stop)();
    void (*broadcast_status_request)();
    void (*client_read_datagrams)();
    bool (*send_packet)(const NetAddress* address, uint8_t* datagram, int32_t length, bool through_server_handle);
    const NetAddress* (*get_host_addr)(const char* name);
};
extern JoinScreenCalls join_screen_calls;
JoinScreenCalls DefaultJoinScreenCalls();

// 0 before the browser started, 1 browsing, -1 BrowserStart failed.
extern int32_t join_browser_state;
// The longest typed address.
constexpr uint32_t kTypedAddressLength = 80;
// The password the join asks with; kept between visits unless refused.
constexpr uint32_t kJoinPasswordLength = 14;
extern char join_password[16];
// How long a refusal is shown.
constexpr uint32_t kRefusalShownMs = 4000;

// The highlight after a move of vertical rows (Page Up and Down move eight)
// kept within the list, and the first visible row of the eight.
void MoveServerHighlight(int32_t vertical, int32_t count, int32_t* selected, int32_t* top);
// A dotted address typed as "%u.%u.%u.%u" with every number below 256, the
// first number the top byte; false for anything else.
bool ParseTypedDottedAddress(const char* text, uint32_t* address);
// Adds the server a typed text names (a host name or a dotted address) to the
// browser's list, or pings the entry that has its address again; false when
// the text names no server.
bool AddTypedServer(const char* text);
// Removes the list entry and its stored value under "Game Servers".
void DeleteServerEntry(int32_t index);
// Returns 1 when the server accepted the password, 0 when backed out.
int32_t EnterServerPassword();
// The connecting display's periodic call: draws the join screen when the
// interval began at most 21 ms ago; 1 when it drew.
int32_t DrawJoinScreenConnecting(uint32_t interval_start);
