// Game controllers read in one layout on every make, plain sticks with their
// hat, the numbers pads keep as they come and go, and what the log says.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"
#include "tests/support/virtual_pads.h"
#include "tests/support/work_folder.h"

namespace {

// Kept outside the fixture because the sink lambda captures nothing. SetUp empties it, so index 0
// is the first line logged in the test.
std::vector<std::string> pad_log_lines;

// Runs each test with joysticks enabled, their states cleared and the log lines collected, so
// numbers and lines can be checked from the start.
class GameControllers : public ::testing::Test {
protected:
    void SetUp() override {
        joysticks_enabled = 1;
        ClearJoystickStates();
        pad_log_lines.clear();
        SetSpyLineSink([](const char* line) { pad_log_lines.push_back(line); });
    }
    void TearDown() override {
        // The sink goes before the states are cleared, so nothing logged after this point is added
        // to the list.
        SetSpyLineSink(nullptr);
        ClearJoystickStates();
    }
    // Takes numbers from 0, while the log counts joysticks from 1. EXPECT is used because ASSERT
    // cannot stand in a function that returns a value; after a failed poll the test is marked as
    // failed but goes on.
    JoystickState Read(uint32_t n) {
        JoystickState s = {};
        EXPECT_TRUE(PollJoystick(n, &s)) << n;
        return s;
    }
};

TEST_F(GameControllers, StickAndDpadBothSteerXAndY) {
    VirtualPads pads;
    const int pad = pads.PlugPad("Test pad");
    ASSERT_TRUE(DetectJoystick(0));
    EXPECT_TRUE(JoystickIsGameController(0));
    const struct {
        Sint16 x, y;
        Uint8 hat;
        // X grows to the right and Y downwards, so left and up are -32768, right and down 32767:
        // the two ends of a signed 16-bit word.
        int32_t want_x, want_y;
    } cases[] = {
        {0, 0, SDL_HAT_CENTERED, 0, 0},
        {16000, -16000, SDL_HAT_CENTERED, 16000, -16000}, // the stick as it stands
        {16001, -16001, SDL_HAT_CENTERED, 16001, -16001},
        {-32768, 32767, SDL_HAT_CENTERED, -32768, 32767},
        {0, 0, SDL_HAT_LEFT, -32768, 0}, // the d-pad at full deflection
        {0, 0, SDL_HAT_RIGHT, 32767, 0},
        {0, 0, SDL_HAT_UP, 0, -32768},
        {0, 0, SDL_HAT_DOWN, 0, 32767},
        {0, 0, SDL_HAT_RIGHTDOWN, 32767, 32767},
        {20000, 5000, SDL_HAT_LEFT, -32768, 5000}, // the d-pad over the stick on its own axis only
        {-9000, 9000, SDL_HAT_UP, -9000, -32768},
    };
    for (const auto& c : cases) {
        // The last argument is the mask of pressed buttons, none here.
        pads.Move(pad, c.x, c.y, c.hat, 0);
        const JoystickState s = Read(0);
        EXPECT_EQ(s.x, c.want_x) << c.x << "," << c.y << " hat " << int(c.hat);
        EXPECT_EQ(s.y, c.want_y) << c.x << "," << c.y << " hat " << int(c.hat);
        // SDL counts a game controller's d-pad as buttons; here it must only steer and set no bit.
        EXPECT_EQ(s.buttons, 0u);
    }
}

TEST_F(GameControllers, EveryButtonHasItsBitOnEveryMakeAndTriggersPressFromAQuarter) {
    VirtualPads pads;
    const int pad = pads.PlugPad("Test pad");
    using P = VirtualPads;
    // The pad's own button, by what its mapping calls it, and the bit the game sees.
    const struct {
        int button;
        // A bit number, not a mask: Start has 7 and is read as 1 << 7 = 0x80.
        uint32_t bit;
    } buttons[] = {
        {P::kA, 0},         {P::kB, 1},          {P::kX, 2},         {P::kY, 3},
        {P::kLeftShoulder, 4}, {P::kRightShoulder, 5}, {P::kBack, 6}, {P::kStart, 7},
        {P::kLeftStick, 8}, {P::kRightStick, 9},
    };
    for (const auto& b : buttons) {
        // One button is held at a time and the whole word is compared, so a button that set a
        // second bit would fail too.
        pads.Move(pad, 0, 0, SDL_HAT_CENTERED, 1u << b.button);
        EXPECT_EQ(Read(0).buttons, 1u << b.bit) << "button " << b.button;
    }
    pads.Move(pad, 0, 0, SDL_HAT_CENTERED, 1u << P::kGuide);
    EXPECT_EQ(Read(0).buttons, 0u) << "the guide button is the system's";

    // The triggers' own axes run from -32768 (at rest) to 32767; a quarter of the way is -16384.
    const struct {
        Sint16 left, right;
        // Left is bit 10 and right bit 11, so 3u << 10 means both. -16400 is 16 short of the
        // quarter point and -16360 is 24 past it.
        uint32_t bits;
    } triggers[] = {{-32768, -32768, 0},         {-16400, -16400, 0},         {-16360, -32768, 1u << 10},
                    {-32768, -16360, 1u << 11}, {32767, 32767, 3u << 10}, {0, -20000, 1u << 10}};
    for (const auto& t : triggers) {
        // Move has no argument for the triggers, so their axes are set directly on the SDL
        // joystick.
        SDL_JoystickSetVirtualAxis(pads[pad], P::kLeftTrigger, t.left);
        SDL_JoystickSetVirtualAxis(pads[pad], P::kRightTrigger, t.right);
        EXPECT_EQ(Read(0).buttons, t.bits) << t.left << "," << t.right;
    }
    // R is the right stick's x; the right stick's y and Z are not read.
    SDL_JoystickSetVirtualAxis(pads[pad], P::kRightX, -1234);
    SDL_JoystickSetVirtualAxis(pads[pad], P::kRightY, 30000);
    const JoystickState s = Read(0);
    EXPECT_EQ(s.r, -1234);
    // z is at its low end although the right stick's y was set to 30000.
    EXPECT_EQ(s.z, -32768);

    // Roles are masks over the bits checked above: 0x81 is bits 0 and 7, 0x42 is bits 1 and 6.
    // Start is in both select and pause, so one press answers to both.
    const JoystickButtonRoles roles = JoystickRoles(0);
    EXPECT_EQ(roles.select, 0x81u) << "South or Start";
    EXPECT_EQ(roles.back, 0x42u) << "East or Back";
    EXPECT_EQ(roles.pause, 0x80u) << "Start";
}

TEST_F(GameControllers, APlainStickReadsItsHatAsXAndYAndKeepsItsButtonOrder) {
    VirtualPads pads;
    // The numbers are axes, buttons and hats. The second stick has no axes, so its x and y can
    // come only from the hat.
    const int stick = pads.PlugStick("Test stick", 4, 12, 1);
    const int hat_only = pads.PlugStick("Hat stick", 0, 4, 1);
    EXPECT_FALSE(JoystickIsGameController(0));
    const struct {
        Sint16 x, y;
        Uint8 hat;
        int32_t want_x, want_y;
    } cases[] = {
        {0, 0, SDL_HAT_CENTERED, 0, 0},         {1000, -2000, SDL_HAT_CENTERED, 1000, -2000},
        {0, 0, SDL_HAT_LEFT, -32768, 0},        {0, 0, SDL_HAT_RIGHTUP, 32767, -32768},
        {0, 0, SDL_HAT_LEFTDOWN, -32768, 32767}, {12000, 7, SDL_HAT_DOWN, 12000, 32767},
    };
    for (const auto& c : cases) {
        // 0x901 is bits 0, 8 and 11: the first, ninth and twelfth buttons, the last being the
        // highest this stick has. They must come through unchanged.
        pads.Move(stick, c.x, c.y, c.hat, 0x901);
        const JoystickState s = Read(0);
        EXPECT_EQ(s.x, c.want_x) << "hat " << int(c.hat);
        EXPECT_EQ(s.y, c.want_y) << "hat " << int(c.hat);
        EXPECT_EQ(s.buttons, 0x901u) << "bit i is button i + 1";
    }
    // Without a mapping the roles go by button order: 0xF is the first four buttons, 0x100 the
    // ninth.
    EXPECT_EQ(JoystickRoles(0).select, 0xFu);
    EXPECT_EQ(JoystickRoles(0).back, 0x100u);
    // A stick without axes rests in the middle, not hard left and up.
    pads.Move(hat_only, 0, 0, SDL_HAT_CENTERED, 0);
    JoystickState s = Read(1);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    pads.Move(hat_only, 0, 0, SDL_HAT_UP, 0);
    s = Read(1);
    EXPECT_EQ(s.y, -32768);
}

TEST_F(GameControllers, PadsKeepTheirNumbersAsTheyComeAndGoAndTheLogNamesEach) {
    VirtualPads pads;
    EXPECT_FALSE(DetectJoystick(0)) << "joysticks start with none there";
    // Taken as a base, so the checks below count only the changes made from here on.
    const uint32_t changes = JoystickChanges();
    int first = pads.PlugPad("Pad One");
    const int second = pads.PlugStick("Stick Two", 2, 4, 0);
    ASSERT_TRUE(DetectJoystick(0));
    ASSERT_TRUE(DetectJoystick(1));
    EXPECT_EQ(JoystickChanges(), changes + 2);
    ASSERT_GE(pad_log_lines.size(), 2u);
    EXPECT_EQ(pad_log_lines[0], "Joystick 1: Pad One, game controller (mapped)");
    // rfind with position 0 finds the text only at the very start, so this means "begins with".
    // The GUID that follows is left open.
    EXPECT_EQ(pad_log_lines[1].rfind("Joystick 2: Stick Two, no game controller mapping for GUID ", 0), 0u) << pad_log_lines[1];
    EXPECT_NE(pad_log_lines[1].find(": read as a plain joystick"), std::string::npos) << pad_log_lines[1];

    // Each step: what is plugged in or pulled out, then which numbers answer and how.
    pads.Unplug(first);
    JoystickState s = {};
    EXPECT_FALSE(PollJoystick(0, &s)) << "pulled out";
    EXPECT_TRUE(JoystickIsGameController(0)) << "the number remembers its pad while it is out";
    EXPECT_TRUE(DetectJoystick(1)) << "the other keeps its number";
    EXPECT_EQ(pad_log_lines.back(), "Joystick 1: Pad One unplugged");

    first = pads.PlugPad("Pad One");
    EXPECT_TRUE(DetectJoystick(0)) << "plugged back: the same number";
    EXPECT_EQ(pad_log_lines.back(), "Joystick 1: Pad One, game controller (mapped)");

    pads.Unplug(second);
    // Number 0 is held by Pad One again, so the lowest free one is 1, which Stick Two has just
    // left. The log calls it Joystick 2.
    const int third = pads.PlugPad("Pad Three");
    EXPECT_TRUE(DetectJoystick(1)) << "a newcomer takes the lowest free number";
    EXPECT_TRUE(JoystickIsGameController(1));
    EXPECT_EQ(pad_log_lines.back(), "Joystick 2: Pad Three, game controller (mapped)");
    pads.PlugStick("Stick Two", 2, 4, 0);
    EXPECT_TRUE(DetectJoystick(2)) << "its old number is taken: the next free one";
    EXPECT_FALSE(JoystickIsGameController(2));

    pads.Unplug(third);
    EXPECT_FALSE(DetectJoystick(1));
    // Eight changes since the base: five plugged in (Pad One twice, Stick Two twice, Pad Three
    // once) and three pulled out.
    EXPECT_EQ(JoystickChanges(), changes + 8);
    pads.Unplug(first);
}

TEST_F(GameControllers, MappingsComeFromTheEnvironmentAndTheSettingsFolder) {
    // An earlier test may have left SDL's joysticks running. The variable set below would then not
    // be read, so they are shut down first and the next line makes sure.
    HostForgetJoysticks();
    ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u) << "SDL reads SDL_GAMECONTROLLERCONFIG when it starts joysticks";
    ScopedWorkFolder folder("game_controller_mappings");
    // The GUIDs of two sticks no mapping knows.
    std::string env_guid, file_guid;
    {
        // Plugs the two sticks in only to learn their GUIDs, which the mappings need before the
        // real run. The sticks plugged in later repeat these names and shapes so that the GUIDs
        // match.
        VirtualPads probe;
        probe.PlugStick("Env stick", 2, 4, 1);
        probe.PlugStick("File stick", 2, 4, 1);
        env_guid = VirtualPads::MappingGuid(0);
        file_guid = VirtualPads::MappingGuid(1);
    }
    // Each mapping takes the face buttons from the stick's buttons in reverse.
    const std::string reversed = "a:b3,b:b2,x:b1,y:b0,leftx:a0,lefty:a1,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,";
    // From a file SDL takes only the mappings whose platform field names the running system, so
    // this line needs the field and the one in the variable does not.
    const std::string file = "# a player's own mappings\n" + file_guid + ",Mapped by file," + reversed + "platform:Linux,\n";
    folder.Write("gamecontrollerdb.txt", Bytes(file.begin(), file.end()));
    setenv("SDL_GAMECONTROLLERCONFIG", (env_guid + ",Mapped by variable," + reversed).c_str(), 1);
    {
        VirtualPads pads;
        // Joysticks have started by now and SDL has read the variable. Left set, it would also
        // reach later tests in this process.
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        const int env_stick = pads.PlugStick("Env stick", 2, 4, 1);
        const int file_stick = pads.PlugStick("File stick", 2, 4, 1);
        const int plain = pads.PlugStick("Plain stick", 2, 4, 1);
        pads.Move(env_stick, 0, 0, SDL_HAT_LEFT, 0x8);
        pads.Move(file_stick, 0, 0, SDL_HAT_DOWN, 0x1);
        // The same button as on the first stick: 8 here against 1 there comes from the mapping
        // alone.
        pads.Move(plain, 0, 0, SDL_HAT_CENTERED, 0x8);
        JoystickState s = Read(0);
        EXPECT_EQ(s.buttons, 1u) << "its fourth button is South";
        EXPECT_EQ(s.x, -32768);
        s = Read(1);
        EXPECT_EQ(s.buttons, 8u) << "its first button is North";
        EXPECT_EQ(s.y, 32767);
        EXPECT_EQ(Read(2).buttons, 8u) << "no mapping: its own order";
        EXPECT_TRUE(JoystickIsGameController(0));
        EXPECT_TRUE(JoystickIsGameController(1));
        EXPECT_FALSE(JoystickIsGameController(2));
        ASSERT_GE(pad_log_lines.size(), 4u);
        // Counts the file's mappings only; neither the "#" line nor the mapping from the variable
        // is included.
        EXPECT_EQ(pad_log_lines[0], "Game controller mappings: 1 read from gamecontrollerdb.txt");
        // The log shows the name given in the mapping, not the stick's own "Env stick".
        EXPECT_EQ(pad_log_lines[1], "Joystick 1: Mapped by variable, game controller (mapped)");
        EXPECT_EQ(pad_log_lines[2], "Joystick 2: Mapped by file, game controller (mapped)");
        EXPECT_EQ(pad_log_lines[3].rfind("Joystick 3: Plain stick, no game controller mapping", 0), 0u) << pad_log_lines[3];
    }

    // A damaged file is logged and read as far as SDL can; a huge one not at all.
    for (const std::string& bytes : {std::string("not,a,mapping\n\xff\xfe\n"), std::string(5 << 20, 'x')}) {
        folder.Write("gamecontrollerdb.txt", Bytes(bytes.begin(), bytes.end()));
        // Emptied in each round, so the single line expected below belongs to this file. The
        // second text is 5 << 20 bytes, or 5 MiB.
        pad_log_lines.clear();
        VirtualPads pads;
        EXPECT_FALSE(DetectJoystick(0));
        ASSERT_EQ(pad_log_lines.size(), 1u);
        // Only the beginning is compared, because one check serves both files.
        EXPECT_EQ(pad_log_lines[0].rfind("Game controller mappings: ", 0), 0u) << pad_log_lines[0];
    }
}

TEST_F(GameControllers, NamesInTheLogAreWindows1252WithoutControlCharacters) {
    VirtualPads pads;
    // The name is UTF-8. The bytes C3 A9 become the single byte E9, the newline is dropped, and
    // the three-byte snowman, which Windows-1252 lacks, becomes one question mark. A hex escape
    // takes in every hex digit after it, so mind the letters that follow when changing this text.
    pads.PlugStick("Man\xC3\xA9tte\n\xE2\x98\x83 ok", 2, 2, 0);
    ASSERT_TRUE(DetectJoystick(0));
    ASSERT_FALSE(pad_log_lines.empty());
    EXPECT_EQ(pad_log_lines.back().rfind("Joystick 1: Man\xE9tte? ok, no game controller mapping", 0), 0u)
        << pad_log_lines.back();
}

} // namespace
