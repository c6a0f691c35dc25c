// The animated logo screen: its palette and fade, the camera script and
// projection, the floor texture and background, and whole shows run
// in-process on the stepped clock at one logo tick a frame.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/logo_screen.h"
#include "game/chat_commands.h"
#include "host/host.h"
#include "host/host_display.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/render/game_display_fixture.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/test_frame.h"
#include "tests/support/work_folder.h"
#include "tools/demo/media_parts.h"

namespace {

// --- Palette ----------------------------------------------------------------------------------

TEST(LogoPalette, BackgroundBallRampsAndFloorFollowTheirFormulas) {
    // The table samples the ends and middles of the ramps, so a wrong step or an off-by-one start
    // shows up. From 16 to 79, blue climbs from 0 to 255: entry 47 is 31 of 63 steps up, and 255 x
    // 31 / 63 cut to a whole number is 125.
    BuildLogoPalette();
    const struct {
        int index;
        uint8_t r, g, b;
    } cases[] = {
        {0, 0, 0, 0},        {11, 50, 50, 50},     {12, 0, 0, 0},         {16, 0, 0, 0},
        {47, 0, 0, 125},     {79, 0, 0, 255},      {80, 0, 0, 0},         {96, 82, 12, 22},
        {101, 61, 9, 16},    {116, 0, 0, 0},       {117, 23, 23, 23},     {127, 254, 254, 254},
        {128, 82, 12, 22},   {138, 160, 85, 11},   {148, 239, 158, 0},    {159, 254, 254, 254},
        {160, 82, 12, 22},   {180, 255, 255, 255}, {191, 255, 255, 255},  {192, 32, 32, 32},
        {207, 139, 139, 139}, {223, 255, 255, 255}, {224, 0, 0, 0},       {255, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const PaletteEntry& e = logo_palette[c.index];
        EXPECT_EQ(e.red, c.r) << c.index;
        EXPECT_EQ(e.green, c.g) << c.index;
        EXPECT_EQ(e.blue, c.b) << c.index;
        EXPECT_EQ(e.flags, 0) << c.index;
    }
    // The data set's "kvLogo.Palette" is the same palette.
    uint8_t written[256][4];
    // The byte compare covers all 1024 bytes, so the fourth byte of each entry must match the
    // flags too, not just the three colours.
    demo_media::LogoScreenPalette(written);
    EXPECT_EQ(memcmp(written, logo_palette, sizeof written), 0);
}

// Levels are 16.16 style fractions clamped to 0..65535: -7 acts as 0 and 200000 as 65535. At 32768
// a byte of 0 becomes 0 + (255 x 32768 >> 16) = 127. Even the top level leaves 0 at 254, because
// 255 x 65535 falls just short of 255 x 65536.
TEST(LogoPalette, TheFadeMovesEveryByteTowardWhite) {
    BuildLogoPalette();
    // A flags byte other than 0 proves that the fade treats it like a colour byte: at level 32768
    // the 4 becomes 4 + (251 x 32768 >> 16) = 129.
    logo_palette[5].flags = 4;
    const struct {
        int32_t level, effective;
    } cases[] = {{0, 0}, {-7, 0}, {1310, 1310}, {32768, 32768}, {65535, 65535}, {200000, 65535}};
    for (const auto& c : cases) {
        SetLogoPaletteFade(c.level);
        const auto* in = reinterpret_cast<const uint8_t*>(logo_palette);
        const auto* out = reinterpret_cast<const uint8_t*>(logo_display_palette);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ(out[i], in[i] + ((255 - in[i]) * c.effective >> 16)) << c.level << " byte " << i;
    }
    // The palette is a global, so the marked flags byte is cleared again for whatever runs next.
    logo_palette[5].flags = 0;
}

// --- Camera -----------------------------------------------------------------------------------

void ExpectCamera(const LogoKeyframe& from, const LogoKeyframe& to, float f, const char* what) {
    // Each of the nine camera values is eased on its own with the same fraction. Both arrays must
    // list the fields in the same order, since the index is all that pairs them and all that a
    // failure message reports.
    const float want[9] = {LogoEase(from.a1, to.a1, f), LogoEase(from.a2, to.a2, f), LogoEase(from.a3, to.a3, f),
                           LogoEase(from.cx, to.cx, f), LogoEase(from.cy, to.cy, f), LogoEase(from.cz, to.cz, f),
                           LogoEase(from.lx, to.lx, f), LogoEase(from.ly, to.ly, f), LogoEase(from.lz, to.lz, f)};
    const float have[9] = {logo_camera.a1, logo_camera.a2, logo_camera.a3, logo_camera.cx, logo_camera.cy,
                           logo_camera.cz, logo_camera.lx, logo_camera.ly, logo_camera.lz};
    for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(have[i], want[i]) << what << " value " << i;
}

// The fraction restarts at each keyframe: tick 500 is fraction 0 of the second segment. Tick 1199
// expects 249/250, one step short of the end. Tick 1200 is the odd one: the fraction is held at
// 0.99, yet the script only reports finished from 1201 on. The camera therefore stops just short
// of the last keyframe and stays there.
TEST(LogoCameraScript, EasesBetweenKeyframesAndEndsAfterTick1200) {
    const LogoKeyframe* k = logo_keyframes;
    const struct {
        int32_t elapsed;
        int from;
        float f;
        int32_t launch;
        bool finished;
    } cases[] = {
        {0, 0, 0.0f, 1, false},      {250, 0, 0.5f, 1, false},     {500, 1, 0.0f, 0, false},
        {875, 2, 0.5f, 0, false},    {1199, 3, 1 - 1 / 250.0f, 0, false},
        {1200, 3, 0.99f, 0, false},  {1201, 3, 0.99f, 0, true},    {5000, 3, 0.99f, 0, true},
    };
    for (const auto& c : cases) {
        // Both outputs start at -1, a value no case expects, so a call that leaves one unwritten
        // fails the comparison.
        int32_t launch = -1;
        float f = -1;
        EXPECT_EQ(RunLogoCameraScript(c.elapsed, &launch, &f), c.finished) << c.elapsed;
        EXPECT_FLOAT_EQ(f, c.f) << c.elapsed;
        EXPECT_EQ(launch, c.launch) << c.elapsed;
        ExpectCamera(k[c.from], k[c.from + 1], c.f, std::to_string(c.elapsed).c_str());
    }
    // The start is keyframe 0 itself.
    int32_t launch;
    float f;
    RunLogoCameraScript(0, &launch, &f);
    EXPECT_EQ(logo_camera.a3, -40);
    EXPECT_EQ(logo_camera.cz, -574);
    EXPECT_EQ(logo_camera.ly, -300);
    // At fraction 0.5 the ease lands on the plain midpoint: (-8 + -18) / 2 = -13.
    EXPECT_FLOAT_EQ(LogoEase(-8, -18, 0.5f), -13);
}

TEST(LogoCameraScript, EachAngleTurnsItsPairOfColumns) {
    // The expected positions depend on this size. The centre is 320, 240 and the scale is 250, so
    // at depth 100 the untilted point 10, 20 lands at 320 + 25 and 240 - 50: screen y grows
    // downward while y grows upward.
    SetLogoFrameSize(640, 480);
    const struct {
        float a1, a2, a3;
        float x, y, z;
        float screen_x, screen_y;
        const char* what;
    } cases[] = {
        // Straight ahead, 100 units in front: a unit is 2.5 pixels.
        {0, 0, 0, 10, 20, 0, 345, 190, "no turn"},
        // a3 mixes columns 0 and 1: X takes y.
        {0, 0, 90, 0, 10, 0, 345, 240, "a3"},
        // a1 mixes columns 1 and 2: Y takes z and Z takes -y.
        {90, 0, 0, 0, -100, 10, 320, 215, "a1"},
        // a2 mixes columns 2 and 0: Z takes x and X takes -z.
        {0, 90, 0, 100, 0, -10, 345, 240, "a2"},
    };
    // In the a1 case the point 0, -100, 10 turns to Y = 10 and Z = 100, so it lands 25 pixels
    // above the centre at y 215. The a2 case turns 100, 0, -10 to X = 10 and Z = 100, giving x
    // 345.
    for (const auto& c : cases) {
        // The turned points already lie 100 units in front of the camera.
        logo_camera = LogoCamera{c.a1, c.a2, c.a3, 0, 0, c.a1 != 0 || c.a2 != 0 ? 0.0f : -100.0f, 0, 0, 0};
        // The projection works from the matrix, not from the camera's angles, so the matrix has to
        // be rebuilt after each change of the camera.
        BuildLogoCameraMatrix();
        LogoVertex v{c.x, c.y, c.z, 64, 32, 0, 0, 0, 0, 0};
        ProjectLogoVertex(&v);
        EXPECT_NEAR(v.screen_x, c.screen_x, 1e-3) << c.what;
        EXPECT_NEAR(v.screen_y, c.screen_y, 1e-3) << c.what;
        // Every case ends at depth 100, so 1/z is 0.01 and the texture coordinates 64 and 32
        // become 0.64 and 0.32. The tolerances absorb the rounding of a 90 degree turn in floats.
        EXPECT_NEAR(v.inv_z, 0.01f, 1e-6) << c.what;
        EXPECT_NEAR(v.u_over_z, 0.64f, 1e-5) << c.what;
        EXPECT_NEAR(v.v_over_z, 0.32f, 1e-5) << c.what;
    }
    // The scales follow the frame size on each axis separately: 250 x 320 / 640 = 125 across and
    // about 250 x 200 / 480 = 104.1666 down. The compare is exact, so the constant's digits
    // matter.
    SetLogoFrameSize(320, 200);
    EXPECT_EQ(logo_scale_x, 125.0f);
    EXPECT_EQ(logo_scale_y, 104.1666f);
    EXPECT_EQ(logo_shade_divisor, 10);
}

// --- Debug keys and sound cues -----------------------------------------------------------------

TEST(LogoDebugKeys, KeysJumpTheCameraAndToggleTheModesWhileHeldKeysFlyIt) {
    logo_camera = LogoCamera{};
    // The toggles flip whatever is there, so the expected values hold only from a known start of
    // 0.
    logo_inspect = logo_formation = logo_swirl = 0;
    ApplyLogoKeyEvent('3');
    EXPECT_EQ(logo_camera.a1, -41);
    EXPECT_EQ(logo_camera.cx, -144);
    EXPECT_EQ(logo_camera.lz, -200);
    ApplyLogoKeyEvent(0x124); // Home
    EXPECT_EQ(logo_camera.cz, -1000);
    EXPECT_EQ(logo_camera.cx, 0);
    EXPECT_EQ(logo_camera.a1, 0);
    EXPECT_EQ(logo_camera.lz, -200) << "the light stays";
    // The rows run in order and build on each other. The first 'I' sets the flag, the same key
    // with bit 0x8000 leaves it alone, and the next plain 'I' clears it. 'K' after 'O' leaves
    // logo_swirl at 1.
    const struct {
        uint16_t event;
        uint8_t* flag;
        uint8_t after;
    } toggles[] = {{'I', &logo_inspect, 1}, {'I' | 0x8000, &logo_inspect, 1}, {'I', &logo_inspect, 0},
                   {'L', &logo_formation, 1}, {'O', &logo_swirl, 1},        {'K', &logo_swirl, 1}};
    for (const auto& t : toggles) {
        ApplyLogoKeyEvent(t.event);
        EXPECT_EQ(*t.flag, t.after) << std::hex << t.event;
    }
    logo_inspect = logo_formation = logo_swirl = 0;

    // Held keys: 0.4 a frame, 2 with Ctrl, a quarter of that with the right Ctrl; the position moves 4 times as far.
    const struct {
        std::vector<uint16_t> held;
        float LogoCamera::*value;
        float change;
    } held[] = {
        {{0x125}, &LogoCamera::a3, -0.4f},         {{0x127, 0x10}, &LogoCamera::a2, 0.4f},
        {{0x126, 0x11}, &LogoCamera::a1, -2.0f},   {{0x128, 0x111}, &LogoCamera::a1, 0.1f},
        {{'Q'}, &LogoCamera::cx, -1.6f},           {{'S', 0x11, 0x111}, &LogoCamera::cy, 2.0f},
        {{'X'}, &LogoCamera::cz, 1.6f},
    };
    // Starting from a zeroed camera makes the value read back equal to the change of one frame. In
    // the 'S' row both modifiers combine: 2 with Ctrl, a quarter of that is 0.5, and 4 times as
    // far for a position gives 2.
    for (const auto& h : held) {
        logo_camera = LogoCamera{};
        for (uint16_t k : h.held) key_down[k] = 1;
        ApplyLogoHeldKeys();
        // Keys are let go before the next row, or its motion would include this row's keys and
        // modifiers.
        for (uint16_t k : h.held) key_down[k] = 0;
        EXPECT_FLOAT_EQ(logo_camera.*h.value, h.change) << std::hex << h.held[0];
    }

    // P holds the show for a second.
    HostMarkMainThread();
    // On the stepped clock real time spent in the test does not count, which is what allows an
    // exact 1000 below.
    HostUseSteppedClock();
    const uint32_t before = HostGetTickCount();
    ApplyLogoKeyEvent('P');
    EXPECT_EQ(HostGetTickCount() - before, 1000u);
    HostSetTimeSource(nullptr);
}

TEST(LogoSoundCues, OneCueAFrameOnceItsTickHasPassed) {
    const uint8_t saved = sound_enabled;
    // With the output closed the cues play nothing, but the steps go on.
    sound_enabled = 1;
    // A cue is due only when elapsed is greater than its tick: 50 leaves the step at 1 and 51
    // moves it to 2. A jump to 1000 does not catch up at once but advances one step a call, from 4
    // up to 8, where it stays.
    logo_sound_step = 0;
    const struct {
        int32_t elapsed, step;
    } frames[] = {{0, 1}, {50, 1}, {51, 2}, {70, 2}, {71, 3}, {261, 3}, {262, 4}, {1000, 5},
                  {1000, 6}, {1000, 7}, {1000, 8}, {1000, 8}};
    for (const auto& f : frames) {
        StepLogoSoundCues(f.elapsed);
        EXPECT_EQ(logo_sound_step, f.step) << f.elapsed;
    }
    // With sound disabled the step does not move at all, even at a tick where later cues are
    // overdue.
    sound_enabled = 0;
    logo_sound_step = 3;
    StepLogoSoundCues(1000);
    EXPECT_EQ(logo_sound_step, 3);
    sound_enabled = saved;
}

// --- Floor texture and background -------------------------------------------------------------

TEST(LogoFloor, CheckersOf16TexelsWithADarkBorder) {
    // Inside the border a texel is 215 where row / 16 + column / 16 is even and 197 where it is
    // odd. Row 40, column 90 gives 2 + 5 = 7, hence 197. Rows and columns 0 and 127 are 192
    // whatever the checker would give.
    BuildLogoFloorTexture();
    const struct {
        int row, column;
        uint8_t texel;
    } cases[] = {{1, 1, 215}, {15, 15, 215}, {1, 16, 197}, {16, 1, 197}, {16, 16, 215}, {40, 90, 197},
                 {0, 50, 192}, {127, 50, 192}, {50, 0, 192}, {50, 127, 192}, {126, 126, 215}};
    for (const auto& c : cases) EXPECT_EQ(logo_floor_texture[c.row * 128 + c.column], c.texel) << c.row << "," << c.column;
}

// The 64 indices are spread over the frame's height, so row 239 of 480 is 16 + 31 = 47. Row 100 of
// 200 would be exactly 48, but 47 is expected, as a per-row step rounded down gives. The last row
// stays at 79, inside the blue ramp.
TEST(LogoBackground, RowsRunFromIndex16TowardIndex80) {
    const struct {
        int height;
        int row;
        uint32_t index;
    } cases[] = {{480, 0, 16}, {480, 239, 47}, {480, 479, 79}, {200, 0, 16}, {200, 100, 47}, {200, 199, 79}};
    for (const auto& c : cases) {
        TestFrame frame(40, c.height, 8);
        frame.Install();
        DrawLogoBackground();
        // The first and last columns are both read to show that a row is filled over its whole
        // width, and the guard check catches writes beyond it.
        EXPECT_EQ(frame.Get(0, c.row), c.index) << c.height << " " << c.row;
        EXPECT_EQ(frame.Get(39, c.row), c.index) << c.height << " " << c.row;
        EXPECT_EQ(frame.GuardDamage(), "");
    }
}

// --- Whole shows ------------------------------------------------------------------------------

// Keeps only the last presented frame; can press Esc while presenting frame n.
class LastFramePresenter : public KeptFramePresenter {
public:
    void OnFrame() override {
        // A show frame has some of the background's blue rows.
        if (depth == 8 && std::any_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p >= 16 && p < 80; }))
            ++show_frames;
        if (frames == esc_frame && press_esc) press_esc();
    }
    // Every pixel of the last frame has this index.
    bool AllIndex(uint8_t index) const {
        // A missing frame, or one that is not 8 bits deep, counts as a failure rather than as
        // trivially uniform.
        if (depth != 8 || pixels.empty()) return false;
        for (uint8_t p : pixels)
            if (p != index) return false;
        return true;
    }

    uint32_t show_frames = 0;
    uint32_t esc_frame = 0;
    std::function<void()> press_esc;
};

Bytes PaletteBytes() {
    uint8_t palette[256][4];
    demo_media::LogoScreenPalette(palette);
    return Bytes(&palette[0][0], &palette[0][0] + sizeof palette);
}

// Runs the real show against a small data library written to a scratch folder. The clock advances
// one logo tick a frame, so frame numbers stand for elapsed ticks, and the presenter can inject
// keys at a chosen frame.
class LogoShow : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        StepClock(kLogoTickMs);
        HostSetPresenter(&shown_);
        // By default Esc is pressed and never let go, so it still counts as held after the show;
        // the tap test swaps in its own function.
        shown_.press_esc = [this] { PushKey(SDL_SCANCODE_ESCAPE, true); };
        folder_.emplace("logo_show");
        WriteLibrary(demo_media::BallsDump());
    }
    void TearDown() override {
        // The library is closed before its folder goes away, so no open file is left inside it.
        CloseDataLibrary();
        folder_.reset();
        ScreenTest::TearDown();
    }
    void WriteLibrary(const Bytes& dump) {
        // Closing first matters when a test replaces the library that SetUp wrote: the new file
        // must not be written under an open one.
        CloseDataLibrary();
        Bytes library;
        std::string error;
        ASSERT_TRUE(BuildDataLibrary({{"kvLogo.Palette", PaletteBytes()},
                                      {"kvLogo.ColorLUT", Bytes(32768, 0)},
                                      {"kvLogo.Balls", demo_media::LogoBalls()},
                                      {"Balls.Dump", dump}},
                                     {}, &library, &error))
            << error;
        folder_->Write(kDataLibraryName, library);
    }
    // The key event takes effect only once it is pumped, so the check confirms that Esc is down
    // before the show starts.
    void HoldEsc() {
        PushKey(SDL_SCANCODE_ESCAPE, true);
        Pump();
        ASSERT_TRUE(key_down[27]);
    }
    // However the show ends, its flags must be cleared and its buffers released with the pointers
    // reset to null.
    void ExpectScreenLeftAsItWas() {
        EXPECT_EQ(logo_screen_running, 0);
        EXPECT_EQ(menu_frame_active, 0);
        EXPECT_EQ(logo_balls, nullptr);
        EXPECT_EQ(logo_sprite_cache, nullptr);
    }

    LastFramePresenter shown_;
    std::optional<ScopedWorkFolder> folder_;
};

TEST_F(LogoShow, EndsByItselfAfterTick1200OnAWhiteScreen) {
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
    // Frame 1 is elapsed 0, so frame 1001 is about tick 1000, before the white-out, when the scene
    // is in full view.
    shown_.keep_frame = 1001;
    EXPECT_TRUE(ShowLogoScreen(false));
    // Frames at elapsed 0 to 1201, one tick each, and the end fill; a window
    // repaint may show a frame again.
    EXPECT_GE(shown_.frames, 1203u);
    EXPECT_LE(shown_.frames, 1206u);
    EXPECT_EQ(shown_.width, 320u);
    EXPECT_EQ(shown_.height, 200u);
    EXPECT_TRUE(shown_.AllIndex(255));
    // The whole fade: every byte b + (255 - b) x 65535 / 65536, so black
    // entries stop at 254.
    for (const HostPaletteEntry& e : shown_.palette) {
        ASSERT_GE(e.red, 254);
        ASSERT_GE(e.green, 254);
        ASSERT_GE(e.blue, 254);
    }
    // In the formation the frame shows the background, the floor and the orange balls.
    int background = 0, floor = 0, orange = 0;
    // The index ranges identify what was drawn, since each part of the scene has its own ramp. The
    // limits are loose lower bounds, so small changes in the picture do not fail the test.
    for (uint8_t p : shown_.kept) {
        background += p >= 16 && p < 80;
        floor += p >= 192 && p < 224;
        orange += p >= 128 && p < 160;
    }
    EXPECT_GT(background, 100);
    EXPECT_GT(floor, 1000);
    EXPECT_GT(orange, 200);
    EXPECT_EQ(render_target.wSrc, 320);
    EXPECT_EQ(bits_per_pixel, 8);
    ExpectScreenLeftAsItWas();
}

TEST_F(LogoShow, EscStopsTheShowOnBlackBeforeTheFadeAndOnIndex255AfterIt) {
    const struct {
        uint32_t esc_frame;
        uint8_t fill;
    } cases[] = {{100, 0}, {1150, 255}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        shown_.frames = 0;
        shown_.esc_frame = c.esc_frame;
        EXPECT_FALSE(ShowLogoScreen(false)) << c.esc_frame;
        // The one extra frame is the closing fill, which means no further show frame was drawn
        // after the key.
        EXPECT_EQ(shown_.frames, c.esc_frame + 1) << "stopped at once: " << c.esc_frame;
        EXPECT_TRUE(shown_.AllIndex(c.fill)) << c.esc_frame;
        const HostPaletteEntry& e = shown_.palette[c.fill];
        if (c.fill == 0) {
            EXPECT_EQ(e.red + e.green + e.blue, 0);
        } else {
            // Half way through the fade: entry 255, black in the logo palette, is a mid grey.
            EXPECT_EQ(e.red, e.blue);
            EXPECT_GT(e.red, 100);
            EXPECT_LT(e.red, 160);
        }
        ExpectScreenLeftAsItWas();
        // Esc is still down from this case, and a held Esc would end the next show before its
        // first frame.
        for (SDL_Scancode sc : pressed) PushKey(sc, false);
        pressed.clear();
        Pump();
    }
}

TEST_F(LogoShow, EscHeldOrAQuitRequestAtTheStartDrawsNoFrame) {
    for (int quit = 0; quit < 2; ++quit) {
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        shown_.frames = 0;
        if (quit) quit_requested = 1;
        else HoldEsc();
        // The count restarts after the mode change and the pumping, so it covers only what the
        // show itself presents.
        shown_.show_frames = 0;
        EXPECT_FALSE(ShowLogoScreen(false)) << quit;
        EXPECT_EQ(shown_.show_frames, 0u) << quit;
        EXPECT_TRUE(shown_.AllIndex(0)) << quit;
        ExpectScreenLeftAsItWas();
        quit_requested = 0;
    }
}

// Esc tapped (pressed and let go between two frames) stops the show as one
// held does, and so does a tap made before the show began; a second tap in
// the same frame is left queued for the pause after the show, where it skips
// the rest of the films.
TEST_F(LogoShow, AnEscTapStopsTheShowAndASecondOneWaitsForThePause) {
    const struct {
        uint32_t esc_frame; // 0: tapped before the show
        int taps;
    } cases[] = {{0, 1}, {100, 1}, {100, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.esc_frame) + " with " + std::to_string(c.taps) + " taps");
        ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
        // Presses left queued would be taken for this case's taps, so the queue is emptied first.
        while (GetKeyEvent()) {
        }
        // The case is captured by value because the function is stored in the presenter and
        // outlives this pass of the loop.
        const auto tap = [this, c] {
            for (int i = 0; i < c.taps; ++i) {
                PushKey(SDL_SCANCODE_ESCAPE, true);
                PushKey(SDL_SCANCODE_ESCAPE, false);
            }
        };
        shown_.frames = shown_.show_frames = 0;
        // When the tap comes before the show, the presenter gets a frame number far beyond the
        // show's length, so it adds no tap of its own.
        shown_.esc_frame = c.esc_frame ? c.esc_frame : 1u << 30;
        shown_.press_esc = tap;
        if (c.esc_frame == 0) {
            tap();
            Pump();
        }
        EXPECT_FALSE(ShowLogoScreen(false));
        if (c.esc_frame == 0) EXPECT_EQ(shown_.show_frames, 0u);
        else EXPECT_EQ(shown_.frames, c.esc_frame + 1) << "stopped at once";
        EXPECT_FALSE(key_down[27]);
        // The show uses up exactly one press: after one tap nothing is left to take, after two the
        // second is still there.
        EXPECT_EQ(TakeKeyPress(27), c.taps == 2) << "the second tap waits for the pause";
        ExpectScreenLeftAsItWas();
    }
    shown_.press_esc = [this] { PushKey(SDL_SCANCODE_ESCAPE, true); };
}

TEST_F(LogoShow, ASixteenBitModeIsLeftForAnEightBitOneAndComesBack) {
    // The game offers 16-bit modes on processors with MMX.
    have_mmx = 1;
    SelectVideoMode(-1);
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 640, 480, 16));
    // 1234 is a width no mode in this test has, so finding it afterwards shows that the record was
    // not overwritten.
    VideoModeRecord callers_mode{};
    callers_mode.width = 1234;
    saved_video_mode = callers_mode;
    HoldEsc();
    EXPECT_FALSE(ShowLogoScreen(false));
    // The last frame presented is the show's own 8-bit fill at the caller's size, while the
    // globals checked next already describe the restored 16-bit mode.
    EXPECT_EQ(shown_.depth, 8u);
    EXPECT_EQ(shown_.width, 640u);
    EXPECT_EQ(shown_.height, 480u);
    EXPECT_EQ(bits_per_pixel, 16);
    EXPECT_EQ(render_target.wSrc, 640);
    EXPECT_EQ(render_target.hSrc, 480);
    // A caller's own saved mode (the start-up sequence keeps one) is left alone.
    EXPECT_EQ(saved_video_mode.width, 1234u);
    ExpectScreenLeftAsItWas();
}

TEST_F(LogoShow, ADamagedBallsDumpLeavesTheShowOut) {
    WriteLibrary(Bytes(100, 0));
    ASSERT_TRUE(Set(kDisplayAnyWindowed, 320, 200, 8));
    // The result is true although nothing was shown: false is kept for a show that was stopped by
    // Esc or a quit request.
    EXPECT_TRUE(ShowLogoScreen(false));
    EXPECT_EQ(shown_.show_frames, 0u);
    EXPECT_TRUE(shown_.AllIndex(0));
    ExpectScreenLeftAsItWas();
}

} // namespace
