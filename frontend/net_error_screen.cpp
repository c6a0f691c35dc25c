// The network error screen: why a network game failed to start or ended,
// shown by the main menu after a game that ended with a network failure.
#include <cstdio>

#include "frontend/frontend.h"
#include "frontend/net_menus.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/player_input.h"
#include "net/net.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kServerFailureText = 299;
constexpr int32_t kUnknownReasonText = 302;

// The client's message per failure reason; the last two are the program's own texts.
const NetErrorMessage kReasonMessages[] = {
    {kUnknownReasonText, nullptr}, // 0
    {316, nullptr},                // 1
    {300, nullptr},                // 2
    {316, nullptr},                // 3
    {317, nullptr},                // 4
    {318, nullptr},                // 5
    {319, nullptr},                // 6 a failed level download or check
    {320, nullptr},                // 7
    {321, nullptr},                // 8
    {322, nullptr},                // 9
    {323, nullptr},                // 10 the server ended the game
    {-1, "#Server kicked you off"},  // 11
    {-1, "#Server banned you"},      // 12
    {-1, "#Server dropped you: too many requests"},  // 13: asked or chatted far past any player
};

// The message naming the server's damaged file.
char damaged_file_message[80];

} // namespace

NetErrorMessage NetErrorMessageFor(int32_t server, uint8_t reason) {
    if (server) return {kServerFailureText, nullptr};
    // Set by this client alone; a server's disconnect reason 13 names no file.
    if (reason == kFailServerFileDamaged && net_damaged_file[0]) {
        std::snprintf(damaged_file_message, sizeof damaged_file_message, "#The server's file %.31s is damaged",
                      net_damaged_file);
        return {-1, damaged_file_message};
    }
    if (reason < sizeof kReasonMessages / sizeof kReasonMessages[0]) return kReasonMessages[reason];
    return {kUnknownReasonText, nullptr};
}

void ShowNetErrorScreen() {
    TraceTestScreen("NET_ERROR");
    f_msg_cb_handler1();
    FlushKeyboardKeepingPresses();
    StartMenuTextEffect(0);
    for (;;) {
        DrawNetMenuScreen(kNetScreenError, 0, 0, 0, nullptr);
        PollMenuInput(0, 0);
        if (menu_select != 0 || quit_requested) break;
    }
    EndMenuTextEffect();
    level_exit_code = 0;
}
