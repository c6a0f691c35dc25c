// The emulated display driver and the presenters.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_display.h"
#include "host/host_menu.h"
#include "host/host_vector.h"

namespace {

// Fixture for the driver tests: each test starts with a loaded driver, one driver object in dd_
// and an offscreen presenter that records what reaches the screen. The presenter is set before the
// load and cleared after the unload, so the driver has one for its whole life and no pointer to
// screen_ outlives the fixture.
class HostDisplay : public ::testing::Test {
protected:
    // ASSERT in SetUp keeps the test body from running when the driver does not come up, so the
    // tests use dd_ without checking it.
    void SetUp() override {
        HostSetPresenter(&screen_);
        ASSERT_TRUE(HostDdLoad());
        ASSERT_EQ(HostDdCreate(&dd_), DD_OK);
    }
    // Undoes SetUp in reverse: the object goes before the driver that made it, and the presenter
    // last.
    void TearDown() override {
        HostDdRelease(dd_);
        HostDdUnload();
        HostSetPresenter(nullptr);
    }
    // Makes a plain surface of the given depth in the memory the caller names, DDSCAPS_VIDEOMEMORY
    // or DDSCAPS_SYSTEMMEMORY. It checks with EXPECT because gtest's ASSERT macros return void and
    // cannot be used in a function that returns a value; s starts null, so a caller does not get
    // an uninitialised pointer.
    HostDdSurface* Offscreen(uint32_t w, uint32_t h, uint32_t bits, uint32_t memory) {
        HostDdSurfaceDesc d{};
        d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.width = w;
        d.height = h;
        // The colour masks stay zero from the initialiser; the depth alone describes the pixels.
        d.format.flags = DDPF_RGB;
        d.format.bitCount = bits;
        d.caps = DDSCAPS_OFFSCREENPLAIN | memory;
        HostDdSurface* s = nullptr;
        EXPECT_EQ(HostDdCreateSurface(dd_, d, &s), DD_OK);
        return s;
    }
    // Fills d.width bytes in each row, which is a whole row on an 8-bit surface only. Rows are
    // stepped by pitch, since the driver may pad them. A failed ASSERT returns from Paint and not
    // from the test that called it.
    static void Paint(HostDdSurface* s, uint8_t value) {
        HostDdSurfaceDesc d;
        ASSERT_EQ(HostDdLock(s, DDLOCK_WAIT, &d), DD_OK);
        for (uint32_t y = 0; y < d.height; ++y) memset(static_cast<uint8_t*>(d.surface) + y * d.pitch, value, d.width);
        HostDdUnlock(s, d.surface);
    }

    // Counts the frames presented and keeps the last one, so a test can tell both that a present
    // happened and what it showed.
    HostOffscreenPresenter screen_;
    HostDdObject* dd_ = nullptr;
};

TEST_F(HostDisplay, FlipChainShowsTheBackBufferWithItsPalette) {
    HostDdSurfaceDesc chain{};
    chain.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    chain.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    // Two back buffers make a chain of three, enough to tell a rotation from a plain swap of two.
    chain.backBufferCount = 2;
    HostDdSurface* primary = nullptr;
    // The same description is refused here and accepted further down; what changes between is the
    // cooperative level and the display mode, so the order of these calls is part of what is
    // tested.
    EXPECT_EQ(HostDdCreateSurface(dd_, chain, &primary), DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(HostDdSetCooperativeLevel(dd_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT), DD_OK);
    EXPECT_EQ(HostDdSetDisplayMode(dd_, 1024, 768, 8), DDERR_INVALIDMODE);
    ASSERT_EQ(HostDdSetDisplayMode(dd_, 320, 200, 8), DD_OK);
    ASSERT_EQ(HostDdCreateSurface(dd_, chain, &primary), DD_OK);
    HostDdSurface* another = nullptr;
    // There can be one primary surface at a time, even when the request is otherwise valid.
    EXPECT_EQ(HostDdCreateSurface(dd_, chain, &another), DDERR_PRIMARYSURFACEALREADYEXISTS);

    HostDdSurface *back = nullptr, *second = nullptr;
    ASSERT_EQ(HostDdGetAttachedSurface(primary, DDSCAPS_BACKBUFFER, &back), DD_OK);
    // The chain is walked link by link: the primary gives its back buffer, and that buffer, asked
    // for DDSCAPS_FLIP, gives the one behind it.
    ASSERT_EQ(HostDdGetAttachedSurface(back, DDSCAPS_FLIP, &second), DD_OK);
    HostPaletteEntry colours[256] = {};
    // Index 3 becomes 10, 20, 30, which is 0x0A, 0x14, 0x1E in hex, hence the 0xFF0A141E expected
    // after the flip. The other entries stay black.
    colours[3] = {10, 20, 30, 0};
    HostDdPalette* palette = nullptr;
    ASSERT_EQ(HostDdCreatePalette(dd_, DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256, colours, &palette), DD_OK);
    ASSERT_EQ(HostDdSetPalette(primary, palette), DD_OK);

    // Different bytes in the two back buffers show afterwards which picture went where.
    Paint(back, 3);
    Paint(second, 4);
    ASSERT_EQ(HostDdFlip(primary, DDFLIP_WAIT), DD_OK);
    // Exactly one frame so far: neither creating the chain nor setting the palette presented
    // anything, only the flip did. It is an ASSERT because last_pixels is read next and needs a
    // frame to have arrived.
    ASSERT_EQ(screen_.frames_presented, 1u);
    EXPECT_TRUE(screen_.last_full_screen);
    EXPECT_EQ(screen_.last_width, 320u);
    EXPECT_EQ(screen_.last_pixels[0], 0xFF0A141Eu);
    // The second back buffer moved forward; the old front went to the end.
    HostDdSurfaceDesc d;
    // Flipping moves the pictures and not the handles. The name back still means the first buffer
    // behind the front, which now holds the 4 that was painted into second.
    ASSERT_EQ(HostDdLock(back, 0, &d), DD_OK);
    EXPECT_EQ(static_cast<uint8_t*>(d.surface)[0], 4);
    // A flip would move memory the caller is still holding a pointer to, so it is refused while a
    // buffer of the chain is locked. The unlock therefore comes after this check.
    EXPECT_EQ(HostDdFlip(primary, DDFLIP_WAIT), DDERR_SURFACEBUSY);
    HostDdUnlock(back, d.surface);

    // A palette change shows at once.
    colours[3] = {255, 0, 0, 0};
    // The front still holds index 3, so only its colour changes: a second frame is presented
    // without a flip, and the same pixel turns from 0xFF0A141E to 0xFFFF0000.
    ASSERT_EQ(HostDdPaletteSetEntries(palette, 0, 0, 256, colours), DD_OK);
    EXPECT_EQ(screen_.frames_presented, 2u);
    EXPECT_EQ(screen_.last_pixels[0], 0xFFFF0000u);
    // Entries 200 to 256 would be needed, since 200 + 57 = 257, one more than the palette has. The
    // whole call is refused.
    EXPECT_EQ(HostDdPaletteSetEntries(palette, 0, 200, 57, colours), DDERR_INVALIDPARAMS);
    // The primary is released for the whole chain; the attached back buffers get no release of
    // their own.
    EXPECT_EQ(HostDdSurfaceRelease(primary), DD_OK);
    EXPECT_EQ(HostDdPaletteRelease(palette), DD_OK);
}

TEST_F(HostDisplay, LeavingExclusiveModeLosesVideoMemory) {
    // Starts in exclusive mode, so that the later change to DDSCL_NORMAL is a real departure from
    // it.
    ASSERT_EQ(HostDdSetCooperativeLevel(dd_, 0x11), DD_OK);
    // Two surfaces alike except for the memory they live in, so any difference after the mode
    // change comes from that alone.
    HostDdSurface* video = Offscreen(64, 32, 8, DDSCAPS_VIDEOMEMORY);
    HostDdSurface* system = Offscreen(64, 32, 8, DDSCAPS_SYSTEMMEMORY);
    Paint(video, 9);
    // The loss happens inside this call: nothing else touches the surfaces between the painting
    // and the checks.
    ASSERT_EQ(HostDdSetCooperativeLevel(dd_, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(HostDdIsLost(video), DDERR_SURFACELOST);
    EXPECT_EQ(HostDdIsLost(system), DD_OK);
    HostDdSurfaceDesc d;
    // A lost surface gives out no memory. Callers have to look at the result before they use
    // d.surface.
    EXPECT_EQ(HostDdLock(video, 0, &d), DDERR_SURFACELOST);
    // The destination is in system memory and still whole, yet the blit fails: one lost side is
    // enough, here the source.
    EXPECT_EQ(HostDdBlt(system, nullptr, video, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    // A restored surface is back, its picture gone.
    ASSERT_EQ(HostDdRestore(video), DD_OK);
    ASSERT_EQ(HostDdLock(video, 0, &d), DD_OK);
    // The 9 painted before the loss is gone and the byte reads 0, so whoever restores a surface
    // has to draw it again.
    EXPECT_EQ(static_cast<uint8_t*>(d.surface)[0], 0);
    HostDdUnlock(video, d.surface);
}

TEST_F(HostDisplay, VideoMemoryBudget) {
    uint32_t total = 0, free_bytes = 0;
    ASSERT_EQ(HostDdGetAvailableVidMem(dd_, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, &total, &free_bytes), DD_OK);
    // The budget is 16 MiB less one 1024 x 768 screen at 4 bytes a pixel: 16777216 - 3145728 =
    // 13631488 bytes.
    EXPECT_EQ(total, (16u << 20) - 1024 * 768 * 4);
    // The fixture creates no surface, so nothing has been taken from the budget yet.
    EXPECT_EQ(free_bytes, total);
    HostDdSurface* s = Offscreen(100, 10, 16, DDSCAPS_VIDEOMEMORY);
    // 100 pixels of 16 bits are 200 bytes a row, and ten rows make 2000. The count has no padding
    // in it, so a driver that padded its rows and charged for that would fail here.
    EXPECT_EQ(HostDdVideoMemoryUsed(), 200u * 10);
    HostDdGetAvailableVidMem(dd_, DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM, &total, &free_bytes);
    EXPECT_EQ(free_bytes, total - 2000);
    HostDdSurfaceRelease(s);
    // Releasing a surface gives its bytes back at once; a leak would show as a remainder here.
    EXPECT_EQ(HostDdVideoMemoryUsed(), 0u);
    // Asking for non-local memory is a valid question with the answer zero, not an error.
    ASSERT_EQ(HostDdGetAvailableVidMem(dd_, DDSCAPS_NONLOCALVIDMEM, &total, &free_bytes), DD_OK);
    EXPECT_EQ(total, 0u);
}

TEST_F(HostDisplay, BlitWithinOneSurface) {
    HostDdSurface* s = Offscreen(4, 4, 8, DDSCAPS_SYSTEMMEMORY);
    HostDdSurfaceDesc d;
    ASSERT_EQ(HostDdLock(s, 0, &d), DD_OK);
    auto* p = static_cast<uint8_t*>(d.surface);
    // Each pixel holds y * 4 + x, a value of its own from 0 to 15, so a moved pixel tells where it
    // came from.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) p[y * d.pitch + x] = uint8_t(y * 4 + x);
    HostDdUnlock(s, p);
    // Right and bottom are exclusive, so both rectangles are 3 x 3 and overlap in the 2 x 2 pixels
    // from (1,1) to (2,2). The copy has to read those before it overwrites them.
    HostDdRect from{0, 0, 3, 3}, to{1, 1, 4, 4};
    ASSERT_EQ(HostDdBlt(s, &to, s, &from, DDBLT_WAIT, nullptr), DD_OK);
    // Pixel (3,3) must get the old (2,2), which is 10. A copy running forward from the top left
    // would first put the 0 of (0,0) into (1,1), carry it on to (2,2) and leave 0 here.
    EXPECT_EQ(p[3 * d.pitch + 3], 2 * 4 + 2);
    EXPECT_EQ(p[1 * d.pitch + 1], 0);
    // Three columns into two would need shrinking. The driver reports that it cannot stretch and
    // does not clip the copy to fit.
    HostDdRect small{0, 0, 2, 2};
    EXPECT_EQ(HostDdBlt(s, &small, s, &from, DDBLT_WAIT, nullptr), DDERR_NOSTRETCHHW);
}

// The drawn frame copied whole into the back buffer and flipped, frame after
// frame, with everything else the driver allows between: the copy leaves the
// rows the back buffer already has, the flip tells the presenter the rows
// that stayed, a run of frames changing every row makes the copies rest from
// comparing, and whatever came between, the window shows each front whole
// and the buffers hold what a plain copy and swap would have left.
TEST_F(HostDisplay, AFlipChainOfOneShowsEveryFrontWhole) {
    // Without a video driver the test is skipped and not failed, as there is no window to check.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    constexpr uint32_t kW = 320, kH = 200;
    SDL_Window* window = SDL_CreateWindow("chain", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    HostPresenter* presenter = HostCreateSdlPresenter(window);
    // Takes the place of the fixture's offscreen presenter, because this test reads the pixels of
    // a real SDL window.
    HostSetPresenter(presenter);
    ASSERT_EQ(HostDdSetCooperativeLevel(dd_, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
    ASSERT_EQ(HostDdSetDisplayMode(dd_, kW, kH, 8), DD_OK);
    HostDdSurfaceDesc chain{};
    chain.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    chain.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    // With one back buffer a flip is a plain exchange of two buffers, which is what lets the flip
    // lambda below model it with std::swap.
    chain.backBufferCount = 1;
    HostDdSurface *primary = nullptr, *back = nullptr;
    ASSERT_EQ(HostDdCreateSurface(dd_, chain, &primary), DD_OK);
    ASSERT_EQ(HostDdGetAttachedSurface(primary, DDSCAPS_BACKBUFFER, &back), DD_OK);
    // The work surface is where frames are drawn. It lies in system memory, so it keeps its
    // picture when the chain is lost in the kRestore step.
    HostDdSurface* work = Offscreen(kW, kH, 8, DDSCAPS_SYSTEMMEMORY);
    HostDdSurface* tiles = Offscreen(kW, kH, 8, DDSCAPS_SYSTEMMEMORY);
    // The key range from 0 to 0 makes index 0 the one transparent value of tiles.
    ASSERT_EQ(HostDdSetColorKey(tiles, DDCKEY_SRCBLT, 0, 0), DD_OK);
    HostPaletteEntry colours[256];
    // Red is the index itself, so no two indices share a colour and a wrong index cannot look
    // right in the window.
    for (int i = 0; i < 256; ++i) colours[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    HostDdPalette* palette = nullptr;
    ASSERT_EQ(HostDdCreatePalette(dd_, DDPCAPS_8BIT | DDPCAPS_INITIALIZE | DDPCAPS_ALLOW256, colours, &palette), DD_OK);
    ASSERT_EQ(HostDdSetPalette(primary, palette), DD_OK);

    // What each surface should hold, kW bytes a row.
    std::vector<uint8_t> want_work(kW * kH, 0), want_front(kW * kH, 0), want_back(kW * kH, 0), want_tiles(kW * kH, 0);
    // A fixed seed makes a failing run repeat exactly. The byte is taken from bits 16 to 23,
    // because the low bits of such a generator repeat after a short period.
    uint32_t seed = 7;
    auto random_byte = [&] { return uint8_t((seed = seed * 1103515245u + 12345u) >> 16); };
    // Rows first .. first + count - 1 of a surface get new bytes (every other one 0 in tiles, its key).
    auto change = [&](HostDdSurface* s, std::vector<uint8_t>& want, uint32_t first, uint32_t count) {
        // The driver's surface and its model are written in the same loop, so they agree without
        // being read back. Both get the same v; only the row steps differ, pitch in the surface
        // and kW in the model.
        HostDdSurfaceDesc d;
        ASSERT_EQ(HostDdLock(s, DDLOCK_WAIT, &d), DD_OK);
        for (uint32_t y = first; y < first + count; ++y)
            for (uint32_t x = 0; x < kW; ++x) {
                // The key falls on the odd columns of tiles. An even column can draw a random 0 as
                // well, which the keyed blit and its model both skip.
                const uint8_t v = s == tiles && (x & 1) ? 0 : random_byte();
                static_cast<uint8_t*>(d.surface)[y * d.pitch + x] = v;
                want[y * kW + x] = v;
            }
        HostDdUnlock(s, d.surface);
    };
    // The model is swapped only after the driver has reported success. primary and back keep their
    // roles; what they hold changes places.
    auto flip = [&] {
        ASSERT_EQ(HostDdFlip(primary, DDFLIP_WAIT), DD_OK);
        std::swap(want_front, want_back);
    };
    // The frame as a game shows it. After a whole blit the back buffer equals the work surface
    // whatever it held before, so the model is a plain assignment, and any rows the driver chose
    // to leave must not show in the result.
    auto copy_and_flip = [&] {
        ASSERT_EQ(HostDdBlt(back, nullptr, work, nullptr, DDBLT_WAIT, nullptr), DD_OK);
        want_back = want_work;
        flip();
    };
    // Compares the window with the model front converted in full by HostConvertFrame. It reads the
    // pixels through SDL and locks no surface, so the check does not itself disturb what the
    // driver knows about its buffers.
    auto window_shows_front = [&](const char* name) {
        std::vector<uint32_t> want(kW * kH), shown(kW * kH);
        HostFrame f{};
        f.pixels = want_front.data();
        f.pitch = kW;
        f.width = kW, f.height = kH, f.depth = 8;
        // colours is read at the time of the call, so a step that changes the palette must fill
        // this array before it checks the window.
        f.palette = colours;
        ASSERT_TRUE(HostConvertFrame(f, want.data(), kW));
        SDL_Renderer* r = SDL_GetRenderer(window);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), kW * 4), 0) << SDL_GetError();
        // The top byte is masked off, as only the colours are compared. The window is as large as
        // the frame, so pixel i is column i % kW of row i / kW in both.
        for (uint32_t i = 0; i < kW * kH; ++i)
            ASSERT_EQ(shown[i] & 0xFFFFFFu, want[i] & 0xFFFFFFu) << name << ": pixel " << i % kW << "," << i / kW;
    };
    // Locks both buffers to compare their bytes. A lock hands out memory the caller could write,
    // so it counts as something happening between frames; check_buffers is set on some steps only,
    // to leave others running without one.
    auto buffers_hold = [&](const char* name) {
        // primary goes with want_front after any number of flips, since the handles stay and the
        // flip lambda swaps the models.
        for (auto [s, want] : {std::pair{primary, &want_front}, std::pair{back, &want_back}}) {
            HostDdSurfaceDesc d;
            ASSERT_EQ(HostDdLock(s, DDLOCK_WAIT, &d), DD_OK);
            for (uint32_t y = 0; y < kH; ++y)
                ASSERT_EQ(memcmp(static_cast<uint8_t*>(d.surface) + y * d.pitch, want->data() + y * kW, kW), 0)
                    << name << (s == primary ? ": front" : ": back") << " row " << y;
            HostDdUnlock(s, d.surface);
        }
    };

    // Things that change a buffer, the window or the palette behind the back of the whole-frame
    // copy. Each step does at most one, so a failure names its cause.
    enum Between { kNothing, kLockBack, kLockFront, kPartBlitBack, kKeyedBlitBack, kFlipAlone, kNewPalette, kRestore };
    // One frame of the run. Steps build on the buffers left by the steps before, so moving or
    // removing one changes what the later ones test.
    struct Step {
        const char* name;
        uint32_t first, count, also_first, also_count; // rows of the work surface drawn anew
        Between between;                                // done after drawing, before the copy and flip
        bool check_buffers;                             // the buffers read back afterwards (a lock of each)
    } steps[] = {
        {"first frame", 0, kH, 0, 0, kNothing, false},
        {"the same again", 0, 0, 0, 0, kNothing, false},
        {"the same a third time", 0, 0, 0, 0, kNothing, true},
        {"rows in the middle", 90, 5, 0, 0, kNothing, false},
        {"rows far apart", 3, 2, 150, 4, kNothing, false},
        {"the same after a change", 0, 0, 0, 0, kNothing, false},
        {"the top and the last row", 0, 1, kH - 1, 1, kNothing, true},
        {"the back buffer drawn on", 20, 2, 0, 0, kLockBack, true},
        {"the front drawn on", 40, 3, 0, 0, kLockFront, false},
        {"a part blitted into the back buffer", 60, 1, 0, 0, kPartBlitBack, false},
        {"a keyed blit into the back buffer", 0, 0, 0, 0, kKeyedBlitBack, false},
        {"a flip alone", 70, 3, 0, 0, kFlipAlone, false},
        {"another palette", 5, 1, 0, 0, kNewPalette, false},
        {"still after the palette", 0, 0, 0, 0, kNothing, true},
        {"restored", 100, 10, 0, 0, kRestore, false},
        {"after the restore", 110, 1, 0, 0, kNothing, true},
    };
    // Long enough a run of nearly every row changing that the copies rest from
    // comparing and start again; the rows left alone change while they rest.
    std::vector<Step> run(std::begin(steps), std::end(steps));
    // Rows 0 to 189 of 200 change in each of these frames. In the fourth, rows 195 to 199 change
    // too, and in the sixth both buffers are read back: a copy that still took the bottom rows for
    // unchanged would show there.
    for (int i = 0; i < 20; ++i)
        run.push_back({"scrolling", 0, kH - 10, kH - 5, i == 3 ? 5u : 0u, kNothing, i == 5});
    // Frames with few or no changes follow the run, so the comparing has to begin again from what
    // the buffers really hold.
    run.push_back({"still after scrolling", 0, 0, 0, 0, kNothing, false});
    run.push_back({"a row after scrolling", 12, 2, 0, 0, kNothing, false});
    run.push_back({"rows far apart after scrolling", 1, 1, 180, 2, kNothing, true});
    for (const Step& s : run) {
        // A count of zero draws nothing, which leaves the frame the same as the one before.
        if (s.count) change(work, want_work, s.first, s.count);
        if (s.also_count) change(work, want_work, s.also_first, s.also_count);
        switch (s.between) {
        case kNothing: break;
        // Rows 10 to 12 of the back buffer are overwritten while the work surface changes only in
        // rows 20 and 21. The copy must still put rows 10 to 12 right, although the work surface
        // has not changed there.
        case kLockBack: change(back, want_back, 10, 3); break;
        case kLockFront: {
            // The rows the frame is about to show, written into the front first:
            // the copy finds them the same, yet the window has not shown them.
            HostDdSurfaceDesc d;
            ASSERT_EQ(HostDdLock(primary, DDLOCK_WAIT, &d), DD_OK);
            for (uint32_t y = s.first; y < s.first + s.count; ++y)
                memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch, want_work.data() + y * kW, kW);
            HostDdUnlock(primary, d.surface);
            // The model front gets the same rows. After the flip it becomes the back buffer, where
            // a later readback would miss them otherwise.
            std::copy_n(want_work.begin() + s.first * kW, s.count * kW, want_front.begin() + s.first * kW);
            break;
        }
        case kPartBlitBack: {
            // Five rows, 50 to 54, land on rows 120 to 124 of the back buffer. The step itself
            // changes only row 60 of the work surface, so the following copy has to find those
            // five by other means.
            const HostDdRect from{0, 50, kW, 55}, to{0, 120, kW, 125};
            ASSERT_EQ(HostDdBlt(back, &to, work, &from, DDBLT_WAIT, nullptr), DD_OK);
            std::copy_n(want_work.begin() + 50 * kW, 5 * kW, want_back.begin() + 120 * kW);
            break;
        }
        case kKeyedBlitBack:
            change(tiles, want_tiles, 0, kH);
            // Where tiles holds 0 the back buffer keeps its pixel, so the result is a mixture of
            // the two and equals neither. The model loop below does the same pixel by pixel.
            ASSERT_EQ(HostDdBlt(back, nullptr, tiles, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
            for (uint32_t i = 0; i < kW * kH; ++i)
                if (want_tiles[i]) want_back[i] = want_tiles[i];
            // The mixture is shown with a flip of its own before the usual copy; otherwise the
            // whole blit that follows would cover it unseen.
            flip();
            window_shows_front(s.name);
            break;
        case kFlipAlone:
            // Shows the older of the two buffers, without the rows just drawn into the work
            // surface. The copy after it then goes into the other buffer than it would have
            // without this flip.
            flip();
            window_shows_front(s.name);
            break;
        case kNewPalette:
            for (int i = 0; i < 256; ++i) colours[i] = {uint8_t(i * 3), uint8_t(i), uint8_t(99), 0};
            // The window has to change here, with no flip. The old colours must not remain even in
            // rows whose indices stay the same.
            ASSERT_EQ(HostDdPaletteSetEntries(palette, 0, 0, 256, colours), DD_OK);
            window_shows_front(s.name);
            break;
        case kRestore:
            HostDdLoseSurfaces();
            // Restoring the primary brings its back buffer back with it: the copy into back right
            // after this step has to succeed. Both come back as zeros, so both models are cleared,
            // while want_work stays as it was.
            ASSERT_EQ(HostDdRestore(primary), DD_OK);
            std::fill(want_front.begin(), want_front.end(), 0);
            std::fill(want_back.begin(), want_back.end(), 0);
            break;
        }
        // Whatever came between, each step ends with a whole copy and a flip, and the window must
        // then show the work surface.
        copy_and_flip();
        window_shows_front(s.name);
        if (s.check_buffers) buffers_hold(s.name);
    }
    buffers_hold("at the end");
    HostDdSurfaceRelease(primary);
    HostDdPaletteRelease(palette);
    // The presenter draws through the window's renderer, so it is destroyed while the window still
    // exists.
    HostDestroySdlPresenter(presenter);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// One pixel of each layout the converter takes, with the answer written out, then two frames it
// must refuse.
TEST(HostFrames, ConversionToScreenPixels) {
    HostPaletteEntry palette[256] = {};
    palette[1] = {1, 2, 3, 0};
    const uint8_t indices[] = {1, 0};
    const uint16_t white565 = 0xFFFF, red565 = 0xF800, white555 = 0x7FFF;
    // The same bits are read in two ways: with red in 0xFF0000 they are pure red, 0xFFFF0000, and
    // with red in 0xFF pure blue, 0xFF0000FF. This tells whether the masks are followed or a fixed
    // order is assumed.
    const uint32_t bgr32 = 0x00FF0000; // blue in the top byte order below
    // The masks are zero for the palette case, which has no use for them, and for the case showing
    // that 16 bits without masks are taken as 565.
    struct Case {
        const char* name;
        const void* pixels;
        uint32_t depth, red, green, blue;
        uint32_t expected;
    } cases[] = {
        {"palette", indices, 8, 0, 0, 0, 0xFF010203u},
        {"565 white", &white565, 16, 0xF800, 0x07E0, 0x001F, 0xFFFFFFFFu},
        {"565 red", &red565, 16, 0xF800, 0x07E0, 0x001F, 0xFFFF0000u},
        {"555 white", &white555, 16, 0x7C00, 0x03E0, 0x001F, 0xFFFFFFFFu},
        {"no masks is 565", &red565, 16, 0, 0, 0, 0xFFFF0000u},
        {"32-bit", &bgr32, 32, 0xFF0000, 0xFF00, 0xFF, 0xFFFF0000u},
        {"32-bit other order", &bgr32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        HostFrame f{};
        f.pixels = static_cast<const uint8_t*>(c.pixels);
        // Four bytes hold one pixel of the widest depth here. With a single row the pitch is not
        // used to reach another.
        f.pitch = 4;
        f.width = f.height = 1;
        f.depth = c.depth;
        f.redMask = c.red, f.greenMask = c.green, f.blueMask = c.blue;
        f.palette = palette;
        uint32_t out = 0;
        ASSERT_TRUE(HostConvertFrame(f, &out, 1)) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // A frame that cannot be converted gives false and no guess at its colours. out is left unset
    // because nothing reads it after a refusal.
    HostFrame bad{};
    bad.pixels = indices;
    bad.width = bad.height = 1;
    bad.depth = 8; // no palette
    uint32_t out;
    EXPECT_FALSE(HostConvertFrame(bad, &out, 1));
    // 24 bits is not among the depths converted, and the palette has no part in that refusal.
    bad.depth = 24;
    EXPECT_FALSE(HostConvertFrame(bad, &out, 1));
}

// The vector levels the conversion may take here, the plain one first.
std::vector<HostVectorLevel> ConversionLevels() {
    std::vector<HostVectorLevel> levels;
    // The comparison needs the enum to run from least to most capable: where SSE2 is the best
    // available, the list is plain and SSE2, and AVX2 is left out.
    for (HostVectorLevel l : {HostVectorLevel::kPlain, HostVectorLevel::kSse2, HostVectorLevel::kAvx2})
        if (l <= HostVectorLevelAvailable()) levels.push_back(l);
    return levels;
}

// Every 16-bit value of the two usual layouts, in rows whose width leaves a
// few pixels over after the converter's steps: each channel is scaled to
// 0..255 with rounding, and nothing right of a row is written, on every path.
TEST(HostFrames, EverySixteenBitValueKeepsItsRoundedColour) {
    // 65536 values at 37 a row need 1772 rows, the last holding just 9 of them. A source row takes
    // 74 bytes of its 80, an output row 37 pixels of its 40, so a mix-up of width and pitch shows
    // at the second row.
    constexpr uint32_t kWidth = 37, kRows = (65536 + kWidth - 1) / kWidth, kPitch = kWidth * 2 + 6, kOutPitch = kWidth + 3;
    // A converted pixel has 0xFF in its top byte, so this marker cannot be mistaken for one.
    constexpr uint32_t kUntouched = 0x12345678;
    std::vector<uint8_t> pixels(size_t{kPitch} * kRows, 0);
    for (uint32_t v = 0; v < 65536; ++v) {
        // Value 40, for example, is column 3 of row 1 and starts at byte 80 + 6 = 86. The two
        // bytes are stored low byte first.
        const size_t at = size_t{v / kWidth} * kPitch + 2 * (v % kWidth);
        pixels[at] = uint8_t(v), pixels[at + 1] = uint8_t(v >> 8);
    }
    // In the second layout bit 15 belongs to no channel, so 0x8000 and above must give the same
    // colours as the values without that bit.
    struct Layout {
        uint32_t red, green, blue;
    } layouts[] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}};
    // Moves the channel down to bit 0 and scales it so that its largest value becomes 255; adding
    // half of max rounds to the nearest. For a 5-bit 16 this is (4080 + 15) / 31 = 132. The mask
    // needs at least one bit set, or the search for its lowest bit has no end.
    auto to8 = [](uint32_t pixel, uint32_t mask) {
        uint32_t shift = 0;
        while (!(mask >> shift & 1)) ++shift;
        const uint32_t max = mask >> shift;
        return (((pixel & mask) >> shift) * 255 + max / 2) / max;
    };
    for (HostVectorLevel level : ConversionLevels()) {
        HostSetPixelVectorLevel(level);
        for (const Layout& l : layouts) {
            HostFrame f{};
            f.pixels = pixels.data();
            f.pitch = kPitch;
            f.width = kWidth, f.height = kRows;
            f.depth = 16;
            f.redMask = l.red, f.greenMask = l.green, f.blueMask = l.blue;
            // A fresh buffer full of the marker for each layout and level, so no result can be
            // left over from the pass before.
            std::vector<uint32_t> out(size_t{kOutPitch} * kRows, kUntouched);
            ASSERT_TRUE(HostConvertFrame(f, out.data(), kOutPitch));
            for (uint32_t v = 0; v < 65536; ++v) {
                const uint32_t expected = 0xFF000000u | to8(v, l.red) << 16 | to8(v, l.green) << 8 | to8(v, l.blue);
                ASSERT_EQ(out[size_t{v / kWidth} * kOutPitch + v % kWidth], expected)
                    << std::hex << l.green << " " << v << " level " << int(level);
            }
            // Vector loops work on several pixels at once and could run past the end of a row.
            // Columns 37 to 39 must still hold the marker.
            for (uint32_t y = 0; y < kRows; ++y)
                for (uint32_t x = kWidth; x < kOutPitch; ++x) ASSERT_EQ(out[size_t{y} * kOutPitch + x], kUntouched) << y;
        }
    }
    // The level is shared by the whole program, so the best one is put back for the tests that
    // follow.
    HostSetPixelVectorLevel(HostVectorLevelAvailable());
}

// Every palette index of 8-bit rows whose width leaves pixels over after the
// converter's steps, on every path, frame after frame as the palette holds
// (the second frame of a palette may take another road than the first).
TEST(HostFrames, EveryPaletteIndexKeepsItsColour) {
    constexpr uint32_t kWidth = 29, kRows = 12, kPitch = kWidth + 3, kOutPitch = kWidth + 2;
    constexpr uint32_t kUntouched = 0x12345678;
    std::vector<uint8_t> pixels(size_t{kPitch} * kRows, 0);
    // The stride of 37 and the extra step for each row spread the indices over the rows: row 1
    // starts with byte 32, which is 32 * 37 + 1 = 1185, or 161 in eight bits.
    for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + i / kPitch);
    HostPaletteEntry palettes[2][256];
    // The two palettes differ enough that colours kept from the first would show as wrong in the
    // second; index 2 is 2, 10, 253 in one and 6, 7, 87 in the other.
    for (int i = 0; i < 256; ++i) {
        palettes[0][i] = {uint8_t(i), uint8_t(i * 5), uint8_t(255 - i), 0};
        palettes[1][i] = {uint8_t(i * 3), uint8_t(7), uint8_t(i ^ 0x55), 0};
    }
    for (HostVectorLevel level : ConversionLevels()) {
        HostSetPixelVectorLevel(level);
        for (int frame = 0; frame < 6; ++frame) {
            // Frames 0 to 2 use the first palette and 3 to 5 the second. Each palette thus has a
            // first frame and two repeats, and frame 3 is where anything kept for the old palette
            // must be dropped.
            const HostPaletteEntry* palette = palettes[frame / 3];
            HostFrame f{};
            f.pixels = pixels.data();
            f.pitch = kPitch;
            f.width = kWidth, f.height = kRows;
            f.depth = 8;
            f.palette = palette;
            std::vector<uint32_t> out(size_t{kOutPitch} * kRows, kUntouched);
            ASSERT_TRUE(HostConvertFrame(f, out.data(), kOutPitch));
            for (uint32_t y = 0; y < kRows; ++y) {
                for (uint32_t x = 0; x < kWidth; ++x) {
                    const HostPaletteEntry& e = palette[pixels[y * kPitch + x]];
                    const uint32_t expected = 0xFF000000u | uint32_t{e.red} << 16 | uint32_t{e.green} << 8 | e.blue;
                    ASSERT_EQ(out[y * kOutPitch + x], expected) << x << "," << y << " frame " << frame << " level " << int(level);
                }
                // The two spare pixels at the end of each output row must stay as they were, as in
                // the 16-bit test.
                for (uint32_t x = kWidth; x < kOutPitch; ++x) ASSERT_EQ(out[y * kOutPitch + x], kUntouched) << y;
            }
        }
    }
    HostSetPixelVectorLevel(HostVectorLevelAvailable());
}

// Sets the scaling for one test and puts back the one before.
class ScopedScaling {
public:
    // The old scaling is read in the initialiser list, before the body replaces it. Swapping the
    // two would save the new one and restore nothing.
    explicit ScopedScaling(HostScaleKind kind, HostScaleFilter filter = HostScaleFilter::kNearest, bool old_aspect = false)
        : before_(HostGetScaling()) {
        HostSetScaling(HostScaling{kind, filter, old_aspect});
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early, so the
    // setting does not leak into other tests.
    ~ScopedScaling() { HostSetScaling(before_); }

private:
    HostScaling before_;
};

TEST(HostFrames, WhereAFrameLands) {
    constexpr auto kFit = HostScaleKind::kFit, kInteger = HostScaleKind::kInteger, kStretch = HostScaleKind::kStretch;
    // One placement worked out by hand. Whole steps: 320 x 200 goes 6 times into 1920 but 5 times
    // into 1080, so it becomes 1600 x 1000 with (1920 - 1600) / 2 = 160 and 40 around it. Fitted:
    // 640 x 480 on 1280 x 800 is 1066 wide, rounded down, and starts at 107.
    struct Case {
        HostScaleKind kind;
        bool old_aspect;
        uint32_t w, h;
        bool full;
        // The client size a windowed frame is placed in; zeros mean the whole output. With 1200 x
        // 500 in an output of 1200 x 520, the 480 rows start at (500 - 480) / 2 = 10 and not at
        // 20.
        uint32_t stretch_w, stretch_h;
        uint32_t ow, oh;
        HostFitRect expected;
    } cases[] = {
        {kInteger, false, 320, 200, true, 0, 0, 1920, 1080, {160, 40, 1600, 1000}}, // five times
        {kInteger, false, 800, 600, true, 0, 0, 1024, 768, {112, 84, 800, 600}},
        {kInteger, false, 640, 480, true, 0, 0, 1280, 1024, {0, 32, 1280, 960}},
        {kInteger, false, 640, 480, true, 0, 0, 1280, 800, {320, 160, 640, 480}},
        {kInteger, false, 800, 600, true, 0, 0, 640, 480, {0, 0, 640, 480}}, // shrunk, shape kept
        // A window places the frame as the full screen does, in its client area.
        {kInteger, false, 320, 200, false, 0, 0, 700, 500, {30, 50, 640, 400}},
        {kInteger, false, 640, 480, false, 1200, 500, 1200, 520, {280, 10, 640, 480}}, // resized wide: bars, not stretched
        {kInteger, false, 640, 480, false, 640, 480, 640, 500, {0, 0, 640, 480}},      // the frame's own size: 1:1
        {kInteger, false, 640, 480, false, 500, 300, 500, 320, {50, 0, 400, 300}},     // smaller than the frame: shrunk
        {kInteger, false, 320, 200, false, 639, 399, 640, 400, {159, 99, 320, 200}},
        // The 4:3 look: whole steps across, the rows 1.2 times as many.
        {kInteger, true, 320, 200, true, 0, 0, 1280, 800, {160, 40, 960, 720}},
        {kInteger, true, 640, 400, true, 0, 0, 1920, 1080, {320, 60, 1280, 960}},
        {kInteger, true, 640, 480, true, 0, 0, 1280, 800, {320, 160, 640, 480}}, // 4:3 already
        // As large as fits, the shape kept.
        {kFit, false, 640, 480, true, 0, 0, 1280, 800, {107, 0, 1066, 800}},
        {kFit, false, 640, 480, true, 0, 0, 1920, 1080, {240, 0, 1440, 1080}},
        {kFit, false, 320, 200, true, 0, 0, 1920, 1080, {96, 0, 1728, 1080}},
        {kFit, false, 320, 200, true, 0, 0, 1280, 1024, {0, 112, 1280, 800}},
        {kFit, true, 320, 200, true, 0, 0, 1920, 1080, {240, 0, 1440, 1080}},
        {kFit, true, 640, 400, true, 0, 0, 1280, 800, {107, 0, 1066, 800}},
        {kFit, true, 400, 300, true, 0, 0, 1280, 800, {107, 0, 1066, 800}}, // only the two low modes change shape
        {kFit, false, 640, 480, false, 1000, 681, 1000, 700, {46, 0, 908, 681}},
        {kFit, false, 640, 480, false, 640, 480, 640, 500, {0, 0, 640, 480}},
        {kFit, false, 640, 480, false, 320, 240, 320, 260, {0, 0, 320, 240}},
        // Over all of it.
        {kStretch, false, 640, 480, true, 0, 0, 1280, 800, {0, 0, 1280, 800}},
        {kStretch, true, 320, 200, false, 1000, 681, 1000, 700, {0, 0, 1000, 681}},
    };
    for (const Case& c : cases) {
        // HostFitFrame takes the scale kind from the shared setting and not from its arguments, so
        // it is set for each case and restored at the end of each pass.
        ScopedScaling scaling(c.kind, HostScaleFilter::kNearest, c.old_aspect);
        // Only the sizes and the full-screen flag are filled in: the placement does not depend on
        // pixels.
        HostFrame f{};
        f.width = c.w, f.height = c.h, f.full_screen = c.full;
        f.stretch_width = c.stretch_w, f.stretch_height = c.stretch_h;
        HostFitRect r = HostFitFrame(f, c.ow, c.oh);
        const std::string name = std::to_string(int(c.kind)) + (c.old_aspect ? " 4:3 " : " ") + std::to_string(c.w) +
                                 "x" + std::to_string(c.h) + " in " + std::to_string(c.ow) + "x" + std::to_string(c.oh);
        EXPECT_EQ(r.x, c.expected.x) << name;
        EXPECT_EQ(r.y, c.expected.y) << name;
        EXPECT_EQ(r.width, c.expected.width) << name;
        EXPECT_EQ(r.height, c.expected.height) << name;
    }
}

// A frame scaled to dw x dh as each screen pixel's centre falls on it,
// worked out one pixel at a time: nearest takes the frame pixel under the
// centre; linear blends the two columns, then the two rows, around it, by
// the centre's distance from theirs in 256ths, each channel rounded.
std::vector<uint32_t> ReferenceScale(const std::vector<uint32_t>& src, uint32_t sw, uint32_t sh, uint32_t dw,
                                     uint32_t dh, HostScaleFilter filter) {
    // Two source positions and the weight of the second in 256ths. A weight of 0 means a alone.
    struct Tap {
        uint32_t a, b, w;
    };
    // Finds the source of screen pixel i along one axis, the same way for columns and rows.
    // Nearest, 4 down to 2: the centre of pixel 0 falls on 0.5 * 4 / 2 = 1.0, so it takes source
    // pixel 1 and not 0.
    auto tap = [filter](uint32_t i, uint32_t from, uint32_t to) {
        const double centre = (i + 0.5) * from / to;
        if (filter == HostScaleFilter::kNearest) {
            const uint32_t at = std::min(uint32_t(centre), from - 1);
            return Tap{at, at, 0};
        }
        // The floor is taken while the distance is in 256ths, so the weight below comes out as a
        // whole number. From 2 to 4, pixel 1 has its centre at 0.75; 0.75 * 256 - 128 = 64, so it
        // takes pixel 0 with a weight of 64 for pixel 1.
        const double from_first = std::floor(centre * 256 - 128) / 256; // from the first pixel's centre
        // Left of the first centre there is nothing to blend with, so the edge pixel is used
        // alone. The test for the last pixel does the same at the other end and keeps a + 1 inside
        // the source.
        if (from_first <= 0) return Tap{0, 0, 0};
        const uint32_t a = uint32_t(from_first);
        if (a >= from - 1) return Tap{from - 1, from - 1, 0};
        return Tap{a, a + 1, uint32_t((from_first - a) * 256)};
    };
    // Adding 128 before the shift rounds to the nearest. Black and white with weight 64 give (255
    // * 64 + 128) >> 8 = 64, or 0x40. Weight 0 returns p unchanged, so nearest can go through the
    // same code.
    auto blend = [](uint32_t p, uint32_t q, uint32_t w) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const uint32_t c = ((p >> shift & 0xFF) * (256 - w) + (q >> shift & 0xFF) * w + 128) >> 8;
            out |= c << shift;
        }
        return out;
    };
    // Columns first, into a picture dw wide and still sh high, then rows. Each pass rounds, so the
    // other order could differ by one in a channel; the scaler has to match this order exactly.
    std::vector<uint32_t> across(size_t(dw) * sh), out(size_t(dw) * dh);
    std::vector<Tap> columns(dw);
    // The column taps are the same for every row, so they are worked out once.
    for (uint32_t x = 0; x < dw; ++x) columns[x] = tap(x, sw, dw);
    for (uint32_t y = 0; y < sh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            const Tap& t = columns[x];
            across[size_t(y) * dw + x] = blend(src[size_t(y) * sw + t.a], src[size_t(y) * sw + t.b], t.w);
        }
    for (uint32_t y = 0; y < dh; ++y) {
        const Tap t = tap(y, sh, dh);
        for (uint32_t x = 0; x < dw; ++x)
            out[size_t(y) * dw + x] = blend(across[size_t(t.a) * dw + x], across[size_t(t.b) * dw + x], t.w);
    }
    return out;
}

TEST(HostFrames, ScaledPixels) {
    constexpr uint32_t B = 0xFF000000, W = 0xFFFFFFFF;
    constexpr auto kNearest = HostScaleFilter::kNearest, kLinear = HostScaleFilter::kLinear;
    // Small pictures whose every pixel is worked out by hand.
    struct Small {
        const char* name;
        HostScaleFilter filter;
        // The source is sw x sh pixels without padding, and so is the expected picture at dw x dh.
        uint32_t sw, sh;
        std::vector<uint32_t> src;
        uint32_t dw, dh;
        std::vector<uint32_t> expected;
    } small[] = {
        {"nearest, twice", kNearest, 2, 1, {B, W}, 4, 1, {B, B, W, W}},
        {"nearest, 1.5 times", kNearest, 2, 2, {B, W, W, B}, 3, 3, {B, W, W, W, B, B, W, B, B}},
        {"nearest, halved", kNearest, 4, 1, {B, W, B, W}, 2, 1, {W, W}},
        {"linear, twice", kLinear, 2, 1, {B, W}, 4, 1, {B, 0xFF404040, 0xFFBFBFBF, W}},
        {"linear, down", kLinear, 1, 2, {B, W}, 1, 4, {B, 0xFF404040, 0xFFBFBFBF, W}},
        {"linear, channels apart", kLinear, 2, 1, {0xFF0080FF, 0xFFFF8000}, 3, 1, {0xFF0080FF, 0xFF808080, 0xFFFF8000}},
    };
    for (const Small& c : small) {
        std::vector<uint32_t> out(size_t(c.dw) * c.dh, 0x12345678);
        // The span {0, dh} asks for the whole picture. In the 1.5 times case the three centres
        // fall on 0.33, 1.0 and 1.67, so source columns 0, 1, 1 are taken, and the same for rows:
        // B W W, then W B B twice.
        HostScalePixels(c.src.data(), c.sw, c.sw, c.sh, out.data(), c.dw, c.dw, c.dh, c.filter, {0, c.dh});
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // Larger pictures against the one worked out pixel by pixel, with every
    // loop the processor has; only the rows a span of frame rows reaches are
    // written, and they are all that depends on those frame rows.
    struct Size {
        // Twice as large, an uneven enlargement, a shrink, five by six times, and a small odd
        // size. Each source has at least 8 rows, which the change to rows 5 to 7 below needs.
        uint32_t sw, sh, dw, dh;
    } sizes[] = {{64, 40, 128, 80}, {64, 40, 150, 97}, {40, 30, 33, 17}, {32, 20, 160, 120}, {17, 9, 37, 50}};
    uint32_t seed = 7;
    for (const Size& size : sizes) {
        std::vector<uint32_t> src(size_t(size.sw) * size.sh);
        for (uint32_t& p : src) p = 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8);
        for (HostScaleFilter filter : {kNearest, kLinear}) {
            // Worked out once for all levels: the reference has no vector code, so each level has
            // to agree with it and thereby with the others.
            const std::vector<uint32_t> want = ReferenceScale(src, size.sw, size.sh, size.dw, size.dh, filter);
            // Casting the counter to the enum relies on its values running from 0 up to the
            // available level without gaps.
            for (int level = 0; level <= int(HostVectorLevelAvailable()); ++level) {
                HostSetPixelVectorLevel(HostVectorLevel(level));
                const std::string name = std::to_string(size.sw) + "x" + std::to_string(size.sh) + " to " +
                                         std::to_string(size.dw) + "x" + std::to_string(size.dh) +
                                         (filter == kLinear ? " linear" : " nearest") + " level " + std::to_string(level);
                // Three spare pixels a row show a write past the right edge and a pitch confused
                // with the width.
                const size_t pitch = size.dw + 3;
                std::vector<uint32_t> out(pitch * size.dh, 0x12345678);
                HostScalePixels(src.data(), size.sw, size.sw, size.sh, out.data(), pitch, size.dw, size.dh, filter,
                                {0, size.dh});
                for (uint32_t y = 0; y < size.dh; ++y) {
                    for (uint32_t x = 0; x < size.dw; ++x)
                        ASSERT_EQ(out[y * pitch + x], want[size_t(y) * size.dw + x]) << name << " at " << x << "," << y;
                    for (uint32_t x = size.dw; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], 0x12345678u) << name;
                }
                // Rows 5 to 7 of the frame change: the rows the span names
                // are scaled again, and every other row is as it was.
                std::vector<uint32_t> changed = src;
                // The exclusive or inverts all three colour channels, so no changed pixel can keep
                // its old colour by chance.
                for (uint32_t y = 5; y < 8; ++y)
                    for (uint32_t x = 0; x < size.sw; ++x) changed[size_t(y) * size.sw + x] ^= 0x00FFFFFFu;
                const std::vector<uint32_t> want2 = ReferenceScale(changed, size.sw, size.sh, size.dw, size.dh, filter);
                // Arguments 5 and 3 are the first changed frame row and how many there are. The
                // filter matters because linear blends each screen row from two frame rows, so a
                // change reaches further than with nearest.
                const HostRowSpan span = HostScaledRows(size.sh, size.dh, filter, 5, 3);
                // out still holds the first picture and is not cleared. A span that is too short
                // therefore leaves old rows that differ from want2.
                HostScalePixels(changed.data(), size.sw, size.sw, size.sh, out.data(), pitch, size.dw, size.dh, filter,
                                span);
                for (uint32_t y = 0; y < size.dh; ++y)
                    for (uint32_t x = 0; x < size.dw; ++x)
                        ASSERT_EQ(out[y * pitch + x], want2[size_t(y) * size.dw + x]) << name << ", rows 5-7 changed, at " << x << "," << y;
            }
            HostSetPixelVectorLevel(HostVectorLevelAvailable());
        }
    }
}

// The SDL presenter draws under SDL's dummy video driver too.
TEST(HostFrames, SdlPresenterDrawsIntoAWindow) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, 640, 400, SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    HostPresenter* presenter = HostCreateSdlPresenter(window);
    uint32_t w = 0, h = 0, depth = 0;
    presenter->GetDesktopMode(&w, &h, &depth);
    EXPECT_GT(w, 0u);
    EXPECT_GE(depth, 8u);
    // With no masks in the frame, 0xF800 is read as 565 red.
    std::vector<uint16_t> pixels(320 * 200, 0xF800);
    HostFrame f{};
    f.pixels = reinterpret_cast<const uint8_t*>(pixels.data());
    // The pitch is in bytes: 320 pixels of 2 bytes.
    f.pitch = 640;
    f.width = 320, f.height = 200, f.depth = 16;
    EXPECT_TRUE(presenter->Present(f));
    EXPECT_TRUE(presenter->Present(f)); // the texture is kept
    // The pitch stays 640, so the narrower frame is the left half of the same rows and the pixel
    // buffer still fits it.
    f.width = 160;
    EXPECT_TRUE(presenter->Present(f)); // and replaced for another size
    HostDestroySdlPresenter(presenter);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace

// The black around a frame that does not fill the window: the window keeps
// its pixels between presents, so what an earlier, wider frame or a dialog
// left there must not show beside the next frame.
TEST(HostFrames, SdlPresenterKeepsTheWindowBlackAroundTheFrame) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, 640, 400, SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    HostPresenter* presenter = HostCreateSdlPresenter(window);
    // Solid red against the black border, so each pixel of the window has one of two known
    // colours.
    std::vector<uint16_t> red(200 * 200, 0xF800);
    HostFrame f{};
    f.pixels = reinterpret_cast<const uint8_t*>(red.data());
    f.pitch = 400;
    f.height = 200, f.depth = 16, f.full_screen = true;
    struct Step {
        const char* name;
        uint32_t width;
        bool painted_over; // something else drew on the window since the last present
        // The screen columns of the frame, right exclusive. 200 x 200 doubles to 400 x 400 in 640
        // x 400, so it spans 120 to 520; 160 wide becomes 320 and spans 160 to 480. The height is
        // filled, which leaves borders at the sides only.
        int frame_left, frame_right;
    };
    // The order is the point: going from 200 to 160 wide uncovers columns 120 to 159 and 480 to
    // 519, where the earlier frame was red.
    const Step steps[] = {
        {"first frame", 200, false, 120, 520},
        {"the same again", 200, false, 120, 520},
        {"a narrower frame", 160, false, 160, 480},
        {"after a dialog drew over the window", 160, true, 160, 480},
        {"wider again", 200, false, 120, 520},
    };
    for (const Step& s : steps) {
        f.width = s.width;
        // Imitates a dialog: the last frame is drawn again, then the whole window is painted
        // white. White left in the border differs from the black expected there.
        if (s.painted_over) {
            ASSERT_TRUE(presenter->DrawLastFrame());
            SDL_Renderer* r = SDL_GetRenderer(window);
            ASSERT_NE(r, nullptr);
            SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
            SDL_RenderClear(r);
            SDL_RenderPresent(r);
        }
        ASSERT_TRUE(presenter->Present(f)) << s.name;
        SDL_Renderer* r = SDL_GetRenderer(window);
        ASSERT_NE(r, nullptr);
        std::vector<uint32_t> shown(640 * 400);
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), 640 * 4), 0) << SDL_GetError();
        // Counts the wrong pixels and remembers the first, so a bad frame gives one message with a
        // place in it instead of thousands.
        int wrong = 0, first_x = -1, first_y = -1;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool inside = x >= s.frame_left && x < s.frame_right;
                const uint32_t want = inside ? 0xFF0000u : 0u;
                if ((shown[size_t(y) * 640 + x] & 0xFFFFFFu) != want && wrong++ == 0) first_x = x, first_y = y;
            }
        EXPECT_EQ(wrong, 0) << s.name << ": first wrong pixel at " << first_x << "," << first_y;
    }
    HostDestroySdlPresenter(presenter);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Each of the game's modes on a full screen larger than it, with each scale
// kind and filter: the frame lands where its scaling says, black around it,
// and every pixel is the one its place on the frame gives; after a few of
// the frame's rows change, the screen shows the new frame whole.
TEST(HostFrames, SdlPresenterScalesEachModeToTheScreen) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    // 320 x 200 fits this screen at exactly 2.5 times, so the fitted frame has no border, while
    // whole steps stop at twice the size and leave one.
    constexpr uint32_t kOw = 800, kOh = 500;
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, kOw, kOh, SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    HostPaletteEntry palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 11), 0};
    const struct {
        HostScaleKind kind;
        bool old_aspect;
        // Written out by hand for one mode. With the 4:3 look, 500 rows allow a width of 666,
        // starting at 67; in whole steps it is 640 x 480, starting at (80, 10).
        HostFitRect at; // where the 320x200 frame lands; the others are checked by HostFitFrame's table
    } kinds[] = {
        {HostScaleKind::kFit, false, {0, 0, 800, 500}},
        {HostScaleKind::kFit, true, {67, 0, 666, 500}},
        {HostScaleKind::kInteger, false, {80, 50, 640, 400}},
        {HostScaleKind::kInteger, true, {80, 10, 640, 480}},
        {HostScaleKind::kStretch, false, {0, 0, 800, 500}},
    };
    const uint32_t modes[][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}};
    uint32_t seed = 3;
    std::vector<uint32_t> shown(size_t(kOw) * kOh);
    for (const auto& k : kinds) {
        for (HostScaleFilter filter : {HostScaleFilter::kNearest, HostScaleFilter::kLinear}) {
            // Set before the presenter is created and held until after it is destroyed, so each
            // presenter works under one scaling throughout.
            ScopedScaling scaling(k.kind, filter, k.old_aspect);
            HostPresenter* presenter = HostCreateSdlPresenter(window);
            // One presenter goes through all the modes in turn, so what it keeps from one frame
            // size must not show in the next.
            for (const auto& mode : modes) {
                const uint32_t w = mode[0], h = mode[1];
                std::vector<uint8_t> pixels(size_t(w) * h);
                for (uint8_t& p : pixels) p = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
                HostFrame f{};
                f.pixels = pixels.data();
                f.pitch = int32_t(w);
                f.width = w, f.height = h, f.depth = 8, f.palette = palette, f.full_screen = true;
                // The expected place comes from HostFitFrame. The 320 x 200 check below ties that
                // to the values written in kinds, so presenter and test cannot both follow a wrong
                // placement unnoticed in that mode.
                const HostFitRect at = HostFitFrame(f, kOw, kOh);
                if (w == 320 && h == 200) {
                    EXPECT_EQ(at.x, k.at.x);
                    EXPECT_EQ(at.y, k.at.y);
                    EXPECT_EQ(at.width, k.at.width);
                    EXPECT_EQ(at.height, k.at.height);
                }
                // Rows changing are scaled again where the frame is fitted.
                const int steps = k.kind == HostScaleKind::kFit && !k.old_aspect ? 2 : 1;
                for (int step = 0; step < steps; ++step) {
                    const std::string name = std::to_string(w) + "x" + std::to_string(h) + " kind " +
                                             std::to_string(int(k.kind)) + (k.old_aspect ? " 4:3" : "") +
                                             (filter == HostScaleFilter::kLinear ? " linear" : " nearest") +
                                             (step ? ", rows changed" : "");
                    // Changes rows 50 to 52 in the buffer f.pixels already points at, so the
                    // presenter gets the same frame description with other bytes. The exclusive or
                    // with 0x5A gives each of those pixels another index.
                    if (step == 1)
                        for (uint32_t y = 50; y < 53; ++y)
                            for (uint32_t x = 0; x < w; ++x) pixels[size_t(y) * w + x] ^= 0x5A;
                    ASSERT_TRUE(presenter->Present(f)) << name;
                    // The reference path converts and scales the whole frame from nothing,
                    // whatever shortcut the presenter took.
                    std::vector<uint32_t> converted(size_t(w) * h);
                    ASSERT_TRUE(HostConvertFrame(f, converted.data(), w));
                    const std::vector<uint32_t> scaled =
                        ReferenceScale(converted, w, h, uint32_t(at.width), uint32_t(at.height), filter);
                    ASSERT_EQ(SDL_RenderReadPixels(SDL_GetRenderer(window), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                                   shown.data(), kOw * 4),
                              0);
                    int wrong = 0, first_x = -1, first_y = -1;
                    for (uint32_t y = 0; y < kOh; ++y) {
                        const bool row_inside = int(y) >= at.y && int(y) < at.y + at.height;
                        // Outside the frame there is no reference row, so the pointer is null;
                        // inside is false for each pixel there, which keeps it from being read.
                        const uint32_t* want_row = row_inside ? &scaled[size_t(int(y) - at.y) * at.width] : nullptr;
                        const uint32_t* row = &shown[size_t(y) * kOw];
                        for (uint32_t x = 0; x < kOw; ++x) {
                            const bool inside = row_inside && int(x) >= at.x && int(x) < at.x + at.width;
                            const uint32_t want = inside ? want_row[int(x) - at.x] : 0u;
                            // The exclusive or leaves the bits that differ, and the mask drops the
                            // top byte from the comparison.
                            if (((row[x] ^ want) & 0xFFFFFFu) != 0 && wrong++ == 0) first_x = int(x), first_y = int(y);
                        }
                    }
                    ASSERT_EQ(wrong, 0) << name << ": first wrong pixel at " << first_x << "," << first_y;
                }
            }
            HostDestroySdlPresenter(presenter);
        }
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The presenter converts only the rows that changed since the last frame it
// converted: whatever changed (a few rows, none, every row for a while, the
// palette, the depth), the window shows each frame whole, full screen and in
// a window under the menu bar (whose rows stay black without a display).
TEST(HostFrames, SdlPresenterShowsEveryFrameWholeWhenFewRowsChange) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    constexpr uint32_t kW = 64, kH = 40;
    SDL_Window* window = SDL_CreateWindow("presenter", 0, 0, kW, kH, SDL_WINDOW_HIDDEN);
    if (!window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        GTEST_SKIP() << SDL_GetError();
    }
    // Filled in before each run of play. The lambdas below capture by reference, so they see the
    // current presenter, bar height and client size without being given them.
    HostPresenter* presenter = nullptr;
    HostPaletteEntry palette[256], other[256];
    for (int i = 0; i < 256; ++i) {
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        other[i] = {uint8_t(i * 3), uint8_t(i), uint8_t(99), 0};
    }
    // Room for 16 bits a pixel. The row step stays at 128 bytes for both depths, and an 8-bit
    // frame uses the first 64 of each row.
    std::vector<uint8_t> pixels(kW * 2 * kH);
    uint32_t seed = 1;
    // Writes only the bytes a row has at the given depth: 64 at 8 bits, 128 at 16. A count of zero
    // leaves the picture alone.
    auto change_rows = [&](uint32_t first, uint32_t count, uint32_t depth) {
        for (uint32_t y = first; y < first + count; ++y)
            for (uint32_t x = 0; x < kW * depth / 8; ++x) pixels[y * kW * 2 + x] = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    };
    // What happens on the window before a step's present: a dialog drawn over
    // the last frame, or the window resized to twice its size and back, alone
    // or while a dialog showed (the window's pixels are new then, at the same
    // size: nothing drawn into them before is kept).
    enum Between { kNothing, kDialog, kResized, kResizedUnderDialog };
    // One present and what leads up to it. Which rows can be kept depends on all the frames
    // before, so the order of the steps matters.
    struct Step {
        const char* name;
        uint32_t depth;
        uint32_t first, count; // rows changed before the present
        bool other_palette;
        uint32_t also_first = 0, also_count = 0; // more rows changed, apart from those
        Between between = kNothing;
    } steps[] = {
        {"first frame", 8, 0, kH, false},     {"the same again", 8, 0, 0, false},
        {"rows in the middle", 8, 17, 3, false}, {"the top row", 8, 0, 1, false},
        {"the last row", 8, kH - 1, 1, false},
        {"rows far apart", 8, 2, 2, false, 30, 3},
        {"rows a few apart", 8, 10, 1, false, 13, 1},
        {"the top and the last row", 8, 0, 1, false, kH - 1, 1},
        {"another palette", 8, 0, 0, true},
        {"every row", 8, 0, kH, true},          {"every row again", 8, 0, kH, true},
        {"a row while resting", 8, 5, 1, true},  {"16 bits", 16, 0, kH, false},
        {"16 bits, a row", 16, 30, 1, false},
    };
    // Long enough a run of every row changing that the keeping rests and starts again.
    std::vector<Step> run(std::begin(steps), std::end(steps));
    // Twenty frames in which each row changes, followed by still and nearly still ones, to go
    // through the resting and out of it again.
    for (int i = 0; i < 20; ++i) run.push_back({"scrolling", 16, 0, kH, false});
    run.push_back({"still after scrolling", 16, 0, 0, false});
    run.push_back({"a row after scrolling", 16, 12, 2, false});
    run.push_back({"16 bits, rows far apart", 16, 1, 1, false, 35, 2});
    run.push_back({"a row after a dialog", 16, 20, 1, false, 0, 0, kDialog});
    run.push_back({"the same again", 16, 0, 0, false});
    run.push_back({"nothing changed after a dialog", 16, 0, 0, false, 0, 0, kDialog});
    // The first of these also goes from 16 bits back to 8. The same bytes then mean other pixels,
    // so the whole frame must be converted anew though just one row was written.
    for (int i = 0; i < 3; ++i) run.push_back({"a row", 8, 3 + uint32_t(i), 1, false});
    run.push_back({"a row after the window was resized", 8, 33, 1, false, 0, 0, kResized});
    run.push_back({"the same again", 8, 0, 0, false});
    run.push_back({"a row", 8, 2, 1, false});
    run.push_back({"a row after it was resized under a dialog", 8, 9, 1, false, 0, 0, kResizedUnderDialog});
    run.push_back({"the same again", 8, 0, 0, false});
    run.push_back({"rows after a dialog", 8, 1, 4, false, 0, 0, kDialog});
    // Zero means no menu bar, and play then presents full-screen frames; any other height makes
    // them windowed.
    uint32_t bar = 0;
    // The client area below the bar: the frame's size, or larger with the frame scaled into it.
    uint32_t ow = kW, oh = kH;
    // What the previous present should have left on the window, for checking what DrawLastFrame
    // brings back.
    std::vector<uint32_t> last_want;
    // The window's pixels below the bar, after checking the bar's rows are black.
    auto read_window = [&](std::vector<uint32_t>* shown, const char* name) {
        SDL_Renderer* r = SDL_GetRenderer(window);
        ASSERT_NE(r, nullptr);
        // Reads the whole window, bar included. The bar's rows come first, are checked to be black
        // and are then cut off, so the caller's row 0 is the first row of the client area.
        std::vector<uint32_t> all(ow * (oh + bar));
        ASSERT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), int(ow * 4)), 0) << SDL_GetError();
        for (uint32_t i = 0; i < ow * bar; ++i)
            ASSERT_EQ(all[i] & 0xFFFFFFu, 0u) << name << ": the bar's pixel " << i % ow << "," << i / ow;
        shown->assign(all.begin() + ow * bar, all.end());
    };
    // What the client area shows of a frame's converted pixels: scaled into
    // its place, black around it.
    auto on_screen = [&](const std::vector<uint32_t>& frame_pixels) {
        // Where the client area is the frame's own size, the converted pixels are shown one to
        // one.
        if (ow == kW && oh == kH) return frame_pixels;
        // Placed as a full-screen frame on a screen of ow x oh. That gives the place within the
        // client area alone, which is what read_window returns once the bar is cut off.
        HostFrame placed{};
        placed.width = kW, placed.height = kH, placed.full_screen = true;
        const HostFitRect at = HostFitFrame(placed, ow, oh);
        const std::vector<uint32_t> scaled =
            ReferenceScale(frame_pixels, kW, kH, uint32_t(at.width), uint32_t(at.height), HostGetScaling().filter);
        // Starts all black and then gets the scaled frame copied in row by row, so the border
        // needs no code of its own.
        std::vector<uint32_t> all(size_t(ow) * oh, 0xFF000000u);
        for (int y = 0; y < at.height; ++y)
            std::copy_n(scaled.begin() + size_t(y) * at.width, at.width, all.begin() + size_t(at.y + y) * ow + at.x);
        return all;
    };
    // Stands for a dialog's drawing: the window becomes all white, which the next present has to
    // replace entirely.
    auto paint_over = [&] {
        SDL_Renderer* r = SDL_GetRenderer(window);
        ASSERT_NE(r, nullptr);
        SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
    };
    // Goes through the whole run with the current presenter and window. The first step draws all
    // rows and has nothing before it, so last_want is filled before a dialog step reads it.
    auto play = [&] {
    for (const Step& s : run) {
        if (s.between == kDialog) {
            // The dialog draws the last frame again first, then itself over it.
            ASSERT_TRUE(presenter->DrawLastFrame()) << s.name;
            std::vector<uint32_t> shown;
            read_window(&shown, s.name);
            for (uint32_t i = 0; i < ow * oh; ++i)
                ASSERT_EQ(shown[i] & 0xFFFFFFu, last_want[i] & 0xFFFFFFu) << s.name << ", under the dialog: pixel " << i % ow << "," << i / ow;
            paint_over();
        } else if (s.between == kResized) {
            // Events are pumped after each change of size, so that SDL deals with the larger
            // window before it goes back. The size ends as it began, and the size alone does not
            // tell that the window's pixels are new.
            SDL_SetWindowSize(window, int(kW * 2), int(kH * 2));
            SDL_PumpEvents();
            SDL_SetWindowSize(window, int(ow), int(oh + bar));
            SDL_PumpEvents();
        } else if (s.between == kResizedUnderDialog) {
            // The last frame is drawn once at the larger size and once more after the return, with
            // white over it each time, so nothing from either size may be relied on by the present
            // that follows.
            SDL_SetWindowSize(window, int(kW * 2), int(kH * 2));
            SDL_PumpEvents();
            ASSERT_TRUE(presenter->DrawLastFrame()) << s.name;
            paint_over();
            SDL_SetWindowSize(window, int(ow), int(oh + bar));
            SDL_PumpEvents();
            ASSERT_TRUE(presenter->DrawLastFrame()) << s.name;
            paint_over();
        }
        change_rows(s.first, s.count, s.depth);
        // The second group of rows is separate from the first, so the changes do not form one
        // block and the rows between them stay the same.
        change_rows(s.also_first, s.also_count, s.depth);
        HostFrame f{};
        f.pixels = pixels.data();
        f.pitch = int32_t(kW * 2);
        f.width = kW, f.height = kH, f.depth = s.depth;
        f.palette = s.other_palette ? other : palette;
        f.full_screen = bar == 0;
        ASSERT_TRUE(presenter->Present(f)) << s.name;
        std::vector<uint32_t> converted(kW * kH), shown;
        // Converted in full each time: the presenter's picture, put together from kept and new
        // rows, must equal this one.
        ASSERT_TRUE(HostConvertFrame(f, converted.data(), kW));
        const std::vector<uint32_t> want = on_screen(converted);
        read_window(&shown, s.name);
        for (uint32_t i = 0; i < ow * oh; ++i)
            ASSERT_EQ(shown[i] & 0xFFFFFFu, want[i] & 0xFFFFFFu) << s.name << ": pixel " << i % ow << "," << i / ow;
        last_want = want;
    }
    };
    presenter = HostCreateSdlPresenter(window);
    // First run: full screen, the window the same size as the frame, no bar.
    play();
    HostDestroySdlPresenter(presenter);
    // In a window under the menu bar.
    bar = kHostMenuBarHeight;
    HostSetMenuBar({{kHostMenuPopup, 0, 0, "&Game"}, {kHostMenuCommand, 0, 1, "&Quit"}, {kHostMenuPopupEnd, 0, 0, ""}});
    // The window grows by the bar's height, so the client area below it stays kW x kH and frames
    // are still shown one to one.
    SDL_SetWindowSize(window, int(kW), int(kH + bar));
    SDL_PumpEvents();
    // A new presenter for each run, so it starts with nothing kept from the run before.
    presenter = HostCreateSdlPresenter(window);
    {
        // The steps have the same names in each run of play, so the trace adds to a failure which
        // set-up it came from.
        SCOPED_TRACE("under the menu bar");
        play();
    }
    HostDestroySdlPresenter(presenter);
    // Scaled into a larger window, by the presenter itself with SDL's
    // software renderer: each filter, and the frame's shape kept or not.
    const struct {
        const char* name;
        HostScaleKind kind;
        HostScaleFilter filter;
        // The client size, without the bar. At 150 x 110 the width is the limit, 150 / 64 against
        // 110 / 40, so a border remains above and below; at 173 x 61 the frame is scaled by
        // different amounts across and down.
        uint32_t ow, oh;
    } scaled[] = {
        {"twice, nearest", HostScaleKind::kInteger, HostScaleFilter::kNearest, 2 * kW, 2 * kH},
        {"fitted, nearest", HostScaleKind::kFit, HostScaleFilter::kNearest, 150, 110},
        {"fitted, linear", HostScaleKind::kFit, HostScaleFilter::kLinear, 150, 110},
        {"stretched, linear", HostScaleKind::kStretch, HostScaleFilter::kLinear, 173, 61},
    };
    for (const auto& c : scaled) {
        SCOPED_TRACE(std::string("scaled under the menu bar, ") + c.name);
        // In force before the presenter is made and through the whole run; on_screen reads the
        // filter from the same setting.
        ScopedScaling scaling(c.kind, c.filter);
        // These must change before play is called: the resizing steps go back to this size and the
        // checks read this many pixels.
        ow = c.ow, oh = c.oh;
        SDL_SetWindowSize(window, int(ow), int(oh + bar));
        SDL_PumpEvents();
        presenter = HostCreateSdlPresenter(window);
        play();
        HostDestroySdlPresenter(presenter);
    }
    // The menu bar is shared state like the scaling, so it is taken away again for the tests that
    // follow.
    HostRemoveMenuBar();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
