// Only one copy of the game runs at a time.
#include <cstdio>

#include "host/host.h"
#include "platform/log.h"
#include "platform/platform_dialogs.h"
#include "platform/single_instance.h"
#include "platform/startup.h"

void EnsureSingleInstance() {
    char name[300];
    snprintf(name, sizeof name, "Lock_%s", app_info.title);
    // A lock that cannot be made at all is no reason to refuse to run.
    if (HostTakeInstanceLock(name) != 0) return;
    // A copy that vanished without a word would look like a crash: it says
    // why it ends, and how a host and a client share one desktop.
    f_log_msg("Another copy of %s is running on this desktop (it holds \"%s\"): this copy ends", app_info.title,
              name);
    char text[512];
    // Short lines keep the box narrower than the smallest window.
    snprintf(text, sizeof text,
             "%s is already running on this desktop.\n"
             "Only one copy runs at a time.\n\n"
             "To host and join on one machine, start the host\n"
             "with -SERVER (for instance -SERVER -BATTLE):\n"
             "a server runs beside another copy.",
             app_info.title);
    ShowMessageBox(app_info.title, text, kBoxIconInformation);
    HostExitProcess(1);
}

void ReleaseSingleInstanceLock() { HostReleaseInstanceLock(); }
