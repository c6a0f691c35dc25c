// Display detection, the video mode list and the questions about the display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/platform.h"

namespace {

// Filled by the sink the fixture installs; tests that detect more than once clear it between runs.
std::vector<std::string> log_lines;

// Builds a mode as a display driver would list it. Fields not named here stay zero, and passing 0
// for flags gives a mode that is not RGB.
HostDdSurfaceDesc Mode(uint32_t w, uint32_t h, uint32_t bits, uint32_t flags = DDPF_RGB) {
    HostDdSurfaceDesc d{};
    d.width = w;
    d.height = h;
    d.format.flags = flags;
    d.format.bitCount = bits;
    return d;
}

// Gives one comparable string such as "640x480x8 5", where the last number is the kind: 5 for
// DirectDraw and 4 for a window. std::to_string prints the small integer fields as numbers, not as
// characters.
std::string Describe(const VideoModeRecord& m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.depth) + " " +
           std::to_string(m.kind);
}

std::vector<std::string> ListedModes() {
    std::vector<VideoModeRecord> out(64);
    // A null request asks for everything the current selection lets through. The 64 places are
    // enough for the longest list these tests produce, 42 modes.
    uint32_t n = FindVideoModes(nullptr, out.data(), 64);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < n; ++i) names.push_back(Describe(out[i]));
    return names;
}

// The window modes in list order: deepest first, then the largest.
std::vector<std::string> WindowModesInOrder() {
    // Seven sizes, largest first, repeated for each of three depths, make the 21 window modes that
    // the tests count on.
    const uint32_t sizes[][2] = {{800, 600}, {640, 480}, {640, 400}, {512, 384}, {400, 300}, {320, 240}, {320, 200}};
    std::vector<std::string> names;
    for (int depth : {32, 16, 8})
        for (auto& s : sizes)
            names.push_back(std::to_string(s[0]) + "x" + std::to_string(s[1]) + "x" + std::to_string(depth) + " 4");
    return names;
}

// Starts each test with default switches, no mode selection and a captured log. The display's
// state is global, so TearDown also shuts the display down and clears what a selection or an error
// may have left.
class DisplayDetect : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlatformSwitches();
        log_lines.clear();
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        video_mode_selection = {};
    }
    void TearDown() override {
        // The display gives up its objects while the configuration they were made under is still
        // in place; only then is that configuration withdrawn.
        ShutdownDisplay();
        HostDdConfigure(nullptr);
        SetSpyLineSink(nullptr);
        ResetPlatformSwitches();
        video_mode_selection = {};
        free_scale = 0;
        last_display_error = nullptr;
    }
    // The driver has to be configured before detection, which queries it. Switches a test wants to
    // change must also be set before this call.
    void Detect(const HostDdConfig& config) {
        HostDdConfigure(&config);
        DetectDisplay();
    }
    std::vector<std::string> VidLines() const {
        std::vector<std::string> vid;
        // The sink receives lines from other parts too. rfind with position 0 can match only at
        // the start, so this is a prefix test.
        for (const std::string& l : log_lines)
            if (l.rfind("VID:", 0) == 0) vid.push_back(l);
        return vid;
    }
};

TEST_F(DisplayDetect, SkippedOnRequestListsTheWindowModesOnly) {
    // Turned off before detection, which is then skipped; no display object is made and only the
    // window modes remain.
    ddraw_enabled = 0;
    Detect({});
    EXPECT_EQ(VidLines(), (std::vector<std::string>{"VID: Checking for available video modes",
                                                     "VID: DirectDraw check skipped on user request"}));
    EXPECT_EQ(p_iddraw2, nullptr);
    EXPECT_EQ(ListedModes(), WindowModesInOrder());
    EXPECT_EQ(video_mode_count, 21u);
}

TEST_F(DisplayDetect, DetectionLines) {
    // The configuration holds a pointer to this mode, so it must outlive the cases.
    HostDdSurfaceDesc one_mode = Mode(640, 480, 8);
    struct Case {
        const char* name;
        // The values in order say whether a driver exists, its version text, whether Direct3D is
        // there, and the modes with their number. Empty braces take the defaults, and a null
        // version leaves the number out of the log line.
        HostDdConfig config;
        uint8_t memcheck;
        int16_t found;
        std::vector<std::string> lines;
    } cases[] = {
        {"emulated driver",
         {},
         1,
         1,
         {"VID: Checking for available video modes", "VID:     DirectDraw v1.0 found",
          // 16 MB with the 1024 x 768 x 32 desktop of the offscreen presenter taken out.
          "VID:     Video memory 16384Kb (13312Kb Free), AGP memory N/A", "VID:     Direct3D not found - Disabled"}},
        {"no memory check",
         {},
         0,
         1,
         {"VID: Checking for available video modes", "VID:     DirectDraw v1.0 found",
          "VID:     Direct3D not found - Disabled"}},
        {"no version information",
         {true, nullptr, true, &one_mode, 1},
         1,
         1,
         {"VID: Checking for available video modes", "VID:     DirectDraw found",
          "VID:     Video memory 16384Kb (13312Kb Free), AGP memory N/A", "VID:     Direct3D found"}},
        {"no driver",
         {false},
         1,
         0,
         {"VID: Checking for available video modes", "VID:     DirectDraw not found or too old - Disabled",
          "VID:     Direct3D not found - Disabled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_lines.clear();
        // Detection writes its outcome into ddraw_enabled, so the switches go back to their
        // defaults before every case, and only then is the case's memory check setting applied.
        ResetPlatformSwitches();
        ddraw_memcheck = c.memcheck;
        Detect(c.config);
        EXPECT_EQ(VidLines(), c.lines);
        EXPECT_EQ(ddraw_enabled, c.found);
        EXPECT_EQ(ddraw_window_enabled, 0);
        EXPECT_EQ(p_iddraw2 != nullptr, c.found == 1);
        ShutdownDisplay();
        // Every reference went, the 3D probe's too: a new display object can be made.
        HostDdConfigure(nullptr);
        HostDdObject* again = nullptr;
        ASSERT_TRUE(HostDdLoad());
        EXPECT_EQ(HostDdCreate(&again), DD_OK);
        HostDdRelease(again);
        HostDdUnload();
    }
}

TEST_F(DisplayDetect, FullScreenModesComeFirstAndWindowModesFollow) {
    // Modes the game cannot use are skipped: a 24-bit one and one that is not RGB.
    HostDdSurfaceDesc modes[] = {Mode(640, 480, 8), Mode(1024, 768, 24), Mode(800, 600, 16), Mode(640, 480, 16, 0)};
    Detect({true, "1.0", false, modes, 4});
    // The driver names the 8-bit mode first, but the list puts the deeper one ahead. Two
    // full-screen modes survive, so the window modes begin at index 2, which is the entry checked
    // last.
    std::vector<std::string> expected = {"800x600x16 5", "640x480x8 5"};
    for (const std::string& m : WindowModesInOrder()) expected.push_back(m);
    EXPECT_EQ(ListedModes(), expected);
    EXPECT_EQ(video_mode_list[0].exclusive, 1);
    EXPECT_EQ(video_mode_list[0].displaySurfaces, 1);
    EXPECT_EQ(video_mode_list[0].workSurfaces, 0);
    EXPECT_EQ(video_mode_list[2].exclusive, 0);
}

TEST_F(DisplayDetect, EveryWindowSizeHasAFullScreenTwin) {
    Detect({});
    // 21 full-screen modes and 21 window modes. An assertion, because the loop reads up to index
    // 41.
    ASSERT_EQ(video_mode_count, 42u);
    for (uint32_t i = 0; i < 21; ++i) {
        const VideoModeRecord& full = video_mode_list[i];
        // Both halves share one order, so the twin of entry i is 21 places on: entries 0 and 21
        // are both 800x600x32.
        const VideoModeRecord& window = video_mode_list[21 + i];
        EXPECT_EQ(full.kind, kDisplayDirectDraw);
        EXPECT_EQ(window.kind, kDisplayDibWindow);
        EXPECT_EQ(full.width, window.width);
        EXPECT_EQ(full.height, window.height);
        EXPECT_EQ(full.depth, window.depth);
    }
}

// One query and its expected answer. In a request, a zero size or depth accepts any, and kinds 0,
// 1 and 2 mean any mode, any windowed and any full-screen one. The count is what the query
// returns, which max already limits.
struct MatchCase {
    const char* name;
    bool with_driver;
    VideoModeRecord request;
    uint32_t max;
    uint32_t count;
    std::string first; // "" when nothing matches
};

TEST_F(DisplayDetect, FindingModes) {
    auto Request = [](DisplayKind kind, uint32_t w, uint32_t h, uint8_t depth, uint8_t exclusive = 0) {
        VideoModeRecord r{};
        r.kind = kind;
        r.width = w;
        r.height = h;
        r.depth = depth;
        r.exclusive = exclusive;
        return r;
    };
    // Its size and depth are in the list, yet the given colour mask keeps it from matching a
    // listed mode.
    VideoModeRecord masked = Request(0, 640, 480, 16);
    masked.formatGiven = 1;
    masked.redMask = 0xF800;
    MatchCase cases[] = {
        {"any compatible prefers full screen", true, Request(0, 640, 480, 8), 1, 1, "640x480x8 5"},
        {"any compatible without driver", false, Request(0, 640, 480, 8), 1, 1, "640x480x8 4"},
        {"any windowed", true, Request(1, 640, 480, 8), 1, 1, "640x480x8 4"},
        {"any full screen without driver", false, Request(2, 640, 480, 8), 1, 0, ""},
        {"exclusive only", true, Request(0, 0, 0, 0, 1), 64, 21, "800x600x32 5"},
        {"exclusive only without driver", false, Request(0, 0, 0, 0, 1), 64, 0, ""},
        {"deepest and largest first", true, Request(1, 0, 0, 0), 64, 21, "800x600x32 4"},
        {"masks never match listed modes", true, masked, 64, 0, ""},
        {"kind 3 matches nothing", true, Request(3, 0, 0, 0), 64, 0, ""},
        {"an unlisted size", true, Request(0, 1024, 768, 8), 64, 0, ""},
        {"max limits the copy", true, Request(4, 0, 0, 8), 3, 3, "800x600x8 4"},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShutdownDisplay();
        ResetPlatformSwitches();
        // Between the reset, which would undo it, and the detection, which reads it.
        if (!c.with_driver) ddraw_enabled = 0;
        Detect({});
        std::vector<VideoModeRecord> out(64);
        uint32_t n = FindVideoModes(&c.request, out.data(), c.max);
        EXPECT_EQ(n, c.count);
        // With no match there is no first entry to describe.
        if (n) {
            EXPECT_EQ(Describe(out[0]), c.first);
        }
    }
    // The last case ran with the driver, so 42 modes are listed and the limit of 3 decides the
    // count.
    std::vector<VideoModeRecord> out(3);
    EXPECT_EQ(FindVideoModes(nullptr, out.data(), 3), 3u);
}

TEST_F(DisplayDetect, SelectionFiltersTheList) {
    Detect({});
    VideoModeSelection selection{};
    // Lets 800x600, 640x480 and 640x400 through at 8 bits: three sizes for each of the two kinds,
    // six modes in all.
    selection.mode_filter = [](const VideoModeRecord& m) { return m.depth == 8 && m.width >= 640; };
    selection.window_sizing_mode = 1;
    // Applied after detection: the same detected modes are filtered, with no need to detect again.
    EXPECT_TRUE(SetVideoModeSelection(&selection));
    EXPECT_EQ(free_scale, 1u);
    EXPECT_EQ(ListedModes(), (std::vector<std::string>{"800x600x8 5", "640x480x8 5", "640x400x8 5", "800x600x8 4",
                                                        "640x480x8 4", "640x400x8 4"}));

    // The mode filter is still set, so both conditions apply and the three window modes drop out
    // of the six. The new sizing mode also turns free scaling off again.
    selection.fullScreenOnly = 1;
    selection.window_sizing_mode = 3;
    SetVideoModeSelection(&selection);
    EXPECT_EQ(free_scale, 0u);
    EXPECT_EQ(ListedModes(), (std::vector<std::string>{"800x600x8 5", "640x480x8 5", "640x400x8 5"}));
}

TEST_F(DisplayDetect, KindNamesAndCapabilities) {
    // Indexed by kind; null marks the values 3 and 6, which have no name.
    const char* names[] = {"Any compatible mode", "Any windowed mode", "Any fullscreen mode", nullptr,
                           "Window (DIB)",        "DirectDraw",        nullptr};
    for (int kind = 0; kind < 7; ++kind) {
        const char* name = GetDisplayKindName(static_cast<DisplayKind>(kind));
        if (names[kind]) EXPECT_STREQ(name, names[kind]) << kind;
        else EXPECT_EQ(name, nullptr) << kind;
    }
    EXPECT_EQ(GetDisplayKindName(255), nullptr);

    EXPECT_EQ(GetDisplayCaps(kDisplayDirectDraw), 0u); // nothing detected yet
    Detect({});
    // Display hardware and a blitter; never bank-switched.
    EXPECT_EQ(GetDisplayCaps(kDisplayDirectDraw), 0x9u);
    EXPECT_EQ(GetDisplayCaps(kDisplayDibWindow), 0u);
}

TEST_F(DisplayDetect, VideoMemoryFollowsTheSurfaces) {
    // Distinct starting values show whether a failing call writes to the array; before detection
    // it must not.
    uint32_t memory[4] = {1, 2, 3, 4};
    EXPECT_FALSE(GetVideoMemoryInfo(memory));
    EXPECT_EQ(memory[0], 1u);
    Detect({});
    ASSERT_TRUE(GetVideoMemoryInfo(memory));
    EXPECT_EQ(memory[0], 16u << 20);
    // The first entry is the total and the second what is free. The desktop takes 1024 * 768 * 4 =
    // 3,145,728 bytes, which leaves 13,631,488, the 13312 KB of the log line.
    EXPECT_EQ(memory[1], (16u << 20) - 1024 * 768 * 4);
    EXPECT_EQ(memory[2], 0u);
    EXPECT_EQ(memory[3], 0u);

    SurfaceRequest request{1, 256, 32, 8, 0, 0, 0, 0};
    render_data* surface = CreateSurfaceRecord(&request, true);
    ASSERT_NE(surface, nullptr);
    uint32_t after[4];
    ASSERT_TRUE(GetVideoMemoryInfo(after));
    EXPECT_EQ(after[0], memory[0]);
    // At 8 bits a pixel is one byte, so the 256 x 32 surface costs exactly 8192 bytes, and the
    // total stays as it was.
    EXPECT_EQ(after[1], memory[1] - 256 * 32);
    DestroySurface(surface);

    // Without the memory check the query fails although the display is still detected, and again
    // leaves the array as it was.
    ddraw_memcheck = 0;
    uint32_t untouched[4] = {7, 7, 7, 7};
    EXPECT_FALSE(GetVideoMemoryInfo(untouched));
    EXPECT_EQ(untouched[0], 7u);
}

TEST_F(DisplayDetect, LastVideoModeBytes) {
    // Saved by hand because the fixture does not restore this global.
    VideoModeRecord saved = active_mode_request;
    active_mode_request = {};
    active_mode_request.kind = 5;
    active_mode_request.exclusive = 1;
    active_mode_request.displaySurfaces = 3;
    active_mode_request.workSurfaces = 1;
    // One byte for each field: kind 5 is the lowest and displaySurfaces 3 the third, with
    // exclusive and workSurfaces, both 1, in the other two.
    EXPECT_EQ(ActiveModeRequestBytes(), 0x01030105u);
    active_mode_request = saved;
}

} // namespace
