// Episode files and the episode list, the progression rule, the unlock word,
// the custom level list and its window, the difficulty's level swap and the
// shatter transition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/episodes.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"
#include "tools/episode_writer.h"

namespace {

// The sink lambda in SetUp captures nothing, so the spied lines land here at namespace scope.
// SetUp empties the list for each test, and Logged searches it.
std::vector<std::string> log_lines;

// Each picture has its own fill value, 7, 9 or 10, so a reader that mixes up the pictures is
// noticed. The byte counts must match the sizes: 8 x 6 = 48 for the first and 4 x 2 = 8 for the
// second. The third has no size of its own here and is as long as the second.
EpisodeSource SmallEpisode(int32_t position, const std::string& level) {
    EpisodeSource s;
    s.position = position;
    s.first_level = level;
    s.width1 = 8;
    s.height1 = 6;
    s.picture1 = Bytes(48, 7);
    s.width2 = 4;
    s.height2 = 2;
    s.picture2 = Bytes(8, 9);
    s.picture3 = Bytes(8, 10);
    return s;
}

// A failed build is a non-fatal failure, so the calling test goes on with whatever bytes are
// there; the error text says why.
Bytes EpisodeBytes(const EpisodeSource& s) {
    Bytes file;
    std::string error;
    EXPECT_TRUE(BuildEpisodeFile(s, &file, &error)) << error;
    return file;
}

// The header of a level file, all ReadLevelTitle looks at.
Bytes LevelHeader(const char* title, int8_t list_flag = 0, bool valid = true) {
    LevelFileHeader h;
    memset(&h, 0, sizeof h);
    // Copies just the four letters; the signature field gets no terminator from this.
    memcpy(h.signature, valid ? "LEVL" : "JUNK", 4);
    // A non-zero value here keeps a level off the custom list without a log line, as the "hidden"
    // level below shows.
    h.extra[3] = static_cast<uint8_t>(list_flag);
    snprintf(h.title, sizeof h.title, "%s", title);
    h.version.set(kLevelVersion);
    Bytes bytes(sizeof h);
    memcpy(bytes.data(), &h, sizeof h);
    return bytes;
}

class EpisodeTest : public ::testing::Test {
protected:
    // The order matters: the settings folder is redirected before the settings key is closed, so a
    // key left open by an earlier test is not carried into this one, and the memory pool exists
    // before the episode list is touched.
    void SetUp() override {
        folder_ = std::make_unique<ScopedWorkFolder>(
            std::string("episodes_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        const char* old = getenv("XDG_CONFIG_HOME");
        // Remembers whether the variable was set at all, so that TearDown can tell an empty value
        // from an absent one.
        had_config_ = old != nullptr;
        // The text is copied because the pointer from getenv may no longer hold it after the
        // setenv below.
        if (old) old_config_ = old;
        setenv("XDG_CONFIG_HOME", (folder_->path() / "config").c_str(), 1);
        CloseSettingsKey();
        // Only a pool created here is destroyed in TearDown; one that already existed is left for
        // its owner.
        own_pool_ = !memPoolExists();
        if (own_pool_) CreateMemoryPool();
        FreeEpisodeList();
        safe_mode = 0;
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    }
    // Undoes SetUp. The episode list is freed while the pool still exists, and the pool goes last.
    void TearDown() override {
        SetSpyLineSink(nullptr);
        FreeEpisodeList();
        CloseSettingsKey();
        safe_mode = 0;
        if (had_config_) setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        folder_.reset();
        if (own_pool_) DestroyMemoryPool();
    }
    void Write(const std::string& name, const Bytes& bytes) { folder_->Write(name, bytes); }
    // Matches a part of a line, so a test need not know what else the line holds.
    static bool Logged(const std::string& part) {
        return std::any_of(log_lines.begin(), log_lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    std::unique_ptr<ScopedWorkFolder> folder_;
    bool had_config_ = false;
    std::string old_config_;
    bool own_pool_ = false;
};

// --- Reading ----------------------------------------------------------------------------------

TEST_F(EpisodeTest, DamagedFilesAreLeftOutAndNeverEndTheProgram) {
    const Bytes good = EpisodeBytes(SmallEpisode(5, "LEVEL1.W7L"));
    // Gives a copy of the good file with four bytes replaced at a byte offset, so each case
    // differs from a readable file in a single value.
    auto with = [&](size_t at, uint32_t value) {
        Bytes b = good;
        memcpy(b.data() + at, &value, 4);
        return b;
    };
    // The file starts with a four-byte header size, followed by the header and then the pictures,
    // each as a four-byte packed length and its zlib stream. The offsets below walk that chain,
    // since each picture's place depends on the packed length before it.
    const size_t header = 4;
    const size_t picture1 = header + sizeof(EpisodeFileHeader);
    uint32_t packed1;
    // The lengths lie at arbitrary byte offsets, so they are copied out rather than read through a
    // cast pointer.
    memcpy(&packed1, good.data() + picture1, 4);
    const size_t picture2 = picture1 + 4 + packed1;
    uint32_t packed2;
    memcpy(&packed2, good.data() + picture2, 4);
    const size_t picture3 = picture2 + 4 + packed2;
    Bytes bad_stream = good;
    bad_stream[picture3 + 4] ^= 0xFF; // the third picture's zlib header
    // Result 0 means the episode was added to the list, -2 that the file was rejected, and -1,
    // checked after the loop, that there is no such file. The last cut, at picture2 + 2, leaves
    // two of the four length bytes.
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t result;
    } cases[] = {
        {"sound", good, 0},
        {"header size 203", with(0, 203), -2},
        {"header size 205", with(0, 205), -2},
        {"width1 641", with(header + offsetof(EpisodeFileHeader, width1), 641), -2},
        {"height1 481", with(header + offsetof(EpisodeFileHeader, height1), 481), -2},
        {"width2 0", with(header + offsetof(EpisodeFileHeader, width2), 0), -2},
        {"sizes whose product wraps", with(header + offsetof(EpisodeFileHeader, width1), 0x10000001), -2},
        {"packed length past the end", with(picture2, 0x7FFFFFF0), -2},
        {"bad zlib stream", bad_stream, -2},
        {"cut in the header", Bytes(good.begin(), good.begin() + 100), -2},
        {"cut in a picture", Bytes(good.begin(), good.end() - 3), -2},
        {"cut in the next picture's length", Bytes(good.begin(), good.begin() + picture2 + 2), -2},
    };
    for (const Case& c : cases) {
        Write("case.w7e", c.bytes);
        // Empties the list so that an episode read in this round is found at index 0.
        FreeEpisodeList();
        EXPECT_EQ(ReadEpisodeFile("case.w7e"), c.result) << c.what;
        if (c.result == 0) {
            const Episode& e = *episode_list[0];
            EXPECT_EQ(e.position, 5);
            EXPECT_STREQ(e.first_level, "LEVEL1.W7L");
            // Index 47 is the last of the 8 x 6 bytes, and index 7 below the last of 4 x 2, so the
            // pictures must have been unpacked to their ends.
            EXPECT_EQ(e.picture1[47], 7);
            EXPECT_EQ(e.picture2[7], 9);
            EXPECT_EQ(e.picture3[0], 10);
        }
    }
    EXPECT_EQ(ReadEpisodeFile("missing.w7e"), -1);
}

TEST_F(EpisodeTest, AnUnterminatedLevelNameEndsAtTheFieldsLastByte) {
    Bytes file = EpisodeBytes(SmallEpisode(1, "X"));
    // Fills 32 bytes of the name field, starting past the four-byte header size, so no terminator
    // is left in it. The reader has to put one in the last byte, which leaves 31 letters.
    memset(file.data() + 4 + offsetof(EpisodeFileHeader, first_level), 'A', 32);
    Write("long.w7e", file);
    ASSERT_EQ(ReadEpisodeFile("long.w7e"), 0);
    EXPECT_EQ(std::string(episode_list[0]->first_level), std::string(31, 'A'));
}

TEST_F(EpisodeTest, TheListIsSortedStablyAndTakesItsFlagsFromTheStore) {
    // Found in name order: a, b, c, d, and a damaged one left out.
    Write("a.w7e", EpisodeBytes(SmallEpisode(20, "A")));
    Write("b.w7e", EpisodeBytes(SmallEpisode(10, "B")));
    // The upper-case extension checks that the search for episode files ignores case.
    Write("c.W7E", EpisodeBytes(SmallEpisode(20, "C")));
    Write("d.w7e", EpisodeBytes(SmallEpisode(10, "D")));
    Write("e.w7e", Bytes(12, 0));
    // The keys are places in the sorted list, not in the order found. Positions 20, 10, 20, 10
    // sort to B, D, A, C with equal ones kept in found order, so "1" marks D and "3" marks C.
    WriteRegistryInt("System", "1", 1);
    WriteRegistryInt("System", "3", 1);
    LoadEpisodeList();
    ASSERT_EQ(episode_count, 4);
    const char* expected[] = {"B", "D", "A", "C"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(episode_list[i]->first_level, expected[i]) << i;
        EXPECT_EQ(episode_list[i]->completed, i == 1 || i == 3 ? 1 : 0) << i;
    }
}

TEST_F(EpisodeTest, NoReadableEpisodeIsTheFatalEnd) {
    // The message, then the installation advice once.
    const std::string expected = "No Episodes could be found.\n\nMake sure Pell Hobblefoot 2 has been installed "
                                 "correctly and retry. If the problem persists, please reinstall Pell Hobblefoot 2.";
    EXPECT_EQ(CatchFatal([] { LoadEpisodeList(); }), expected);
    // A folder whose only episode file is unreadable must end the same way as an empty one.
    Write("bad.w7e", Bytes(40, 1));
    EXPECT_EQ(CatchFatal([] { LoadEpisodeList(); }), expected);
}

// --- Progression and the unlock word -------------------------------------------------------------

TEST_F(EpisodeTest, ProgressionRule) {
    struct Entry {
        const char* level;
        int32_t playable, completed;
    };
    // As the cases show, a playable episode opens if it is the first, if it is completed itself,
    // or if the one before it is both playable and completed. An episode that is not playable
    // stays shut even when completed, unless its name holds SHARE or HOME; XSHAREX shows that the
    // word may stand inside the name.
    struct Case {
        std::vector<Entry> list;
        std::vector<bool> choosable;
    } cases[] = {
        // "0" to "2" completed: the fourth opens.
        {{{"E1", 1, 1}, {"E2", 1, 1}, {"E3", 1, 1}, {"E4", 1, 0}, {"E5", 1, 0}}, {true, true, true, true, false}},
        // "2" missing: place 3 stays shut, 0 to 2 open.
        {{{"E1", 1, 1}, {"E2", 1, 1}, {"E3", 1, 0}, {"E4", 1, 0}}, {true, true, true, false}},
        // The one before completed but not playable.
        {{{"E1", 0, 1}, {"E2", 1, 0}}, {false, false}},
        // Not playable: only SHARE and HOME open.
        {{{"XSHAREX", 0, 0}, {"HOME", 0, 0}, {"E3", 0, 1}}, {true, true, false}},
        // Completed opens a playable one anywhere.
        {{{"E1", 1, 0}, {"E2", 1, 0}, {"E3", 1, 1}}, {true, false, true}},
    };
    // Stands in for loaded episodes; the longest list above has five entries.
    Episode store[8] = {};
    for (const Case& c : cases) {
        episode_count = static_cast<int32_t>(c.list.size());
        for (size_t i = 0; i < c.list.size(); ++i) {
            store[i] = Episode{};
            snprintf(store[i].first_level, sizeof store[i].first_level, "%s", c.list[i].level);
            store[i].playable = c.list[i].playable;
            store[i].completed = c.list[i].completed;
            episode_list[i] = &store[i];
        }
        // Asks only after the whole list is in place, because the answer for one entry depends on
        // the entry before it.
        for (size_t i = 0; i < c.list.size(); ++i)
            EXPECT_EQ(EpisodeCanBeChosen(static_cast<int32_t>(i)), c.choosable[i]) << c.list[i].level;
    }
    // The entries point into the local store, so they must be gone before TearDown calls
    // FreeEpisodeList, which would otherwise be handed stack memory.
    for (Episode*& e : episode_list) e = nullptr;
    episode_count = 0;
}

TEST(EpisodeUnlockWord, FiveLettersOpenASixthWaitsForBackspace) {
    // Room for the five letters and a terminator; the zeros make it an empty word.
    char word[6] = {};
    std::string typed = kEpisodeUnlockWord;
    for (size_t i = 0; i < typed.size(); ++i)
        EXPECT_EQ(TypeUnlockLetter(word, static_cast<uint8_t>(typed[i])), i + 1 == typed.size());
    // The typing runs first, then the word is compared. Either answer to a sixth letter is
    // accepted here, as long as the word is unchanged; the next check confirms that the letter was
    // not stored.
    EXPECT_FALSE(TypeUnlockLetter(word, 'x') && std::string(word) != kEpisodeUnlockWord);
    EXPECT_STREQ(word, kEpisodeUnlockWord);
    // Character 8 is Backspace: it takes off the last letter, so the word is incomplete until that
    // letter is typed again.
    EXPECT_FALSE(TypeUnlockLetter(word, 8));
    EXPECT_TRUE(TypeUnlockLetter(word, static_cast<uint8_t>(typed.back())));
    // Capitals and digits are not letters of the word.
    char other[6] = {};
    TypeUnlockLetter(other, 'H');
    TypeUnlockLetter(other, '1');
    EXPECT_STREQ(other, "");
}

// --- Finishing an episode ----------------------------------------------------------------------

TEST_F(EpisodeTest, FinishingWritesTheFlagUnlessSafeAndTheLastEpisodeEndsTheGame) {
    Write("only.w7e", EpisodeBytes(SmallEpisode(1, "ONLY.W7L")));
    // Safe mode comes first because the normal round writes the flag, and it would still be in the
    // store when the safe round expects 0. The loop also leaves safe mode off for the custom level
    // check below.
    for (int safe : {1, 0}) {
        safe_mode = static_cast<uint8_t>(safe);
        episode_index = 0;
        log_lines.clear();
        // Starts from a different code, so the 7 expected below must have been set by
        // FinishEpisode.
        level_exit_code = 6;
        snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "ENDX");
        FinishEpisode();
        EXPECT_EQ(level_exit_code, 7);
        EXPECT_TRUE(Logged("Final episode-level doesn't have correct ending!"));
        // The key is the place of the finished episode, 0, not of the one that would follow.
        EXPECT_EQ(ReadRegistryInt("System", "0", 0), safe ? 0 : 1) << "safe " << safe;
        // FinishEpisode loads the list for itself and must release it before returning.
        EXPECT_EQ(episode_count, 0);
    }
    // A custom level game: code 7 at once, the list never read.
    episode_index = kCustomLevelEpisode;
    level_exit_code = 6;
    FinishEpisode();
    EXPECT_EQ(level_exit_code, 7);
    // The completion flag is written for custom levels too, under their special index as a decimal
    // key.
    EXPECT_EQ(ReadRegistryInt("System", "47806", 0), 1);
    episode_index = 0;
}

// --- Custom levels --------------------------------------------------------------------------------

TEST_F(EpisodeTest, CustomLevelsAreListedSortedWithinTheirLimits) {
    std::vector<CustomLevelRecord> records(kMaxCustomLevels);
    // The scan writes into this borrowed storage, so the vector must outlive it and the pointer is
    // cleared at the end of the test.
    custom_levels = records.data();
    // Names of 62 characters are listed, 63 are not (66 and 67 with ".w7l").
    const std::string longest(62, 'z'), too_long(63, 'y');
    Write(longest + ".w7l", LevelHeader("Longest"));
    Write(too_long + ".w7l", LevelHeader("Too long"));
    // Plain byte order would put the capital B before the small a; the expected order, alpha then
    // Beta, shows that sorting ignores case.
    Write("Beta.W7L", LevelHeader("Second"));
    Write("alpha.w7l", LevelHeader("First"));
    Write("hidden.w7l", LevelHeader("Hidden", 1));
    Write("broken.w7l", LevelHeader("Broken", 0, false));
    Write("Demo1.txt", LevelHeader("Not a level name"));
    EXPECT_EQ(ScanCustomLevels(), 3);
    EXPECT_STREQ(records[0].name, "alpha");
    EXPECT_STREQ(records[0].title, "First");
    EXPECT_STREQ(records[1].name, "Beta");
    EXPECT_EQ(std::string(records[2].name), longest);
    // A wrong signature is reported to the player's log, whereas a level hidden by its flag is
    // left out silently.
    EXPECT_TRUE(Logged("Error in userlevel broken.w7l, please try resaving with TDX"));
    EXPECT_FALSE(Logged("hidden"));
    custom_levels = nullptr;
}

TEST_F(EpisodeTest, The257thCustomLevelIsNotListed) {
    std::vector<CustomLevelRecord> records(kMaxCustomLevels);
    custom_levels = records.data();
    const Bytes header = LevelHeader("Many");
    // Writes u000 to u256, one file more than fits. The three-digit numbers make name order equal
    // number order, so u255 is the last one kept.
    for (int i = 0; i < kMaxCustomLevels + 1; ++i) {
        char name[32];
        snprintf(name, sizeof name, "u%03d.w7l", i);
        Write(name, header);
    }
    EXPECT_EQ(ScanCustomLevels(), kMaxCustomLevels);
    EXPECT_STREQ(records[kMaxCustomLevels - 1].name, "u255");
    custom_levels = nullptr;
}

TEST(CustomListWindow, PagingKeysAndTheEightLineWindow) {
    // Key 0 is none of the paging keys, so with it only the vertical step moves the cursor.
    constexpr uint32_t kUp = 0, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
    struct Case {
        int32_t count;
        CustomListWindow before;
        uint32_t key;
        int32_t vertical;
        CustomListWindow after;
    } cases[] = {
        {20, {0, 0}, kUp, 1, {1, 0}},
        {20, {7, 0}, kUp, 1, {8, 8}},       // past the last line: the window jumps a page
        {20, {8, 8}, kUp, -1, {7, 0}},      // above the top: the previous page
        {20, {0, 0}, kPageDown, 0, {8, 8}},
        {20, {19, 12}, kPageDown, 0, {19, 12}}, // Page Down on the last entry keeps it
        {20, {19, 12}, kPageUp, 0, {11, 4}},
        {20, {3, 0}, kPageUp, 0, {0, 0}},
        {20, {5, 0}, kEnd, 0, {19, 12}},    // End shows the last eight
        {20, {19, 12}, kHome, 0, {0, 0}},
        {5, {0, 0}, kEnd, 0, {4, 0}},       // a short list keeps its top
        {0, {0, 0}, kPageDown, 0, {0, 0}},
        {0, {0, 0}, kEnd, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        CustomListWindow w = c.before;
        StepCustomListWindow(&w, c.count, c.key, c.vertical);
        EXPECT_EQ(w.cursor, c.after.cursor) << c.count << " " << c.before.cursor << " key " << c.key;
        EXPECT_EQ(w.top, c.after.top) << c.count << " " << c.before.cursor << " key " << c.key;
    }
}

// --- Difficulty ------------------------------------------------------------------------------------

TEST(DifficultySwap, EasyOnTheFirstCastleLevelTakesTheTrainingLevel) {
    // The whole file name must match apart from case: "castle1" without its extension is left
    // alone, as are the other difficulties and other levels.
    struct Case {
        const char* level;
        int32_t difficulty;
        const char* after;
    } cases[] = {
        {"castle1.w7l", 0, "TRAINER.W7L"}, {"CASTLE1.W7L", 0, "TRAINER.W7L"}, {"CaStLe1.W7l", 0, "TRAINER.W7L"},
        {"castle1.w7l", 1, "castle1.w7l"}, {"castle1.w7l", 2, "castle1.w7l"}, {"castle2.w7l", 0, "castle2.w7l"},
        {"castle1", 0, "castle1"},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, because the swap overwrites the name in place.
        snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s", c.level);
        level_state.difficulty = c.difficulty;
        ApplyDifficultyLevelSwap();
        EXPECT_STREQ(level_state.current_level_file, c.after) << c.level << " " << c.difficulty;
    }
}

TEST(CharacterSlide, FramesAlongTheSlide) {
    // Right then select at once still gives Rusk; the slide moves one a tick.
    EXPECT_EQ(StepCharacterSlide(0, 54), 0);
    // Character 85 draws the slide up towards 45 and character 54 down towards 0; at its own end
    // the slide stays put.
    EXPECT_EQ(StepCharacterSlide(0, 85), 1);
    EXPECT_EQ(StepCharacterSlide(45, 85), 45);
    EXPECT_EQ(StepCharacterSlide(45, 54), 44);
    // The portrait frame is the slide divided by five, rounded down: 31 gives 6, 35 gives 7 and 49
    // gives 9. The plate also depends on the character: at slide 0 it is 0 for 54 but 1 for 85,
    // and for 85 it has reached 3 by slide 3, while for 54 it is still 1 at slide 35.
    const struct {
        int32_t s, character, portrait, plate;
    } cases[] = {{0, 54, 0, 0},   {31, 54, 6, 0},  {35, 54, 7, 1}, {45, 54, 9, 3}, {0, 85, 0, 1},
                 {1, 85, 0, 2},   {3, 85, 0, 3},   {45, 85, 9, 3}, {34, 54, 6, 1}, {49, 85, 9, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(CharacterPortraitFrame(c.s), c.portrait) << c.s;
        EXPECT_EQ(CharacterPlateFrame(c.s, c.character), c.plate) << c.s << " " << c.character;
    }
}

// --- Shatter transition ----------------------------------------------------------------------------

class ShatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_target_ = render_target;
        saved_bpp_ = bits_per_pixel;
        // Zero marks a pixel that was never drawn; the fill values of the pictures below are 10,
        // 11 and 12, so drawn pixels differ from it.
        frame_.assign(640 * 480, 0);
        render_target = RenderTarget{};
        render_target.pixels = frame_.data();
        render_target.pitch = 640;
        render_target.wSrc = 640;
        render_target.hSrc = 480;
        bits_per_pixel = 8;
        mesh_.resize(kShatterSlots);
        animated_.resize(kShatterSlots);
        for (int d = 0; d < 3; ++d) {
            pictures_[d].assign(65536, static_cast<uint8_t>(10 + d));
            difficulty_pictures[d] = pictures_[d].data();
        }
        // These globals point into the vectors' storage, so the vectors must not be resized while
        // a test runs.
        shatter_mesh = mesh_.data();
        shatter_triangles = animated_.data();
        // A constant seed makes the choice of partners repeatable from one start to the next.
        shatter_seed_source = [] { return 12345u; };
        shatter_target = 0;
        // No picture counts as shown yet, so the first StepPictureShatter call starts a
        // transition, with picture 0 as the one it leaves.
        shatter_shown = -1;
        SeedRandom(7);
        BuildPictureMesh();
    }
    void TearDown() override {
        render_target = saved_target_;
        bits_per_pixel = saved_bpp_;
        // The globals must not keep pointing into members that are destroyed with the fixture.
        shatter_mesh = shatter_triangles = nullptr;
        for (auto& p : difficulty_pictures) p = nullptr;
        shatter_seed_source = [] { return 1u; };
        shatter_target = 0;
        shatter_shown = -1;
    }
    // Twice the signed area of the triangle's home offsets: its orientation.
    static int64_t Orientation(const ShatterTriangle& t) {
        // Each product is widened to 64 bits and divided by 65536 to stay in 16.16 fixed point.
        // Offsets of (0,0), (10,0) and (0,10) pixels give 655360 * 655360 / 65536 = 6553600, which
        // is 100 pixels. Swapping two corners flips the sign, and the tests use only the sign.
        const ShatterVertex* v = t.vertex;
        return int64_t(v[1].offset_x - v[0].offset_x) * (v[2].offset_y - v[0].offset_y) / 65536 -
               int64_t(v[2].offset_x - v[0].offset_x) * (v[1].offset_y - v[0].offset_y) / 65536;
    }

    RenderTarget saved_target_{};
    int32_t saved_bpp_ = 8;
    std::vector<uint8_t> frame_;
    // The first holds the triangles at home and serves as the reference; the second holds the
    // moving copies that each start overwrites.
    std::vector<ShatterTriangle> mesh_, animated_;
    std::vector<uint8_t> pictures_[3];
};

TEST_F(ShatterTest, TheMeshCoversThePictureAndPartnersKeepTheirOrientation) {
    // Still at home: the picture is drawn whole, no pixel of the mesh's area missed.
    for (int k = 0; k < kShatterTriangles; ++k) {
        ShatterTriangle t = mesh_[k];
        t.texture = difficulty_pictures[0];
        DrawTexturedTriangle(&t);
    }
    // Layout x 149..293 (x 1.0 on 640; the row ends are slanted), y 125..318 (x 1.2 on 400 -> 480).
    int holes = 0;
    // Samples an inner block of 200 rows by 105 columns. The rows 125 to 318 scale by 1.2 to about
    // 150 to 381, and the columns stay clear of the slanted ends.
    for (int y = 160; y < 360; ++y)
        for (int x = 170; x < 275; ++x) holes += frame_[y * 640 + x] == 0;
    EXPECT_EQ(holes, 0);
    StartPictureShatter(2);
    // With every partner in range and none taken twice, the partners form a permutation, so each
    // place is filled by exactly one triangle when the transition ends.
    std::vector<bool> taken(kShatterTriangles, false);
    for (int k = 0; k < kShatterTriangles; ++k) {
        const ShatterTriangle& t = animated_[k];
        ASSERT_GE(t.partner, 0);
        ASSERT_LT(t.partner, kShatterTriangles);
        EXPECT_FALSE(taken[t.partner]) << k;
        taken[t.partner] = true;
        EXPECT_EQ(t.partner & 1, k & 1) << k;
        // A triangle turns and moves but is not mirrored, so it can only fit a place with the same
        // winding.
        EXPECT_EQ(Orientation(mesh_[t.partner]) > 0, Orientation(mesh_[k]) > 0) << k;
        EXPECT_GE(t.total_steps, 15);
        EXPECT_LE(t.total_steps, 22);
        // The picture being left comes from shatter_target, which is 0 here; the argument gives
        // the next one.
        EXPECT_EQ(t.texture, difficulty_pictures[0]);
        EXPECT_EQ(t.next_texture, difficulty_pictures[2]);
    }
    EXPECT_EQ(animated_[0].partner, 0);
    // The same seed gives the same partners.
    std::vector<int32_t> first;
    for (int k = 0; k < kShatterTriangles; ++k) first.push_back(animated_[k].partner);
    // The start above moved the target to 2, so it is put back for the second start to begin from
    // the same state.
    shatter_target = 0;
    StartPictureShatter(2);
    for (int k = 0; k < kShatterTriangles; ++k) EXPECT_EQ(animated_[k].partner, first[k]);
}

TEST_F(ShatterTest, ATransitionEndsOnThePartnersPlacesWithTheNextPicture) {
    StepPictureShatter(1);
    // With the call above this makes 26 steps, more than the longest transition of 22, so every
    // triangle has arrived and the extra calls must not move it on.
    for (int frame = 0; frame < 25; ++frame) StepPictureShatter(1);
    for (int k = 0; k < kShatterTriangles; ++k) {
        const ShatterTriangle& t = animated_[k];
        const ShatterTriangle& home = mesh_[t.partner];
        EXPECT_EQ(t.steps_done, t.total_steps);
        EXPECT_EQ(t.angle, 0);
        EXPECT_EQ(t.texture, difficulty_pictures[1]);
        // Within the rounding of the steps.
        EXPECT_LE(std::abs(t.centre_x - home.centre_x), t.total_steps) << k;
        EXPECT_LE(std::abs(t.centre_y - home.centre_y), t.total_steps) << k;
        // The triangle also takes over its partner's texture coordinates; otherwise the pieces
        // would show the wrong parts of the new picture.
        for (int v = 0; v < 3; ++v) EXPECT_EQ(t.vertex[v].u, home.vertex[v].u);
    }
}

TEST_F(ShatterTest, ASecondChangeRestartsFromHomeWithThePictureChosenFirst) {
    StepPictureShatter(1); // from easy (the first time) to medium
    for (int frame = 0; frame < 5; ++frame) StepPictureShatter(1);
    StepPictureShatter(2); // within 20 frames
    for (int k = 0; k < kShatterTriangles; ++k) {
        const ShatterTriangle& t = animated_[k];
        // The call that notices the change both restarts the transition and takes its first step,
        // so the triangle lies one step from its own home and not from where it had flown to.
        EXPECT_EQ(t.steps_done, 1);
        EXPECT_EQ(t.centre_x, mesh_[k].centre_x + t.step_x) << k;
        EXPECT_EQ(t.centre_y, mesh_[k].centre_y + t.step_y) << k;
        // The unfinished transition to picture 1 counts as done: the new one leaves from 1, not
        // from 0.
        EXPECT_EQ(t.texture, difficulty_pictures[1]) << k;
        EXPECT_EQ(t.next_texture, difficulty_pictures[2]) << k;
    }
    EXPECT_EQ(shatter_target, 2);
    EXPECT_EQ(shatter_shown, 2);
}

TEST_F(ShatterTest, TrianglesOffTheFrameAreClipped) {
    StartPictureShatter(1);
    ShatterTriangle t = animated_[0];
    for (int32_t dx : {-700, -5, 600, 2000})
        for (int32_t dy : {-500, -5, 380, 3000}) {
            // The offsets are whole pixels, turned into 16.16 fixed point by the factor 65536.
            t.centre_x = mesh_[0].centre_x + dx * 65536;
            t.centre_y = mesh_[0].centre_y + dy * 65536;
            // The mask keeps the angle within 0 to 1023 for negative sums too: -700 - 500 = -1200
            // becomes 848.
            t.angle = (dx + dy) & 1023;
            // The corners are derived from centre and angle, so they must be placed again after
            // either changes and before drawing.
            PlaceShatterVertices(&t);
            DrawTexturedTriangle(&t);
        }
    // Nothing is compared here. The frame is exactly 640 x 480 bytes, so a write past its ends
    // leaves the vector's memory, which only a sanitizer build reports.
    SUCCEED(); // the sanitizers watch the writes
}

} // namespace
