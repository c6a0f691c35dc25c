// The game program's entry, a thin main over the game core: the arguments
// become one command line, as the game expects, for the platform's start-up.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "program/startup.h"
#include "resources/resources.h"

// Size and CRC of the animation library the build wrote beside the program
// (a source the build generates from it).
extern const uint32_t shipped_anim_library_size;
extern const uint32_t shipped_anim_library_crc;

int main(int argc, char** argv) {
    anim_library_expected_size = shipped_anim_library_size;
    anim_library_expected_crc = shipped_anim_library_crc;
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        bool quote = std::strpbrk(argv[i], " \t") != nullptr;
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
