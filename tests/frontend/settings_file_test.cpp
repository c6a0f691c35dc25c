// PELL2.CFG and the option switches: a round trip, files that give the full
// defaults, values out of range, and a save that fails.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/settings.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "tests/support/run_program.h"
#include "tests/support/work_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks that settings survive a save and a load, and what takes their place when the file or a
// field is unusable. The tests put known values in the globals, save them or write PELL2.CFG by
// hand, call LoadSettings and compare the globals. The fixture restores the globals afterwards and
// points XDG_CONFIG_HOME into the test's folder for the switches, which are stored apart from the
// file. Lines logged meanwhile collect here, and SetUp empties the list.
std::vector<std::string> log_lines;

// Everything LoadSettings writes, to put back after each test.
struct SettingsSnapshot {
    InputRecord records[kInputRecords];
    JoystickInput joysticks[4];
    ControlBindings bindings;
    int16_t directsound;
    int32_t saved_music, music, sfx;
    uint32_t rate, options;
    uint8_t switches[5];

    void Take() {
        memcpy(records, input_records, sizeof records);
        memcpy(joysticks, joystick_inputs, sizeof joysticks);
        bindings = control_bindings;
        directsound = use_directsound;
        saved_music = saved_music_volume;
        music = music_volume;
        sfx = sfx_volume;
        rate = mixing_rate;
        options = mixing_options;
        // Switches are matched by position alone, so this list and the one in Put must keep the
        // same order.
        uint8_t* s[5] = {&mmx_support_option, &hardware_acceleration_setting, &textured_background_option,
                         &ambient_lighting_option, &low_detail_option};
        for (int i = 0; i < 5; ++i) switches[i] = *s[i];
    }
    void Put() const {
        memcpy(input_records, records, sizeof records);
        memcpy(joystick_inputs, joysticks, sizeof joysticks);
        control_bindings = bindings;
        use_directsound = directsound;
        saved_music_volume = saved_music;
        music_volume = music;
        sfx_volume = sfx;
        mixing_rate = rate;
        mixing_options = options;
        uint8_t* s[5] = {&mmx_support_option, &hardware_acceleration_setting, &textured_background_option,
                         &ambient_lighting_option, &low_detail_option};
        for (int i = 0; i < 5; ++i) *s[i] = switches[i];
    }
};

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_.Take();
        const char* config = getenv("XDG_CONFIG_HOME");
        // Remembers whether the variable existed at all, so that TearDown can unset it again
        // instead of leaving it set but empty.
        had_config_ = config != nullptr;
        // Copied into a string, because the setenv below may invalidate the pointer getenv
        // returned.
        if (config) saved_config_ = config;
        setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
    }
    void TearDown() override {
        SetSpyLineSink(nullptr);
        // Closed while XDG_CONFIG_HOME still names the test's folder, before the old value
        // returns.
        CloseSettingsKey();
        if (had_config_) setenv("XDG_CONFIG_HOME", saved_config_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        saved_.Put();
    }

    // Values that differ from every default.
    static void SetOwnValues() {
        // Devices come out as 5, 4, 3, 2, against defaults of 0, 1, 4, 5.
        for (int i = 0; i < kInputRecords; ++i) input_records[i] = {5 - i, 7 + i, -3 * i};
        for (int set = 0; set < kBindingSets; ++set)
            for (int slot = 0; slot < 2 * kControlActions; ++slot)
                control_bindings.codes[set][slot] = 1 + set * 16 + slot;
        // Each slot gets a code of its own: set 0 holds 1 to 16, set 1 holds 17 to 32, and so on.
        // A shifted or swapped slot therefore shows, and the codes stay below 1024, where a load
        // keeps them.
        sfx_volume = 10;
        // The player chose 99; a death's fade has lowered what plays to 20.
        music_volume = 20;
        saved_music_volume = 99;
        use_directsound = 0;
        mixing_options = 5;
        mixing_rate = 44100;
        // Each switch takes the opposite of its default.
        mmx_support_option = 0;
        hardware_acceleration_setting = 1;
        textured_background_option = 0;
        ambient_lighting_option = 0;
        low_detail_option = 1;
    }

    // Covers what the file holds. The switches are left out, since a bad file doesn't reset them,
    // and so are the keyboard set and joystick words, which the defaults leave alone.
    static void ExpectDefaults() {
        for (int i = 0; i < kInputRecords; ++i) EXPECT_EQ(input_records[i].device, default_input_devices[i]) << i;
        EXPECT_EQ(memcmp(&control_bindings, &default_control_bindings, sizeof control_bindings), 0);
        // Literal codes as well, since comparing with the default table can't notice a mistake in
        // the table itself. Slots 12 and 13 are the two codes of one action, right and left Ctrl.
        EXPECT_EQ(control_bindings.codes[0][12], 273);
        EXPECT_EQ(control_bindings.codes[0][13], 17);
        EXPECT_EQ(sfx_volume, 128);
        EXPECT_EQ(music_volume, 64);
        EXPECT_EQ(saved_music_volume, 64);
        EXPECT_EQ(use_directsound, 1);
        EXPECT_EQ(mixing_options, 3u);
        EXPECT_EQ(mixing_rate, 22050u);
    }

    // Leaves the globals at the test's own values, which the round trip relies on when it takes
    // its snapshot.
    Bytes SavedFile() {
        SetOwnValues();
        SaveSettings();
        const std::string text = ReadWholeFile(folder_.path() / "PELL2.CFG");
        return Bytes(text.begin(), text.end());
    }

    // Built with the fixture, so its path is ready when SetUp runs.
    ScopedWorkFolder folder_{"settings_file"};
    SettingsSnapshot saved_;
    std::string saved_config_;
    bool had_config_ = false;
};

TEST_F(SettingsFileTest, SavedSettingsLoadBackExactly) {
    const Bytes file = SavedFile();
    // The layout adds up as a 4-byte tag, four input records of 12 bytes, six sets of 16 four-byte
    // codes and five more four-byte values: 4 + 48 + 384 + 20 = 456. The first code is thus at 4 +
    // 48 = 52.
    ASSERT_EQ(file.size(), 456u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "23  ");
    int32_t word;
    memcpy(&word, &file[52], 4);
    EXPECT_EQ(word, 1); // the first binding code
    memcpy(&word, &file[440], 4);
    EXPECT_EQ(word, 99) << "the player's volume, not the faded one";
    memcpy(&word, &file[452], 4);
    EXPECT_EQ(word, 44100);
    EXPECT_TRUE(log_lines.empty());

    SettingsSnapshot own;
    own.Take();
    DefaultSettings();
    // 7 is neither the saved value nor a default of any switch, so a switch that LoadSettings
    // skipped would stand out.
    mmx_support_option = hardware_acceleration_setting = textured_background_option = 7;
    ambient_lighting_option = low_detail_option = 7;
    LoadSettings();
    EXPECT_EQ(memcmp(input_records, own.records, sizeof input_records), 0);
    EXPECT_EQ(memcmp(&control_bindings, &own.bindings, sizeof control_bindings), 0);
    EXPECT_EQ(sfx_volume, 10);
    EXPECT_EQ(music_volume, 99);
    EXPECT_EQ(saved_music_volume, 99) << "the chosen volume follows the loaded one";
    EXPECT_EQ(use_directsound, 0);
    EXPECT_EQ(mixing_options, 5u);
    EXPECT_EQ(mixing_rate, 44100u);
    EXPECT_EQ(mmx_support_option, 0);
    EXPECT_EQ(hardware_acceleration_setting, 1);
    EXPECT_EQ(textured_background_option, 0);
    EXPECT_EQ(ambient_lighting_option, 0);
    EXPECT_EQ(low_detail_option, 1);
    EXPECT_TRUE(log_lines.empty());
}

TEST_F(SettingsFileTest, MissingShortOrForeignFilesGiveTheFullDefaults) {
    const Bytes good = SavedFile();
    Bytes foreign = good;
    // The tag becomes "22  " while the size stays 456, so only the tag can give this file away.
    foreign[1] = '2';
    // The short files begin with a good tag, so their length must rule them out: 100 bytes stop
    // among the binding codes, and 455 lack just the last byte of the mixing rate.
    struct Case {
        const char* name;
        bool present;
        Bytes bytes;
    } cases[] = {
        {"missing", false, {}},
        {"empty", true, {}},
        {"100 bytes", true, Bytes(good.begin(), good.begin() + 100)},
        {"455 bytes", true, Bytes(good.begin(), good.end() - 1)},
        {"other tag", true, foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that isn't there is no error. For the first case this takes away the
        // file SavedFile made.
        fs::remove(folder_.path() / "PELL2.CFG");
        if (c.present) folder_.Write("PELL2.CFG", c.bytes);
        // Set again for each case, or defaults left by the previous one would pass for a fresh
        // result.
        SetOwnValues();
        LoadSettings();
        ExpectDefaults();
        EXPECT_TRUE(log_lines.empty());
    }
}

TEST_F(SettingsFileTest, TheSwitchesHaveTheirDefaultsAndKeepTheLowByte) {
    // Nothing is saved in this test, so the switches have no stored values and the load must
    // replace these opposites with defaults.
    SetOwnValues();
    LoadSettings();
    EXPECT_EQ(mmx_support_option, 1);
    EXPECT_EQ(hardware_acceleration_setting, 0);
    EXPECT_EQ(textured_background_option, 1);
    EXPECT_EQ(ambient_lighting_option, 1);
    EXPECT_EQ(low_detail_option, 0);
    // The low byte of 0x201 is 1, and the option was 0 just before, so the change comes from this
    // value.
    WriteRegistryInt(nullptr, "Low Detail", 0x201);
    LoadSettings();
    EXPECT_EQ(low_detail_option, 1);
}

TEST_F(SettingsFileTest, FieldsOutOfRangeTakeTheirDefaultsOneByOne) {
    SettingsFileRecord record;
    memcpy(record.tag, "23  ", 4);
    for (int i = 0; i < kInputRecords; ++i) record.input_records[i] = {i + 2, 0, 0};
    record.input_records[0].device = 6;
    record.input_records[3].device = -1;
    record.control_bindings = default_control_bindings;
    // Codes up to 1023 are kept, zero included. Above that the defaults use 1025 to 1028 for the
    // stick and 2048 plus a button bit for buttons, so 1024, 1029 and a bare 2048 are refused, as
    // is a negative code.
    struct Binding {
        int set, slot;
        int32_t code;
        bool kept;
    } bindings[] = {
        {0, 0, 1023, true}, {0, 1, 1024, false}, {1, 2, 1025, true}, {1, 3, 1029, false},
        {2, 4, 2048, false}, {2, 5, 2049, true}, {3, 6, -5, false}, {4, 7, 0x7FFFFFFF, true},
        {5, 8, 0, true},
    };
    for (const Binding& b : bindings) record.control_bindings.codes[b.set][b.slot] = b.code;
    // One past the top of the range, while the music volume sits exactly on it. Music defaults to
    // 64, so reading back 128 proves that the limit itself is accepted.
    record.sfx_volume = 129;
    record.music_volume = 128;
    record.use_directsound = 0;
    record.mixing_options = 7;
    record.mixing_rate = 48000;
    folder_.Write("PELL2.CFG", Bytes(reinterpret_cast<uint8_t*>(&record), reinterpret_cast<uint8_t*>(&record + 1)));
    LoadSettings();
    EXPECT_EQ(input_records[0].device, 0);
    EXPECT_EQ(input_records[1].device, 3);
    EXPECT_EQ(input_records[2].device, 4);
    EXPECT_EQ(input_records[3].device, 5); // -1 is no device: player 4's default, joystick 4
    for (const Binding& b : bindings) {
        SCOPED_TRACE(b.code);
        EXPECT_EQ(control_bindings.codes[b.set][b.slot],
                  b.kept ? b.code : default_control_bindings.codes[b.set][b.slot]);
    }
    EXPECT_EQ(sfx_volume, 128);
    EXPECT_EQ(music_volume, 128);
    EXPECT_EQ(saved_music_volume, 128);
    EXPECT_EQ(use_directsound, 0);
    EXPECT_EQ(mixing_options, 7u);
    EXPECT_EQ(mixing_rate, 22050u);
    // One line for each refused field: devices 6 and -1, codes 1024, 1029, 2048 and -5, then the
    // effects volume and the mixing rate.
    EXPECT_EQ(log_lines.size(), 2u + 4u + 2u) << (log_lines.empty() ? "" : log_lines[0]);
}

// A file that cannot be made or written warns once; the switches are kept anyway.
TEST_F(SettingsFileTest, AFailedSaveWarnsOnceAndStillWritesTheSwitches) {
    // A directory under the file's name makes opening it fail. A link to /dev/full opens, but
    // writes through it fail as on a full disk.
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& file);
    } cases[] = {
        {"cannot create", [](const fs::path& file) { fs::create_directory(file); }},
        {"cannot write", [](const fs::path& file) { fs::create_symlink("/dev/full", file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder_.path() / "PELL2.CFG";
        // Removes the directory or the link itself, never the link's target.
        fs::remove_all(file);
        c.prepare(file);
        SetOwnValues();
        log_lines.clear();
        SaveSettings();
        ASSERT_EQ(log_lines.size(), 1u);
        EXPECT_EQ(log_lines[0], "Warning: Could not save config!");
        // The fallback of -1 differs from both expected values, so a switch that was never stored
        // can't pass.
        EXPECT_EQ(ReadRegistryInt(nullptr, "Low Detail", -1), 1);
        EXPECT_EQ(ReadRegistryInt(nullptr, "MMX Support", -1), 0);
        fs::remove_all(file);
    }
}

} // namespace
