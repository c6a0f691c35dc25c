/*
 * Writes, reads and deletes values through the settings calls and compares both what comes back
 * and the text of the files user.reg and machine.reg behind them. Further tests load and save the
 * "System" globals through the same store, and the last one runs the whole program three times and
 * more on one store. The store keeps what it has read until CloseSettingsKey, so a test closes it
 * between writing and reading back, or after changing the file itself. Settings live in globals,
 * so they are reset before a load whose result is to be told from the values left before it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "platform/platform.h"
#include "platform/settings_store.h"
#include "tests/support/config_home.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Global because the log sink is a plain function that can capture nothing. Lines add up until
// cleared, so a test that must tell one load's lines from another's clears them in between.
std::vector<std::string> log_lines;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The section line as it stands in the file, with single backslashes. Section names are written
// without escapes, unlike quoted names and text values.
const char kSystemSection[] = "[HKEY_CURRENT_USER\\Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23\\System]";

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so two tests never meet in one store.
        dir_ = FreshFolder("registry_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Set up before the first settings call, so that the store is looked for under this test's
        // folder and not in the user's own configuration.
        config_.emplace(dir_ / "config");
        setenv("SDL_VIDEODRIVER", "dummy", 1); // the registry box must not wait for a click
        ResetPlatformSwitches();
        ResetSystemValues();
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    }
    void TearDown() override {
        // Taken out first, so that nothing logged during the rest of the tear-down or by later
        // tests lands in log_lines.
        SetSpyLineSink(nullptr);
        config_.reset();
        ResetPlatformSwitches();
        ResetSystemValues();
    }
    // A load leaves a global as it is when nothing usable is stored, so tests tell stored values
    // from unread ones by starting here. ConsistencyCheck relies on it: options 3 and no presets
    // are what it finds after a refused load.
    static void ResetSystemValues() {
        free_scale = 0;
        music_active = 1;
        music_volume = 80;
        saved_music_volume = 64;
        sfx_active = 1;
        sfx_volume = 128;
        mixing_rate = 22050;
        mixing_options = 3;
        snap_preset_count = 0;
        memset(snap_presets, 0, sizeof snap_presets);
        // Cleared so that a test can see LoadSystemSettings set it.
        settings_loaded = 0;
        window_placement = WindowPlacement{};
    }
    fs::path StoreFile(const char* name = "user.reg") { return dir_ / "config" / "pell2" / name; }
    // Replaces the file without going through the store. Binary mode keeps CR LF pairs and zero
    // bytes exactly as the test gives them.
    void WriteStoreText(const std::string& text, const char* name = "user.reg") {
        fs::create_directories(dir_ / "config" / "pell2");
        std::ofstream(StoreFile(name), std::ios::binary) << text;
        CloseSettingsKey(); // the next call reads the file afresh
    }
    std::string StoreText(const char* name = "user.reg") { return ReadWholeFile(StoreFile(name)); }
    // Looks for a part of any line since the last clear, so a false result speaks for all loads
    // since then.
    bool Logged(const std::string& part) {
        for (const std::string& l : log_lines)
            if (Contains(l, part)) return true;
        return false;
    }

    fs::path dir_;
    std::optional<ScopedConfigHome> config_;
};

TEST_F(SettingsStoreTest, EveryValueTypeRoundTrips) {
    // Each text tries one thing that could upset the file format: nothing at all, quotes and
    // backslashes, control characters, bytes above 0x7F, and text that looks like a section line
    // or like a value of another type.
    const char* texts[] = {"plain", "", "with \"quotes\" and \\back\\slashes\\", "tab\there", "two\nlines",
                           "caf\xE9 \xA9", "[not a section]", "\"=hex:00"};
    // The two ends of the 32-bit range and -1 show that the sign survives being stored as four
    // bytes.
    const int32_t numbers[] = {0, 80, -1, static_cast<int32_t>(0x80000000u), 0x7FFFFFFF};
    for (size_t i = 0; i < std::size(texts); ++i)
        WriteRegistryString("Strings", ("Text " + std::to_string(i)).c_str(), texts[i]);
    for (size_t i = 0; i < std::size(numbers); ++i)
        WriteRegistryInt("Numbers", ("Number " + std::to_string(i)).c_str(), numbers[i]);
    // The bytes not listed are zero. 0x5C and 0x22 are a backslash and a quote, which need no
    // escape here because binary data is written as hex digits.
    const unsigned char blob[44] = {1, 2, 3, 0, 255, 0x5C, 0x22};
    WriteRegistryBinary("System", "Blob", blob, sizeof blob);
    // A null pointer is allowed when the size is 0. The value exists all the same and reads back
    // with size 0.
    WriteRegistryBinary("System", "Empty", nullptr, 0);
    // A null key name means the product's own key, whose section line ends in the version number.
    WriteRegistryString(nullptr, "Low Detail Text", "product key");
    WriteRegistryInt("Odd\\Name\"Key", "", 5); // the unnamed value of an oddly named key

    CloseSettingsKey(); // read everything back from the file
    for (size_t i = 0; i < std::size(texts); ++i) {
        const char* got = ReadRegistryString("Strings", ("Text " + std::to_string(i)).c_str());
        ASSERT_NE(got, nullptr) << i;
        EXPECT_STREQ(got, texts[i]) << i;
    }
    // The default 12345 is none of the stored numbers, so a value that was not found cannot pass.
    for (size_t i = 0; i < std::size(numbers); ++i)
        EXPECT_EQ(ReadRegistryInt("Numbers", ("Number " + std::to_string(i)).c_str(), 12345), numbers[i]) << i;
    unsigned char got[44] = {};
    EXPECT_TRUE(ReadRegistryBinary("System", "Blob", got, sizeof got));
    EXPECT_EQ(memcmp(got, blob, sizeof blob), 0);
    EXPECT_TRUE(ReadRegistryBinary("System", "Empty", got, 0));
    EXPECT_FALSE(ReadRegistryBinary("System", "Blob", got, 40)); // size must match
    // The value was written with a null key name and is read with an empty one; both mean the same
    // key.
    EXPECT_STREQ(ReadRegistryString("", "low detail text"), "product key"); // names ignore case
    // The unnamed value is written under an empty name and read under a null one. In the file it
    // appears as @.
    EXPECT_EQ(ReadRegistryInt("odd\\name\"key", nullptr, 0), 5);

    // The file is readable text in the documented form.
    std::string text = StoreText();
    EXPECT_TRUE(Contains(text, std::string(kSystemSection) + "\n\"Blob\"=hex:01,02,03,00,ff,5c,22,00")) << text;
    // Numbers are stored as four bytes, lowest first: 80 is 0x50 and becomes 50,00,00,00.
    EXPECT_TRUE(Contains(text, "\"Number 1\"=hex:50,00,00,00\n")) << text;
    EXPECT_TRUE(Contains(text, "\"Text 2\"=\"with \\\"quotes\\\" and \\\\back\\\\slashes\\\\\"\n")) << text;
    // Text with a line break cannot stand between quotes on one line, so it is written as hex(1),
    // the bytes of the text with the closing zero included.
    EXPECT_TRUE(Contains(text, "\"Text 4\"=hex(1):74,77,6f,0a,6c,69,6e,65,73,00\n")) << text;
    EXPECT_TRUE(Contains(text, "\\1.23]\n\"Low Detail Text\"=\"product key\"\n")) << text;
    EXPECT_TRUE(Contains(text, "\\Odd\\Name\"Key]\n@=hex:05,00,00,00\n")) << text;
    // Nothing but the store itself is left in the folder.
    std::vector<std::string> files;
    // A helper file left over from writing the store would show up in this list.
    for (const auto& e : fs::directory_iterator(StoreFile().parent_path())) files.push_back(e.path().filename());
    EXPECT_EQ(files, std::vector<std::string>{"user.reg"});
}

TEST_F(SettingsStoreTest, WrongTypeOrSizeReadsAsDefault) {
    // Written by hand with CR LF line ends, a comment line and a value continued on a second line,
    // none of which may count as damage.
    WriteStoreText(std::string("; hand-edited\r\n") + kSystemSection +
                   "\r\n"
                   "\"Dword\"=dword:00000050\r\n"
                   "\"Three\"=hex:01,02,03\r\n"
                   "\"Five\"=hex:01,02,03,04,05\r\n"
                   "\"Text\"=\"80\"\r\n"
                   "\"Number\"=hex:50,00,00,00\r\n"
                   "\"Typed\"=hex(4):50,00,00,00\r\n"
                   "\"NoZero\"=hex(1):41,42\r\n"
                   "\"Wrapped\"=hex:01,\\\r\n"
                   "   02,03,04\r\n");
    // A number has to be plain hex of exactly four bytes. Three and five bytes give the default 7,
    // and so does "Typed", whose bytes are right but whose type is not. "Wrapped" joins its two
    // lines to 01,02,03,04, which read lowest first make 0x04030201.
    struct Case {
        const char* name;
        int32_t value;
    } ints[] = {{"Dword", 7}, {"Three", 7}, {"Five", 7}, {"Text", 7}, {"Missing", 7},
                {"Typed", 7}, {"Number", 80}, {"Wrapped", 0x04030201}};
    for (const Case& c : ints) EXPECT_EQ(ReadRegistryInt("System", c.name, 7), c.value) << c.name;
    // Plain hex is not text, so the text call finds nothing, although the number call reads the
    // same value.
    EXPECT_EQ(ReadRegistryString("System", "Number"), nullptr);
    EXPECT_STREQ(ReadRegistryString("System", "Text"), "80");
    // The stored bytes are 41,42 with no closing zero. The reader has to end the text itself.
    EXPECT_STREQ(ReadRegistryString("System", "NoZero"), "AB");
    // A value of another type is well-formed and merely reads as absent, so it must not be
    // reported as damage.
    EXPECT_FALSE(Logged("unreadable"));

    // Values of other types survive a rewrite untouched.
    WriteRegistryInt("System", "New", 1);
    std::string text = StoreText();
    // The rewrite keeps type and data but ends its lines in LF, whatever the file had before.
    EXPECT_TRUE(Contains(text, "\"Dword\"=dword:00000050\n")) << text;
    EXPECT_TRUE(Contains(text, "\"NoZero\"=hex(1):41,42\n")) << text;
}

TEST_F(SettingsStoreTest, TextLengthLimits) {
    // 254 characters are the longest text that reads back. One more makes the read return null,
    // not a shortened text.
    std::string fits(254, 'a'), too_long(255, 'b');
    WriteRegistryString("Game", "Fits", fits.c_str());
    WriteRegistryString("Game", "TooLong", too_long.c_str());
    EXPECT_STREQ(ReadRegistryString("Game", "Fits"), fits.c_str());
    EXPECT_EQ(ReadRegistryString("Game", "TooLong"), nullptr);
    // Names and data beyond the store's limits are refused, not cut.
    std::string long_name(kMaxValueName + 1, 'n');
    WriteRegistryInt("Game", long_name.c_str(), 1);
    WriteRegistryInt("Game", "line\nbreak", 1);
    // One byte over the limit for data. The name "Huge" must then be missing from the file
    // altogether.
    std::string huge(kMaxValueData + 1, 'x');
    WriteRegistryBinary("Game", "Huge", huge.data(), static_cast<uint32_t>(huge.size()));
    WriteRegistryInt(std::string(300, 'k').c_str(), "Name", 1);
    // Opening returns 0 on success, so anything else is the refusal of a key name that is too
    // long. The write just before it had to put up with the same failure.
    EXPECT_NE(OpenSettingsKey(std::string(300, 'k').c_str()), 0);
    CloseSettingsKey();
    EXPECT_EQ(ReadRegistryInt("Game", long_name.c_str(), -1), -1);
    EXPECT_EQ(ReadRegistryInt("Game", "line\nbreak", -1), -1);
    EXPECT_FALSE(Contains(StoreText(), "Huge"));
}

TEST_F(SettingsStoreTest, NoRegStopsReadingOnly) {
    WriteRegistryInt("System", "Music Volume", 99);
    WriteRegistryString("General", "Name", "x");
    // Turns off reading alone: the number comes back as its default and the text as null, although
    // both are stored.
    registry_enabled = 0;
    EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 80);
    EXPECT_EQ(ReadRegistryString("General", "Name"), nullptr);
    WriteRegistryInt("System", "Music Volume", 42);
    EXPECT_TRUE(DeleteRegistryValue("General", "Name"));
    // Reading is turned on again before the check, or the 42 written meanwhile could not be told
    // from a write that was dropped. Closing the key makes the answer come from the file.
    registry_enabled = 1;
    CloseSettingsKey();
    EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 42);
    EXPECT_EQ(ReadRegistryString("General", "Name"), nullptr);
}

TEST_F(SettingsStoreTest, RootsAndKeyPaths) {
    // The prefix before the colon picks the machine-wide store, and what follows lies below the
    // product's key there. The prefix is matched in either letter case, as the "List Servers" line
    // shows.
    for (const char* server : {"000", "001", "002"})
        WriteRegistryString("HKEY_LOCAL_MACHINE:Game Servers", server, server);
    WriteRegistryString("hkey_local_machine:List Servers", "000", "list");
    WriteRegistryInt("HKEY_LOCAL_MACHINE:\\Elsewhere\\Key", "A", 1);
    // A leading backslash starts at the root rather than below the product's key. Doubled and
    // trailing backslashes are dropped, so this becomes Absolute\Path.
    WriteRegistryInt("\\Absolute\\\\Path\\", "B", 2);
    EXPECT_TRUE(DeleteRegistryValue("HKEY_LOCAL_MACHINE:Game Servers", "001"));
    // The second delete finds nothing and says so.
    EXPECT_FALSE(DeleteRegistryValue("HKEY_LOCAL_MACHINE:Game Servers", "001"));

    CloseSettingsKey();
    EXPECT_STREQ(ReadRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "000"), "000");
    EXPECT_EQ(ReadRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "001"), nullptr);
    EXPECT_STREQ(ReadRegistryString("HKEY_LOCAL_MACHINE:Game Servers", "002"), "002");
    EXPECT_EQ(ReadRegistryString("Game Servers", "000"), nullptr); // the per-user store has none
    std::string machine = StoreText("machine.reg");
    EXPECT_TRUE(Contains(machine, "[HKEY_LOCAL_MACHINE\\Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23\\List "
                                  "Servers]\n\"000\"=\"list\"\n"))
        << machine;
    EXPECT_TRUE(Contains(machine, "[HKEY_LOCAL_MACHINE\\Elsewhere\\Key]\n")) << machine;
    EXPECT_TRUE(Contains(StoreText(), "[HKEY_CURRENT_USER\\Absolute\\Path]\n\"B\"=hex:02,00,00,00\n"));
}

TEST_F(SettingsStoreTest, DeletingASubKey) {
    WriteRegistryInt("Game", "MaxPlayers", 32);
    WriteRegistryInt("Player0", "Char", 1);
    WriteRegistryInt("Player0\\Deeper", "X", 1);
    // A null value name deletes the whole key with its values. Doing it again fails, because the
    // key is gone.
    EXPECT_TRUE(DeleteRegistryValue("Game", nullptr));
    EXPECT_FALSE(DeleteRegistryValue("Game", nullptr));
    // A key with keys below it stays.
    EXPECT_FALSE(DeleteRegistryValue("Player0", nullptr));
    // Null for both names would mean the product's own key, which here still has Player0 below it.
    EXPECT_FALSE(DeleteRegistryValue(nullptr, nullptr));
    EXPECT_EQ(ReadRegistryInt("Player0", "Char", 0), 1);
    // The key that was open when it went away comes back with the next write.
    ASSERT_EQ(OpenSettingsKey("Other"), 0);
    // Deletes the key that is open at this moment, so the write after it has to create the key
    // anew instead of using the one it still holds.
    EXPECT_TRUE(DeleteRegistryValue("Other", nullptr));
    WriteRegistryInt("Other", "Back", 3);
    CloseSettingsKey();
    EXPECT_EQ(ReadRegistryInt("Game", "MaxPlayers", -1), -1);
    EXPECT_EQ(ReadRegistryInt("Other", "Back", 0), 3);
    EXPECT_FALSE(Contains(StoreText(), "MaxPlayers"));
}

// Damaged files: what can be read is read, the rest is skipped with one log line,
// and the next write keeps every key that was read.
TEST_F(SettingsStoreTest, DamagedStoreFiles) {
    // 0x40 is 64, while the calls below pass 80 as the default. A result of 64 therefore shows
    // that the value was read in spite of the damage around it.
    const std::string good = std::string(kSystemSection) + "\n\"Music Volume\"=hex:40,00,00,00\n";
    std::string big_list = "00";
    // One byte to start with and kMaxValueData more, which makes the list exactly one byte too
    // long.
    for (size_t i = 0; i < kMaxValueData; ++i) big_list += ",00";
    struct Case {
        const char* what;
        // The row with binary bytes gives its lengths, 5 and 12, because a literal would otherwise
        // end at its first zero byte.
        std::string text;
        // Whether the file must be reported. Key names made of two dots are ordinary names and are
        // read without a complaint.
        bool logs;
    } cases[] = {
        {"truncated in a value", good + "\"Sound FX Volume\"=hex:7", true},
        {"truncated in a section", good + "[HKEY_CURRENT_USER\\Softw", true},
        {"garbled lines", "garbage\n" + good + "\"x\"=hex:zz\n\"y\"=dword:123456789\n\"z\"=\"open\n=5\n", true},
        {"binary bytes", std::string("\x00\xff\x01[\n", 5) + good + std::string("\"a\x00\"=hex:01\n", 12), true},
        {"value before any section", "\"Lost\"=hex:01,00,00,00\n" + good, true},
        {"another root", "[HKEY_LOCAL_MACHINE\\Software]\n\"Lost\"=hex:01\n" + good, true},
        {"over-long name", good + "\"" + std::string(300, 'n') + "\"=hex:01\n", true},
        {"over-long value", good + "\"Big\"=hex:" + big_list + "\n", true},
        {"over-long key", "[HKEY_CURRENT_USER\\" + std::string(300, 'k') + "]\n" + good, true},
        {"unended continuation", good + "\"W\"=hex:01,\\", true},
        {"climbing key names stay names", "[HKEY_CURRENT_USER\\..\\..\\..\\etc]\n\"A\"=hex:01\n" + good, false},
        {"clean", good, false},
    };
    for (const Case& c : cases) {
        WriteStoreText(c.text);
        // Cleared for each row, or the line logged for an earlier damaged file would answer for a
        // good one.
        log_lines.clear();
        EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 64) << c.what;
        EXPECT_EQ(Logged("WIN: Settings store user.reg:"), c.logs) << c.what;
        // Forces the file to be written again from what was read. The old value and the new one
        // must both be there afterwards.
        WriteRegistryInt("Game", "Team", 1);
        CloseSettingsKey();
        EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 64) << c.what;
        EXPECT_EQ(ReadRegistryInt("Game", "Team", 0), 1) << c.what;
        // The whole configuration folder is listed, not just the store's own, so a key name with
        // two dots that had become a real path inside it would show, as would a helper file left
        // behind.
        std::vector<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(dir_ / "config"))
            files.push_back(fs::relative(e.path(), dir_ / "config"));
        EXPECT_EQ(files, (std::vector<std::string>{"pell2", "pell2/user.reg"})) << c.what;
    }
    // A store the game cannot read is left alone rather than replaced.
    fs::remove(StoreFile());
    // A folder in the place of the file exists but cannot be read as one. The store has to report
    // it, give defaults and leave it there even after a write.
    fs::create_directories(StoreFile());
    CloseSettingsKey();
    log_lines.clear();
    EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 80);
    EXPECT_TRUE(Logged("WIN: Settings store user.reg could not be read, not used"));
    WriteRegistryInt("System", "Music Volume", 1);
    CloseSettingsKey();
    EXPECT_TRUE(fs::is_directory(StoreFile()));
    fs::remove(StoreFile());
    WriteStoreText(good);
    fs::permissions(StoreFile(), fs::perms::none);
    if (!std::ifstream(StoreFile()).good()) { // not when the tests run with every right
        EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 80);
        EXPECT_TRUE(Logged("could not be read"));
        // This write must not replace the file. After the rights are given back, the 64 is still
        // found.
        WriteRegistryInt("System", "Music Volume", 1);
        CloseSettingsKey();
        fs::permissions(StoreFile(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadRegistryInt("System", "Music Volume", 80), 64);
    }
    // Gives the rights back in the case where the block above was skipped as well.
    fs::permissions(StoreFile(), fs::perms::owner_read | fs::perms::owner_write);
}

// --- The "System" values --------------------------------------------------------

TEST_F(SettingsStoreTest, FirstRunThenStoredValuesComeBack) {
    LoadSystemSettings();
    EXPECT_EQ(settings_loaded, 1);
    EXPECT_TRUE(Logged("WIN: First time startup, using defaults"));
    EXPECT_EQ(spy_setting, 0);
    EXPECT_EQ(use_directsound, 1);
    EXPECT_EQ(mixing_options, 3u);
    EXPECT_FALSE(fs::exists(StoreFile())); // reading created nothing

    // Nearly all of these differ from what ResetSystemValues sets, so the second load below cannot
    // pass by leaving the globals alone.
    free_scale = 1;
    music_active = 0;
    // The player's 33 is stored, not the 12 a death's fade left playing.
    music_volume = 12;
    saved_music_volume = 33;
    sfx_active = 0;
    sfx_volume = 44;
    mixing_rate = 44100;
    // 0x107 is cut to 7. The top bit of the stored number carries use_directsound, which gives the
    // bytes 07,00,00,80.
    mixing_options = 0x107; // only the low byte is kept
    use_directsound = 1;
    spy_setting = 1;
    snap_preset_count = 2;
    // Each preset is two 32-bit numbers made of 16-bit halves, eight bytes in all. 320 is 0x140
    // and 200 is 0xC8, so the stored data begins 40,01,c8,00.
    snap_presets[0] = {320 | 200 << 16, 2 | 2 << 16};
    snap_presets[1] = {640 | 480 << 16, 1 | 3 << 16};
    // Eleven numbers of four bytes each, stored as one block of 44 bytes: 330 is 0x14A and appears
    // as 4a,01,00,00.
    window_placement = {10, 20, 330, 250, 1, 5, 6, 7, 8, 2, 1};
    SaveSystemSettings();
    EXPECT_TRUE(Logged("WIN: Writing registry"));
    std::string text = StoreText();
    // Compared as one piece, so the order of the values counts too, and nothing may stand between
    // them.
    EXPECT_TRUE(Contains(text, std::string(kSystemSection) +
                                   "\n\"Free Scale\"=hex:01,00,00,00\n"
                                   "\"Music Active\"=hex:00,00,00,00\n"
                                   "\"Music Volume\"=hex:21,00,00,00\n"
                                   "\"Sound FX Active\"=hex:00,00,00,00\n"
                                   "\"Sound FX Volume\"=hex:2c,00,00,00\n"
                                   "\"Sound Mixing Options\"=hex:07,00,00,80\n"
                                   "\"Sound Mixing Rate\"=hex:44,ac,00,00\n"
                                   "\"Spy\"=hex:01,00,00,00\n"
                                   "\"Window Snap Presets\"=hex:02,00,00,00\n"
                                   "\"Window Snap Data\"=hex:40,01,c8,00,02,00,02,00,80,02,e0,01,01,00,03,00\n"
                                   "\"Window Position\"=hex:0a,00,00,00,14,00,00,00,4a,01,00,00,fa,00,00,00,"
                                   "01,00,00,00,05,00,00,00,06,00,00,00,07,00,00,00,08,00,00,00,02,00,00,00,"
                                   "01,00,00,00\n"))
        << text;
    EXPECT_FALSE(Contains(text, "Last VideoMode")); // no display was open
    // Saving also creates the product's key in the machine-wide store.
    EXPECT_TRUE(Contains(StoreText("machine.reg"),
                         "[HKEY_LOCAL_MACHINE\\Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23]\n"));

    CloseSettingsKey();
    // Without these resets the checks below would find the values set by hand above instead of the
    // loaded ones.
    ResetPlatformSwitches();
    ResetSystemValues();
    // The first load logged its "First time" line, which would otherwise be found again.
    log_lines.clear();
    LoadSystemSettings();
    EXPECT_FALSE(Logged("First time"));
    EXPECT_EQ(free_scale, 1u);
    EXPECT_EQ(music_active, 0);
    EXPECT_EQ(music_volume, 33);
    // There is one stored volume, and loading it sets both the playing and the remembered one.
    EXPECT_EQ(saved_music_volume, 33);
    EXPECT_EQ(sfx_active, 0);
    EXPECT_EQ(sfx_volume, 44);
    EXPECT_EQ(mixing_rate, 44100u);
    EXPECT_EQ(mixing_options, 7u);
    EXPECT_EQ(use_directsound, 1);
    EXPECT_EQ(spy_setting, 1);
    ASSERT_EQ(snap_preset_count, 2u);
    EXPECT_EQ(snap_presets[1].key, 640u | 480u << 16);
    EXPECT_EQ(snap_presets[1].multiples, 1u | 3u << 16);
    EXPECT_EQ(window_placement.x, 10);
    EXPECT_EQ(window_placement.spy_state, 2);
    EXPECT_EQ(window_placement.valid, 1);
}

TEST_F(SettingsStoreTest, SwitchesAndNoRegAtStart) {
    // Stored as 0x105, but the request is a single byte, so the load gives 5.
    WriteRegistryInt("System", "Last VideoMode", 0x00000105);
    WriteRegistryInt("System", "Spy", 1);
    WriteRegistryInt("System", "Music Volume", 10);
    // The top bit is clear, so the load turns use_directsound off.
    WriteRegistryInt("System", "Sound Mixing Options", 0x00000002);
    CloseSettingsKey();

    // A video switch of 0 and a spy switch of -1 mean that none was given, and the stored values 5
    // and 1 apply. With the switches given, 1 and 0 win over what is stored. With reading turned
    // off the volume keeps its 80 and spy falls from -1 to 0.
    struct Case {
        const char* what;
        uint8_t video_switch;
        int16_t spy_switch;
        uint8_t reg;
        uint8_t video;
        int16_t spy;
        int32_t volume;
        int16_t dsound;
    } cases[] = {
        {"stored values", 0, -1, 1, 5, 1, 10, 0},
        {"-windowed -nospy", 1, 0, 1, 1, 0, 10, 0},
        {"-noreg", 0, -1, 0, 0, 0, 80, 0},
    };
    for (const Case& c : cases) {
        ResetPlatformSwitches();
        ResetSystemValues();
        // Set after the resets and before the load, as the command line would have done.
        video_request = c.video_switch;
        spy_setting = c.spy_switch;
        registry_enabled = c.reg;
        LoadSystemSettings();
        EXPECT_EQ(video_request, c.video) << c.what;
        EXPECT_EQ(spy_setting, c.spy) << c.what;
        EXPECT_EQ(music_volume, c.volume) << c.what;
        EXPECT_EQ(use_directsound, c.dsound) << c.what;
        // The lines are not cleared between rows, so this covers all loads so far. Turning reading
        // off must not look like a first start either.
        EXPECT_FALSE(Logged("First time")) << c.what;
    }
    // -noreg takes the table's option default 0x8001: options 1, no DirectSound.
    EXPECT_EQ(mixing_options, 1u);
}

// The scaling choices: written at exit, read at start unless a switch gave
// them; a value out of range becomes the default when they are applied.
TEST_F(SettingsStoreTest, ScalingSettings) {
    // Returns the switches to their unset state, so that what is saved next is just what this test
    // sets.
    ResetPlatformSwitches();
    scale_mode_setting = 2;
    scale_filter_setting = 1;
    old_aspect_setting = 1;
    SaveSystemSettings();
    CloseSettingsKey();
    EXPECT_TRUE(Contains(StoreText(), "\"Scale Mode\"=hex:02,00,00,00\n\"Scale Filter\"=hex:01,00,00,00\n"
                                      "\"Scale 4:3\"=hex:01,00,00,00\n"));
    // kSettingUnset lets the stored scale 2 apply, while a switch value of 1 wins over it. A
    // stored filter of 9 is out of range and ends up as 0, with the scale and aspect beside it
    // unaffected.
    const struct {
        const char* what;
        uint8_t switch_scale;
        int32_t stored_filter;
        uint8_t scale, filter, aspect;
    } cases[] = {
        {"stored values", kSettingUnset, 1, 2, 1, 1},
        {"-scale=integer", 1, 1, 1, 1, 1},
        {"a filter out of range", kSettingUnset, 9, 2, 0, 1},
    };
    // The host keeps its own copy of the scaling, which the fixture's resets do not touch, so it
    // is saved here and put back at the end.
    const HostScaling before = HostGetScaling();
    for (const auto& c : cases) {
        // Just the filter changes from row to row. The scale and the aspect stay as the save above
        // stored them.
        WriteRegistryInt("System", "Scale Filter", c.stored_filter);
        CloseSettingsKey();
        ResetPlatformSwitches();
        ResetSystemValues();
        scale_mode_setting = c.switch_scale;
        LoadSystemSettings();
        // The range check belongs to this step, not to the load, so the settings are compared
        // after it, along with what the host was given.
        ApplyScalingSettings();
        EXPECT_EQ(scale_mode_setting, c.scale) << c.what;
        EXPECT_EQ(scale_filter_setting, c.filter) << c.what;
        EXPECT_EQ(old_aspect_setting, c.aspect) << c.what;
        EXPECT_EQ(uint8_t(HostGetScaling().kind), c.scale) << c.what;
        EXPECT_EQ(uint8_t(HostGetScaling().filter), c.filter) << c.what;
        EXPECT_EQ(HostGetScaling().old_aspect, c.aspect == 1) << c.what;
    }
    HostSetScaling(before);
    ResetPlatformSwitches();
}

TEST_F(SettingsStoreTest, ConsistencyCheck) {
    struct Case {
        uint32_t scale;
        uint32_t active;
        uint32_t rate;
        bool wrong;
    } cases[] = {
        {0, 1, 22050, false}, {1, 0, 44100, false}, {257, 1, 11025, false}, {0, 1, 0, false},
        {2, 1, 22050, true},  {256, 1, 22050, true}, {0, 2, 22050, true},  {0, 0x102, 22050, true},
        {0, 1, 32000, true},
    };
    for (const Case& c : cases) {
        ResetPlatformSwitches();
        ResetSystemValues();
        WriteRegistryInt("System", "Free Scale", static_cast<int32_t>(c.scale));
        WriteRegistryInt("System", "Music Active", static_cast<int32_t>(c.active));
        WriteRegistryInt("System", "Sound Mixing Rate", static_cast<int32_t>(c.rate));
        // This value and the ones after it are valid and differ from the defaults where they can,
        // so a refused load shows whether it took them over anyway.
        WriteRegistryInt("System", "Sound FX Active", 0);
        WriteRegistryInt("System", "Sound Mixing Options", 0x80000005);
        WriteRegistryInt("System", "Window Snap Presets", 1);
        // One preset of eight bytes. The length is given because the literal holds zero bytes.
        WriteRegistryBinary("System", "Window Snap Data", "\x01\x00\x01\x00\x02\x00\x02\x00", 8);
        log_lines.clear();
        LoadSystemSettings();
        std::string what = std::to_string(c.scale) + "/" + std::to_string(c.active) + "/" + std::to_string(c.rate);
        EXPECT_EQ(Logged("There was a problem with the registry settings."), c.wrong) << what;
        EXPECT_EQ(Logged("The default settings have been restored."), c.wrong) << what;
        if (c.wrong) {
            // Defaults back, presets and options untouched, so the next exit stores good values.
            EXPECT_EQ(sfx_active, 1) << what;
            EXPECT_EQ(music_active, 1) << what;
            EXPECT_EQ(spy_setting, 0) << what;
            EXPECT_EQ(use_directsound, 1) << what;
            EXPECT_EQ(free_scale, 0u) << what;
            EXPECT_EQ(mixing_rate, 22050u) << what;
            EXPECT_EQ(mixing_options, 3u) << what;
            EXPECT_EQ(snap_preset_count, 0u) << what;
        } else {
            // The stored values apply: options 0x80000005 split into 5 and the top bit for
            // use_directsound, and the single preset is loaded.
            EXPECT_EQ(sfx_active, 0) << what;
            EXPECT_EQ(mixing_rate, c.rate) << what;
            EXPECT_EQ(mixing_options, 5u) << what;
            EXPECT_EQ(use_directsound, 1) << what;
            EXPECT_EQ(snap_preset_count, 1u) << what;
        }
    }
}

TEST_F(SettingsStoreTest, SnapPresetsStayInTheTable) {
    // Room for the table's 32 presets and 64 bytes more, 320 in all. That is exactly what the row
    // with 40 presets needs, so even that write stays inside the buffer.
    std::string data(kMaxSnapPresets * 8 + 64, '\x07');
    struct Case {
        int32_t count;
        uint32_t data_bytes;
        uint32_t loaded;
    } cases[] = {
        {32, 256, 32}, {3, 24, 3}, {40, 320, 0}, {-1, 8, 0}, {3, 16, 0}, {0, 0, 0},
    };
    for (const Case& c : cases) {
        ResetSystemValues();
        WriteRegistryInt("System", "Window Snap Presets", c.count);
        WriteRegistryBinary("System", "Window Snap Data", data.data(), c.data_bytes);
        LoadSystemSettings();
        EXPECT_EQ(snap_preset_count, c.loaded) << c.count << " " << c.data_bytes;
    }
    // A count beyond the table is never written either.
    snap_preset_count = 200;
    // The count of 200 is cut to the 32 places of the table on the way out.
    SaveSystemSettings();
    EXPECT_EQ(ReadRegistryInt("System", "Window Snap Presets", 0), 32);
    snap_preset_count = 0;
}

TEST_F(SettingsStoreTest, WindowPositionOfAnotherSizeIsIgnored) {
    WriteRegistryBinary("System", "Window Position", "\x01\x02\x03", 3);
    // A number the stored three bytes could not produce. Finding it unchanged shows that the load
    // did not touch the placement at all.
    window_placement.x = static_cast<int32_t>(0x80000000u);
    LoadSystemSettings();
    EXPECT_EQ(window_placement.x, static_cast<int32_t>(0x80000000u));
    // A placement that was never valid is not written.
    SaveSystemSettings();
    unsigned char bytes[3];
    // The size has to match for a read to succeed, so this also shows that the three bytes were
    // not replaced by a full placement.
    EXPECT_TRUE(ReadRegistryBinary("System", "Window Position", bytes, 3));
}

// --- The whole program ------------------------------------------------------------

TEST(SettingsProgram, FirstAndSecondRunAndAWrongStoredValue) {
    // All the runs share this folder, so each one starts from the store the run before it left.
    fs::path dir = FreshFolder("registry_program");
    EXPECT_EQ(RunPell2(dir, "-nosound").exit_code, 0);
    std::string log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "WIN: First time startup, using defaults\r\n")) << log;
    EXPECT_TRUE(Contains(log, "WIN: Writing registry\r\n")) << log;
    // The numbers in the file read lowest byte first: 22,56 is 0x5622, or 22050, and 40 is 64.
    std::string store = ReadWholeFile(dir / "config" / "pell2" / "user.reg");
    // The settings file's defaults (music at 64) replace the first run's values.
    for (const char* line : {"\"Music Volume\"=hex:40,00,00,00\n", "\"Sound FX Volume\"=hex:80,00,00,00\n",
                             "\"Sound Mixing Rate\"=hex:22,56,00,00\n", "\"Sound Mixing Options\"=hex:03,00,00,80\n"})
        EXPECT_TRUE(Contains(store, line)) << line << store;

    EXPECT_EQ(RunPell2(dir, "-nosound").exit_code, 0);
    log = ReadWholeFile(dir / "pell2.log");
    EXPECT_FALSE(Contains(log, "First time")) << log;
    EXPECT_TRUE(Contains(log, "WIN: Writing registry\r\n")) << log;

    // 32000 Hz is no multiple of 11025: the box shows and the run goes on.
    size_t at = store.find("\"Sound Mixing Rate\"=hex:22,56,00,00");
    // Without this the replacement below would work on a position that is not in the text.
    ASSERT_NE(at, std::string::npos);
    // The text found is 35 characters long and its replacement is too, so the rest of the store
    // stays as the program wrote it. 00,7d is 0x7D00, or 32000.
    store.replace(at, 35, "\"Sound Mixing Rate\"=hex:00,7d,00,00");
    std::ofstream(dir / "config" / "pell2" / "user.reg", std::ios::binary) << store;
    ProgramRun run = RunPell2(dir, "-nosound");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(Contains(run.stderr_text, "There was a problem with the registry settings.")) << run.stderr_text;
    log = ReadWholeFile(dir / "pell2.log");
    EXPECT_TRUE(Contains(log, "There was a problem with the registry settings.\r\n")) << log;
    EXPECT_TRUE(Contains(log, "---- Exiting program")) << log;
    // The restored defaults were stored, so the next start is quiet.
    run = RunPell2(dir, "-nosound");
    EXPECT_FALSE(Contains(run.stderr_text, "registry settings")) << run.stderr_text;
}

} // namespace
