/*
 * Checks how game paths, with backslashes and any letter case, are matched to real names on disk.
 * One test resolves a table of absolute paths inside a fresh folder. The other makes such a folder
 * the working directory and goes through the open and close calls too, so reading, creating and
 * reopening are held to the same matching.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/host.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

TEST(HostPaths, GamePathsFindFilesInAnyCase) {
    fs::path d = FreshFolder("host_paths");
    fs::create_directories(d / "Data" / "Levels");
    std::ofstream(d / "Data" / "Levels" / "Castle1.W7L") << "x";
    // These two names differ only in case, so the test needs a case-sensitive file system;
    // elsewhere the second stream would reopen the first file.
    std::ofstream(d / "Data" / "exact") << "x";
    std::ofstream(d / "Data" / "EXACT") << "x";
    const std::string base = d.string();
    struct Case {
        std::string game_path;
        std::string real_path;
    } cases[] = {
        {base + "\\data\\levels\\castle1.w7l", base + "/Data/Levels/Castle1.W7L"},
        {base + "/DATA/LEVELS/CASTLE1.W7L", base + "/Data/Levels/Castle1.W7L"},
        {base + "\\\\Data//Levels\\/castle1.w7l", base + "/Data/Levels/Castle1.W7L"},
        {base + "\\data\\..\\DATA\\levels\\", base + "/Data/../Data/Levels/"},
        // An exact name wins over another spelling.
        {base + "/Data/exact", base + "/Data/exact"},
        {base + "/Data/EXACT", base + "/Data/EXACT"},
        // After the first missing component the rest keeps the game's case.
        {base + "\\data\\New\\File.CFG", base + "/Data/New/File.CFG"},
        {base + "\\data\\levels\\New.Sav", base + "/Data/Levels/New.Sav"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(HostResolvePath(c.game_path.c_str()), c.real_path) << c.game_path;
}

TEST(HostPaths, RelativePathsAndNewFiles) {
    fs::path d = FreshFolder("host_relative");
    fs::create_directories(d / "Cache");
    std::ofstream(d / "Cache" / "Level.w7l") << "level";
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    ASSERT_EQ(chdir(d.c_str()), 0);
    EXPECT_EQ(HostResolvePath("cache\\LEVEL.W7L"), "Cache/Level.w7l");
    int fd = HostOpenRead("CACHE/level.W7L");
    EXPECT_GE(fd, 0);
    if (fd >= 0) HostClose(fd);

    // A new file keeps the case it is given; a second open in another case finds it.
    fd = HostOpenWriteTruncate("cache\\Saved.DAT");
    ASSERT_GE(fd, 0);
    HostClose(fd);
    EXPECT_TRUE(fs::exists(d / "Cache" / "Saved.DAT"));
    // Must land on the Saved.DAT made above. Without the case match a third file would appear
    // beside Level.w7l and the count below would be 3.
    fd = HostOpenWriteTruncate("CACHE\\saved.dat");
    ASSERT_GE(fd, 0);
    HostClose(fd);
    int files = 0;
    for (const auto& e : fs::directory_iterator(d / "Cache")) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
    // A folder is never opened as a file.
    EXPECT_LT(HostOpenRead("cache"), 0);
    // The working directory belongs to the whole process, so it is put back for whatever test runs
    // next.
    ASSERT_EQ(chdir(old_cwd), 0);
}

} // namespace
