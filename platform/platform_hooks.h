// Services of the tiers above that the platform calls; program/platform_hooks.cpp
// points them at the real ones.
#pragma once

struct PlatformHooks {
    // The message pump: the socket layer's callbacks for accepted connections.
    void (*run_accept_callbacks)();
    // The orderly exit: closes the socket layer.
    void (*close_network)();
};
extern PlatformHooks platform_hooks;
