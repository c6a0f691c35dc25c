// The platform's calls into the tiers above it.
#include "net/net.h"
#include "platform/platform_hooks.h"

PlatformHooks platform_hooks = {
    netRunAcceptCallbacks,
    netCloseSystem,
};
