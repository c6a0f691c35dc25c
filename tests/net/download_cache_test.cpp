// The download cache on its own: the bound the player sets, room made by
// removing the least recently used files, and only regular files inside a
// real folder counted, touched or removed.
#include "net/download_cache.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "tests/support/config_home.h"
#include "tests/support/kept_value.h"
#include "tests/support/work_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMegabyte = 1 << 20;

void WriteSized(const fs::path& path, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << std::string(size, 'c');
}

// The file's last use, seconds into the past.
void UsedAgo(const fs::path& path, int seconds) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DownloadCache : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("cache");
        download_cache_bound_override = 1000;
    }
    ScopedWorkFolder folder_{"download_cache"};
    KeptValue<int64_t> bound_{download_cache_bound_override};
};

TEST_F(DownloadCache, ThePlayersBoundIsTakenFromTheStore) {
    ScopedConfigHome home(folder_.path() / "config");
    download_cache_bound_override = 0;
    struct Case {
        const char* what;
        void (*set)();
        int64_t bound;
    } cases[] = {
        {"none", [] {}, 64 * kMegabyte},
        {"text", [] { WriteRegistryString("Game", "DownloadCacheMB", "128"); }, 128 * kMegabyte},
        {"number", [] { WriteRegistryInt("Game", "DownloadCacheMB", 8); }, 8 * kMegabyte},
        {"zero", [] { WriteRegistryString("Game", "DownloadCacheMB", "0"); }, 64 * kMegabyte},
        {"not digits", [] { WriteRegistryString("Game", "DownloadCacheMB", "12 MB"); }, 64 * kMegabyte},
        {"negative number", [] { WriteRegistryInt("Game", "DownloadCacheMB", -5); }, 64 * kMegabyte},
        {"too many digits", [] { WriteRegistryString("Game", "DownloadCacheMB", "99999999999"); }, 64 * kMegabyte},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteRegistryValue("Game", "DownloadCacheMB");
        c.set();
        EXPECT_EQ(DownloadCacheBound(), c.bound);
    }
    DeleteRegistryValue("Game", "DownloadCacheMB");
}

// Room for a file: the least recently used go first, the file's own old copy
// counts as gone, and a file above the bound removes nothing.
TEST_F(DownloadCache, RoomIsMadeFromTheLeastRecentlyUsed) {
    WriteSized("cache/A.W7L", 300);
    WriteSized("cache/B.W7L", 300);
    WriteSized("cache/C.W7T", 300);
    UsedAgo("cache/A.W7L", 30);
    UsedAgo("cache/B.W7L", 20);
    UsedAgo("cache/C.W7T", 10);
    // A, the oldest, was used again just now: B goes first.
    DownloadCacheTouch("a.w7l");
    EXPECT_FALSE(DownloadCacheMakeRoom("NEW.W7L", 1001));
    EXPECT_EQ(DownloadCacheSize(), 900);
    EXPECT_TRUE(DownloadCacheMakeRoom("NEW.W7L", 100));
    EXPECT_EQ(DownloadCacheSize(), 900) << "it fits beside all three";
    EXPECT_TRUE(DownloadCacheMakeRoom("NEW.W7L", 400));
    EXPECT_EQ(Names("cache"), (std::vector<std::string>{"A.W7L", "C.W7T"}));
    // A new copy of C replaces the old one, which is not counted.
    EXPECT_TRUE(DownloadCacheMakeRoom("c.w7t", 700));
    EXPECT_EQ(Names("cache"), (std::vector<std::string>{"A.W7L", "C.W7T"}));
    EXPECT_TRUE(DownloadCacheMakeRoom("c.w7t", 701));
    EXPECT_EQ(Names("cache"), (std::vector<std::string>{"C.W7T"}));
    EXPECT_TRUE(DownloadCacheMakeRoom("ALL.W7L", 1000));
    EXPECT_TRUE(Names("cache").empty());
    DownloadCacheDelete("missing.w7l");
}

// What is not a regular file in the cache is neither counted nor removed,
// and a cache folder that is a link is not used at all.
TEST_F(DownloadCache, OnlyRegularFilesOfARealFolderCount) {
    fs::create_directory("outside");
    WriteSized("outside/KEEP.W7L", 5000);
    fs::create_symlink("../outside/KEEP.W7L", "cache/LINK.W7L");
    fs::create_directory("cache/SUB.W7L");
    WriteSized("cache/OLD.W7L", 600);
    EXPECT_EQ(DownloadCacheSize(), 600);
    EXPECT_TRUE(DownloadCacheMakeRoom("NEW.W7L", 500));
    DownloadCacheDelete("LINK.W7L");
    DownloadCacheTouch("LINK.W7L");
    EXPECT_EQ(Names("cache"), (std::vector<std::string>{"LINK.W7L", "SUB.W7L"}));
    EXPECT_TRUE(fs::exists("outside/KEEP.W7L"));

    fs::remove_all("cache");
    WriteSized("outside/OLD.W7L", 600);
    fs::create_directory_symlink("outside", "cache");
    EXPECT_EQ(DownloadCacheSize(), 0);
    DownloadCacheDelete("OLD.W7L");
    EXPECT_TRUE(fs::exists("outside/OLD.W7L"));
}

} // namespace
