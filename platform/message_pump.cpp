// The message pump every waiting loop calls.
#include "host/host.h"
#include "net/net.h"
#include "platform/platform.h"

uint8_t quit_requested = 0;

void f_msg_cb_handler1() {
    ServiceExitRequest();
    netRunAcceptCallbacks();
    if (HostPumpEvents()) quit_requested = 1;
}
