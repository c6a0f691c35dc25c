// The menu table, the bar built from it and the commands of its items.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frontend/game_init.h"
#include "host/host_menu.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"
#include "render/render.h"
#include "tests/support/kept_value.h"
#include "tests/support/menu_table_guard.h"

namespace {

// Checks the table row by row, since other tests and the command ids depend on positions: entry 9
// is Low Detail and answers to id 40409.
TEST(MenuTable, EntriesAsListed) {
    struct Row {
        uint8_t type;
        uint16_t tag;
        const char* text;
    };
    const Row rows[kMenuEntryCount] = {
        {0x01, 0, "&Game"}, {0x46, 0, "&Pause"}, {0x45, 0, "&Exit"}, {0x02, 0, nullptr},
        {0x01, 0, "&Video"}, {0x22, 0, "Textured &Background"}, {0x22, 2, "Use &MMX Capabilities"},
        {0x22, 3, "Use &Hardware Acceleration"}, {0x22, 1, "Ambient &Lighting"}, {0x22, 4, "&Low Detail"},
        {0x10, 0, nullptr}, {0x30, 0, "&%u-bit color"}, {0x10, 0, nullptr}, {0x31, 0, "%ux%u"},
        {0x10, 0, nullptr}, {0x32, 0, "%ux%u %s"}, {0x02, 0, nullptr}, {0x01, 0, "&Music"},
        {0x42, 0, "Sound && Music &Properties..."}, {0x10, 0, nullptr}, {0x43, 0, "Mute &Music"},
        {0x44, 0, "Mute &Sound"}, {0x02, 0, nullptr}, {0x01, 0, "&Help"},
        {0x40, 0, "Vorn Blastware on the &Internet..."}, {0x40, 0, "&Order Pell Hobblefoot 2 in the US..."},
        {0x40, 0, "&Order Pell Hobblefoot 2 in the UK / Europe..."},
        {0x40, 0, "Pell Hobblefoot 2 &distributors in UK / Europe / Australia..."}, {0x10, 0, nullptr},
        {0x40, 0, "Read &Readme file..."}, {0x02, 0, nullptr}, {0x11, 0, nullptr},
    };
    for (uint32_t i = 0; i < kMenuEntryCount; ++i) {
        const MenuEntry& e = menu_table[i];
        EXPECT_EQ(e.type, rows[i].type) << i;
        // A skipped entry keeps its place in the table, so the ids of the entries behind it don't
        // shift.
        EXPECT_EQ(e.tag, rows[i].tag) << i;
        // The maker's pages and order addresses do not exist: left out of the bar.
        EXPECT_EQ(e.flags, i >= 24 && i <= 27 ? kMenuFlagSkipped : 0) << i;
        if (rows[i].text) EXPECT_STREQ(e.text, rows[i].text) << i;
        else EXPECT_EQ(e.text, nullptr) << i;
    }
    EXPECT_STREQ(menu_table[24].target.document, "HTML\\index.html");
    EXPECT_STREQ(menu_table[29].target.document, kReadmeDocument);
    EXPECT_EQ(menu_table[7].target.option, &hardware_acceleration_setting);
    // The lookup goes by tag, not position: tag 1 sits at index 8 and tag 4 at index 9. An unknown
    // tag gives null.
    EXPECT_EQ(FindMenuEntry(1), &menu_table[8]);
    EXPECT_EQ(FindMenuEntry(4), &menu_table[9]);
    EXPECT_EQ(FindMenuEntry(9), nullptr);
}

TEST(MenuTable, ItemWordIsTypeAndFlags) {
    // Works on a copy, so the shared table stays as it is.
    MenuEntry e = menu_table[6];
    EXPECT_EQ(MenuItemWord(e), 34);
    // The type is the low byte and the flags are the high byte: 4128 is 0x1020, so type 0x20 and
    // flags 0x10. In the same way 34 is 0x22 with no flags.
    SetMenuItemWord(&e, 4128);
    EXPECT_EQ(e.type, 0x20);
    EXPECT_EQ(e.flags, 0x10);
}

TEST(MenuText, MnemonicsAreTakenOut) {
    // A doubled ampersand stands for one literal character, while a single one marks the mnemonic
    // and disappears.
    EXPECT_EQ(HostMenuDisplayText("Sound && Music &Properties..."), "Sound & Music Properties...");
    EXPECT_EQ(HostMenuDisplayText("&Game"), "Game");
}

bool AcceptAll(const VideoModeRecord&) { return true; }
// Record leaves the last request and the number of requests here for the tests to read. SetUp
// resets the count but not the record, so check requests before trusting requested.
VideoModeRecord requested{};
int requests = 0;
void Record(const VideoModeRecord& m) {
    requested = m;
    ++requests;
}

VideoModeRecord Mode(uint32_t w, uint32_t h, uint8_t depth, DisplayKind kind) {
    // Zeroes the fields not set here, such as exclusive and formatGiven, so a test has to switch
    // them on itself.
    VideoModeRecord m{};
    m.width = w;
    m.height = h;
    m.depth = depth;
    m.kind = kind;
    return m;
}

// Replaces the global video, sound and scaling state with a small known setup and puts it back
// afterwards. A test that changes a global not covered here, such as music_active, has to restore
// it itself.
class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_selection_ = video_mode_selection;
        saved_list_ = video_mode_list;
        saved_count_ = video_mode_count;
        saved_target_ = render_target;
        saved_bpp_ = bits_per_pixel;
        saved_request_ = active_mode_request;
        saved_kind_ = display_kind;
        saved_sound_ = sound_enabled;
        // The scaling in force is kept apart from the three settings, as a menu command can change
        // both.
        saved_scaling_ = HostGetScaling();
        saved_settings_[0] = scale_mode_setting;
        saved_settings_[1] = scale_filter_setting;
        saved_settings_[2] = old_aspect_setting;
        // The scaling and the video options a new install has.
        scale_mode_setting = scale_filter_setting = old_aspect_setting = 0;
        hardware_acceleration_setting = 0;
        textured_background_option = ambient_lighting_option = 1;
        low_detail_option = 0;
        video_mode_selection = {};
        // Both hooks are needed for the depth, size and scaling sections; with both null the Video
        // menu ends after its options.
        video_mode_selection.mode_filter = AcceptAll;
        video_mode_selection.set_mode_handler = Record;
        // Bit masks with 8-bit as bit 0 and 16-bit as bit 1. 3 lists both depths and 1 enables the
        // first, so the 16-bit item appears greyed.
        video_mode_selection.depthsOffered = 3;
        video_mode_selection.depthsEnabled = 1;
        // Sorted as the list is: full screen first, deeper, larger.
        modes_ = {Mode(640, 480, 8, kDisplayDirectDraw), Mode(640, 480, 16, kDisplayDibWindow),
                  Mode(640, 480, 8, kDisplayDibWindow),  Mode(512, 384, 8, kDisplayDibWindow),
                  Mode(320, 200, 8, kDisplayDibWindow)};
        Use(modes_);
        bits_per_pixel = 8;
        // Equals the 512x384 window mode, which is why that size carries the check mark.
        render_target.wSrc = 512;
        render_target.hSrc = 384;
        display_kind = kDisplayDibWindow;
        sound_enabled = 1;
        requests = 0;
    }
    void TearDown() override {
        video_mode_selection = saved_selection_;
        video_mode_list = saved_list_;
        video_mode_count = saved_count_;
        render_target = saved_target_;
        bits_per_pixel = saved_bpp_;
        active_mode_request = saved_request_;
        display_kind = saved_kind_;
        sound_enabled = saved_sound_;
        scale_mode_setting = saved_settings_[0];
        scale_filter_setting = saved_settings_[1];
        old_aspect_setting = saved_settings_[2];
        HostSetScaling(saved_scaling_);
    }
    // Stores a pointer into the vector instead of copying it. The vector must stay alive and keep
    // its size while the list is in use, and Use has to be called again after modes_ is assigned.
    void Use(std::vector<VideoModeRecord>& list) {
        video_mode_list = list.data();
        video_mode_count = static_cast<uint32_t>(list.size());
    }
    // The items of one top-level menu, as "text" with "*" checked, "~" greyed, "-" separators.
    std::vector<std::string> Menu(const std::string& title) {
        std::vector<HostMenuItem> items;
        BuildMenuItems(&items);
        std::vector<std::string> out;
        bool inside = false;
        for (const HostMenuItem& item : items) {
            if (item.kind == kHostMenuPopup) {
                // Set at each popup, so items of the menus before the wanted one are passed over.
                inside = item.text == title;
                continue;
            }
            if (!inside) continue;
            // The wanted menu is complete here; later menus needn't be read.
            if (item.kind == kHostMenuPopupEnd) break;
            if (item.kind == kHostMenuSeparator) {
                out.push_back("-");
                continue;
            }
            std::string s = item.text;
            if (item.state & kHostMenuChecked) s += "*";
            if (item.state & kHostMenuGreyed) s += "~";
            out.push_back(s);
        }
        return out;
    }

    std::vector<VideoModeRecord> modes_;
    VideoModeSelection saved_selection_;
    VideoModeRecord* saved_list_;
    uint32_t saved_count_;
    RenderTarget saved_target_;
    int32_t saved_bpp_;
    VideoModeRecord saved_request_;
    uint8_t saved_kind_;
    uint8_t saved_sound_ = 0;
    HostScaling saved_scaling_;
    uint8_t saved_settings_[3] = {};
    // These take the option values while the fixture is constructed, before SetUp overwrites them.
    // Created after those writes, they would hold the test's values instead.
    KeptValue<uint8_t> kept_acceleration_{hardware_acceleration_setting}, kept_background_{textured_background_option},
        kept_lighting_{ambient_lighting_option}, kept_low_detail_{low_detail_option};
    MenuTableGuard menu_guard_;
};

TEST_F(MenuBarTest, VideoMenuListsDepthsAndSizesSmallestFirst) {
    const uint8_t saved = mmx_support_option;
    mmx_support_option = 0;
    // Greys the MMX item through flag 0x10; the option itself is 0, so it has no check mark
    // either.
    SetMenuItemWord(FindMenuEntry(2), 4128);
    // The sizes appear in reverse list order, smallest first. The 16-bit window mode is left out
    // because the current depth is 8, and the DirectDraw mode gets a section of its own.
    EXPECT_EQ(Menu("&Video"), (std::vector<std::string>{
                                  "Textured &Background*", "Use &MMX Capabilities~", "Use &Hardware Acceleration",
                                  "Ambient &Lighting*", "&Low Detail", "-", "&8-bit color*", "&16-bit color~", "-",
                                  "320x200", "512x384*", "640x480", "-", "Window 1x (512x384)", "-",
                                  "640x480 DirectDraw", "-", "Scale to &Fit*", "Scale in &Whole Steps",
                                  "S&tretch to Fill", "&Smooth Scaling", "&4:3 Picture for 320x200 and 640x400"}));
    // An entry packs the width into the low 16 bits, the height above it and a number into the top
    // four bits: 4 for window sizes, 5 for full-screen modes. Full-screen entries follow the
    // windows, so after three window sizes the first one is entry 3.
    EXPECT_EQ(mode_item_table[0], 320u | 200u << 16 | 4u << 28);
    EXPECT_EQ(mode_item_table[3], 640u | 480u << 16 | 5u << 28);
    SetMenuItemWord(FindMenuEntry(2), 34);
    mmx_support_option = saved;
}

TEST_F(MenuBarTest, EmptySectionsLeaveOneSeparatorAndNoneAtTheEnd) {
    // Empties the depth section, which must take its separator with it.
    video_mode_selection.depthsOffered = 0;
    modes_ = {Mode(320, 200, 8, kDisplayDibWindow)};
    Use(modes_);
    const std::vector<std::string> video = Menu("&Video");
    // Five options, a separator, one size, a separator, the 1x item, a separator and five scaling
    // items make 15.
    ASSERT_EQ(video.size(), 15u);
    EXPECT_EQ(video[5], "-");
    EXPECT_EQ(video[6], "320x200");
    // No full-screen mode: one separator before the scaling choices.
    EXPECT_EQ(video[9], "-");
    EXPECT_EQ(video[10], "Scale to &Fit*");
    video_mode_selection.mode_filter = nullptr;
    video_mode_selection.set_mode_handler = nullptr;
    // With no hooks the scaling choices go too, and no separator may be left after the last
    // option.
    EXPECT_EQ(Menu("&Video").back(), "&Low Detail");
}

// The scaling choices check what is in force and change it for the presenter.
TEST_F(MenuBarTest, ScalingChoices) {
    auto scaling = [this] {
        std::vector<std::string> v = Menu("&Video");
        // Relies on the five scaling items being the last of the Video menu; an item added behind
        // them would shift this window.
        return std::vector<std::string>(v.end() - 5, v.end());
    };
    EXPECT_EQ(scaling(), (std::vector<std::string>{"Scale to &Fit*", "Scale in &Whole Steps", "S&tretch to Fill",
                                                   "&Smooth Scaling", "&4:3 Picture for 320x200 and 640x400"}));
    // The three kinds have consecutive ids: +0 is fit, +1 whole steps and +2 stretch. Choosing one
    // takes the check mark off the others.
    HandleMenuCommand(kMenuScaleKindFirstId + 1, 0);
    HandleMenuCommand(kMenuSmoothScalingId, 0);
    HandleMenuCommand(kMenuOldAspectId, 0);
    EXPECT_EQ(scaling(), (std::vector<std::string>{"Scale to &Fit", "Scale in &Whole Steps*", "S&tretch to Fill",
                                                   "&Smooth Scaling*", "&4:3 Picture for 320x200 and 640x400*"}));
    EXPECT_EQ(HostGetScaling().kind, HostScaleKind::kInteger);
    EXPECT_EQ(HostGetScaling().filter, HostScaleFilter::kLinear);
    EXPECT_TRUE(HostGetScaling().old_aspect);
    HandleMenuCommand(kMenuScaleKindFirstId + 2, 0);
    // Smooth scaling is a toggle, so this second command returns the filter to nearest.
    HandleMenuCommand(kMenuSmoothScalingId, 0);
    EXPECT_EQ(HostGetScaling().kind, HostScaleKind::kStretch);
    EXPECT_EQ(HostGetScaling().filter, HostScaleFilter::kNearest);
}

TEST_F(MenuBarTest, AtMostSixtyFourModeItems) {
    std::vector<VideoModeRecord> many;
    // All widths differ, so none of the modes is a duplicate, and they fall from 1000 to 961 to
    // keep the list sorted.
    for (uint32_t i = 0; i < 40; ++i) many.push_back(Mode(1000 - i, 400, 8, kDisplayDirectDraw));
    for (uint32_t i = 0; i < 40; ++i) many.push_back(Mode(1000 - i, 400, 8, kDisplayDibWindow));
    Use(many);
    std::vector<HostMenuItem> items;
    BuildMenuItems(&items);
    uint32_t windows = 0, full = 0;
    for (const HostMenuItem& item : items) {
        // Leaves out everything but the mode items. The range is wider than the limit of 64, so
        // surplus items would still be counted.
        if (item.id < kMenuModeFirstId || item.id >= kMenuModeFirstId + 100) continue;
        (item.text.find("DirectDraw") != std::string::npos ? full : windows)++;
    }
    EXPECT_EQ(windows, 40u);
    // Window sizes are placed first and use 40 of the 64 places, which leaves 24 for the
    // full-screen modes.
    EXPECT_EQ(full, 24u);
}

TEST_F(MenuBarTest, MusicItemsFollowTheSoundLayer) {
    // The items say Mute, so their check mark is the reverse of the flag: music off shows Mute
    // Music checked.
    music_active = 0;
    sfx_active = 1;
    EXPECT_EQ(Menu("&Music"), (std::vector<std::string>{"Sound && Music &Properties...", "-", "Mute &Music*", "Mute &Sound"}));
    // Without sound all items are greyed, but the check marks still show the stored state.
    sound_enabled = 0;
    EXPECT_EQ(Menu("&Music"), (std::vector<std::string>{"Sound && Music &Properties...~", "-", "Mute &Music*~", "Mute &Sound~"}));
    // The fixture doesn't save music_active, so it is switched back on by hand.
    music_active = 1;
}

TEST_F(MenuBarTest, NoMenuBarGivesNoItems) {
    video_mode_selection.noMenuBar = 1;
    std::vector<HostMenuItem> items;
    BuildMenuItems(&items);
    EXPECT_TRUE(items.empty());
}

TEST_F(MenuBarTest, CommandsActOnTheirEntries) {
    const uint8_t saved_low = low_detail_option;
    low_detail_option = 0;
    // A table entry's command id is 40400 plus its index: 40409 is entry 9, Low Detail, 40420 is
    // entry 20, Mute Music, and 40402 is entry 2, Exit.
    HandleMenuCommand(40409, 0);
    EXPECT_EQ(low_detail_option, 1);
    HandleMenuCommand(40409, 0);
    EXPECT_EQ(low_detail_option, 0);
    low_detail_option = saved_low;

    sound_enabled = 0; // the volume update does nothing
    music_active = 1;
    HandleMenuCommand(40420, 0);
    EXPECT_EQ(music_active, 0);
    HandleMenuCommand(40420, 0);
    EXPECT_EQ(music_active, 1);

    app_paused = 0;
    HandleMenuCommand(40401, 0);
    // Pause sets the value 4 and a second command takes it away again.
    EXPECT_EQ(app_paused, 4);
    HandleMenuCommand(40401, 0);
    EXPECT_EQ(app_paused, 0);

    // Ids past the table name nothing.
    HandleMenuCommand(40400 + 200, 0);
    // Game > Exit ends the game at once, unless a level is played: then the
    // level asks first.
    const uint8_t saved_quit = quit_requested;
    HandleMenuCommand(40402, 0);
    EXPECT_EQ(quit_requested, 3);
    // Cleared so that the next check can tell a new quit from the one just requested.
    quit_requested = 0;
    close_asks_first = 1;
    // With close_asks_first set, the first Exit raises close_question and leaves quit_requested
    // alone.
    HandleMenuCommand(40402, 0);
    EXPECT_EQ(quit_requested, 0);
    EXPECT_EQ(close_question, 1);
    HandleMenuCommand(40402, 0);
    EXPECT_EQ(quit_requested, 3) << "asked already: a second Exit ends it";
    close_asks_first = close_question = 0;
    quit_requested = saved_quit;
}

TEST_F(MenuBarTest, HelpOffersTheReadmeAlone) {
    // The four entries before the readme are skipped, and the separator behind them goes as well
    // because nothing is left above it.
    EXPECT_EQ(Menu("&Help"), (std::vector<std::string>{"Read &Readme file..."}));
}

TEST_F(MenuBarTest, WindowSizeKeepsTheOpenDisplaysKind) {
    display_kind = kDisplayDirectDraw;
    std::vector<HostMenuItem> items;
    // The items aren't read here; building the bar also fills mode_item_table, whose first entry
    // is the 320x200 window size.
    BuildMenuItems(&items);
    active_mode_request = Mode(640, 480, 8, kDisplayDirectDraw);
    active_mode_request.exclusive = 1;
    HandleMenuCommand(kMenuModeFirstId + 0, 0);
    ASSERT_EQ(requests, 1);
    EXPECT_EQ(requested.width, 320u);
    EXPECT_EQ(requested.height, 200u);
    // Width and height come from the chosen item, while kind and exclusive carry over from the
    // active request, so picking a size doesn't leave full screen.
    EXPECT_EQ(requested.kind, kDisplayDirectDraw);
    EXPECT_EQ(requested.exclusive, 1);
}

TEST_F(MenuBarTest, DepthCommands) {
    active_mode_request = Mode(640, 480, 8, kDisplayDibWindow);
    // Set beforehand to show that a change of depth clears it, as a format given for 8 bits
    // wouldn't suit 16.
    active_mode_request.formatGiven = 1;
    // Depth ids count up from 41000 for 8-bit, so 41001 asks for 16-bit and 41002 would be 24-bit.
    HandleMenuCommand(41001, 0);
    ASSERT_EQ(requests, 1);
    EXPECT_EQ(requested.depth, 16);
    EXPECT_EQ(requested.formatGiven, 0);
    HandleMenuCommand(41002, 0); // a 24-bit item is never handled
    EXPECT_EQ(requests, 1);
    // Without a handler, depth and size commands must return quietly instead of calling through
    // null.
    video_mode_selection.set_mode_handler = nullptr;
    HandleMenuCommand(41000, 0);
    HandleMenuCommand(kMenuModeFirstId, 0);
    EXPECT_EQ(requests, 1);
}

TEST_F(MenuBarTest, GameItemsFollowTheDisplay) {
    const uint8_t saved_accel = display_accelerated, saved_setting = hardware_acceleration_setting;
    display_accelerated = 0;
    // Writes new words into the menu entries: 34 is a normal toggle and 4128 a greyed one.
    UpdateGameMenuItems();
    EXPECT_EQ(MenuItemWord(*FindMenuEntry(2)), 4128); // no MMX with the fixed processor report
    EXPECT_EQ(MenuItemWord(*FindMenuEntry(3)), 4128);
    EXPECT_EQ(MenuItemWord(*FindMenuEntry(1)), 34);
    display_accelerated = 1;
    hardware_acceleration_setting = 1;
    UpdateGameMenuItems();
    EXPECT_EQ(MenuItemWord(*FindMenuEntry(3)), 34);
    // Lighting and acceleration exclude each other: with the display accelerated and the setting
    // on, the lighting item is the greyed one.
    EXPECT_EQ(MenuItemWord(*FindMenuEntry(1)), 4128);
    display_accelerated = saved_accel;
    hardware_acceleration_setting = saved_setting;
}

} // namespace
