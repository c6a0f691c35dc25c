// The join screen: the server browser's list, typed server addresses, and
// the password entry for a server that wants one.
#include <cstdio>
#include <cstring>

#include "frontend/frontend.h"
#include "frontend/menu_screen_parts.h"
#include "frontend/net_menus.h"
#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "net/datagram_protocol.h"
#include "net/net.h"
#include "platform/platform.h"

// Runs the join screen as nested frame loops. JoinGameMenu starts the browser, RunList repeats
// ListFrame until an answered entry is chosen or the player backs out, and EnterServerPassword
// takes over when the chosen entry wants a password. The steps share server_list, server_count and
// server_selected, and ListCount gives the bound for indexing the list. Browser and network work
// goes through the join_screen_calls table, so another set of functions can be put in its place.
// The outcome is left in level_exit_code: 0 for a chosen server, 1 for backing out.
JoinScreenCalls DefaultJoinScreenCalls() {
    return {BrowserStart,           BrowserReadListServers, PingServerList, BrowserStop,
            BroadcastStatusRequest, ClientReadDatagrams,    NetSendPacket,  netGetHostAddr};
}
JoinScreenCalls join_screen_calls = DefaultJoinScreenCalls();

// 0 until the browser has been started, then 1 on success or -1 on failure; ListFrame reads the
// list servers only while it is positive.
int32_t join_browser_state = 0;
// Not cleared when the password entry opens, so earlier text is still there to edit; a refusal
// clears it.
char join_password[16] = {};

namespace {

constexpr int32_t kVisibleRows = 8;
constexpr int32_t kConnectingIntervalMs = 20;
constexpr uint32_t kConnectingLateMs = 21;
constexpr uint8_t kBackspace = 8, kEnter = 13;
// Masked off before key codes are compared, so a key matches with or without this bit.
constexpr uint16_t kExtendedKey = 0x100;
constexpr uint16_t kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24, kDelete = 0x2E;
// Marks an entry that has no registry value behind it, such as a newly typed one.
constexpr uint8_t kNoStoredSlot = 255;
constexpr uint8_t kStateToPing = 1, kStateAnswered = 3;
constexpr uint8_t kPasswordDatagram = 10;
constexpr uint8_t kReasonRefused = 3, kReasonAccepted = 4;
constexpr int32_t kServerText = 278;
constexpr char kStoredServersKey[] = "HKEY_LOCAL_MACHINE:Game Servers";

char typed_address[kTypedAddressLength + 1] = {};
int32_t top_row = 0;

// Also filters out the 0 that stands for nothing typed. The address line and the password share
// this set.
bool IsTypedCharacter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.';
}

// The list's entries in use; none while no browser runs.
int32_t ListCount() {
    if (!server_list || server_count < 0) return 0;
    return server_count > kServerListEntries ? kServerListEntries : server_count;
}

// The limit counts characters without the closing zero, so the buffer needs limit + 1 bytes. Text
// that is already full stays as it is.
void AppendCharacter(char* text, size_t limit, uint8_t c) {
    const size_t n = strlen(text);
    if (n >= limit) return;
    text[n] = static_cast<char>(c);
    text[n + 1] = 0;
}

void RemoveLastCharacter(char* text) {
    const size_t n = strlen(text);
    if (n) text[n - 1] = 0;
}

void ConnectingTick(uint32_t interval_start, uint32_t) { DrawJoinScreenConnecting(interval_start); }

enum ListResult { kListGoesOn, kListChosen, kListBackedOut };

// One frame of the list; when chosen, server_selected is an answered entry.
ListResult ListFrame() {
    // Drawn before input is read, so a key press shows its effect one frame later.
    DrawNetMenuScreen(kNetScreenJoin, 0, server_selected, top_row, typed_address);
    if (MultiplayerConnection == 1) {
        if (join_browser_state > 0) join_screen_calls.browser_read_list_servers();
    } else {
        join_screen_calls.broadcast_status_request();
        join_screen_calls.client_read_datagrams();
    }
    join_screen_calls.ping_server_list();

    uint8_t typed = 0;
    const uint16_t key = PollTypingMenuInput(1, &typed);
    int32_t vertical = menu_vertical;
    switch (key & ~kExtendedKey) {
    // A page key replaces the arrow step with eight rows; MoveServerHighlight then clamps the
    // result to the list.
    case kPageUp: vertical = -kVisibleRows; break;
    case kPageDown: vertical = kVisibleRows; break;
    case kHome: server_selected = top_row = 0; break;
    case kEnd:
        // With 20 entries this selects 19 and puts row 12 on top. In an empty list the values go
        // negative, and MoveServerHighlight brings both back to 0.
        server_selected = ListCount() - 1;
        top_row = ListCount() - kVisibleRows;
        break;
    default: break;
    }

    if (net_provider == kNetFamilyIp) {
        if (IsTypedCharacter(typed)) {
            AppendCharacter(typed_address, kTypedAddressLength, typed);
            // A space belongs to the address line; it does not pick the highlighted server.
            if (typed == ' ') menu_select = 0;
        } else if (typed == kBackspace) {
            RemoveLastCharacter(typed_address);
        } else if (typed == kEnter && typed_address[0]) {
            // A refused address stays on the line for correction. After a success menu_select is
            // cleared, so the same Enter does not also choose the highlighted server.
            if (AddTypedServer(typed_address)) {
                typed_address[0] = 0;
                menu_select = 0;
            }
        }
        if ((key & ~kExtendedKey) == kDelete) DeleteServerEntry(server_selected);
    }

    // Counted again here because the keys above may have added or deleted an entry; the highlight
    // is clamped to the list as it now stands before it is used as an index.
    const int32_t count = ListCount();
    MoveServerHighlight(vertical, count, &server_selected, &top_row);

    if (menu_select < 0 || quit_requested) {
        level_exit_code = 1;
        server_selected = -1;
        return kListBackedOut;
    }
    // An entry that has not answered cannot be chosen. The count test also covers a null
    // server_list, for which ListCount gives 0.
    if (menu_select > 0 && count > 0 && server_list[server_selected].state == kStateAnswered) return kListChosen;
    return kListGoesOn;
}

// Runs the list until a server is chosen (true) or the player backs out.
bool RunList() {
    TraceTestScreen("JOIN");
    StartMenuTextEffect(0);
    server_selected = 0;
    ListResult result = kListGoesOn;
    while (result == kListGoesOn) result = ListFrame();
    EndMenuTextEffect();
    return result == kListChosen;
}

} // namespace

// Clamps to the last entry first and to 0 second, so an empty list ends at 0. With row 0 on top,
// stepping down from 7 to 8 makes 8 the top row; stepping back up to 7 makes it 0 again.
void MoveServerHighlight(int32_t vertical, int32_t count, int32_t* selected, int32_t* top) {
    int32_t s = *selected + vertical;
    if (s > count - 1) s = count - 1;
    if (s < 0) s = 0;
    // Leaving the eight visible rows scrolls a whole page.
    if (s < *top) *top = s - 7 > 0 ? s - 7 : 0;
    else if (*top + 7 < s) *top = s;
    *selected = s;
}

bool ParseTypedDottedAddress(const char* text, uint32_t* address) {
    uint32_t v[5] = {};
    if (ScanServerAddress(text, v) < 4) return false;
    // A part above 255 would spill into its neighbour's bits when shifted together below.
    for (int32_t i = 0; i < 4; ++i)
        if (v[i] >= 256) return false;
    *address = v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
    return true;
}

// Tries the host lookup first and the dotted form second. A server already in the list is reused
// and pinged again instead of being listed twice.
bool AddTypedServer(const char* text) {
    if (!server_list) return false;
    char name[96];
    uint32_t address = 0;
    uint16_t port = kGameStreamPort;
    const NetAddress* found = join_screen_calls.get_host_addr ? join_screen_calls.get_host_addr(text) : nullptr;
    if (found && found->family == kNetFamilyIp) {
        address = found->ip.address;
        // A lookup result without a port keeps the default game port.
        if (found->ip.port) port = found->ip.port;
        snprintf(name, sizeof name, "%s %s", menu_parts::Text(kServerText), text);
    } else if (ParseTypedDottedAddress(text, &address)) {
        snprintf(name, sizeof name, "%s %u.%u.%u.%u", menu_parts::Text(kServerText), address >> 24,
                 (address >> 16) & 255, (address >> 8) & 255, address & 255);
    } else {
        return false;
    }
    if (address == 0) return false;

    const int32_t count = ListCount();
    int32_t k = -1;
    // Address and port must both match, so two servers on one machine get separate entries.
    for (int32_t i = 0; i < count; ++i) {
        const NetAddress& a = server_list[i].address;
        if (a.family == kNetFamilyIp && a.ip.address == address && a.ip.port == port) {
            k = i;
            break;
        }
    }
    if (k < 0) {
        // A full list gives its first place to the new server.
        k = count < kServerListEntries ? count : 0;
        // The two are equal only when the entry is appended; replacing the first place of a full
        // list leaves the count alone.
        if (k == count) server_count = count + 1;
        // Only a new or replaced place is wiped. An entry found above keeps its stored_slot, so
        // deleting it later still removes its registry value.
        memset(&server_list[k], 0, sizeof server_list[k]);
        server_list[k].stored_slot = kNoStoredSlot;
    }
    ServerListEntry& e = server_list[k];
    e.address = NetAddress{};
    e.address.family = kNetFamilyIp;
    e.address.ip.address = address;
    e.address.ip.port = port;
    // Even a known server must answer again before ListFrame lets it be chosen.
    e.state = kStateToPing;
    // The list shows at most 31 characters of a name.
    memset(e.name, 0, sizeof e.name);
    memcpy(e.name, name, strnlen(name, 31));
    return true;
}

// Fills the gap with the last entry, so deleting does not keep the list's order. An index outside
// the list is ignored.
void DeleteServerEntry(int32_t index) {
    const int32_t count = ListCount();
    if (index < 0 || index >= count) return;
    // Must come before the move below, which overwrites stored_slot. Slot 7 is deleted under the
    // value name "007".
    if (server_list[index].stored_slot != kNoStoredSlot) {
        char value[8];
        snprintf(value, sizeof value, "%03i", server_list[index].stored_slot);
        DeleteRegistryValue(kStoredServersKey, value);
    }
    server_list[index] = server_list[count - 1];
    server_count = count - 1;
    server_list[count - 1].address = NetAddress{};
    server_list[count - 1].state = 0;
}

// Returns 1 when a frame was drawn and 0 when it was skipped: 21 ms after the interval's start
// still draws, 22 does not. The unsigned difference stays right when the clock wraps.
int32_t DrawJoinScreenConnecting(uint32_t interval_start) {
    // A late call would only repeat a frame that is already behind.
    if (f_ms_since_start() - interval_start > kConnectingLateMs) return 0;
    DrawNetMenuScreen(kNetScreenJoin, -1, 0, 0, nullptr);
    return 1;
}

// Returns 1 only when net_failure_reason reads accepted; going back or quitting without acceptance
// gives 0. A refusal keeps the loop running for another try.
int32_t EnterServerPassword() {
    TraceTestScreen("JOIN_PASSWORD");
    StartMenuTextEffect(0);
    net_failure_reason = 0;
    bool refused = false;
    uint32_t refusal_time = 0;
    // Guarantees a closing zero, since strlen runs over whatever the buffer still holds.
    join_password[sizeof join_password - 1] = 0;
    for (;;) {
        const bool showing = refused && f_ms_since_start() - refusal_time < kRefusalShownMs;
        DrawNetMenuScreen(kNetScreenPassword, 0, 0, showing ? 1 : 0, join_password);
        join_screen_calls.client_read_datagrams();
        uint8_t typed = 0;
        PollTypingMenuInput(0, &typed);
        // Read before menu_select is cleared, or the request to go back would be lost.
        const bool back = menu_select < 0;
        // Space is typed into the password, not taken as select.
        menu_select = 0;
        if (IsTypedCharacter(typed)) AppendCharacter(join_password, kJoinPasswordLength, typed);
        else if (typed == kBackspace) RemoveLastCharacter(join_password);
        else if (typed == kEnter) {
            const size_t n = strlen(join_password);
            // An empty password counts as refused at once, with nothing sent.
            if (n == 0) {
                net_failure_reason = kReasonRefused;
            } else if (server_list && server_selected >= 0 && server_selected < ListCount()) {
                uint8_t datagram[4 + kJoinPasswordLength + 1] = {};
                // Byte 2 holds the kind and byte 3 the length; the characters follow without their
                // closing zero. "abc" goes out as 7 bytes.
                datagram[2] = kPasswordDatagram;
                datagram[3] = static_cast<uint8_t>(n);
                memcpy(datagram + 4, join_password, n);
                join_screen_calls.send_packet(&server_list[server_selected].address, datagram,
                                              static_cast<int32_t>(n + 4), false);
            }
        }
        if (back) {
            EndMenuTextEffect();
            return 0;
        }
        // Resetting the reason makes each refusal count once; otherwise the next frame would
        // restart the message and wipe new typing.
        if (net_failure_reason == kReasonRefused) {
            refused = true;
            refusal_time = f_ms_since_start();
            net_failure_reason = 0;
            memset(join_password, 0, sizeof join_password);
        }
        if (net_failure_reason == kReasonAccepted || quit_requested) break;
    }
    EndMenuTextEffect();
    const bool accepted = net_failure_reason == kReasonAccepted;
    net_failure_reason = 0;
    return accepted ? 1 : 0;
}

void JoinGameMenu() {
    net_provider = MultiplayerConnection == 3 ? kNetFamilyIpx : kNetFamilyIp;
    join_browser_state = 0;
    top_row = 0;
    if (!safe_mode) {
        StartMenuTextEffect(0);
        // Keeps the connecting picture moving during browser_start, when no frame loop of this
        // screen runs.
        SetPeriodicCallback(kConnectingIntervalMs, ConnectingTick, true);
    }
    // A failed start still leads to the list.
    join_browser_state = join_screen_calls.browser_start() ? 1 : -1;
    if (!safe_mode) {
        // The callback goes before RunList begins to draw its own frames.
        SetPeriodicCallback(0, nullptr, true);
        EndMenuTextEffect();
    }
    FlushKeyboardKeepingPresses();
    typed_address[0] = 0;

    for (;;) {
        if (!RunList()) break;
        const ServerListEntry& chosen = server_list[server_selected];
        // Failing or leaving the password entry leads back to the list, not out of the screen.
        if (!chosen.password || EnterServerPassword() == 1) {
            level_exit_code = 0;
            break;
        }
    }
    // Both ways out of the loop pass here, so the browser is stopped whatever the outcome.
    join_screen_calls.browser_stop();
}
