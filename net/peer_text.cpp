/*
 * Turns a peer's text into printable, NUL-terminated ASCII and defines the decoders' shared
 * reasons.
 */
#include "net/net_wire.h"

const char kBadChecksum[] = "bad checksum";
const char kCutShort[] = "cut short";

void SanitizePeerText(NetBytes text, char* out, size_t out_size) {
    if (out_size == 0) return;
    size_t n = 0;
    // Stopping at n + 1 keeps a byte for the NUL: size 4 takes 3 characters.
    for (uint32_t i = 0; i < text.length && n + 1 < out_size; ++i) {
        uint8_t c = text.data[i];
        out[n++] = c >= 32 && c <= 126 ? static_cast<char>(c) : '?';
    }
    out[n] = '\0';
}

void SanitizePlayerName(NetBytes name, char out[PLAYER_NAME_SIZE]) {
    SanitizePeerText(name, out, PLAYER_NAME_MAX + 1);
}
