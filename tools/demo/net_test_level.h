// The level network tests play: an arena with starts for every player.
#pragma once
#include <string>
#include <vector>

#include "tools/writer.h"

constexpr const char* kNetTestLevelFile = "NETTEST.W7L";

// Writes NETTEST.W7L into the folder (prefix ends in '/'), built on the demo
// battle arena among levels (in the order of kDemoLevelFiles).
bool WriteNetTestLevel(const std::string& prefix, const std::vector<LevelDescription>& levels, std::string* error);
