// The whole demo data set: written twice it is the same, and every file of it
// loads through the game's own readers, with what the game needs of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/event_map.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/cinematics.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/menu_table_guard.h"
#include "tests/support/run_tool.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

namespace fs = std::filesystem;

// Each base name serves twice: with ".w7v" added it must be a file of the set, and after
// "SoundFXList." it must name a cue list in the data library. A film added here needs both.
constexpr const char* kFilms[] = {"Logo", "Intro"};

// The cast to unsigned char matters because tolower is undefined for negative values, which a
// plain char above 127 can be.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// Keyed by bare file name, so two folders at different paths can be compared entry by entry. A
// file that cannot be read fails the test but does not stop the loop.
std::map<std::string, Bytes> ReadFolder(const fs::path& folder) {
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string error;
        Bytes bytes;
        EXPECT_TRUE(ReadFileBytes(entry.path().string(), &bytes, &error)) << error;
        files[entry.path().filename().string()] = std::move(bytes);
    }
    return files;
}

// The suite writes the data set once; each test then makes that folder its working directory, so
// the game's readers find the files by bare name. SetUp builds the memory pool, the sound on a
// null device and the animation library afresh, and TearDown takes them down again. The tests
// share only the folder on disk and must not change it, or the byte comparison with the build's
// set would depend on test order.
class DemoDataSet : public ::testing::Test {
protected:
    // One set for all the tests: written once, by w7tool demo into a folder
    // it makes, and read many times.
    static void SetUpTestSuite() {
        folder_ = new fs::path(fs::path(::testing::TempDir()) / "pell2_demo_data" / "inner");
        // Removes the parent too, so leftovers of an earlier run are gone and the tool has to make
        // both folder levels itself.
        fs::remove_all(folder_->parent_path());
        // Its demos are recorded by runs of the game, whose start installs the
        // menu update callback: left behind, it would grey the menu table
        // whenever a later test opens a window.
        const MenuTableGuard menu_guard;
        const ToolRun run = RunTool({"demo", folder_->string()});
        // The outcome is only stored here; SetUp asserts it, so after a failed write every test
        // fails with the tool's own error text.
        written_ = run.code == 0;
        write_error_ = new std::string(run.err);
    }
    static void TearDownTestSuite() {
        fs::remove_all(folder_->parent_path());
        delete folder_;
        delete write_error_;
    }

    void SetUp() override {
        // Saved before the first assertion because googletest runs TearDown even when SetUp stops
        // early, and TearDown goes back to this path.
        previous_ = fs::current_path();
        ASSERT_TRUE(written_) << *write_error_;
        fs::current_path(*folder_);
        // The last argument 0 leaves a driver already set in the environment alone.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        CreateMemoryPool();
        sound_enabled = 1;
        music_active = sfx_active = 1;
        music_volume = 64;
        sfx_volume = 128;
        mixing_rate = 22050;
        mixing_options = 3;
        safe_mode = 0;
        // Chosen before the sound starts, so that the start already finds the null device.
        SndKitUseNullDevice(true);
        f_init_sound();
        memset(sound_samples, 0, sizeof sound_samples);
        // The game accepts the library its build wrote; here, the one written above.
        Bytes library;
        std::string error;
        ASSERT_TRUE(ReadFileBytes(kAnimLibraryName, &library, &error)) << error;
        // The library must at least hold a whole header before its raw bytes are handed over.
        ASSERT_GE(library.size(), sizeof(AnimLibraryHeader));
        AcceptAnimationLibrary(library.data(), library.size());
    }
    void TearDown() override {
        CloseAnimationLibrary();
        CloseDataLibrary();
        // The pool is missing when SetUp stopped at its first assertion. Otherwise samples,
        // resources and texts are released while the sound and the pool still exist; the pool goes
        // last.
        if (memPoolExists()) {
            for (SndKitSample*& sample : sound_samples)
                if (sample) FreeSample(sample), sample = nullptr;
            ResetGameResources();
            UnloadLanguageFile();
        }
        ShutdownSound();
        SndKitSetFormatReaders(nullptr, nullptr);
        SndKitUseNullDevice(false);
        DestroyMemoryPool();
        safe_mode = 0;
        // Without this the process would be left standing in a folder that TearDownTestSuite
        // deletes, and a later call to current_path() would fail.
        fs::current_path(previous_);
    }

    FatalCatcher catcher_;
    fs::path previous_;
    // Static because googletest makes a new fixture object for each test, while the written set
    // outlives them all.
    static fs::path* folder_;
    static bool written_;
    static std::string* write_error_;
};

fs::path* DemoDataSet::folder_ = nullptr;
bool DemoDataSet::written_ = false;
std::string* DemoDataSet::write_error_ = nullptr;

TEST_F(DemoDataSet, HoldsEveryFileTheGameReadsAndIsTheSameEveryTime) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(*folder_)) names.insert(Lower(entry.path().filename().string()));
    std::vector<std::string> wanted = {kDataLibraryName, kAnimLibraryName, kDemoTilesetFile, kDemoLevelFiles[0],
                                       kDemoLevelFiles[1], kDemoMusicFile, kDemoMenuMusicFile,
                                       kDemoOrderMusicFile};
    for (const char* film : kFilms) wanted.push_back(std::string(film) + ".w7v");
    for (const char* language : language_names) wanted.push_back(std::string(language) + ".W7S");
    for (const std::string& name : wanted) EXPECT_TRUE(names.count(Lower(name))) << name;

    // The build's w7tool wrote the set once before, into data/ beside the
    // game: the same bytes.
    const fs::path build_set = fs::path(PELL2_EXE).parent_path() / "data";
    const auto first = ReadFolder(*folder_), second = ReadFolder(build_set);
    // Equal counts, together with every name of the first being found in the second, mean that
    // neither folder holds an extra file.
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(second.count(name)) << name;
        EXPECT_TRUE(second.at(name) == bytes) << name << " differs between two writes";
    }
    // Without a folder argument the tool must refuse with exit code 2.
    EXPECT_EQ(RunTool({"demo"}).code, 2);
}

TEST_F(DemoDataSet, EveryLibraryResourceLoads) {
    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(kDataLibraryName, &file, &error)) << error;
    std::vector<LibraryListing> listing;
    ASSERT_TRUE(ListDataLibrary(file, &listing, &error)) << error;
    ASSERT_FALSE(listing.empty());
    for (const LibraryListing& entry : listing) {
        SCOPED_TRACE(entry.name);
        // The size listed from the raw file bytes must agree with the one the game's own lookup
        // gives for that name.
        ASSERT_EQ(LibraryResourceSize(entry.name.c_str()), entry.size);
        EXPECT_NE(LoadLibraryResourceAlloc(entry.name.c_str(), 0), nullptr);
        // Freed after each load, so the resources do not pile up in the pool.
        memPoolFree(0);
    }
}

TEST_F(DemoDataSet, EveryAnimationSetLoadsWithItsSamples) {
    // Safe mode checks the whole library's CRC on opening.
    safe_mode = 1;
    uint32_t sets_with_frames = 0, samples = 0;
    for (uint32_t set = 0; set < kAnimSetCount; ++set) {
        SCOPED_TRACE(anim_set_names[set]);
        ResetGameResources();
        // Taken after the reset, so the loop below visits just the frames this set added. A set
        // that adds none is allowed; frames without a picture are skipped.
        const uint32_t frames_before = frames_in_use;
        ASSERT_EQ(ReadAnimationSet(static_cast<int>(set), 0, false), 0);
        for (uint32_t f = frames_before; f < frames_in_use; ++f) {
            if (frame_table[f].image) {
                EXPECT_NE(SpriteImageSize(frame_table[f].image, 1u << 24), 0u) << f;
            }
        }
        if (frames_in_use > frames_before) ++sets_with_frames;
    }
    for (SndKitSample* sample : sound_samples) samples += sample != nullptr;
    EXPECT_GT(sets_with_frames, 0u);
    EXPECT_GT(samples, 0u);
}

TEST_F(DemoDataSet, LevelsLoadWithTheirTilesetTextsAndTune) {
    LoadLanguageFile(0);
    for (const char* level : kDemoLevelFiles) {
        SCOPED_TRACE(level);
        ResetGameResources();
        // Must come first: it fills level_info, from which the tileset and music names below are
        // taken.
        ASSERT_EQ(LoadLevel(level), 0);
        EXPECT_GT(layer_width[kMainLayer], 0u);
        EXPECT_GT(layer_height[kMainLayer], 0u);
        char tileset_name[kLevelNameBufferSize];
        // The precision stops the copy after 32 characters even if the name has no terminating
        // null.
        snprintf(tileset_name, sizeof tileset_name, "%.32s", level_info.tileset);
        ASSERT_EQ(LoadTileset(tileset_name), 0);
        EXPECT_GT(tileset.tile_count, 1u);
        LoadLevelTexts(level);
        char music[kMusicNameSize];
        snprintf(music, sizeof music, "%.32s", level_info.music);
        EXPECT_TRUE(LoadMusic(music)) << music;
    }
}

// The network test arena serves every mode: gems, both exits and a flag base per team.
TEST_F(DemoDataSet, NetworkArenaHoldsGemsExitsAndFlagBases) {
    ResetGameResources();
    ASSERT_EQ(LoadLevel("NETTEST.W7L"), 0);
    std::map<uint32_t, int> found;
    std::set<int32_t> teams;
    for (uint32_t row = 0; row < layer_height[kMainLayer]; ++row) {
        for (uint32_t column = 0; column < layer_width[kMainLayer]; ++column) {
            const uint32_t type = GetEventType(static_cast<int>(column), static_cast<int>(row));
            ++found[type];
            // The count and the team set are checked together: two bases both of team 0 would give
            // a count of 2 but the set {0}, and fail.
            if (type == 244) teams.insert(GetEventParam(static_cast<int>(column), static_cast<int>(row), 0, 1));
        }
    }
    // Indexing the map gives 0 for a type that never occurred, so a missing event fails the
    // expectation.
    for (uint32_t gem = 63; gem <= 66; ++gem) EXPECT_GT(found[gem], 0) << gem;
    EXPECT_GT(found[17], 0);
    EXPECT_GT(found[18], 0);
    EXPECT_EQ(found[244], 2);
    EXPECT_EQ(teams, (std::set<int32_t>{0, 1}));
    EXPECT_GT(found[31], 2) << "starts for every player";
}

// The tunes load as the game loads them (the front end's by their bare
// names) and are heard once they start.
TEST_F(DemoDataSet, TunePlaysAloud) {
    ASSERT_TRUE(f_sound_restart());
    for (const char* tune : {kDemoMusicFile, "MENU", "Order"}) {
        ASSERT_TRUE(LoadMusic(tune)) << tune;
        ASSERT_TRUE(StartMusic()) << tune;
        ApplySoundVolumes();
        // Three seconds of stereo at the 22050 Hz set in SetUp: 132300 values, while the render
        // call counts 66150 pairs.
        std::vector<int16_t> out(2 * 22050 * 3);
        SndKitRender(out.data(), 22050 * 3);
        int32_t loudest = 0;
        // Widened to 32 bits first, since -32768 has no positive counterpart in 16 bits.
        for (int16_t v : out) loudest = std::max(loudest, std::abs(int32_t{v}));
        EXPECT_GT(loudest, 1000) << tune;
    }
}

// Every film decodes to its end; the cue lists the player loads exist, and
// each cue's sound is among the samples of the animation library.
TEST_F(DemoDataSet, FilmsDecodeAndTheirCuesHaveSounds) {
    uint32_t films = 0;
    for (const auto& entry : fs::directory_iterator(".")) {
        if (Lower(entry.path().extension().string()) != ".w7v") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        CinematicReader reader;
        ASSERT_TRUE(reader.Open(name.c_str()));
        EXPECT_GT(reader.header().frame_count, 0u);
        for (uint32_t f = 0; f < reader.header().frame_count; ++f) {
            // Decoding and swapping alternate, one pair for each frame the header counts.
            reader.DecodeFrame();
            reader.SwapFrames();
        }
        ++films;
    }
    // At least the two films of kFilms; the folder may hold more, and those are decoded as well.
    EXPECT_GE(films, 2u);
    for (const char* film : kFilms) {
        SCOPED_TRACE(film);
        const std::string resource = std::string("SoundFXList.") + film;
        const auto* cues = static_cast<const SoundCue*>(LoadLibraryResourceAlloc(resource.c_str(), 12));
        ASSERT_NE(cues, nullptr);
        // Bounds the scan by whole records, so a list lacking its end mark stops at the last one
        // with ended still false and fails below.
        const uint32_t count = LibraryResourceSize(resource.c_str()) / sizeof(SoundCue);
        bool ended = false;
        for (uint32_t i = 0; i < count && !ended; ++i) {
            if (cues[i].frame == -1) {
                ended = true;
                break;
            }
            // Checked before the id indexes sound_samples and sound_id_set.
            ASSERT_LT(cues[i].sound_id, kSoundIdCount);
            // Reads the set that owns the sound only when no sample is there yet, so cues sharing
            // a set do not load it again.
            if (!sound_samples[cues[i].sound_id])
                ReadAnimationSet(static_cast<int>(sound_id_set[cues[i].sound_id]), 12, true);
            EXPECT_NE(sound_samples[cues[i].sound_id], nullptr) << "sound " << cues[i].sound_id;
        }
        EXPECT_TRUE(ended) << "the list ends with frame -1";
        memPoolFree(12);
    }
}

TEST_F(DemoDataSet, EveryLanguageLoads) {
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(language_names[language]);
        LoadLanguageFile(language);
        // Shows that the requested language became the current one. Each pass loads over the one
        // before without unloading; TearDown releases the last.
        EXPECT_EQ(language_index, language);
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) ASSERT_NE(language_strings[i], nullptr) << i;
        LoadLevelTexts(kDemoLevelFiles[0]);
    }
}

} // namespace
