// A .w7i server shortcut is outside input (a file a web page hands over):
// any text below the size limit reads without a fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/frontend.h"
#include "net/net_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The game reads at most 511 bytes into a zeroed 512-byte buffer.
    if (size >= 512) return 0;
    char text[512] = {};
    memcpy(text, data, size);
    uint32_t values[5];
    const int32_t count = ScanServerAddress(text, values);
    if (count < 0 || count > 5) abort();
    NetAddress address = {};
    const bool taken = ParseServerAddressText(text, &address);
    if (taken != (count >= 4)) abort();
    if (taken && (address.family != kNetFamilyIp || (count == 4 && address.ip.port != 10052))) abort();
    netAddressToText(&address, true);
    return 0;
}
