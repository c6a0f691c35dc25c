// LoadMusic: the names it opens, the "MUSE" wrapper and its damage, and the
// end of the program for a module the kit refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "host/sound_kit_internal.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/music_fixtures.h"
#include "tests/support/work_folder.h"

namespace {

// The sink set in SetUp is a lambda that captures nothing, so the lines it collects have to live
// outside the fixture.
std::vector<std::string> log_lines;

class MusicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver the environment has already chosen; the dummy one is
        // only the default.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CreateMemoryPoolSized(4u << 20);
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        sound_enabled = 1;
        SndKitUseNullDevice(true);
        f_init_sound();
        // Emptied so that a name kept by an earlier test cannot pass for one set by this test's
        // load.
        current_music_name[0] = 0;
    }
    void TearDown() override {
        // The sound goes down first, while the null device, the sink and the pool it was started
        // with are still in place.
        ShutdownSound();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(false);
        SetSpyLineSink(nullptr);
        DestroyMemoryPool();
    }
    // Made before SetUp and destroyed after TearDown, so a fatal error in either becomes a thrown
    // FatalError that fails the test and lets the binary go on.
    FatalCatcher catcher_;
};

// A module whose name tells which file it came from.
Bytes NamedModule(const std::string& name) {
    // Apart from the name the modules are alike, so the name read back after a load is enough to
    // show whose bytes were taken.
    ModuleSource m = OnePatternModule({{Cell(0, 49, 0)}}, 4, {OneSampleInstrument(SineCycle())});
    m.name = name;
    return ModuleBytes(m);
}

std::string LoadedName() { return Kit().module_loaded ? Kit().module.name : "(none)"; }

TEST_F(MusicFileTest, NamesPickTheWrapperOrThePlainModule) {
    ScopedWorkFolder folder("music_names");
    std::filesystem::create_directories(folder.path() / "dir.x");
    folder.Write("music.w7b", BuildMusicFile(NamedModule("wrapped")));
    folder.Write("tune.am", NamedModule("plain"));
    folder.Write("dir.x/song.am", NamedModule("song"));
    folder.Write("odd.w7b.bak", BuildMusicFile(NamedModule("odd")));
    // The rows run in order and lean on one another: both missing names expect the module "odd"
    // that the row before them loaded. The row dir.x\song has a dot in its folder only, and is
    // found as dir.x/song.am.
    struct Case {
        const char* name;
        bool loaded;
        const char* module; // the module loaded afterwards
        const char* current; // current_music_name afterwards
    } cases[] = {
        {"music", true, "wrapped", "music"},
        {"tune.am", true, "plain", "tune.am"},
        {"MUSIC.W7B", true, "wrapped", "MUSIC.W7B"},
        {"dir.x\\song", true, "song", "dir.x\\song"},
        {"odd.w7b.bak", true, "odd", "odd.w7b.bak"},
        // A missing wrapper keeps the old name; a missing plain file takes its own.
        {"missing", false, "odd", "odd.w7b.bak"},
        {"missing.am", false, "odd", "missing.am"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadMusic(c.name), c.loaded) << c.name;
        EXPECT_EQ(LoadedName(), c.module) << c.name;
        EXPECT_STREQ(current_music_name, c.current) << c.name;
    }
    std::string long_name(70, 'x');
    folder.Write(long_name + ".w7b", BuildMusicFile(NamedModule("long")));
    ASSERT_TRUE(LoadMusic(long_name.c_str()));
    // The file opens by all 70 characters; only the kept name is cut, to its first 62.
    EXPECT_EQ(std::string(current_music_name), long_name.substr(0, 62));
    EXPECT_TRUE(StartMusic());
}

TEST_F(MusicFileTest, DamagedWrappersAreFalseAndQuiet) {
    ScopedWorkFolder folder("music_damaged");
    const Bytes good = BuildMusicFile(NamedModule("good"));
    // Offsets of the header's 32-bit fields; the packed stream begins right after them, at 24.
    const size_t kFileSize = 8, kPacked = 16, kSize = 20;
    struct Case {
        const char* what;
        Bytes file;
    };
    std::vector<Case> cases;
    // Each call starts from a fresh copy of the good file, so a case carries one wrong field and
    // no other damage.
    auto patched = [&](size_t at, uint32_t v) {
        Bytes b = good;
        PutU32(b, at, v);
        return b;
    };
    Bytes sig = good;
    sig[7] ^= 1;
    Bytes garbage = good;
    // Only the bytes from 24 on are replaced, so the header still agrees with the file and the
    // stream alone is at fault.
    for (size_t i = 24; i < garbage.size(); ++i) garbage[i] = static_cast<uint8_t>(i * 7);
    Bytes cut(good.begin(), good.end() - 5);
    // The file size field is made to match the shortened file, otherwise this would repeat the
    // wrong size case. The packed size still counts the five bytes that are gone.
    PutU32(cut, kFileSize, static_cast<uint32_t>(cut.size()));
    // Three of the four little-endian bytes are enough for values below 16 MiB.
    uint32_t size = good[kSize] | good[kSize + 1] << 8 | good[kSize + 2] << 16;
    uint32_t packed = good[kPacked] | good[kPacked + 1] << 8 | good[kPacked + 2] << 16;
    // The sizes one above and one below the true one show that the stream must give exactly what
    // the header says. Deflate yields at most about 1032 bytes for each packed byte, so 2000 times
    // the packed size cannot be real.
    cases = {
        {"shorter than its header", Bytes(good.begin(), good.begin() + 20)},
        {"another signature", sig},
        {"a size that is not the file's", patched(kFileSize, static_cast<uint32_t>(good.size() + 1))},
        {"a stream that does not inflate", garbage},
        {"a stream cut short", cut},
        {"a packed size past the file", patched(kPacked, static_cast<uint32_t>(good.size()))},
        {"a module larger than the stream gives", patched(kSize, size + 1)},
        {"a module smaller than the stream gives", patched(kSize, size - 1)},
        {"no module", patched(kSize, 0)},
        {"a module no stream that size could hold", patched(kSize, packed * 2000)},
    };
    folder.Write("good.w7b", good);
    ASSERT_TRUE(LoadMusic("good"));
    // Measured with the good module already loaded, so an equal figure after a refusal means that
    // module is still held and nothing was added.
    uint32_t free_before = memTotalFree();
    log_lines.clear();
    for (const Case& c : cases) {
        folder.Write("bad.w7b", c.file);
        EXPECT_FALSE(LoadMusic("bad")) << c.what;
        EXPECT_EQ(LoadedName(), "good") << c.what << ": the old module stays";
        EXPECT_STREQ(current_music_name, "good") << c.what;
        EXPECT_EQ(memTotalFree(), free_before) << c.what << ": nothing is left allocated";
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(log_lines.empty()) << log_lines.front();
}

TEST_F(MusicFileTest, AModuleTheKitRefusesEndsTheProgram) {
    ScopedWorkFolder folder("music_refused");
    ModuleSource wide = OnePatternModule({}, 4, {});
    wide.channels = 60;
    Bytes many = Split(ModuleBytes(OnePatternModule({}, 4, {}))).Build();
    many[12 + 8 + 65] = 65;
    Bytes cut = NamedModule("cut");
    // The cut is made before wrapping, so the wrapper around it is whole and the damage is first
    // met in the module itself.
    cut.resize(cut.size() - 3);
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"wide.w7b", BuildMusicFile(ModuleBytes(wide)), "Could not load music - Out of channels"},
        {"many.w7b", BuildMusicFile(many), "Could not load music - Out of channels"},
        {"cut.w7b", BuildMusicFile(cut), "Could not load music - Unsupported format"},
        {"cut.am", cut, "Could not load music - Unsupported format"},
        {"wave.w7b", BuildMusicFile(BuildWaveSample({1, 2}, 22050, 1, 16)),
         "Could not load music - Unsupported format"},
    };
    for (const Case& c : cases) {
        folder.Write(c.name, c.file);
        // CatchFatal sets its own hook and clears fatal_in_progress for each case, so one refusal
        // does not carry over into the next.
        EXPECT_EQ(CatchFatal([&] { LoadMusic(c.name); }), c.message) << c.name;
    }
}

} // namespace
