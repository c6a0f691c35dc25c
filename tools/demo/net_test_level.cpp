// NETTEST.W7L: the battle arena under a name of its own, so that network
// tests keep their level whatever the demo's mode levels become. It also
// holds what the other modes need: gems, the two exits and a flag base per
// team, so treasure and capture-the-flag games can be played on it too.
#include <cstring>

#include "game/object_types.h"
#include "game/records.h"
#include "game/tile_events.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/net_test_level.h"

namespace {

// The mode levels' ground row (the field's surface lies on it).
constexpr uint32_t kArenaGround = 30;

// An event in a free cell of the event layer; a taken cell keeps its event.
void AddEvent(LevelDescription* level, uint32_t x, uint32_t y, uint32_t word) {
    const uint32_t width = level->layers[3].width;
    const size_t at = size_t(y) * width + x;
    if (x < width && at < level->events.size() && level->events[at] == 0) level->events[at] = word;
}

void AddModeEvents(LevelDescription* level) {
    // A row of gems of every colour above the ground, left of the middle.
    const uint32_t gems[] = {object_type::RED_GEM, object_type::GREEN_GEM, object_type::BLUE_GEM,
                              object_type::PURPLE_GEM};
    for (uint32_t x = 26, n = 0; x < 90; x += 3, ++n) AddEvent(level, x, kArenaGround - 2, gems[n % 4]);
    // The exits at the far right, where a treasure hunt's winner ends it.
    for (uint32_t y : {kArenaGround - 1, kArenaGround - 2}) {
        AddEvent(level, 184, y, tile_event::LEVEL_EXIT);
        AddEvent(level, 185, y, tile_event::SECOND_EXIT);
    }
    // The flag bases: bit 0 of the parameter the team, bit 1 a base facing right.
    AddEvent(level, 12, kArenaGround - 1, EventWord(object_type::FLAG_BASE, 0u | 2u));
    AddEvent(level, 179, kArenaGround - 1, EventWord(object_type::FLAG_BASE, 1u));
}

} // namespace

bool WriteNetTestLevel(const std::string& prefix, const std::vector<LevelDescription>& levels, std::string* error) {
    for (int i = 0; i < kDemoLevelCount && i < static_cast<int>(levels.size()); ++i) {
        if (std::strcmp(kDemoLevelFiles[i], "BATTLE1.W7L") != 0) continue;
        LevelDescription level = levels[static_cast<size_t>(i)];
        level.title = "Net Test";
        level.next_level = "NETTEST";
        AddModeEvents(&level);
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
