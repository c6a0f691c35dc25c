// The command line is outside input: cutting the platform switches out of any
// line must stay inside its buffers, and so must reading the values of the
// application-error window's line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.c_str(); // the game sees a zero-terminated line
    HostCrashInfo info;
    if (ParseCrashArguments(line.c_str(), &info)) {
        CrashDialogTexts texts;
        if (!BuildCrashDialogTexts(info, &texts)) abort(); // a line it takes always shows
    }
    ResetPlatformSwitches();
    CutPlatformSwitches(line.c_str());
    if (command_line) f_find_cmdl_arg(command_line, "-x", true);
    FreeCommandLine();
    return 0;
}
