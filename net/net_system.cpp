#include "net/net.h"
#include "platform/platform.h"

int32_t net_game_running = 0;

// The socket layer arrives with the network game; until then starting and
// closing it do nothing.
void f_init_winsock() {
    if (!network_enabled) return;
}
void netCloseSystem() {}
void netRunAcceptCallbacks() {}
