// Starting and closing the socket layer, and its provider handles.
#include "host/host_net.h"
#include "net/net_internal.h"
#include "platform/platform.h"

namespace {
// The machine's name as start-up read it (127 characters at most).
char host_name[128];
} // namespace

void f_init_winsock() {
    if (!network_enabled || net_initialised) return;
    int error = 0;
    if (!HostNetStartEvents(NetSocketEvent, &error)) {
        f_log_msg("NET: WinSock not found or could not initialize, no network support");
        return;
    }
    HostNet().host_name(host_name, sizeof host_name);
    f_log_msg("NET: WinSock v%u.%u \"%s\", Status: %s, Host: %s", 1u, 1u, HostNet().description, "Running",
              host_name);
    if (HostNetFaultsActive()) {
        char faults[200];
        HostNetDescribeFaults(HostNetCurrentFaults(), faults, sizeof faults);
        f_log_msg("NET: datagram faults %s", faults);
    }
    // One datagram endpoint per provider on the family's any-address; IPX has
    // no provider here, so its slot stays empty.
    for (uint16_t provider = kNetFamilyIpx; provider <= kNetFamilyIp; ++provider) {
        NetAddress any = NetIpAddress(0, 0);
        any.family = provider;
        net_provider_handles[provider] = NetOpenDatagramHandle(&any, false);
    }
    net_initialised = true;
}

void netCloseSystem() {
    if (!net_initialised) return;
    f_log_msg("NET: Closing network system");
    for (NET_HANDLE* handle : net_provider_handles)
        if (handle) netClose(handle);
    NetCloseAllHandles();
    // Unlike the window thread it stands for, the socket thread ends here, so
    // nothing runs on after the layer is gone.
    HostNetStopEvents();
    net_initialised = false;
    // Accepted connections that were never announced went with their handles.
    netRunAcceptCallbacks();
}

bool netProviderAvailable(int32_t provider) {
    return net_initialised && (provider == kNetFamilyIpx || provider == kNetFamilyIp) && net_provider_handles[provider];
}

NET_HANDLE* netGetProviderHandle(int32_t provider) {
    if (provider != kNetFamilyIpx && provider != kNetFamilyIp) return nullptr;
    return net_provider_handles[provider];
}
