// The layout a program runs in and the folder of each kind of file.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/host.h"
#include "host/host_menu.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Clears what an earlier run left under the same name, so each test needs a name of its own to
// keep its tree apart.
fs::path Fresh(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("pell2_folders_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

// Sets or clears environment variables for one test and puts them back.
class Environment {
public:
    // The first call for a name records the value found before the test, nullopt standing for
    // unset. Later calls leave that record alone, so a variable changed several times in a loop
    // still returns to its original state. A null value clears the variable.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early. The layout is
    // reset last, once the variables hold their old values again.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        HostResetFolderLayout(nullptr);
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(HostFolderLayout, ChosenFromWhereTheProgramAndItsDataLie) {
    const fs::path root = Fresh("layouts");
    // A build folder: program and data together, writable.
    Touch(root / "build" / "Data.w7d");
    // An installed prefix: bin/ and share/pell2 with the data.
    fs::create_directories(root / "prefix" / "bin");
    Touch(root / "prefix" / "share" / "pell2" / "Data.w7d");
    // A program with its data nowhere.
    fs::create_directories(root / "bare" / "bin");
    // share/pell2 without the data library is no data folder.
    fs::create_directories(root / "empty" / "bin");
    fs::create_directories(root / "empty" / "share" / "pell2");

    // The build row expects no data folder although Data.w7d lies there: the data field is filled
    // for an installed layout and stays empty otherwise.
    const struct {
        const char* program;
        bool installed;
        const char* data; // relative to root; "" none
    } kCases[] = {
        {"build", false, ""},
        {"prefix/bin", true, "prefix/share/pell2"},
        {"bare/bin", false, ""},
        {"empty/bin", false, ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.program);
        const HostFolderLayout layout = HostChooseFolderLayout((root / c.program).string());
        EXPECT_EQ(layout.installed, c.installed);
        EXPECT_EQ(layout.program, (root / c.program).string());
        // The data folder is compared in canonical form, the program folder just as it was passed
        // in. An empty entry has to skip canonical, which would turn root / "" into root itself.
        EXPECT_EQ(layout.data, *c.data ? fs::canonical(root / c.data).string() : "");
    }

    // A copy of the build folder the player may not write is played as installed, from where it lies.
    fs::permissions(root / "build", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root may write in spite of the missing permission bits, so the case is tried only when the
    // folder really refuses writing.
    if (access((root / "build").c_str(), W_OK) != 0) {
        const HostFolderLayout layout = HostChooseFolderLayout((root / "build").string());
        EXPECT_TRUE(layout.installed);
        EXPECT_EQ(layout.data, (root / "build").string());
    }
    // Deleting Data.w7d needs a writable folder, so without this the next run's Fresh could not
    // clear the tree.
    fs::permissions(root / "build", fs::perms::owner_all);
}

TEST(HostFolders, InstalledThePlayersFilesGoToTheXdgFolders) {
    const fs::path root = Fresh("xdg");
    fs::create_directories(root / "prefix" / "bin");
    Touch(root / "prefix" / "share" / "pell2" / "Data.w7d");
    Environment env;
    // This folder does not exist yet, which lets the test see below whether looking up a path
    // creates anything.
    env.Set("HOME", (root / "home").c_str());
    HostResetFolderLayout((root / "prefix" / "bin").c_str());
    ASSERT_TRUE(HostInstalledLayout());

    const std::string home = (root / "home").string();
    const std::string data = fs::canonical(root / "prefix" / "share" / "pell2").string();
    const struct {
        FileKind kind;
        const char* variable;
        std::string unset; // the folder when the variable is unset
    } kKinds[] = {
        {kSettingsFiles, "XDG_CONFIG_HOME", home + "/.config/pell2"},
        {kServerListFiles, "XDG_CONFIG_HOME", home + "/.config/pell2"},
        {kSaveGameFiles, "XDG_DATA_HOME", home + "/.local/share/pell2"},
        {kHighScoreFiles, "XDG_DATA_HOME", home + "/.local/share/pell2"},
        {kMacroFiles, "XDG_DATA_HOME", home + "/.local/share/pell2"},
        {kScreenshotFiles, "XDG_DATA_HOME", home + "/.local/share/pell2"},
        {kCacheFiles, "XDG_CACHE_HOME", home + "/.cache/pell2"},
        {kLogFiles, "XDG_STATE_HOME", home + "/.local/state/pell2"},
    };
    for (const auto& k : kKinds) {
        SCOPED_TRACE(k.variable);
        // Three states are tried for each kind: unset gives the default under HOME, a relative
        // value counts as unset, and an absolute one becomes the base, so /elsewhere gives
        // /elsewhere/pell2. The layout is not reset in between, so each lookup has to follow the
        // variable's current value.
        env.Set(k.variable, nullptr);
        EXPECT_EQ(FolderOf(k.kind), k.unset);
        env.Set(k.variable, "relative/is/ignored");
        EXPECT_EQ(FolderOf(k.kind), k.unset);
        env.Set(k.variable, "/elsewhere");
        EXPECT_EQ(FolderOf(k.kind), "/elsewhere/pell2");
        EXPECT_EQ(FilePathOf(k.kind, "NAME"), "/elsewhere/pell2/NAME");
        // Left at /elsewhere, the config and data variables would redirect the settings folder and
        // the save path checked after the loop.
        env.Set(k.variable, nullptr);
    }
    EXPECT_EQ(FolderOf(kDataFiles), data);
    EXPECT_EQ(HostSettingsFolder(), home + "/.config/pell2");

    // Nothing is made until a file is written; then the folder and its missing parents, owner-only.
    EXPECT_FALSE(fs::exists(root / "home"));
    // The true argument asks for the folders to be made; the lookups above go without it and leave
    // no trace. Only the save folder's chain appears, so .config is still absent at the end.
    const std::string save = FilePathOf(kSaveGameFiles, "SAVEGAME.000", true);
    EXPECT_EQ(save, home + "/.local/share/pell2/SAVEGAME.000");
    for (const char* made : {"home", "home/.local", "home/.local/share", "home/.local/share/pell2"}) {
        struct stat st;
        ASSERT_EQ(stat((root / made).c_str(), &st), 0) << made;
        // The mask drops the file type bits from st_mode and leaves the permissions, of which only
        // the owner's three may be set.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
    }
    EXPECT_FALSE(fs::exists(root / "home" / ".config"));
}

TEST(HostFolders, InABuildFolderEverythingStaysInTheWorkingFolder) {
    const fs::path root = Fresh("build");
    Touch(root / "Data.w7d");
    Environment env;
    env.Set("XDG_DATA_HOME", "/elsewhere");
    env.Set("XDG_CONFIG_HOME", (root / "config").c_str());
    HostResetFolderLayout(root.c_str());
    ASSERT_FALSE(HostInstalledLayout());
    for (FileKind kind : {kDataFiles, kSettingsFiles, kServerListFiles, kSaveGameFiles, kHighScoreFiles, kMacroFiles,
                          kScreenshotFiles, kLogFiles}) {
        // An empty folder stands for the working folder, and the file name then comes back bare,
        // with no slash in front. XDG_DATA_HOME is set above to show that it has no effect here.
        EXPECT_EQ(FolderOf(kind), "") << int(kind);
        EXPECT_EQ(FilePathOf(kind, "NAME"), "NAME") << int(kind);
    }
    EXPECT_EQ(FolderOf(kCacheFiles), "cache");
    // The settings store keeps to the XDG config folder in both layouts.
    EXPECT_EQ(HostSettingsFolder(), (root / "config" / "pell2").string());
}

// The Help menu's README: installed, the one in the prefix's documentation
// folder; in a build folder, the copy beside the program.
TEST(HostFolders, TheReadmeIsTheOneThatCameWithTheGame) {
    const fs::path root = Fresh("readme");
    fs::create_directories(root / "prefix" / "bin");
    Touch(root / "prefix" / "share" / "pell2" / "Data.w7d");
    Touch(root / "prefix" / "share" / "doc" / "pell2" / "README.md");
    Touch(root / "build" / "Data.w7d");
    // No variable is set in this test; the object is here for its destructor, which resets the
    // layout.
    Environment env;
    HostResetFolderLayout((root / "prefix" / "bin").c_str());
    ASSERT_TRUE(HostInstalledLayout());
    EXPECT_EQ(HostReadmePath(), (fs::canonical(root / "prefix" / "share" / "doc" / "pell2") / "README.md").string());
    HostResetFolderLayout((root / "build").c_str());
    ASSERT_FALSE(HostInstalledLayout());
    // No README.md was put in the build folder, so the path is expected whether or not the file
    // exists.
    EXPECT_EQ(HostReadmePath(), (root / "build" / "README.md").string());
}

// The desktop's opener is started without a shell, the target its one
// argument whatever its characters; an opener that is missing, or that gives
// up, is heard of.
TEST(HostOpenDocument, TheOpenerGetsThePathAloneAndItsFailureIsHeard) {
    const fs::path root = Fresh("opener");
    const fs::path bin = root / "bin", empty = root / "empty";
    fs::create_directories(empty);
    Touch(bin / "xdg-open");
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.args\"\nexit \"${PELL2_FAKE_OPENER_EXIT:-0}\"\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // A shell would split this name at the spaces and the semicolon and expand the $(...) part. A
    // count of 1 and an unchanged name show that it arrived whole.
    const fs::path document = root / "a b;$(touch opened-by-a-shell) 'x'.md";
    Touch(document);
    Environment env;
    std::string failed;
    // Failures still queued from earlier are taken out first, so that one reported below belongs
    // to this test.
    while (HostTakeDocumentOpenFailure(&failed)) {
    }
    // Polls up to 500 times, 10 ms apart, so it gives up after about 5 seconds but returns as soon
    // as the condition holds.
    const auto wait_for = [](auto done) {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    for (const char* code : {"0", "3"}) {
        SCOPED_TRACE(std::string("the opener ends with ") + code);
        // The previous round's output would satisfy the wait below at once, before the new opener
        // had run.
        fs::remove(bin / "xdg-open.args");
        env.Set("PATH", bin.c_str());
        env.Set("PELL2_FAKE_OPENER_EXIT", code);
        ASSERT_TRUE(HostOpenDocument(document.c_str()));
        // The script's redirection creates the file before printf fills it, so existence alone is
        // not enough and the size is checked too.
        ASSERT_TRUE(wait_for([&] { return fs::exists(bin / "xdg-open.args") && fs::file_size(bin / "xdg-open.args") > 0; }));
        std::ifstream args(bin / "xdg-open.args");
        std::string count, given;
        std::getline(args, count);
        std::getline(args, given);
        EXPECT_EQ(count, "1");
        EXPECT_EQ(given, document.string());
        // A failure that should not come cannot be waited for, so the opener gets 200 ms to end
        // before the queue is checked.
        if (std::string(code) == "0") {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            EXPECT_FALSE(HostTakeDocumentOpenFailure(&failed));
            continue;
        }
        // The open call has already returned true by now; exit code 3 is learned later and handed
        // over with the document's path.
        EXPECT_TRUE(wait_for([&] { return HostTakeDocumentOpenFailure(&failed); }));
        EXPECT_EQ(failed, document.string());
    }
    EXPECT_FALSE(fs::exists(root / "opened-by-a-shell"));
    EXPECT_FALSE(fs::exists("opened-by-a-shell"));
    // With no xdg-open to be found, the call itself returns false, unlike the opener that starts
    // and then fails.
    env.Set("PATH", empty.c_str());
    EXPECT_FALSE(HostOpenDocument(document.c_str())) << "no opener on the path";
    EXPECT_FALSE(HostOpenDocument((root / "missing.md").c_str()));
}

} // namespace
