// ctest runs each test suite in its own process, several at once: each process
// gets its own temporary folder so tests never share files. The folder goes
// at the end unless a test failed or PELL2_KEEP_TEST_FOLDER is set: the logs
// and dumps of the copies a failed run started are what explains it.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "game/anim_frames.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "platform/memory.h"
#include "resources/resources.h"

namespace {

// Many tests load a level or animation sets into a pool of their own and
// destroy the pool at their end; the pointers into it are left dangling. In
// one process the next test could read through them (a save game copies the
// event map, a menu draws the logo of the sets it finds), so once no pool is
// left they are cleared.
class PoolPointersGoWithThePool : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (memPoolExists()) return;
        event_map = {};
        ForgetLevelTables();
        objects = nullptr;
        object_net_ids = nullptr;
        object_capacity = 0;
        for (AnimFrame& f : frame_table) f.image = f.mask = nullptr;
        std::fill(std::begin(anim_records), std::end(anim_records), AnimRecord{});
        std::fill(std::begin(anim_set_first), std::end(anim_set_first), 0);
        anims_in_use = frames_in_use = 0;
    }
};

} // namespace

int main(int argc, char** argv) {
    const char* base = std::getenv("TMPDIR");
    std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                                ("pell2_tests." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("TEST_TMPDIR", (dir.string() + "/").c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PoolPointersGoWithThePool);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    const char* keep = std::getenv("PELL2_KEEP_TEST_FOLDER");
    if (result != 0 || (keep && *keep && *keep != '0')) {
        printf("test folder kept: %s\n", dir.c_str());
    } else {
        std::filesystem::remove_all(dir, ignored);
    }
    return result;
}
