// Only one copy of the game runs at a time.
#include <cstdio>

#include "host/host.h"
#include "platform/platform.h"

void EnsureSingleInstance() {
    char name[300];
    snprintf(name, sizeof name, "Lock_%s", app_info.title);
    // A lock that cannot be made at all is no reason to refuse to run.
    if (HostTakeInstanceLock(name) == 0) HostExitProcess(1);
}

void ReleaseSingleInstanceLock() { HostReleaseInstanceLock(); }
