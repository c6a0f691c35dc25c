// NETTEST.W7L: the battle arena under a name of its own, so that network
// tests keep their level whatever the demo's mode levels become.
#include <cstring>

#include "tools/demo/demo_data.h"
#include "tools/demo/net_test_level.h"

bool WriteNetTestLevel(const std::string& prefix, const std::vector<LevelDescription>& levels, std::string* error) {
    for (int i = 0; i < kDemoLevelCount && i < static_cast<int>(levels.size()); ++i) {
        if (std::strcmp(kDemoLevelFiles[i], "BATTLE1.W7L") != 0) continue;
        LevelDescription level = levels[static_cast<size_t>(i)];
        level.title = "Net Test";
        level.next_level = "NETTEST";
        Bytes file;
        if (!BuildLevelFile(level, &file, error) || !WriteFileBytes(prefix + kNetTestLevelFile, file, error)) {
            *error = std::string(kNetTestLevelFile) + ": " + *error;
            return false;
        }
        return true;
    }
    *error = "the demo world has no battle arena for NETTEST.W7L";
    return false;
}
