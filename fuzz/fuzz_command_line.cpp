// The command line is outside input: cutting the platform switches out of any
// line must stay inside its buffers.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str(); // the game sees a zero-terminated line
    ResetPlatformSwitches();
    CutPlatformSwitches(line.c_str());
    if (command_line) f_find_cmdl_arg(command_line, "-x", true);
    FreeCommandLine();
    return 0;
}
