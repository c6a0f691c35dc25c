// The server's check of a file request (packet 21) takes any client's bytes:
// whatever they hold, an accepted request names the running level or its
// tileset, in a form that holds no separator and stays in the working folder.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/game_state.h"
#include "net/file_transfer.h"
#include "net/net_wire.h"
#include "resources/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 255) return 0;
    uint8_t packet[STREAM_PACKET_MAX + 1] = {};
    std::memcpy(packet + 1, data, size);
    packet[0] = static_cast<uint8_t>(size + 1);
    // Byte 0 of the input picks the running level's and tileset's names.
    const bool bare = data[0] & 1;
    std::memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
    std::strcpy(level_state.current_level_file, bare ? "nettest" : "NETTEST.W7L");
    std::memset(level_info.tileset, 0, sizeof level_info.tileset);
    std::strcpy(level_info.tileset, bare ? "Demo" : "Demo.w7t");
    packet[1] = st_CS_FILEREQUEST;
    char name[TRANSFER_NAME_SIZE];
    if (!ServerFileRequestAllowed(packet, name)) return 0;
    if (strnlen(name, TRANSFER_NAME_SIZE) >= TRANSFER_NAME_SIZE) abort();
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) abort();
    if (strcasecmp(name, "NETTEST.W7L") != 0 && strcasecmp(name, "Demo.w7t") != 0) abort();
    return 0;
}
