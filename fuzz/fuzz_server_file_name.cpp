// A level or tileset name a server sends is outside input: whatever the
// bytes, a name the check accepts holds no separator, no drive colon and no
// "..", does not start with ".", fits the 32-byte name fields, and ends in
// ".w7l" or ".w7t" when it has an extension, so "cache/<name>" stays in the folder.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64) return 0;
    char name[65] = {};
    memcpy(name, data, size);
    if (!CheckServerFileName(name)) return 0;
    const size_t length = strlen(name);
    if (length == 0 || length > 31) abort();
    if (name[0] == '.' || strstr(name, "..")) abort();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '/' || c == '\\' || c == ':' || c < 32 || c > 126) abort();
    }
    if (const char* dot = strrchr(name, '.')) {
        if (strlen(dot) != 4 || tolower(static_cast<unsigned char>(dot[1])) != 'w' || dot[2] != '7') abort();
        const int kind = tolower(static_cast<unsigned char>(dot[3]));
        if (kind != 'l' && kind != 't') abort();
    }
    return 0;
}
