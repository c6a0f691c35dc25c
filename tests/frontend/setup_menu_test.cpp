// The setup menu: the binding rules and their texts, the joystick capture
// code, volume and rate steps, the video mode list and its window as tables;
// then the pages themselves driven by input scripts on the stepped clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/screens.h"
#include "frontend/settings.h"
#include "frontend/setup_menu.h"
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/player_input.h"
#include "host/host.h"
#include "host/sound_kit.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/virtual_pads.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {

// --- Rules ------------------------------------------------------------------------------------

// Texts named by their index ("t156"), 241 a format as the language files hold it.
class FakeTexts {
public:
    // The strings are all built, text 241 replaced included, before the second loop takes a
    // pointer to any of them. Taken inside the first loop, a pointer could dangle as soon as
    // push_back reallocates the vector and moves the short strings.
    FakeTexts() {
        memcpy(saved_, language_strings, sizeof saved_);
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) {
            texts_.push_back("t" + std::to_string(i));
        }
        texts_[241] = "Button %d";
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) language_strings[i] = texts_[i].c_str();
    }
    // The saved pointers go back while texts_ still exists, since members are destroyed after the
    // destructor's body. The table therefore does not point at freed strings once the object is
    // gone.
    ~FakeTexts() { memcpy(language_strings, saved_, sizeof saved_); }

private:
    // Owns the characters language_strings points at. It must not change size or content after the
    // constructor.
    std::vector<std::string> texts_;
    const char* saved_[kLanguageTextCount];
};

// Copies the whole binding table by value around each test, so the rules can be tried on the real
// global that AssignBinding and FormatBindingText work on.
class BindingRules : public ::testing::Test {
protected:
    void SetUp() override { saved_ = control_bindings; }
    void TearDown() override { control_bindings = saved_; }
    ControlBindings saved_;
};

// An action's two codes sit side by side at 2 * action and 2 * action + 1, the older one first,
// with 0 for an empty slot. A new code enters the second slot and pushes the previous one down: A,
// B plus C gives B, C. A code the action already has is left alone in the first slot: A, B plus A
// gives A, 0. Key codes are exclusive between sets, while stick and button codes (1027 and 2050 in
// the table) may repeat.
TEST_F(BindingRules, AssignBindingKeepsTheTwoNewestAndRefusesKeysOfOtherSets) {
    struct Case {
        const char* what;
        int32_t set, action, code;
        int32_t k1, k2;       // the action's codes before
        int32_t other_set;    // another set holding code in its slot 3, or -1
        int32_t same_action;  // another action of the set holding code, or -1
        int32_t result;
        int32_t want_k1, want_k2;
    } cases[] = {
        {"empty second slot", 0, 4, 'K', 32, 0, -1, -1, 1, 32, 'K'},
        {"both empty", 0, 4, 'K', 0, 0, -1, -1, 1, 0, 'K'},
        {"third key pushes the oldest out", 0, 4, 'C', 'A', 'B', -1, -1, 1, 'B', 'C'},
        {"first key again stands alone", 0, 4, 'A', 'A', 'B', -1, -1, 1, 'A', 0},
        {"second key again stands alone", 0, 4, 'B', 'A', 'B', -1, -1, 1, 'B', 0},
        {"key of another set is refused", 1, 4, 'W', 'A', 0, 0, -1, 0, 'A', 0},
        {"extended key of another set is refused", 1, 4, 294, 'A', 0, 0, -1, 0, 'A', 0},
        {"stick codes are shared by every set", 3, 0, 1027, 0, 0, 2, -1, 1, 0, 1027},
        {"buttons are shared by every set", 2, 4, 2050, 2049, 0, 3, -1, 1, 2049, 2050},
        {"taken from the other action of the set", 1, 4, 'W', 'A', 0, -1, 0, 1, 'A', 'W'},
        {"one code in both slots keeps one", 0, 4, 'A', 0, 'A', -1, -1, 1, 'A', 0},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty table, because a key left by the case before could make
        // the next assignment be refused as taken by another set.
        memset(&control_bindings, 0, sizeof control_bindings);
        control_bindings.codes[c.set][2 * c.action] = c.k1;
        control_bindings.codes[c.set][2 * c.action + 1] = c.k2;
        // Slot 3 is the second code of action 1, so the clash between sets has to be found in a
        // slot other than the one being assigned.
        if (c.other_set >= 0) control_bindings.codes[c.other_set][3] = c.code;
        // The code is planted in the second slot of the other action. For the row with action 0 of
        // set 1 that is codes[1][1] = 'W', which must be 0 after action 4 has taken the key.
        if (c.same_action >= 0) control_bindings.codes[c.set][2 * c.same_action + 1] = c.code;
        EXPECT_EQ(AssignBinding(c.set, c.action, c.code), c.result) << c.what;
        EXPECT_EQ(control_bindings.codes[c.set][2 * c.action], c.want_k1) << c.what;
        EXPECT_EQ(control_bindings.codes[c.set][2 * c.action + 1], c.want_k2) << c.what;
        if (c.other_set >= 0) {
            EXPECT_EQ(control_bindings.codes[c.other_set][3], c.code) << c.what;
        }
        if (c.same_action >= 0) {
            // An accepted code is cleared from the action that held it, so within a set one key
            // does not drive two actions. A refusal would leave it in place.
            EXPECT_EQ(control_bindings.codes[c.set][2 * c.same_action + 1], c.result ? 0 : c.code) << c.what;
        }
    }
    // Set 6, action 8 and set -1 lie just outside the table. They must be answered with 0, the
    // same result as a refused key, rather than used as indexes.
    EXPECT_EQ(AssignBinding(6, 0, 'A'), 0);
    EXPECT_EQ(AssignBinding(0, 8, 'A'), 0);
    EXPECT_EQ(AssignBinding(-1, 0, 'A'), 0);
}

// The text is built from a fixed lead, the names of the codes that have one, and text 80 between
// two names. Text 156 alone stands for no binding. Key names follow from 157, so 'Z' gives 156 +
// 26 = 182. Codes above 2048 carry a button mask in their low 16 bits, and the lowest set bit
// names the button: 0x60 has bits 5 and 6, which gives Button 6.
TEST_F(BindingRules, FormatBindingTextNamesEveryKindOfCode) {
    FakeTexts texts;
    // The literal is split because a hex escape takes in all the hex digits that follow it:
    // written in one piece, the 2 would become part of the escape. The same split is needed
    // wherever a digit follows this code.
    const std::string lead = "#\xA7" "2";
    struct Case {
        int32_t k1, k2;
        std::string shown;
    } cases[] = {
        {0, 0, "t156"},
        {'A', 0, "t157"},
        {0, 'Z', "t182"},
        {'0', '9', "t183t80t192"},
        {516, 0, "t156"}, // the first of its two entries
        {38, 294, "t193t80t195"},
        {293, 295, "t200t80t202"},
        {112, 123, "t227t80t238"},
        {20, 16, "t239t80t225"},
        {1025, 1026, "t200t80t202"},
        {1027, 1028, "t195t80t198"},
        {2048 + 1, 0, "Button 1"},
        {2048 + 0x60, 0, "Button 6"},
        {2048 + 0x8000, 2049, "Button 16t80Button 1"},
        {2048, 0, "t156"},         // a button code without buttons
        {2048 + 0x10000, 0, "t156"},
        {999, 'A', "t157"},        // a key without a name shows nothing
        {1024, 1029, "t156"},
        {-5, 0, "t156"},
    };
    for (const Case& c : cases) {
        // The second argument of FormatBindingText is the slot of the first code, not an action
        // number: slot 6 of set 2 shows codes 6 and 7, those of action 3.
        control_bindings.codes[2][6] = c.k1;
        control_bindings.codes[2][7] = c.k2;
        EXPECT_EQ(FormatBindingText(2, 6), lead + c.shown) << c.k1 << " " << c.k2;
    }
    // A set past the last one, or a slot with no second slot after it, gives the text for no
    // binding instead of reading outside the table.
    EXPECT_EQ(FormatBindingText(6, 0), lead + "t156");
    EXPECT_EQ(FormatBindingText(0, 15), lead + "t156");
    // Every named code shows its own entry's text, the second 516 aside.
    for (int i = 0; i < kKeyNameCount; ++i) {
        // Each entry is shown alone, with the second slot empty, so the result is one name without
        // the separator. Entry i has text 156 + i, for example 'A' at entry 1 with t157. A code
        // listed twice gets the name of its first entry.
        control_bindings.codes[0][0] = key_name_codes[i];
        control_bindings.codes[0][1] = 0;
        const int expected = key_name_codes[i] == 516 ? 156 : 156 + i;
        EXPECT_EQ(FormatBindingText(0, 0), lead + "t" + std::to_string(expected)) << i;
    }
}

// A pad's buttons take their names from the comma-separated text 244, by bit number: 2052 is 2048
// + 4, bit 2, so the third name, X. Where the list has no name for that place, because it is
// short, empty or has a gap, the numbered format of text 241 is used, as it is for a stick without
// a pad layout and for a joystick that is not plugged in.
TEST_F(BindingRules, AGameControllersButtonsGoByTheirPlaceInTheLayout) {
    FakeTexts texts;
    const std::string lead = "#\xA7" "2";
    const uint8_t saved_enabled = joysticks_enabled;
    joysticks_enabled = 1;
    VirtualPads pads;
    pads.PlugPad("Named pad");                 // joystick 1: set 2
    pads.PlugStick("Numbered stick", 2, 16, 0); // joystick 2: set 3; joystick 3 (set 4) never was
    const struct {
        const char* names;
        int32_t set, code;
        const char* shown;
    } cases[] = {
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2049, "A"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2050, "B"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2052, "X"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2056, "Y"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2048 + 0x10, "LB"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2048 + 0x40, "Back"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2048 + 0x200, "RS"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2048 + 0x800, "RT"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2048 + 0x6, "B"}, // the lowest button names it
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 2, 2048 + 0x1000, "Button 13"}, // past the layout
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 3, 2049, "Button 1"}, // a plain stick
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 3, 2048 + 0x800, "Button 12"},
        {"A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT", 4, 2049, "Button 1"},
        {"A,B", 2, 2052, "Button 3"}, // a language file whose list is short
        {"A,,X", 2, 2050, "Button 2"},
        {"", 2, 2049, "Button 1"},
    };
    for (const auto& c : cases) {
        // Only the pointer is replaced by the case's list. The FakeTexts destructor puts back the
        // real entry together with the rest of the table.
        language_strings[244] = c.names;
        control_bindings.codes[c.set][8] = c.code;
        control_bindings.codes[c.set][9] = 0;
        EXPECT_EQ(FormatBindingText(c.set, 8), lead + c.shown) << c.names << " set " << c.set << " " << c.code;
    }
    // Two bindings of a pad's action.
    language_strings[244] = "A,B,X,Y,LB,RB,Back,Start,LS,RS,LT,RT";
    control_bindings.codes[2][8] = 2049;
    // 0x400 is bit 10, the eleventh name, LT. With A in the first slot and text 80 between them
    // the result is "At80LT".
    control_bindings.codes[2][9] = 2048 + 0x400;
    EXPECT_EQ(FormatBindingText(2, 8), lead + "At80LT");
    joysticks_enabled = saved_enabled;
}

// A direction counts only beyond 16000, so exactly 16000 is still rest and gives 0. Buttons come
// before directions: x at -20000 with mask 0x4 gives 2048 + 4 = 2052. A failed read gives 2048
// plus its mask, which is not 0 and so cannot be taken for a stick at rest.
TEST(JoystickCapture, ButtonsAndFailedReadsGiveButtonCodesAndYWinsOverX) {
    struct Case {
        bool ok;
        int32_t x, y;
        uint32_t buttons;
        int32_t code;
    } cases[] = {
        {true, 0, 0, 0, 0},           {true, -16000, 16000, 0, 0},  {true, -16001, 0, 0, 1025},
        {true, 16001, 0, 0, 1026},    {true, 0, -16001, 0, 1027},   {true, 0, 16001, 0, 1028},
        {true, -20000, 20000, 0, 1028}, {true, 20000, -20000, 0, 1027}, {true, -20000, 0, 0x4, 2052},
        {false, 0, 0, 0, 2048},       {false, 0, 0, 0x3, 2051},
    };
    for (const Case& c : cases) {
        JoystickState s = {c.x, c.y, c.buttons, 0, 0};
        EXPECT_EQ(JoystickCaptureCode(c.ok, s), c.code) << c.x << " " << c.y << " " << c.buttons;
    }
}

// StepVolume moves by 8 and stops at the ends, so 4 goes down to 0 and 124 up to 128. RaiseVolume
// adds 16 and also stops at 128. Only from 128 itself does it go round to 0, so full volume cannot
// be skipped.
TEST(SoundSteps, VolumesStepBy8AndSelectAdds16WrappingAt128) {
    const struct {
        int32_t volume, left, right, select;
    } cases[] = {{0, 0, 8, 16}, {4, 0, 12, 20}, {64, 56, 72, 80}, {120, 112, 128, 128},
                 {124, 116, 128, 128}, {128, 120, 128, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(StepVolume(c.volume, -1), c.left) << c.volume;
        EXPECT_EQ(StepVolume(c.volume, 1), c.right) << c.volume;
        EXPECT_EQ(RaiseVolume(c.volume), c.select) << c.volume;
    }
    // From 120 the first call stops at 128 instead of going to 136, and the second one wraps to 0.
    EXPECT_EQ(RaiseVolume(RaiseVolume(120)), 0);
}

// A rate is first sorted into one of three classes, with borders at 15000 and 25000, and the step
// is taken from there. So 32000 counts as 44100: left gives 22050, and right wraps to 11025.
// Whatever goes in, one of the three rates comes out.
TEST(SoundSteps, MixingRateCyclesBothWaysFromEachClass) {
    const struct {
        uint32_t rate, left, right;
    } cases[] = {{11025, 44100, 22050}, {22050, 11025, 44100}, {44100, 22050, 11025}, {8000, 44100, 22050},
                 {14999, 44100, 22050}, {15000, 11025, 44100}, {24999, 11025, 44100}, {25000, 22050, 11025},
                 {32000, 22050, 11025}, {0, 44100, 22050}};
    for (const auto& c : cases) {
        EXPECT_EQ(CycleMixingRate(c.rate, -1), c.left) << c.rate;
        EXPECT_EQ(CycleMixingRate(c.rate, 1), c.right) << c.rate;
    }
}

// --- Video mode list ----------------------------------------------------------------------------

std::vector<VideoModeRecord> offered_modes;
// Counts the enumerations, which is how a test can tell a rebuilt list from one that was kept.
uint32_t find_calls = 0;
// Any value but 0 is returned in place of a count, without writing a mode. 0xFFFFFFFF makes the
// enumeration fail.
uint32_t find_result_override = 0;

// Answers the menu's query for video modes from offered_modes, keeping their order and giving only
// those of the requested display kind. It also checks the request itself: a width of 0 and the
// menu's own maximum.
uint32_t OfferModes(const VideoModeRecord* request, VideoModeRecord* out, uint32_t max) {
    ++find_calls;
    EXPECT_EQ(max, kSetupModeMaximum);
    EXPECT_EQ(request->width, 0u);
    if (find_result_override) return find_result_override;
    uint32_t n = 0;
    for (const VideoModeRecord& m : offered_modes) {
        // Tested before the write, as out has room for max entries only and a test may offer more,
        // up to 70.
        if (n == max) break;
        if (m.kind == request->kind) out[n++] = m;
    }
    return n;
}

// Clears the record first, so fields not named here are 0 rather than stray stack bytes.
VideoModeRecord Mode(uint32_t w, uint32_t h, uint8_t depth, DisplayKind kind = kDisplayDibWindow) {
    VideoModeRecord m = {};
    m.width = w;
    m.height = h;
    m.depth = depth;
    m.kind = kind;
    return m;
}

// Puts OfferModes in place of the mode query and pretends that 320 x 200 x 8 in a window is the
// open mode, without opening a display. All the globals concerned are saved before they are
// changed and put back in TearDown.
class ModeList : public ::testing::Test {
protected:
    void SetUp() override {
        saved_calls_ = setup_menu_calls;
        setup_menu_calls.find_video_modes = OfferModes;
        saved_mode_ = current_video_mode;
        saved_target_ = render_target;
        saved_bpp_ = bits_per_pixel;
        current_video_mode = Mode(320, 200, 8);
        render_target.wSrc = 320;
        render_target.hSrc = 200;
        bits_per_pixel = 8;
        offered_modes.clear();
        find_calls = 0;
        find_result_override = 0;
        // RefreshVideoModeList keeps its list as long as the display kind is the same. Marking it
        // out of date makes the first call of a test enumerate again.
        setup_mode_driver = kModeListOutOfDate;
    }
    void TearDown() override {
        setup_menu_calls = saved_calls_;
        find_result_override = 0;
        current_video_mode = saved_mode_;
        render_target = saved_target_;
        bits_per_pixel = saved_bpp_;
        // The list now holds modes from offered_modes. Without this mark a later test of the same
        // display kind would go on using them.
        setup_mode_driver = kModeListOutOfDate;
    }
    // Offers n different modes: each is 16 wider than the last and the depths alternate, 320 x 200
    // x 8, then 336 x 200 x 16 and so on. With no duplicates, only the maximum can make the list
    // shorter than n.
    static void Offer(uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) offered_modes.push_back(Mode(320 + 16 * i, 200, i & 1 ? 16 : 8));
    }
    SetupMenuCalls saved_calls_;
    VideoModeRecord saved_mode_;
    RenderTarget saved_target_;
    int32_t saved_bpp_;
};

// Two modes are the same only if width, height and depth all agree, so 640 x 480 stays in twice,
// at 8 and at 16 bits. Dropping the two repeats and the DirectDraw mode leaves 640x480x8,
// 320x240x8, 320x200x16, 320x200x8 and 640x480x16 before the zero entry. The open mode is then at
// index 3, the value returned.
TEST_F(ModeList, KeepsTheFirstOfEachSizeCountsUpToAZeroWidthAndFindsTheOpenMode) {
    offered_modes = {Mode(640, 480, 8), Mode(320, 240, 8), Mode(640, 480, 8), Mode(320, 200, 16),
                     Mode(320, 200, 8), Mode(640, 480, 16), Mode(320, 240, 8), Mode(800, 600, 8, kDisplayDirectDraw),
                     Mode(0, 0, 8), Mode(512, 384, 8)};
    EXPECT_EQ(RefreshVideoModeList(), 3);
    ASSERT_EQ(setup_mode_count, 5);
    const uint32_t widths[5] = {640, 320, 320, 320, 640};
    const uint8_t depths[5] = {8, 8, 16, 8, 16};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(setup_mode_list[i].width, widths[i]) << i;
        EXPECT_EQ(setup_mode_list[i].depth, depths[i]) << i;
    }
    EXPECT_EQ(setup_mode_list[5].width, 0u);
    EXPECT_EQ(setup_mode_list[6].width, 512u) << "kept after the zero entry, but not counted";
    // Built once per display kind.
    render_target.wSrc = 1024;
    // Only the render target's width was changed, so the same list is searched again without a
    // match. The count, one past the last entry, is the answer for a mode that is not listed.
    EXPECT_EQ(RefreshVideoModeList(), 5) << "a mode that is not listed gives the count";
    EXPECT_EQ(find_calls, 1u);
    // A new display kind makes the list out of date by itself. The second enumeration lets only
    // the 800 x 600 mode through, which is then entry 0 of 1.
    current_video_mode.kind = kDisplayDirectDraw;
    render_target.wSrc = 800;
    render_target.hSrc = 600;
    EXPECT_EQ(RefreshVideoModeList(), 0);
    EXPECT_EQ(setup_mode_count, 1);
    EXPECT_EQ(find_calls, 2u);
}

TEST_F(ModeList, ASourceOfferingMoreGives63) {
    // 12 is one full window of the list and 13 the first count that scrolls. 63 and 70 are at and
    // beyond the limit, and both must give 63.
    for (uint32_t n : {12u, 13u, 63u, 70u}) {
        offered_modes.clear();
        Offer(n);
        // The display kind is the same in each round, so without this mark the list of the first
        // round would be kept and its count checked against the other numbers.
        setup_mode_driver = kModeListOutOfDate;
        RefreshVideoModeList();
        EXPECT_EQ(setup_mode_count, static_cast<int32_t>(n < 63 ? n : 63)) << n;
    }
}

TEST_F(ModeList, AFailedEnumerationEndsTheProgram) {
    // This value reports an error, not a count. Read as a count it would be far beyond the end of
    // the list, so the program must stop with a message.
    find_result_override = 0xFFFFFFFFu;
    EXPECT_NE(CatchFatal([] { RefreshVideoModeList(); })
                  .find("Could not get video mode list, there might be a problem with the configuration of your "
                        "DirectX drivers."),
              std::string::npos);
}

// The rows follow one rule: round the selected entry down to the start of its pair, take away 6,
// then keep the result between 0 and count - 12. Entries 30 and 31 of 63 both give 30 - 6 = 24.
// Entry 62 would give 56 but is held at 51, so that twelve entries are still shown. Fewer entries
// than twelve are not among the rows.
TEST(ModeListWindow, ShowsTwelveWithTheSelectedPairInTheMiddle) {
    const struct {
        int32_t selected, count, first;
    } cases[] = {{0, 12, 0},  {11, 12, 0}, {0, 13, 0},  {7, 13, 0},  {8, 13, 1},  {12, 13, 1},
                 {0, 63, 0},  {6, 63, 0},  {9, 63, 2},  {30, 63, 24}, {31, 63, 24}, {50, 63, 44},
                 {62, 63, 51}, {63, 63, 51}};
    for (const auto& c : cases)
        EXPECT_EQ(ModeListWindowStart(c.selected, c.count), c.first) << c.selected << " of " << c.count;
}

// The list is drawn two to a line, so up and down move by 2 and sideways by 1. Going up past the
// top stays in the column: 0 goes to 12 and 1 to 11 in a list of 13. Going down past the end
// changes column: 11 goes to 0 and 12 to 1. An empty list leaves the cursor where it was.
TEST(ModeListWindow, CursorMovesByPairsUpAndDownAndByOneSideways) {
    const struct {
        int32_t selected, count, vertical, horizontal, result;
    } cases[] = {
        {1, 13, -1, 0, 11}, // up from entry 1: the last odd entry
        {0, 13, -1, 0, 12}, {4, 13, -1, 0, 2}, {4, 13, 1, 0, 6},
        {11, 13, 1, 0, 0},  {12, 13, 1, 0, 1}, {13, 13, 1, 0, 0}, // from the count, as the list opens on it
        {0, 13, 0, -1, 12}, {12, 13, 0, 1, 0}, {5, 13, 0, 1, 6},  {5, 13, 0, -1, 4},
        {0, 1, 1, 0, 1},    {0, 1, 0, 1, 0},   {3, 0, 1, 0, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveModeListCursor(c.selected, c.count, c.vertical, c.horizontal), c.result)
            << c.selected << " of " << c.count << " by " << c.vertical << "," << c.horizontal;
}

// --- Pages ------------------------------------------------------------------------------------

std::vector<std::string> drawn_texts;
// Installed as text_call_observer. It copies each text, so that Drawn can look for it after the
// buffer it was drawn from has been used again.
void RecordText(const char*, int32_t, int32_t, const char* text, int32_t) { drawn_texts.push_back(text); }

std::vector<VideoModeRecord> set_requests;
// The answers for the next mode changes, used up from the front. Once the list is empty each
// change succeeds.
std::vector<bool> set_results;
std::vector<VideoModeRecord> failure_reports;

// Keeps a copy of the request as it was when the call came, then gives the next answer. No display
// is changed, so the menu goes on at the size that was open before.
bool RecordSetVideoMode(VideoModeRecord* request) {
    set_requests.push_back(*request);
    const bool ok = set_results.empty() ? true : set_results.front();
    if (!set_results.empty()) set_results.erase(set_results.begin());
    return ok;
}
void RecordFailure(const VideoModeRecord& request) { failure_reports.push_back(request); }

// The glyph of code ch is a 4 x 6 block of colour ch, so a frame shows which letters were drawn.
Bytes Glyph(int ch) {
    uint8_t pixels[4 * 6];
    memset(pixels, ch, sizeof pixels);
    return EncodeSpriteImage(pixels, 4, 6, 0, false);
}

// Keeps the last frame shown while the given screen was the current one.
class ScreenFramePresenter : public KeptFramePresenter {
public:
    // Keeps only a pointer to the log, which must therefore outlive the presenter.
    ScreenFramePresenter(std::string screen, const std::vector<std::string>* log)
        : screen_(std::move(screen)), log_(log) {}
    // Finds the current screen by reading the whole log and keeping the last line that names one.
    // The 13 is the length of the prefix "TEST: screen ". Lines left by an earlier run count as
    // well, so the log should be cleared before the presenter is used.
    void OnFrame() override {
        std::string current;
        for (const std::string& line : *log_)
            if (line.rfind("TEST: screen ", 0) == 0) current = line.substr(13);
        if (current == screen_) shown = pixels;
    }
    // Stays empty until the wanted screen has had a frame, and keeps that screen's last frame
    // after the program has moved on to another one.
    std::vector<uint8_t> shown;

private:
    std::string screen_;
    const std::vector<std::string>* log_;
};

// The glyph codes across row y of an 8-bit frame from x0 to x1, left to right.
// Glyphs 4 wide advance 3 at the list's spacing, so a run of k equal ones is 3k or 3k + 1 wide.
std::string GlyphsAcross(const std::vector<uint8_t>& frame, uint32_t width, int32_t y, int32_t x0, int32_t x1) {
    // Reads a text back from one row of pixels by turning runs of one colour into letters, as each
    // glyph is filled with its own code.
    std::string out;
    for (int32_t x = x0; x < x1;) {
        const uint8_t v = frame[size_t(y) * width + size_t(x)];
        int32_t run = 1;
        while (x + run < x1 && frame[size_t(y) * width + size_t(x + run)] == v) ++run;
        // Colours up to 32 count as background. Otherwise the run's width divided by 3 gives the
        // number of equal letters: "00" is 7 wide and gives 2, a single letter is 3 or 4 wide and
        // gives 1. A run narrower than 3 still counts as one letter.
        if (v > 32) out.append(size_t(run / 3 > 0 ? run / 3 : 1), char(v));
        x += run;
    }
    return out;
}

// Gives each page test a small world of its own: a work folder with the settings, two language
// files and both libraries, a 320 x 200 window and empty recordings. A test then runs the real
// SetupMenu on a script and checks the globals, the files written or the frames shown. What the
// menu may change is saved here and put back in TearDown.
class SetupPages : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The page draws the menu background that the main menu loaded, which
        // a test is not: it starts dark here, whatever an earlier test (a whole
        // program's run with the demo data) left in it, so that letters read.
        memcpy(saved_background_, background_texture, sizeof saved_background_);
        memcpy(saved_texture16_, menu_texture_16, sizeof saved_texture16_);
        memcpy(saved_texture32_, menu_texture_32, sizeof saved_texture32_);
        memset(background_texture, 0, sizeof background_texture);
        memset(menu_texture_16, 0, sizeof menu_texture_16);
        memset(menu_texture_32, 0, sizeof menu_texture_32);
        saved_joysticks_ = joysticks_enabled;
        joysticks_enabled = 1;
        StepClock(15);
        folder_.emplace("setup_menu");
        const char* xdg = getenv("XDG_CONFIG_HOME");
        had_xdg_ = xdg != nullptr;
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after the setenv below.
        saved_xdg_ = xdg ? xdg : "";
        setenv("XDG_CONFIG_HOME", (folder_->path() / "config").c_str(), 1);
        // Closed after the folder is changed, so that a settings key opened by an earlier test is
        // not used on in its old place.
        CloseSettingsKey();
        saved_registry_ = registry_enabled;
        registry_enabled = 1;
        WriteLanguage("ENGLISH.W7S", "en");
        WriteLanguage("GERMAN.W7S", "de");
        WriteLibraries();
        // Has to follow WriteLanguage, which creates the files. Index 0 is the English one, so the
        // texts start with "en".
        LoadLanguageFile(0);

        saved_bindings_ = control_bindings;
        control_bindings = default_control_bindings;
        // The values are matched to the fields by position, so their order must be that of the
        // unnamed struct at the end of the class.
        saved_ = {sfx_volume, music_volume, saved_music_volume, mixing_rate, mixing_options, use_directsound,
                  session_active, camera_reset_count, setup_menu_request};
        saved_calls_ = setup_menu_calls;
        // Both pool counters are taken before the font is loaded. Setting them back in TearDown
        // gives up the font's animations and frames along with whatever was loaded after it.
        anims_before_ = anims_in_use;
        frames_before_ = frames_in_use;
        LoadAnimationSet(anim_set::MENUFONT, 5);
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        drawn_texts.clear();
        set_requests.clear();
        set_results.clear();
        failure_reports.clear();
        offered_modes.clear();
        find_result_override = 0;
        // Set last, after the recordings are cleared, so the texts found later come from the test
        // and not from this preparation.
        text_call_observer = RecordText;
    }
    // Lets go of things roughly in reverse: the observer and the script first, then the globals,
    // then the open files, and the folder that holds them after that.
    void TearDown() override {
        text_call_observer = nullptr;
        HostSetTestScript({});
        control_bindings = saved_bindings_;
        sfx_volume = saved_.sfx;
        music_volume = saved_.music;
        saved_music_volume = saved_.saved_music;
        mixing_rate = saved_.rate;
        mixing_options = saved_.options;
        use_directsound = saved_.directsound;
        session_active = saved_.session;
        camera_reset_count = saved_.camera;
        setup_menu_request = saved_.request;
        setup_menu_calls = saved_calls_;
        // Cleared together with the counters below, because the set's first index would otherwise
        // still refer to entries that are about to be free for other use.
        anim_set_first[anim_set::MENUFONT] = 0;
        anims_in_use = anims_before_;
        frames_in_use = frames_before_;
        UnloadLanguageFile();
        CloseAnimationLibrary();
        CloseDataLibrary();
        CloseSettingsKey();
        registry_enabled = saved_registry_;
        if (had_xdg_) setenv("XDG_CONFIG_HOME", saved_xdg_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
        // Removed only after the language, both libraries and the settings key have been closed,
        // as their files are in this folder.
        folder_.reset();
        joysticks_enabled = saved_joysticks_;
        memcpy(background_texture, saved_background_, sizeof saved_background_);
        memcpy(menu_texture_16, saved_texture16_, sizeof saved_texture16_);
        memcpy(menu_texture_32, saved_texture32_, sizeof saved_texture32_);
        ScreenTest::TearDown();
    }

    // Text i of the file reads as the tag and its number, "en62" or "de62", so a drawn text shows
    // both which entry was used and from which language.
    void WriteLanguage(const char* name, const std::string& tag) {
        LanguageDescription d;
        for (uint32_t i = 0; i < kLanguageTextCount; ++i) d.texts.push_back(tag + std::to_string(i));
        d.texts[241] = "Button %d";
        Bytes file;
        std::string error;
        ASSERT_TRUE(BuildLanguageFile(d, &file, &error)) << error;
        folder_->Write(name, file);
    }

    // The menu font (set 61, two fonts of glyphs 33..124) and the menu's palette and textures.
    void WriteLibraries() {
        // Each font has 92 frames. The first one is filled with 32, which GlyphsAcross takes for
        // background, so a space reads as nothing. Digits and the letter x lie well inside the
        // range.
        AnimLibrarySource source;
        for (int font = 0; font < 2; ++font) {
            AnimSource a;
            for (int ch = 33; ch <= 124; ++ch) {
                AnimFrameSource f;
                f.width = 4;
                f.height = 6;
                f.image = Glyph(ch - 1); // frame k draws code k + 32
                a.frames.push_back(f);
            }
            source.sets[anim_set::MENUFONT].animations.push_back(a);
        }
        Bytes anims;
        std::string error;
        ASSERT_TRUE(BuildAnimationLibrary(source, &anims, &error)) << error;
        // The library accepted before is closed ahead of the file being replaced and the new one
        // being accepted.
        CloseAnimationLibrary();
        folder_->Write(kAnimLibraryName, anims);
        AcceptAnimationLibrary(anims.data(), anims.size());
        Bytes palette(1024);
        // Entry i of the palette is the grey of brightness i, four bytes apart, with the fourth
        // left at 0. The colour number of a letter and its brightness are therefore the same
        // value.
        for (int i = 0; i < 256; ++i) palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(i);
        Bytes library;
        ASSERT_TRUE(BuildDataLibrary({{"Menu.Palette", palette},
                                      {"Menu.ColorLUT", Bytes(32768, 7)},
                                      {"Menu.Texture.16x16", Bytes(256, 20)},
                                      {"Menu.Texture.32x32", Bytes(1024, 30)},
                                      {"Menu.Texture.128x128", Bytes(16384, 40)}},
                                     {}, &library, &error))
            << error;
        CloseDataLibrary();
        folder_->Write(kDataLibraryName, library);
    }

    // Turns a script into actions and reports a bad line with its number and text, so a typing
    // mistake in a test is not mistaken for a fault in a page.
    static std::vector<HostScriptAction> Parse(const std::string& text) {
        std::vector<HostScriptAction> actions;
        uint32_t line = 0;
        std::string bad;
        EXPECT_TRUE(HostParseTestScript(text.data(), text.size(), &actions, &line, &bad)) << line << ": " << bad;
        return actions;
    }
    // Runs the menu on the script; a closing request after it makes sure the menu ends.
    void Run(const std::string& script) {
        // The script has to end with a newline, or "quit" would become part of its last line. If
        // the pages do not take the keys as expected, the added quit still ends SetupMenu and the
        // test fails instead of hanging.
        HostSetTestScript(Parse(script + "quit\n"));
        SetupMenu();
        HostSetTestScript({});
        // The closing quit may have set this flag, and a test that calls Run twice needs it clear
        // for the second menu.
        quit_requested = 0;
        EXPECT_EQ(level_exit_code, 0);
        EXPECT_EQ(menu_frame_mode, 1);
    }
    // Ends every copy with a newline, so the result can be placed between other pieces of a script
    // without further care.
    static std::string Repeat(const std::string& line, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += line + "\n";
        return s;
    }
    // The bindings the settings file was written with.
    ControlBindings SavedBindings() {
        // Reads the file itself rather than the globals, so a test can tell what was stored from
        // what is only in memory. A file of the wrong size gives bindings of all zeros, which then
        // fail the comparison.
        Bytes file;
        std::string error;
        EXPECT_TRUE(ReadFileBytes((folder_->path() / "PELL2.CFG").string(), &file, &error)) << error;
        ControlBindings b = {};
        if (file.size() == sizeof(SettingsFileRecord))
            memcpy(&b, file.data() + offsetof(SettingsFileRecord, control_bindings), sizeof b);
        return b;
    }
    // Looks for an exact match among all texts recorded since SetUp, whatever the page or frame
    // they were drawn on.
    bool Drawn(const std::string& text) const {
        for (const std::string& t : drawn_texts)
            if (t == text) return true;
        return false;
    }

    // An optional, so that the folder can be made in the middle of SetUp and removed at a chosen
    // point of TearDown instead of with the fixture.
    std::optional<ScopedWorkFolder> folder_;
    uint8_t saved_joysticks_ = 0, saved_registry_ = 1;
    bool had_xdg_ = false;
    std::string saved_xdg_;
    uint8_t saved_background_[sizeof background_texture];
    uint8_t saved_texture16_[sizeof menu_texture_16];
    uint8_t saved_texture32_[sizeof menu_texture_32];
    ControlBindings saved_bindings_;
    struct {
        int32_t sfx, music, saved_music;
        uint32_t rate, options;
        int16_t directsound;
        int32_t session, camera, request;
    } saved_{};
    SetupMenuCalls saved_calls_;
    uint32_t anims_before_ = 0, frames_before_ = 0;
};

// The first row of the page chooses the set and the actions follow, so five presses of Down reach
// action 4, fire. The capture is left as soon as K is taken, and the visit is kept by pressing
// Enter on the page's last item.
TEST_F(SetupPages, AKeyCapturedForFireIsKeptAndWrittenToTheSettingsFile) {
    Run("screen SETUP\nkey Enter\nscreen SETUP_CONTROLS\n" + Repeat("key Down", 5) +
        "key Enter\nscreen SETUP_CAPTURE\nkey K\n" + Repeat("key Down", 4) + "key Enter\nscreen SETUP\nkey Esc\n");
    const ControlBindings b = SavedBindings();
    // Either slot will do, since which one receives the key depends on how many keys fire has by
    // default.
    EXPECT_TRUE(b.codes[0][2 * kActionFire] == 75 || b.codes[0][2 * kActionFire + 1] == 75);
    for (int slot = 0; slot < 2 * kControlActions; ++slot)
        if (slot / 2 != kActionFire) {
            // 75 is the code of 'K'. It must not appear at any other action of the set.
            EXPECT_NE(b.codes[0][slot], 75) << slot;
        }
    EXPECT_EQ(memcmp(&b, &control_bindings, sizeof b), 0);
    EXPECT_TRUE(Drawn("en62"));
}

TEST_F(SetupPages, EscapeEndsOnlyTheCaptureAndASecondOneDiscardsTheVisit) {
    // Escape in the capture, a refused key (W is keyboard set 2's), then Q for fire.
    const std::string capture = "screen SETUP\nkey Enter\nscreen SETUP_CONTROLS\n" + Repeat("key Down", 5) +
                                "key Enter\nscreen SETUP_CAPTURE\nkey Esc\nkey Enter\nscreen SETUP_CAPTURE\n"
                                "key W\nkey Q\n";
    // After the refused W the capture is still open: Q is taken without another Enter. Fire then
    // has its default 32 and Q, and W still belongs to set 1.
    Run(capture + Repeat("key Down", 4) + "key Enter\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(control_bindings.codes[0][2 * kActionFire], 32);
    EXPECT_EQ(control_bindings.codes[0][2 * kActionFire + 1], 'Q');
    EXPECT_EQ(control_bindings.codes[1][0], 'W');

    control_bindings = default_control_bindings;
    // The same keys, but the controls page is left with Esc. Q had already been accepted, so the
    // bindings must go back to those from before the visit, in memory and in the file.
    Run(capture + "key Esc\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(memcmp(&control_bindings, &default_control_bindings, sizeof control_bindings), 0);
    const ControlBindings written = SavedBindings();
    EXPECT_EQ(memcmp(&written, &default_control_bindings, sizeof written), 0);
}

// The capture starts while the stick is held left, which alone would read as 1025. Nothing is
// bound until the stick has been seen at rest, so the movement that was already there is ignored.
// Button mask 2 then gives 2048 + 2 = 2050, which joins the default 1027 in the second slot.
TEST_F(SetupPages, AJoystickSetWaitsForTheStickAtRestAndAnAbsentStickNeverBinds) {
    // Joystick 1 (set 2): held left as the capture starts, then centred, then button 2.
    Run("screen SETUP\nkey Enter\nscreen SETUP_CONTROLS\nkey Right\nkey Right\nkey Down\n"
        "joy 0 x -32768 y 0 buttons 0\nkey Enter\nscreen SETUP_CAPTURE\nwait 5\njoy 0 x 0 y 0 buttons 0\nwait 3\n"
        "joy 0 x 0 y 0 buttons 2\nwait 3\njoy 0 x 0 y 0 buttons 0\n" +
        Repeat("key Down", 8) + "key Enter\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(control_bindings.codes[2][0], 1027);
    EXPECT_EQ(control_bindings.codes[2][1], 2050);
    EXPECT_EQ(control_bindings.codes[2][2], 1028) << "the row after the capture";

    // Joystick 4 (set 5) is not there: keys and waiting bind nothing; Escape ends it.
    control_bindings = default_control_bindings;
    Run("screen SETUP\nkey Enter\nscreen SETUP_CONTROLS\n" + Repeat("key Right", 5) +
        "key Down\nkey Enter\nscreen SETUP_CAPTURE\nwait 5\nkey K\nwait 5\nkey Esc\n" + Repeat("key Down", 9) +
        "key Enter\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(memcmp(&control_bindings, &default_control_bindings, sizeof control_bindings), 0);
}

// Traced for the effects: 120 goes to 128 with Enter, to 0 with the second Enter, to 8 with Right,
// to 0 with Left, and stays at 0 with the next Left. For the music: 64 goes to 80 with Enter and
// to 88 with Right.
TEST_F(SetupPages, VolumesChangeOnTheSoundPageAndTheMusicChoiceIsKept) {
    sfx_volume = 120;
    music_volume = saved_music_volume = 64;
    Run("screen SETUP\nkey Down\nkey Down\nkey Enter\nscreen SETUP_SOUND\nkey Enter\nkey Enter\nkey Right\nkey Left\n"
        "key Left\nkey Down\nkey Enter\nkey Right\nkey Esc\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(sfx_volume, 0);
    EXPECT_EQ(music_volume, 88);
    // The player's choice has to follow the level that is playing, as it is the choice that the
    // settings file keeps.
    EXPECT_EQ(saved_music_volume, 88);
    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes((folder_->path() / "PELL2.CFG").string(), &file, &error)) << error;
    int32_t stored = 0;
    // The field is copied out of the bytes at its offset, which avoids reading the buffer through
    // a pointer of another type.
    memcpy(&stored, file.data() + offsetof(SettingsFileRecord, music_volume), 4);
    EXPECT_EQ(stored, 88);
}

// Opened from the pause menu while a death's fade has lowered the music to
// 20: the page steps the player's own 64, and leaving it without a change
// keeps 64 as the choice, not the faded 20.
TEST_F(SetupPages, TheSoundPageSetsThePlayersMusicVolumeNotTheFadedOne) {
    const std::string to_sound = "screen SETUP\nkey Down\nkey Down\nkey Enter\nscreen SETUP_SOUND\nkey Down\n";
    music_volume = 20;
    saved_music_volume = 64;
    Run(to_sound + "key Right\nkey Esc\nscreen SETUP\nkey Esc\n");
    // The step starts from the choice, 64 + 8 = 72, and both values are set to it. Stepping the
    // faded level would have given 28.
    EXPECT_EQ(saved_music_volume, 72);
    EXPECT_EQ(music_volume, 72);

    music_volume = 20;
    saved_music_volume = 64;
    Run(to_sound + "key Esc\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(saved_music_volume, 64);
    EXPECT_EQ(music_volume, 20) << "the fade goes on where the game left it";
    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes((folder_->path() / "PELL2.CFG").string(), &file, &error)) << error;
    int32_t stored = 0;
    memcpy(&stored, file.data() + offsetof(SettingsFileRecord, music_volume), 4);
    // The file's music volume comes from the player's choice. Storing the level of the moment
    // would make the faded 20 the setting for the next start.
    EXPECT_EQ(stored, 64);
}

TEST_F(SetupPages, AVolumeChangeReachesTheSoundKitAtOnceAndOptionChangesReopenTheOutput) {
    // These two flags are not among the values SetupPages saves, so the test puts them back
    // itself.
    const uint8_t saved_music_active = music_active, saved_sfx_active = sfx_active;
    sound_enabled = 1;
    music_active = sfx_active = 1;
    sfx_volume = 64;
    mixing_rate = 22050;
    // Chosen before the sound is started, so that the output opened below needs no sound hardware.
    // It is switched off again only after ShutdownSound.
    SndKitUseNullDevice(true);
    f_init_sound();
    ASSERT_TRUE(f_sound_restart());
    ApplySoundVolumes();
    int32_t target = 0;
    SndKitGetVolumes(nullptr, nullptr, nullptr, &target);
    // Shows that the kit has the starting volume, so that the 72 checked below can only have come
    // from the page.
    EXPECT_EQ(target, 64);
    // One press of Right makes 64 + 8 = 72. The kit is asked for its own target, as checking
    // sfx_volume would not show that the change had reached it.
    Run("screen SETUP\nkey Down\nkey Down\nkey Enter\nscreen SETUP_SOUND\nkey Right\nkey Esc\nscreen SETUP\nkey Esc\n");
    SndKitGetVolumes(nullptr, nullptr, nullptr, &target);
    EXPECT_EQ(target, 72);
    // Steps the rate once, 22050 to 44100, and switches the option in the row below, then leaves
    // with Esc. These values matter when an output is opened, so the running one has to be closed
    // and opened again.
    Run("screen SETUP\nkey Down\nkey Down\nkey Enter\nscreen SETUP_SOUND\nkey Down\nkey Down\nkey Enter\n"
        "screen SETUP_SOUND_OPTIONS\nkey Down\nkey Right\nkey Down\nkey Enter\nkey Esc\nscreen SETUP_SOUND\nkey Esc\n"
        "screen SETUP\nkey Esc\n");
    EXPECT_EQ(mixing_rate, 44100u);
    EXPECT_EQ(sound_output_active, 1) << "closed and opened again with the new values";
    EXPECT_TRUE(SndKitOutputActive());
    ShutdownSound();
    SndKitUseNullDevice(false);
    music_active = saved_music_active;
    sfx_active = saved_sfx_active;
}

// Left on the first row turns DirectSound off. The rate row is then stepped five times with a
// mixture of Right, Enter and Left, where Enter works like Right. The two rows below each switch
// on one more bit of mixing_options, next to the 1 that was already set.
TEST_F(SetupPages, SoundOptionsCycleTheRateAndToggleTheOutputChoices) {
    // A rate outside the three, as only memory can hold it (the file's check resets it).
    mixing_rate = 32000;
    mixing_options = 1;
    use_directsound = 1;
    Run("screen SETUP\nkey Down\nkey Down\nkey Enter\nscreen SETUP_SOUND\nkey Down\nkey Down\nkey Enter\n"
        "screen SETUP_SOUND_OPTIONS\nkey Left\nkey Down\nkey Right\nkey Enter\nkey Right\nkey Left\nkey Left\nkey Down\n"
        "key Enter\nkey Down\nkey Right\nkey Down\nkey Enter\nscreen SETUP_SOUND\nkey Esc\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(use_directsound, 0);
    // 32000 -> 11025 -> 22050 -> 44100 -> 22050 -> 11025.
    EXPECT_EQ(mixing_rate, 11025u);
    EXPECT_EQ(mixing_options, 1u | 2u | 4u);
    EXPECT_TRUE(Drawn("\xA7" "1Windows MM"));
    EXPECT_TRUE(Drawn("16 bit"));
}

// Up twice from the top wraps round to the language entry. On the page Enter opens the list, Down
// moves to the second language and Enter takes it. The texts must change while the menu is
// running, without a restart.
TEST_F(SetupPages, TheSecondLanguageIsStoredAndItsTextsAreShown) {
    Run("screen SETUP\nkey Up\nkey Up\nkey Enter\nscreen SETUP_LANGUAGE\nkey Enter\nkey Down\nkey Enter\n"
        "key Esc\nscreen SETUP\nwait 2\nkey Esc\n");
    EXPECT_EQ(language_index, 1);
    // The default of -1 is not a language, so a missing entry would show up as a failure.
    EXPECT_EQ(ReadRegistryInt("General", "Language", -1), 1);
    EXPECT_STREQ(language_strings[61], "de61");
    EXPECT_TRUE(Drawn("de62")) << "the main page in the new language";
    EXPECT_TRUE(Drawn("Espa\xF1ol"));
}

// The texts each frame of a screen cycled the colours of ('#' first in a
// waving text), but for the menu title at the right edge, which always does;
// one entry per frame shown while that screen was current.
std::vector<std::string> cycled_now;
// Also fills drawn_texts, so Drawn goes on working while this observer is in place of RecordText.
// The leading '#' is dropped from the text that is kept.
void RecordCycled(const char* call, int32_t x, int32_t, const char* text, int32_t) {
    drawn_texts.push_back(text);
    if (std::string(call) == "DrawWaveText" && text[0] == '#' && x < kTextRightAligned) cycled_now.push_back(text + 1);
}
class CycledPerFrame : public ScreenFramePresenter {
public:
    using ScreenFramePresenter::ScreenFramePresenter;
    void OnFrame() override {
        ScreenFramePresenter::OnFrame();
        if (!shown.empty() && shown_frames_ < frames) frames_cycled.push_back(cycled_now);
        shown_frames_ = frames;
        // Emptied after every frame, whichever screen is showing, so the texts gathered for one
        // frame are not counted with the next.
        cycled_now.clear();
    }
    std::vector<std::vector<std::string>> frames_cycled;

private:
    // The frame count at the previous call, which keeps one frame from being entered twice.
    uint32_t shown_frames_ = 0;
};

// The cursor can be seen on the language page wherever it is: the item under
// it cycles its colours, and only that item, on the heading row, on OK and,
// with the list open, on the shown language.
TEST_F(SetupPages, TheLanguagePageMarksTheItemUnderTheCursor) {
    // The presenter reads the current screen from this log, so screen lines left by earlier runs
    // have to go first.
    video_lines.clear();
    cycled_now.clear();
    text_call_observer = RecordCycled;
    CycledPerFrame shown("SETUP_LANGUAGE", &video_lines);
    HostSetPresenter(&shown);
    Run("screen SETUP\nkey Up\nkey Up\nkey Enter\nscreen SETUP_LANGUAGE\nwait 5\nkey Down\nwait 5\nkey Down\n"
        "wait 5\nkey Enter\nwait 5\nkey Down\nwait 5\nkey Esc\nwait 5\nkey Down\nwait 5\nkey Enter\n"
        "screen SETUP\nkey Esc\n");
    // The presenter is a local object and must be replaced before it goes out of scope.
    HostSetPresenter(&screen);
    std::vector<std::string> marks;
    for (const std::vector<std::string>& frame : shown.frames_cycled) {
        // The page's closing transition draws frames of its own, without the page.
        ASSERT_LE(frame.size(), 1u) << "one marked item a frame";
        // A text is added only when it differs from the last one, so the many frames of each wait
        // become one entry and the list shows the cursor's path, whatever the frame rate.
        if (!frame.empty() && (marks.empty() || marks.back() != frame[0])) marks.push_back(frame[0]);
    }
    // The heading, OK, the heading, the list on English then Deutsch, closed
    // again on the heading, OK.
    EXPECT_EQ(marks, (std::vector<std::string>{"en146", "en43", "en146", "English", "Deutsch", "en146", "en43"}));
    EXPECT_EQ(language_index, 0) << "the list was left with Esc";
}

TEST_F(SetupPages, AStoredLanguageOutsideTheSixOpensLanguage0) {
    WriteRegistryInt("General", "Language", 9);
    // With -1 the language is taken from the stored setting. The 9 is outside the list, so
    // language 0 is opened instead.
    LoadLanguageFile(-1);
    EXPECT_EQ(language_index, 0);
    // The list opens on the current language; taking it stores 0.
    Run("screen SETUP\nkey Up\nkey Up\nkey Enter\nscreen SETUP_LANGUAGE\nkey Enter\nkey Enter\nkey Esc\n"
        "screen SETUP\nkey Esc\n");
    EXPECT_EQ(ReadRegistryInt("General", "Language", -1), 0);
}

// The list opens on the current 320 x 200, entry 1 of the three, so one press of Right takes 400 x
// 300. If that fails the open mode is asked for again, and only if this fails too is a failure
// reported. The report then names the mode asked for last, 320 wide.
TEST_F(SetupPages, ATakenModeThatFailsFallsBackToTheOpenOne) {
    setup_menu_calls.find_video_modes = OfferModes;
    setup_menu_calls.set_video_mode = RecordSetVideoMode;
    setup_menu_calls.report_video_mode_failure = RecordFailure;
    offered_modes = {Mode(640, 480, 8), Mode(320, 200, 8), Mode(400, 300, 8)};
    const std::string take_next = "screen SETUP\nkey Down\nkey Enter\nscreen SETUP_VIDEO\nkey Enter\n"
                                  "screen SETUP_MODES\nkey Right\nkey Enter\n";
    const struct {
        std::vector<bool> results;
        size_t requests, reports;
    } cases[] = {{{true}, 1, 0}, {{false, true}, 2, 0}, {{false, false}, 2, 1}};
    for (const auto& c : cases) {
        set_requests.clear();
        failure_reports.clear();
        // The answers are used up in order: false, true means that the new mode fails and the way
        // back works.
        set_results = c.results;
        Run(take_next + "key Esc\nscreen SETUP\nkey Esc\n");
        ASSERT_EQ(set_requests.size(), c.requests);
        EXPECT_EQ(set_requests[0].width, 400u);
        EXPECT_EQ(set_requests[0].height, 300u);
        EXPECT_EQ(set_requests[0].depth, 8);
        EXPECT_EQ(set_requests[0].kind, kDisplayDibWindow);
        if (c.requests > 1) {
            EXPECT_EQ(set_requests[1].width, 320u) << "back to the open mode";
        }
        ASSERT_EQ(failure_reports.size(), c.reports);
        if (c.reports) {
            EXPECT_EQ(failure_reports[0].width, 320u);
        }
    }
}

// Here the real mode query and mode change are used, so the list depends on what the window offers
// and the way to the wanted entry has to be worked out.
TEST_F(SetupPages, ChoosingAWindowModeResizesThePage) {
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 8));
    setup_mode_driver = kModeListOutOfDate;
    const int32_t open = RefreshVideoModeList();
    int32_t target = -1;
    for (int32_t i = 0; i < setup_mode_count; ++i)
        if (setup_mode_list[i].width == 320 && setup_mode_list[i].height == 200 && setup_mode_list[i].depth == 8)
            target = i;
    ASSERT_GE(target, 0) << "the window offers 320 x 200 x 8";
    // A result equal to the count would mean that the open mode is not listed, and the steps below
    // would start from the wrong place.
    ASSERT_LT(open, setup_mode_count);
    // The number of presses of Right, going round the end if needed: from entry 5 to entry 2 of 8
    // it is (2 - 5 + 8) % 8 = 5. Adding the count keeps the remainder from being negative.
    const int steps = (target - open + setup_mode_count) % setup_mode_count;
    Run("screen SETUP\nkey Down\nkey Enter\nscreen SETUP_VIDEO\nkey Enter\nscreen SETUP_MODES\n" +
        Repeat("key Right", steps) + "key Enter\nwait 2\nkey Esc\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(render_target.wSrc, 320);
    EXPECT_EQ(render_target.hSrc, 200);
    EXPECT_EQ(screen.last_width, 320u) << "the page went on at the new size";
}

// Each entry reads "640 x 480 x 8" whether it is dimmed, plain or waving:
// the pieces' colour-cycling code is never drawn as a letter.
TEST_F(SetupPages, TheModeListShowsEveryEntryAsWidthByHeightByDepth) {
    setup_menu_calls.find_video_modes = OfferModes;
    offered_modes = {Mode(640, 480, 8), Mode(512, 384, 8), Mode(320, 200, 8)};
    // Letters keep their colour through every table the page's drawing passes them through.
    std::vector<uint8_t> saved_brightness(&brightness_table[0][0], &brightness_table[0][0] + sizeof brightness_table);
    for (auto& row : brightness_table)
        for (int i = 0; i < 256; ++i) row[i] = uint8_t(i);
    const int32_t W = 320, H = 200;
    // With integer division this is 66 - 10 + 3 = 59, a row inside the 6 rows of the glyphs.
    const int32_t y = H / 3 - 10 + 3; // the first pair's glyph rows, 10 above the text line
    const struct {
        const char* screen;
        const char* script;
    } cases[] = {
        // The list closed: the open mode (320 x 200) plain, the others dimmed.
        {"SETUP_VIDEO", "screen SETUP\nkey Down\nkey Enter\nscreen SETUP_VIDEO\nwait 150\nkey Esc\n"
                        "screen SETUP\nkey Esc\n"},
        // The list open on it: the open mode waves.
        {"SETUP_MODES", "screen SETUP\nkey Down\nkey Enter\nscreen SETUP_VIDEO\nkey Enter\nscreen SETUP_MODES\n"
                        "wait 150\nkey Esc\nscreen SETUP\nkey Esc\n"},
    };
    for (const auto& c : cases) {
        video_lines.clear();
        ScreenFramePresenter shown(c.screen, &video_lines);
        HostSetPresenter(&shown);
        Run(c.script);
        HostSetPresenter(&screen);
        ASSERT_EQ(shown.width, uint32_t(W)) << c.screen;
        ASSERT_FALSE(shown.shown.empty()) << c.screen;
        // The left half of the row holds the first entry of a pair and the right half the second.
        // Reading starts at W / 32 = 10, left of the first letter.
        EXPECT_EQ(GlyphsAcross(shown.shown, W, y, W / 32, W / 2), "640x480x8") << c.screen;
        EXPECT_EQ(GlyphsAcross(shown.shown, W, y, W / 2, W), "512x384x8") << c.screen;
        if (std::string(c.screen) == "SETUP_VIDEO") {
            // The next pair is H / 16 = 12 rows further down, and the third of the three entries
            // stands alone at its left.
            EXPECT_EQ(GlyphsAcross(shown.shown, W, y + H / 16, W / 32, W / 2), "320x200x8") << c.screen;
        }
    }
    memcpy(&brightness_table[0][0], saved_brightness.data(), saved_brightness.size());
}

// All five switches start at 0 and the rows are visited in order. Enter, Right and Left each
// toggle a switch, whatever the direction. Ambient lighting is passed over without a key, which
// shows that moving the cursor changes nothing.
TEST_F(SetupPages, DetailSwitchesToggleEvenWhenDimmed) {
    const uint8_t saved[5] = {hardware_acceleration_setting, textured_background_option, mmx_support_option,
                              ambient_lighting_option, low_detail_option};
    hardware_acceleration_setting = textured_background_option = mmx_support_option = 0;
    ambient_lighting_option = low_detail_option = 0;
    Run("screen SETUP\nkey Down\nkey Enter\nscreen SETUP_VIDEO\nkey Down\nkey Enter\nscreen SETUP_DETAIL\n"
        "key Enter\nkey Down\nkey Right\nkey Down\nkey Left\nkey Down\nkey Down\nkey Enter\nkey Enter\nkey Down\n"
        "key Enter\nscreen SETUP_VIDEO\nkey Esc\nscreen SETUP\nkey Esc\n");
    EXPECT_EQ(hardware_acceleration_setting, 1);
    EXPECT_EQ(textured_background_option, 1);
    EXPECT_EQ(mmx_support_option, 1) << "dimmed without MMX, still toggled";
    EXPECT_EQ(ambient_lighting_option, 0);
    EXPECT_EQ(low_detail_option, 0) << "toggled twice";
    hardware_acceleration_setting = saved[0];
    textured_background_option = saved[1];
    mmx_support_option = saved[2];
    ambient_lighting_option = saved[3];
    low_detail_option = saved[4];
}

TEST_F(SetupPages, LeavingDuringAPlaySessionRestoresTheLevelsTablesAndSnapsTheCameras) {
    session_active = 1;
    camera_reset_count = 0;
    setup_menu_request = 1;
    // The palette and the three tables below are filled with patterns that vary by row and column.
    // A table that was cleared, shifted or built again from the menu's palette would then differ
    // from its copy.
    for (int i = 0; i < 256; ++i) game_palette[i] = {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) blend_table[r][c] = uint8_t(r * 3 + c);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 256; ++c) brightness_table[r][c] = uint8_t(r + c * 5);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 256; ++c) shade_table[r][c] = uint8_t(r * 7 + c);
    PaletteEntry palette[256];
    memcpy(palette, game_palette, sizeof palette);
    // Static because the copies take about 100 KB together, a good deal for a stack frame.
    static uint8_t blend[256][256], bright[128][256], shade[16][256];
    memcpy(blend, blend_table, sizeof blend);
    memcpy(bright, brightness_table, sizeof bright);
    memcpy(shade, shade_table, sizeof shade);
    // Taken after the fixture has loaded its own font, so these are the values of a level with the
    // font already in the pool. The menu loads another copy, and all three must be back to these
    // values when it returns.
    const uint32_t font = anim_set_first[anim_set::MENUFONT], anims = anims_in_use, frames = frames_in_use;

    Run("screen SETUP\nkey Esc\n");
    EXPECT_TRUE(Drawn("en62"));
    EXPECT_EQ(memcmp(palette, game_palette, sizeof palette), 0);
    EXPECT_EQ(memcmp(blend, blend_table, sizeof blend), 0);
    EXPECT_EQ(memcmp(bright, brightness_table, sizeof bright), 0);
    EXPECT_EQ(memcmp(shade, shade_table, sizeof shade), 0);
    // It was set to 0 above, so the 4 can only come from leaving the menu with a session active.
    EXPECT_EQ(camera_reset_count, 4);
    EXPECT_EQ(setup_menu_request, 0);
    EXPECT_EQ(anims_in_use, anims);
    EXPECT_EQ(frames_in_use, frames);
    EXPECT_EQ(anim_set_first[anim_set::MENUFONT], font) << "the menu's own copy of the font went with its pool";
}

} // namespace
