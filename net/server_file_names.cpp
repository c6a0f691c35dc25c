// The one check for file names a server sends or a client asks for.
#include <cstring>
#include <strings.h>

#include "net/net.h"

namespace {
constexpr size_t kMaxServerFileName = 31;

// Slash, backslash and colon are left out, so a name cannot carry a path or drive.
bool AllowedNameCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c == '_' || c == '-' || c == '~' || c == '.' || c == ' ';
}
} // namespace

bool CheckServerFileName(const char* name) {
    if (name == nullptr) return false;
    // Reads at most 32 bytes; 32 means no terminator within the limit, so the string searches
    // below only run on a terminated name.
    size_t length = strnlen(name, kMaxServerFileName + 1);
    if (length == 0 || length > kMaxServerFileName) return false;
    if (name[0] == '.') return false;
    for (size_t i = 0; i < length; ++i)
        if (!AllowedNameCharacter(name[i])) return false;
    if (std::strstr(name, "..") != nullptr) return false;
    // The last dot decides, whatever the case: "a.txt.W7L" passes, "a.w7l.txt" does not.
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return true;
    return strcasecmp(dot, ".w7l") == 0 || strcasecmp(dot, ".w7t") == 0;
}
