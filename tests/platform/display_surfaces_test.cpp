// Surfaces, the render target's blit operations and the display error text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/platform.h"

namespace {

// Works on surfaces one level below whole displays: making, locking, copying and destroying them,
// and reading the error text that failures leave. A test describes either a window display, whose
// surfaces are plain memory, or a full-screen one, whose surfaces belong to the driver, and then
// makes surfaces to match. Pixels can be reached only between lock and unlock, and a locked driver
// surface cannot be blitted. The display state is global, so the fixture clears it before each
// test and tears it down afterwards.
std::vector<std::string> log_lines;

// Keeps the surfaces a test makes in made_, so that they are freed even when an assertion ends the
// test early.
class DisplaySurfaces : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPlatformSwitches();
        log_lines.clear();
        // The lambda captures nothing, which is why the lines go to a vector outside the class.
        SetSpyLineSink([](const char* line) { log_lines.push_back(line); });
        last_display_error = nullptr;
        quiet_display_errors = 0;
        saved_mode_ = current_video_mode;
        current_video_mode = {};
    }
    void TearDown() override {
        // Surfaces go first, while the driver object that some of them came from still exists;
        // ShutdownDisplay follows.
        for (render_data* s : made_) DestroySurface(s);
        // Taken by reference so that each slot is cleared as well. Empty slots do no harm, because
        // DestroySurface just returns false for null.
        for (render_data*& w : work_surfaces) {
            DestroySurface(w);
            w = nullptr;
        }
        render_target = {};
        ShutdownDisplay();
        HostDdConfigure(nullptr);
        SetSpyLineSink(nullptr);
        current_video_mode = saved_mode_;
        last_display_error = nullptr;
        quiet_display_errors = 0;
    }

    // A window display: memory surfaces.
    void WindowDisplay(uint8_t depth) {
        // Only the mode record is filled in and no window is created. Clearing it first removes
        // what an earlier call left.
        current_video_mode = {};
        current_video_mode.kind = kDisplayDibWindow;
        current_video_mode.depth = depth;
        current_video_mode.workSurfaces = 1;
    }
    // The full-screen display detected, but no mode set: surfaces are the driver's.
    void FullScreenDisplay() {
        DetectDisplay();
        // A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_NE(p_iddraw2, nullptr);
        current_video_mode = {};
        current_video_mode.kind = kDisplayDirectDraw;
        current_video_mode.depth = 8;
        current_video_mode.exclusive = 1;
        current_video_mode.displaySurfaces = 2;
        current_video_mode.workSurfaces = 1;
        SetupDirectDrawBlits();
    }
    // Kind 3 is system memory, 1 is video memory and 2 is non-local memory. A refused request
    // returns null and is not remembered.
    render_data* Make(uint32_t w, uint32_t h, uint8_t depth, uint8_t kind = 3) {
        SurfaceRequest r{kind, w, h, depth, 0, 0, 0, 0};
        render_data* s = CreateSurface(&r);
        if (s) made_.push_back(s);
        return s;
    }
    // The pointer leaves made_ before the surface is destroyed; otherwise TearDown would destroy
    // it a second time.
    void Drop(render_data* s) {
        made_.erase(std::remove(made_.begin(), made_.end(), s), made_.end());
        DestroySurface(s);
    }
    // Each byte gets first + 16 * y + x, cut to 8 bits, so its value tells where it came from:
    // with first 0, byte (7, 5) is 87.
    static void Fill(render_data* s, uint8_t first) {
        ASSERT_TRUE(f_ddsurf_lock(s));
        for (uint32_t y = 0; y < s->height; ++y)
            for (uint32_t x = 0; x < s->width * s->depth / 8; ++x)
                s->pixels[y * s->pitch + x] = static_cast<uint8_t>(first + y * 16 + x);
        f_ddsurf_unlock(s);
    }
    // Expects an unlocked surface, since its own unlock would end a lock held by the caller. x
    // counts bytes, which equals pixels only at 8 bits.
    static uint8_t At(render_data* s, uint32_t x, uint32_t y) {
        f_ddsurf_lock(s);
        uint8_t v = s->pixels[y * s->pitch + x];
        f_ddsurf_unlock(s);
        return v;
    }

    std::vector<render_data*> made_;
    VideoModeRecord saved_mode_;
};

TEST_F(DisplaySurfaces, RequestsThatGiveNoSurface) {
    WindowDisplay(8);
    EXPECT_EQ(Make(0, 480, 8), nullptr);
    EXPECT_EQ(Make(640, 0, 8), nullptr);
    EXPECT_EQ(Make(64, 64, 24), nullptr);       // not a whole-byte depth
    EXPECT_EQ(Make(64, 64, 8, 1), nullptr);     // video memory needs the full-screen display
    EXPECT_EQ(Make(65536, 65536, 32), nullptr); // more bytes than 32 bits can count
    // None of the refused requests left a record on the surface list.
    EXPECT_EQ(render_data1c, nullptr);
}

TEST_F(DisplaySurfaces, MemorySurfaceRowsAreNotPadded) {
    WindowDisplay(8);
    render_data* s = Make(321, 200, 8);
    ASSERT_NE(s, nullptr);
    // Unlike the rows of a window bitmap, these are exactly as long as the width, so whole
    // surfaces can be filled or compared as one block.
    EXPECT_EQ(s->bufferPitch, 321);
    EXPECT_EQ(s->displayKind, 4u);
    EXPECT_EQ(s->surfaceKind, 3);
    auto start = reinterpret_cast<uintptr_t>(s->surface);
    // The pixels follow the record in the same block, moved up by at most 31 bytes to reach a
    // multiple of 32.
    EXPECT_EQ(start % 32, 0u);
    EXPECT_GE(start, reinterpret_cast<uintptr_t>(s + 1));
    EXPECT_LT(start, reinterpret_cast<uintptr_t>(s + 1) + 32);
    // The last pixel is inside the block (the sanitizer would object otherwise).
    static_cast<uint8_t*>(s->surface)[321 * 200 - 1] = 1;

    // Depth 0 takes the open display's format.
    WindowDisplay(16);
    render_data* d = Make(10, 10, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->depth, 16);
    EXPECT_EQ(d->bufferPitch, 20);
}

TEST_F(DisplaySurfaces, LockingAndTheSurfaceList) {
    WindowDisplay(8);
    render_data* a = Make(8, 8, 8);
    render_data* b = Make(8, 8, 8);
    render_data* c = Make(8, 8, 8);
    // New surfaces go to the front, so the list reads c, b, a, and prev points towards the newer
    // one.
    EXPECT_EQ(render_data1c, c);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);

    EXPECT_TRUE(f_ddsurf_lock(b));
    EXPECT_EQ(b->pixels, b->surface);
    EXPECT_EQ(b->pitch, 8);
    // Locks do not nest: pixels is non-null while a surface is locked, and a second lock is
    // refused.
    EXPECT_FALSE(f_ddsurf_lock(b));
    EXPECT_TRUE(f_ddsurf_unlock(b));
    EXPECT_EQ(b->pixels, nullptr);
    EXPECT_EQ(b->pitch, 0);
    EXPECT_FALSE(f_ddsurf_unlock(b));

    EXPECT_TRUE(f_ddsurf_lock(b)); // destroyed while locked
    // Removes the middle of the list, so both neighbours must be joined to each other.
    Drop(b);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    Drop(c);
    EXPECT_EQ(render_data1c, a);
    EXPECT_EQ(a->prev, nullptr);
    EXPECT_FALSE(DestroySurface(nullptr));
    // An all-zero record holds no surface, so there is nothing to destroy.
    render_data unused{};
    EXPECT_FALSE(DestroySurface(&unused));
}

TEST_F(DisplaySurfaces, RenderTargetLocksWorkSurfaceZero) {
    WindowDisplay(8);
    SurfaceRequest r{3, 320, 200, 8, 0, 0, 0, 0};
    work_surfaces[0] = CreateSurface(&r);
    // Null stands for the render target, which borrows the pointer and pitch of work surface 0.
    // Unlocking clears both the target and the surface.
    EXPECT_TRUE(f_ddsurf_lock(nullptr));
    EXPECT_EQ(render_target.pixels, work_surfaces[0]->surface);
    EXPECT_EQ(render_target.pitch, 320);
    EXPECT_FALSE(f_ddsurf_lock(nullptr));
    EXPECT_TRUE(f_ddsurf_unlock(nullptr));
    EXPECT_EQ(render_target.pixels, nullptr);
    EXPECT_EQ(work_surfaces[0]->pixels, nullptr);
    EXPECT_FALSE(f_ddsurf_unlock(nullptr));
}

TEST_F(DisplaySurfaces, RenderDataSlots) {
    render_data one{}, two{}, three{}, work{};
    render_data1 = &one, render_data2 = &two, render_data3 = &three, work_surfaces[0] = &work;
    struct Case {
        DisplayKind kind;
        uint8_t display_surfaces;
        // Group 1 holds the display surfaces and group 3 the work surfaces. An index below zero or
        // past the count in the mode gives null.
        int32_t group, index;
        render_data* expected;
    } cases[] = {
        {kDisplayDibWindow, 0, 1, 0, &one},     // the window's display record
        {kDisplayDibWindow, 0, 1, 1, nullptr},
        {kDisplayDibWindow, 0, 3, 0, &work},
        {kDisplayDibWindow, 0, 3, 1, nullptr},
        {kDisplayDibWindow, 0, 2, 0, nullptr},
        {kDisplayDirectDraw, 2, 1, 0, &one},
        {kDisplayDirectDraw, 2, 1, 1, &two},   // the back buffer
        {kDisplayDirectDraw, 2, 1, 2, nullptr},
        {kDisplayDirectDraw, 3, 1, 2, &three},
        {kDisplayDirectDraw, 3, 1, -1, nullptr},
        {kDisplayDirectDraw, 3, 1, 3, nullptr},
    };
    for (const Case& c : cases) {
        current_video_mode.kind = c.kind;
        current_video_mode.displaySurfaces = c.display_surfaces;
        current_video_mode.workSurfaces = 1;
        // An expectation, not an assertion, so that a failing case still reaches the reset below.
        EXPECT_EQ(f_get_render_data(c.group, c.index), c.expected)
            << int(c.kind) << " " << c.group << "," << c.index;
    }
    // These slots point at local variables. TearDown would try to destroy work_surfaces[0] if it
    // were left set.
    render_data1 = render_data2 = render_data3 = work_surfaces[0] = nullptr;
}

TEST_F(DisplaySurfaces, MemoryCopyClipsToBothSurfaces) {
    WindowDisplay(8);
    render_data* big = Make(16, 12, 8);
    render_data* small = Make(8, 6, 8);
    render_data* same = Make(16, 12, 8);
    // The values run from 0 to 11 * 16 + 15 = 191 without repeating, and never equal the 0xEE used
    // as fill below.
    Fill(big, 0);

    // Whole surfaces of the same size: one block copy of every row.
    BlitRequest whole{same, nullptr, big, nullptr, 1};
    EXPECT_TRUE(f_do_blt_bmp(&whole));
    EXPECT_EQ(memcmp(same->surface, big->surface, 16 * 12), 0);

    // A larger source into a smaller destination stays inside the destination.
    BlitRequest shrink{small, nullptr, big, nullptr, 1};
    EXPECT_TRUE(f_do_blt_bmp(&shrink));
    // The copy is not scaled: pixel (7, 5) is the source's own (7, 5).
    EXPECT_EQ(At(small, 7, 5), 5 * 16 + 7);

    struct Case {
        const char* name;
        BlitRect dest;
        // Only the left and top of the source matter here. Whatever is clipped off the destination
        // also moves the source point: with the destination at (-3, -2), pixel (0, 0) shows source
        // (3, 2), which is 35.
        BlitRect src;
        uint32_t check_x, check_y;
        int expected; // -1: the pixel keeps its fill
    } cases[] = {
        {"inside", {2, 1, 5, 3}, {4, 4, 0, 0}, 2, 1, 4 * 16 + 4},
        {"past the right and bottom", {6, 4, 20, 30}, {0, 0, 0, 0}, 7, 5, 1 * 16 + 1},
        {"before the left and top", {-3, -2, 2, 2}, {0, 0, 0, 0}, 0, 0, 2 * 16 + 3},
        {"source point past the source", {0, 0, 8, 6}, {15, 11, 0, 0}, 1, 1, -1},
        {"source point before the source", {0, 0, 4, 4}, {-2, -1, 0, 0}, 2, 1, 0},
        {"empty rectangle", {5, 5, 2, 2}, {0, 0, 0, 0}, 5, 5, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memset(small->surface, 0xEE, 8 * 6);
        BlitRequest r{small, &c.dest, big, &c.src, 1};
        // A copy with nothing left after clipping still counts as a success.
        EXPECT_TRUE(f_do_blt_bmp(&r));
        EXPECT_EQ(At(small, c.check_x, c.check_y), c.expected < 0 ? 0xEE : c.expected);
    }

    // Driver surfaces are not memory buffers: refused, not overwritten.
    render_data fake{};
    fake.displayKind = kDisplayDirectDraw;
    BlitRequest wrong{&fake, nullptr, big, nullptr, 1};
    EXPECT_FALSE(f_do_blt_bmp(&wrong));
}

TEST_F(DisplaySurfaces, DriverSurfacesAndColourKeyedBlits) {
    FullScreenDisplay();
    render_data* sprite = Make(4, 2, 8, 1);
    render_data* back = Make(4, 2, 8, 1);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(sprite->displayKind, 5u);
    // Makes index 0 the transparent one for keyed blits.
    EXPECT_TRUE(SetSurfaceColorKey(sprite, 0));

    ASSERT_TRUE(f_ddsurf_lock(sprite));
    // The driver chooses the pitch, so the rows below are written one by one.
    ASSERT_GE(sprite->pitch, 4);
    const uint8_t picture[2][4] = {{0, 5, 0, 7}, {9, 0, 0, 3}};
    for (int y = 0; y < 2; ++y) memcpy(sprite->pixels + y * sprite->pitch, picture[y], 4);
    EXPECT_FALSE(f_ddsurf_lock(sprite));
    // A locked surface cannot be blitted.
    BlitRequest keyed{back, nullptr, sprite, nullptr, 2};
    EXPECT_FALSE(render_target.blit_cb[2](&keyed));
    EXPECT_STREQ(GetDisplayErrorText(), "Surface busy");
    EXPECT_TRUE(f_ddsurf_unlock(sprite));

    ASSERT_TRUE(f_ddsurf_lock(back));
    for (int y = 0; y < 2; ++y) memset(back->pixels + y * back->pitch, 0xAA, 4);
    f_ddsurf_unlock(back);
    // The same request succeeds now that the source is unlocked. Zeros in the picture leave the
    // 0xAA background showing.
    EXPECT_TRUE(render_target.blit_cb[2](&keyed));
    const uint8_t keyed_result[2][4] = {{0xAA, 5, 0xAA, 7}, {9, 0xAA, 0xAA, 3}};
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 4; ++x) EXPECT_EQ(At(back, x, y), keyed_result[y][x]) << x << "," << y;

    BlitRect one_pixel{1, 1, 2, 2}, from{0, 0, 1, 1};
    BlitRequest plain{back, &one_pixel, sprite, &from, 1};
    EXPECT_TRUE(render_target.blit_cb[1](&plain));
    // A plain copy ignores the colour key, so the sprite's 0 overwrites the background.
    EXPECT_EQ(At(back, 1, 1), 0);

    // No alpha hardware, no stretching, nothing outside the surfaces.
    BlitRequest blended{back, nullptr, sprite, nullptr, 3};
    EXPECT_FALSE(render_target.blit_cb[3](&blended));
    EXPECT_STREQ(GetDisplayErrorText(), "No Alpha hardware");
    // Reaches x = 6 on a surface 4 wide. Driver blits refuse this, whereas the memory copy clips
    // it.
    BlitRect too_far{2, 0, 6, 2};
    BlitRequest outside{back, &too_far, sprite, nullptr, 1};
    EXPECT_FALSE(render_target.blit_cb[1](&outside));
    EXPECT_STREQ(GetDisplayErrorText(), "Invalid Rectangle");
    EXPECT_EQ(render_target.blit_cb[0], nullptr);
    EXPECT_EQ(render_target.blit_cb[4], nullptr);

    // Memory surfaces take no colour key.
    render_data fake{};
    fake.displayKind = kDisplayDibWindow;
    EXPECT_FALSE(SetSurfaceColorKey(&fake, 0));
}

TEST_F(DisplaySurfaces, VideoMemoryRunsOut) {
    FullScreenDisplay();
    // Fill video memory as the tile cache does: quietly, until a surface fails.
    RecordDisplayResult(DDERR_GENERIC);
    quiet_display_errors = 1;
    int made = 0;
    while (Make(128, 480, 8, 1) && made < 1000) ++made;
    quiet_display_errors = 0;
    // 16 MB less 1024 * 768 * 4 bytes leaves 13631488, and at 61440 bytes a surface 221 fit.
    EXPECT_EQ(made, int(((16u << 20) - 1024 * 768 * 4) / (128 * 480)));
    // The text recorded before the loop is still there, so the quiet failure did not replace it.
    EXPECT_STREQ(GetDisplayErrorText(), "Generic Failure");
    EXPECT_EQ(Make(128, 480, 8, 1), nullptr);
    EXPECT_STREQ(GetDisplayErrorText(), "Out of Video Memory");
    // System memory is still there, and so is room given back.
    EXPECT_NE(Make(128, 480, 8, 3), nullptr);
    Drop(made_.front());
    EXPECT_NE(Make(128, 480, 8, 1), nullptr);
    // No non-local memory at all.
    EXPECT_EQ(Make(8, 8, 8, 2), nullptr);
}

TEST_F(DisplaySurfaces, FlipChainAndItsLoss) {
    FullScreenDisplay();
    // DirectDraw wants the cooperative level set before the display mode is changed.
    ASSERT_EQ(HostDdSetCooperativeLevel(p_iddraw2, 0x13), DD_OK);
    ASSERT_EQ(HostDdSetDisplayMode(p_iddraw2, 640, 480, 8), DD_OK);
    VideoModeRecord mode{};
    mode.width = 640, mode.height = 480, mode.depth = 8, mode.kind = 5, mode.exclusive = 1;
    mode.displaySurfaces = 3;
    current_video_mode = mode;
    render_data** slots[3] = {&render_data1, &render_data2, &render_data3};
    for (render_data** slot : slots) {
        *slot = static_cast<render_data*>(f_malloc(sizeof(render_data))); // zeroed
        (*slot)->width = 640, (*slot)->height = 480, (*slot)->depth = 8, (*slot)->surfaceKind = 1;
        (*slot)->displayKind = 5;
    }
    // Creates the whole chain of three on the first record; GetBackBuffers then hands the two
    // others their surfaces, so it has to come after.
    ASSERT_TRUE(CreateDirectDrawSurface(render_data1, 3));
    LinkSurface(render_data1);
    GetBackBuffers(mode);
    ASSERT_NE(render_data2->surface, nullptr);
    ASSERT_NE(render_data3->surface, nullptr);
    EXPECT_NE(render_data2->surface, render_data3->surface);
    EXPECT_EQ(f_get_render_data(1, 1), render_data2);

    // Nothing has failed so far, so the next text must come from the flip.
    EXPECT_STREQ(GetDisplayErrorText(), "No error");
    HostDdLoseSurfaces();
    EXPECT_FALSE(RecordDisplayResult(HostDdFlip(static_cast<HostDdSurface*>(render_data1->surface), DDFLIP_WAIT)));
    EXPECT_STREQ(GetDisplayErrorText(), "Surface lost");
    EXPECT_FALSE(f_ddsurf_lock(render_data2));

    // Closing has to work even though the surfaces are lost.
    CloseDisplay(false);
    EXPECT_EQ(render_data1, nullptr);
    EXPECT_EQ(render_data2, nullptr);
    EXPECT_EQ(render_data1c, nullptr);
    EXPECT_EQ(log_lines.back(), "VID: Closing display (DirectDraw)");
}

TEST_F(DisplaySurfaces, ErrorTexts) {
    EXPECT_STREQ(GetDisplayErrorText(), "No error");
    EXPECT_TRUE(RecordDisplayResult(DD_OK));
    EXPECT_STREQ(GetDisplayErrorText(), "No error");
    struct Case {
        uint32_t code;
        // Codes without a text of their own are printed as eight hex digits, unsigned even when
        // the top bit is set.
        const char* text;
    } cases[] = {
        {DDERR_ALREADYINITIALIZED, "Already initialized"},
        {DDERR_SURFACELOST, "Surface lost"},
        {DDERR_XALIGN, "X-Alignment error"},
        {0x1234ABCD, "Unknown DirectDraw error code 1234ABCD"},
        {0x8000000F, "Unknown DirectDraw error code 8000000F"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RecordDisplayResult(c.code));
        EXPECT_STREQ(GetDisplayErrorText(), c.text);
    }
    // Success never clears the text; a quiet failure keeps it.
    EXPECT_TRUE(RecordDisplayResult(DD_OK));
    quiet_display_errors = 1;
    // The failure is still returned to the caller; only the stored text, here from the last case
    // of the loop, stays as it was.
    EXPECT_FALSE(RecordDisplayResult(DDERR_SURFACELOST));
    EXPECT_STREQ(GetDisplayErrorText(), "Unknown DirectDraw error code 8000000F");
}

} // namespace
