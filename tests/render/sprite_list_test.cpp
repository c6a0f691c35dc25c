/*
 * Tests the path from world positions to pixels: submit calls turn a fixed-point position into one
 * sprite_list entry for each view that can show it and flag the layer, and DrawSpriteListLayer
 * then draws the entries of one layer and view. The queueing tests read the entries directly; the
 * drawing tests write or queue entries and compare the frame with ReferenceDrawSprite or with a
 * second drawing. Commands that go to hooks, and frames drawn at once without the list, are
 * checked through logs of the calls made. The list, the layer flags, the viewport size and the
 * render target are globals, so a test that queues twice calls ClearSpriteList in between or
 * counts on from the earlier entries.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/local_views.h"
#include "platform/display/display.h"
#include "tests/render/sprite_list_fixture.h"
#include "tests/support/sprite_reference.h"

namespace {

// Whole pixels to 16.16 fixed point: Px(45) is 2949120, and adding 0x8000 to it means half a pixel
// more.
int32_t Px(int32_t pixels) { return pixels * 65536; }

// A 6 x 4 frame of distinct colours with a gap, hot spot (-2, -3).
int Pattern(int c, int r) { return (c == 2 && r == 1) ? 0 : 100 + 10 * r + c; }

// Adds a 64 x 40 8-bit frame as the render target, and frame 7 holding Pattern, to the shared
// set-up.
class SpriteList : public SpriteListFixture {
protected:
    void SetUp() override {
        SpriteListFixture::SetUp();
        frame_ = std::make_unique<TestFrame>(64, 40, 8);
        frame_->Install();
        image_ = AddFrame(7, 6, 4, -2, -3, Pattern);
    }
    void TearDown() override {
        frame_.reset();
        // The saved sizes were taken when the fixture object was built, which also zeroed both
        // globals before SetUp ran.
        viewport_width = saved_viewport_[0];
        viewport_height = saved_viewport_[1];
        SpriteListFixture::TearDown();
    }
    std::unique_ptr<TestFrame> frame_;
    // No views laid out: each view may show the whole display.
    int32_t saved_viewport_[2] = {std::exchange(viewport_width, 0), std::exchange(viewport_height, 0)};
    // The encoded bytes of frame 7, owned by images_ in the base class.
    const uint8_t* image_ = nullptr;
};

TEST_F(SpriteList, ObjectSeenByTwoViewsGetsAnEntryPerView) {
    AddView(0, 0, 0);
    AddView(2, 40, 0); // sees x 40..103 of the world
    // Facing right, the entry's x is the world column minus the camera plus the hot spot: 45 - 0 -
    // 2 = 43 in view 0 and 45 - 40 - 2 = 3 in view 2. The half pixel is dropped, and y is 10 - 3 =
    // 7.
    objects_[3].frame = 7;
    objects_[3].x = Px(45) + 0x8000;
    objects_[3].y = Px(10);
    SubmitObjectSprite(3);
    ASSERT_EQ(sprite_count, 2);
    EXPECT_EQ(sprite_list[0].view, 0);
    EXPECT_EQ(sprite_list[0].x, 43);
    EXPECT_EQ(sprite_list[0].y, 7);
    EXPECT_EQ(sprite_list[1].view, 2);
    EXPECT_EQ(sprite_list[1].x, 3);
    // The layer number is the low three bits; the bits above it carry other data, so they are
    // masked off.
    EXPECT_EQ(sprite_list[1].layer & 7, kMainLayer);
    EXPECT_NE(layer_has_sprites[kMainLayer], 0);

    objects_[3].x = Px(20); // only view 0 sees it: view 2's xs + w is -16
    SubmitObjectSprite(3);
    EXPECT_EQ(sprite_count, 3);
    EXPECT_EQ(sprite_list[2].view, 0);
}

// Inside an object pass the views noted at its start are the ones looked at:
// one that stops being shown is passed over, and afterwards every record is
// looked at again.
TEST_F(SpriteList, AnObjectPassQueuesForTheViewsLocalAtItsStart) {
    AddView(0);
    AddView(2, 40, 0);
    objects_[3].frame = 7;
    objects_[3].x = Px(45);
    objects_[3].y = Px(10);
    // A failed ASSERT returns from the test at once; the destructor still ends the pass then, so
    // the noted views do not leak into later tests.
    struct Pass {
        Pass() { NoteSpriteViewsForPass(); }
        ~Pass() { ForgetSpriteViewsForPass(); }
    };
    {
        Pass pass;
        SubmitObjectSprite(3);
        SubmitSprite(objects_[3].x, objects_[3].y, 1, 0, 0, 0, 7);
        // Two submits for two views make four entries, in the order of the view numbers within
        // each submit.
        ASSERT_EQ(sprite_count, 4);
        EXPECT_EQ(sprite_list[0].view, 0);
        EXPECT_EQ(sprite_list[1].view, 2);
        EXPECT_EQ(sprite_list[3].view, 2);
        // View 2 was noted at the start but is no longer active, so the next submit adds a single
        // entry, for view 0.
        players[2].active = 0;
        SubmitObjectSprite(3);
        ASSERT_EQ(sprite_count, 5);
        EXPECT_EQ(sprite_list[4].view, 0);
    }
    players[2].active = 1;
    // View 1 was not among the noted views. With the pass over, the submit adds three entries, 5
    // to 7, for views 0, 1 and 2.
    AddView(1);
    SubmitObjectSprite(3);
    ASSERT_EQ(sprite_count, 8);
    EXPECT_EQ(sprite_list[5].view, 0);
    EXPECT_EQ(sprite_list[6].view, 1);
    EXPECT_EQ(sprite_list[7].view, 2);
}

TEST_F(SpriteList, VisibilityEdgesOfNormalAndMirroredFrames) {
    // Frame 7 is 6 wide with hot spot column -2, so facing right xs is x - 2, and facing left it
    // is x + 2 and names the rightmost column.
    AddView(0);
    // Right-facing with xs = -w is still queued.
    SubmitSprite(Px(-4), Px(10), 2, 0, 0, 0, 7);
    EXPECT_EQ(sprite_count, 1);
    EXPECT_EQ(sprite_list[0].x, -6);
    // Left-facing with xs = 0 is not; xs = 1 is.
    SubmitSprite(Px(-2), Px(10), 2, -1, 0, 0, 7);
    EXPECT_EQ(sprite_count, 1);
    SubmitSprite(Px(-1), Px(10), 2, -1, 0, 0, 7);
    EXPECT_EQ(sprite_count, 2);
    EXPECT_EQ(sprite_list[1].x, 1);
    // Positions truncate towards zero, each before the subtraction.
    SubmitSprite(-0x8000, Px(10), 2, 0, 0, 0, 7);
    // Minus half a pixel becomes 0, and the hot spot then gives -2; rounding down would give -3.
    EXPECT_EQ(sprite_list[2].x, -2);
}

// Two views side by side on the 64 x 40 display, each 32 x 40: a view
// queues what can fall inside its own 32 columns, not the whole display's.
TEST_F(SpriteList, ASplitViewQueuesOnlyWhatItsOwnAreaCanShow) {
    AddView(0, 0, 0);
    // Camera column 200 keeps view 1 away from all the sprites below, so sprite_count speaks for
    // view 0 alone.
    AddView(1, 200, 0);
    viewport_width = 32;
    viewport_height = 40;
    struct Case {
        int32_t x;       // world column of the hot spot
        int32_t direction;
        bool queued;     // for view 0
    } cases[] = {
        {33, 1, true},   // xs = 31: the first column is the view's last
        {34, 1, false},  // xs = 32: wholly right of the view, though on the display
        {50, 1, false},
        {35, -1, true},  // mirrored: xs = 37 and xs - w = 31, queued (the test is loose by one, as at the display's edge)
        {36, -1, false}, // xs - w = 32
    };
    for (const Case& c : cases) {
        ClearSpriteList();
        SubmitSprite(Px(c.x), Px(10), 2, c.direction, 0, 0, 7);
        EXPECT_EQ(sprite_count, c.queued ? 1 : 0) << c.x << " " << c.direction;
    }
    // The lower edge: two views one above the other, each 64 x 20.
    viewport_width = 64;
    viewport_height = 20;
    ClearSpriteList();
    SubmitSprite(Px(10), Px(22), 2, 1, 0, 0, 7); // ys = 19
    SubmitSprite(Px(10), Px(23), 2, 1, 0, 0, 7); // ys = 20
    // The hot spot row is -3, so world row 22 lands on 19, the view's last row, and 23 lands on
    // 20, just below it.
    ASSERT_EQ(sprite_count, 1);
    EXPECT_EQ(sprite_list[0].y, 19);
}

// Drawing two split views from a list queued for the views' own areas gives
// the picture a list queued for the whole display gives: only sprites that
// could not show were left out.
TEST_F(SpriteList, SplitViewsDrawTheSamePictureFromTheirShorterList) {
    // A second frame with diagonal gaps, so that sprites lying under others show through and a
    // wrong drawing order or a missing sprite changes the picture.
    AddFrame(8, 9, 5, -4, -2, [](int c, int r) { return (c + r) % 4 ? 60 + c * 3 + r : 0; });
    AddView(0, 0, 0);
    AddView(1, 20, 5);
    const uint8_t commands[] = {kSpritePlain, kSpriteTranslucent, kSpriteSolidColour, kSpriteFrozen, kSpriteColourOffset};
    // The sequence restarts from the same seed, so both calls submit the same 150 sprites, with x
    // from -20 to 79 and y from -10 to 49. Two views make at most 300 entries, below the 512 the
    // list holds, so none is lost to a full list. Odd n gives both frame 8 and the mirrored
    // direction, so frame 7 is drawn unmirrored here.
    auto queue = [&] {
        ClearSpriteList();
        uint32_t state = 99;
        for (int n = 0; n < 150; ++n) {
            state = state * 1103515245u + 12345u;
            const int32_t x = static_cast<int32_t>(state >> 8) % 100 - 20, y = static_cast<int32_t>(state >> 20) % 60 - 10;
            SubmitSprite(Px(x), Px(y), n % 3, (n & 1) ? -1 : 1, commands[n % 5], 15, 7 + n % 2);
        }
    };
    auto draw = [&](TestFrame* f) {
        f->Fill(30);
        // Kept because the loop below overwrites the global target; it is put back once both views
        // are drawn.
        const RenderTarget display = render_target;
        for (int v = 0; v < 2; ++v) {
            render_target = f->Target();
            // View 1 starts 32 columns into the frame, and a wSrc of 32 makes each target one half
            // of it.
            render_target.pixels += v * 32;
            render_target.wSrc = 32;
            // Layers go from high to low, so layer 0 is painted last, on top.
            for (int layer = 2; layer >= 0; --layer) DrawSpriteListLayer(layer, v);
        }
        render_target = display;
    };
    // With both sizes 0 the list is queued against the whole display, which makes the picture to
    // compare with.
    viewport_width = 0;
    viewport_height = 0;
    queue();
    const int32_t whole_display = sprite_count;
    TestFrame expected(64, 40, 8);
    draw(&expected);
    viewport_width = 32;
    viewport_height = 40;
    queue();
    // Shows that the narrower views did leave sprites out; with equal lists the comparison below
    // would prove nothing.
    EXPECT_LT(sprite_count, whole_display);
    draw(frame_.get());
    EXPECT_TRUE(FramesEqual(*frame_, expected, "split_views"));
    EXPECT_EQ(frame_->GuardDamage(), "");
}

TEST_F(SpriteList, ObjectStateChoosesTheCommand) {
    AddView(0);
    AddFrame(8, 3, 3, 0, 0, [](int, int) { return 5; }, true);
    // Set 67 starts at animation 40, so the cases below name its animations 22, 23, 34 and 35 by
    // adding to 40.
    anim_set_first[67] = 40;
    struct Case {
        int frame;
        // The first case sets both: a frozen object takes the frozen command even while it
        // flashes.
        uint8_t freeze, flash;
        uint16_t anim;
        // For the ramp the expected parameter is aux1 - 1 cut to a byte: 0x104 gives 0x103, kept
        // as 3, and 0 gives -1, kept as 255.
        int32_t aux1;
        int command, parameter; // -1: left as the slot held it
    } cases[] = {
        {7, 1, 1, 0, 0, kSpriteFrozen, -1},
        {7, 0, 3, 0, 0, kSpriteSolidColour, 15},
        {7, 0, 0, 40 + 22, 1, kSpriteBrightnessRamp, 0},
        {7, 0, 0, 40 + 35, 0x104, kSpriteBrightnessRamp, 3},
        {7, 0, 0, 40 + 34, 0, kSpriteBrightnessRamp, 255},
        {7, 0, 0, 40 + 23, 2, kSpritePlain, -1},
        {8, 0, 0, 0, 0, kSpriteTranslucent, -1},
    };
    for (const Case& c : cases) {
        ClearSpriteList();
        // A mark left in the slot: commands without a parameter must not write the field, so 99 is
        // still there afterwards.
        sprite_list[0].parameter = 99;
        GameObject& o = objects_[5];
        o.frame = c.frame;
        o.freeze = c.freeze;
        o.hit_flash = c.flash;
        o.anim = c.anim;
        o.aux1 = c.aux1;
        o.x = o.y = Px(10);
        SubmitObjectSprite(5);
        ASSERT_EQ(sprite_count, 1);
        // The command is the low five bits of the field.
        EXPECT_EQ(sprite_list[0].command & 31, c.command) << c.anim;
        EXPECT_EQ(sprite_list[0].parameter, c.parameter < 0 ? 99 : c.parameter) << c.anim;
    }
}

TEST_F(SpriteList, FullListDropsThe513thAndRespectsMoreTicks) {
    AddView(0);
    AddView(1);
    // Both views are at the origin and see the sprite, so a submit adds two entries: 255 make 510,
    // and one more fills the list at 512.
    for (int i = 0; i < 255; ++i) SubmitSprite(Px(20), Px(20), 1, 0, 0, 0, 7);
    EXPECT_EQ(sprite_count, 510);
    SubmitSprite(Px(20), Px(20), 1, 0, 0, 0, 7);
    EXPECT_EQ(sprite_count, 512);
    // With no room left, neither a sprite nor a command changes the count.
    SubmitSprite(Px(20), Px(20), 1, 0, 0, 0, 7);
    SubmitSpriteCommand(0, 0, 3, kSpritePlayerLens, 0, 0);
    EXPECT_EQ(sprite_count, 512);

    ClearSpriteList();
    // While more ticks are to come, a submit neither queues an entry nor flags its layer, unlike a
    // command submitted without any view, which still flags it.
    more_ticks_left = 1;
    SubmitSprite(Px(20), Px(20), 1, 0, 0, 0, 7);
    SubmitSpriteCommand(0, 0, 4, kSpritePlayerRing, 0, 0);
    SubmitObjectStateSprite(0, 0, 0, 5, 0, 64, 7, 0);
    EXPECT_EQ(sprite_count, 0);
    for (int32_t flag : layer_has_sprites) EXPECT_EQ(flag, 0);
}

TEST_F(SpriteList, RotatedEntriesKeepWholePixelsAndObjectFlags) {
    // Rotated entries keep 16.16 positions with the fraction cleared and no hot spot applied: 10 -
    // 3 = 7 and 7 - 2 = 5, stored as Px(7) and Px(5).
    AddView(0, 3, 2);
    // Animation set 48 is what turns the rotated command of object 2 into the rotated ramp.
    objects_[2].anim_set = 48;
    objects_[4].freeze = 1;
    objects_[6].hit_flash = 1;
    SubmitObjectStateSprite(0, Px(10) + 0x9000, Px(7) + 1, 2, 200, 32, 7, 5);
    SubmitObjectStateSprite(2, Px(10), Px(7), 2, 0, 64, 7, 5);
    SubmitObjectStateSprite(4, Px(10), Px(7), 2, 0, 64, 7, 5);
    SubmitObjectStateSprite(6, Px(10), Px(7), 2, 0, 64, 7, 5);
    ASSERT_EQ(sprite_count, 4);
    EXPECT_EQ(sprite_list[0].x, Px(7));
    EXPECT_EQ(sprite_list[0].y, Px(5));
    EXPECT_EQ(sprite_list[0].direction, 200);
    EXPECT_EQ(sprite_list[0].parameter, 32);
    // The bits above the layer number hold the last argument, 5, so the field is 42. A frozen
    // object has 1 there instead and a flashing one 0, and both set bit 0 of special.
    EXPECT_EQ(sprite_list[0].layer, 5 * 8 + 2);
    EXPECT_EQ(sprite_list[0].command & 31, kSpriteRotated);
    EXPECT_EQ(sprite_list[1].command & 31, kSpriteRotatedRamp);
    EXPECT_EQ(sprite_list[2].special & 1, 1);
    EXPECT_EQ(sprite_list[2].layer, 2 + 8);
    EXPECT_EQ(sprite_list[3].special & 1, 1);
    EXPECT_EQ(sprite_list[3].layer, 2);
}

TEST_F(SpriteList, CommandsWithoutViewsStillMarkTheirLayer) {
    SubmitSpriteCommand(Px(5), Px(5), 6, kSpriteBentColumn, 9, 0);
    EXPECT_EQ(sprite_count, 0);
    EXPECT_NE(layer_has_sprites[6], 0);
    AddView(1, 2, 1);
    SubmitScaledSprite(Px(5) + 0xFFFF, Px(5), 6, 16, 7);
    ASSERT_EQ(sprite_count, 1);
    // Record 1 is the one view in use, with its camera at 2, 1: 5 - 2 = 3 and 5 - 1 = 4. The
    // fraction 0xFFFF is dropped and the hot spot of frame 7 plays no part.
    EXPECT_EQ(sprite_list[0].x, 3);
    EXPECT_EQ(sprite_list[0].y, 4);
    EXPECT_EQ(sprite_list[0].command & 31, kSpriteScaledPicture);
    EXPECT_EQ(sprite_list[0].view, 1);
}

// One entry of the given command and parameter, drawn on layer 2 of view 0.
void DrawOne(int command, int parameter, bool mirrored, int x = 20, int y = 10) {
    ClearSpriteList();
    // The entry bypasses the submit functions, so x and y are screen positions with no camera or
    // hot spot left to apply. The sign bit in direction, 0x80, asks for a mirrored drawing.
    sprite_list[0] = SpriteListEntry{x, y, 7, static_cast<uint8_t>(parameter),
                                     static_cast<uint8_t>(mirrored ? 0x80 : 0), static_cast<uint8_t>(command), 0, 2, 0};
    sprite_count = 1;
    // The submit functions flag the layer along with the entry; here it is done by hand.
    layer_has_sprites[2] = 1;
    DrawSpriteListLayer(2, 0);
}

TEST_F(SpriteList, CommandPixelsMatchTheBlitterRules) {
    struct Case {
        int command, parameter, mode, mode_parameter;
        // False where the command ignores the entry's direction: the colour offset is expected
        // unmirrored even for a mirrored entry.
        bool mirrors;
    } cases[] = {
        {kSpritePlain, 0, kBlitPlain, 0, true},
        {kSpriteTranslucent, 0, kBlitTranslucent, 0, true},
        {kSpriteTinted, 77, kBlitTinted, 77, true},
        {kSpriteBrightnessRamp, 2, kBlitBrightnessRamp, 2, true},
        {kSpriteSolidColour, 15, kBlitSolidColour, 15, true},
        {kSpriteRemapped, 4, kBlitRemapped, 4, true},
        {kSpriteColourOffset, 208, kBlitColourOffset, 208, false},
    };
    // Colour 120 is the first pixel of row 2 in Pattern, so remapping for player 4 visibly changes
    // the image.
    player_remap[4][120] = 9;
    for (const Case& c : cases)
        for (bool mirrored : {false, true}) {
            frame_->Fill(30);
            TestFrame expected(64, 40, 8);
            expected.Fill(30);
            DrawOne(c.command, c.parameter, mirrored);
            ReferenceDrawSprite(&expected, image_, c.mode, mirrored && c.mirrors, 20, 10, c.mode_parameter);
            EXPECT_TRUE(FramesEqual(*frame_, expected, "sprite_command")) << c.command << " " << mirrored;
        }
    // Nothing for 14, for 19..31 and for additive glow in an 8-bit frame.
    for (int command : {int{kSpriteNothing}, 19, 25, 31, int{kSpriteAdditive}}) {
        frame_->Fill(30);
        DrawOne(command, 0, false);
        TestFrame expected(64, 40, 8);
        expected.Fill(30);
        EXPECT_TRUE(FramesEqual(*frame_, expected, "sprite_nothing")) << command;
    }
    EXPECT_EQ(frame_->GuardDamage(), "");
}

TEST_F(SpriteList, FrozenCommandDrawsTheBlurredFrame) {
    frame_->Fill(30);
    DrawBlurredFrame(30, 12, 7, 1);
    TestFrame expected(64, 40, 8);
    // Copies the directly drawn picture before the frame is filled again for the queued drawing.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x) expected.Set(x, y, frame_->Get(x, y));
    frame_->Fill(30);
    // Empties the cache, so that the queued command has to build the blurred frame itself.
    FreeBlurCache();
    // The entry is mirrored, yet the picture must equal the direct drawing, which was given no
    // direction.
    DrawOne(kSpriteFrozen, 0, true, 30, 12);
    EXPECT_TRUE(FramesEqual(*frame_, expected, "sprite_frozen"));
    // Without this check, two frames with nothing drawn on them would also compare equal.
    EXPECT_NE(frame_->Get(25, 12), 30u); // the glow is there at all
}

TEST_F(SpriteList, AdditiveGlowPicksTheChannelIn16BitFrames) {
    frame_.reset();
    TestFrame frame(64, 40, 16);
    frame.Install();
    SelectSpriteBlitters(16);
    // Full strength for all colours, so the channel mask alone decides which part of the
    // background changes.
    for (int i = 0; i < 256; ++i) grey16_table[i] = 0xFFFF;
    // Parameters 0 and 1 pick red and green of a 5-6-5 pixel; 2 and the far larger 200 both pick
    // blue.
    for (auto [parameter, mask] : {std::pair{0, 0xF800u}, {1, 0x07E0u}, {2, 0x001Fu}, {200, 0x001Fu}}) {
        // The background holds a little of each channel, 1 of red, 2 of green and 1 of blue, so a
        // change to the wrong channel shows too.
        frame.Fill(0x0841);
        DrawOne(kSpriteAdditive, parameter, false);
        TestFrame expected(64, 40, 16);
        expected.Fill(0x0841);
        ReferenceDrawSprite(&expected, image_, kBlitAdditive, false, 20, 10, static_cast<int32_t>(mask));
        EXPECT_TRUE(FramesEqual(frame, expected, "sprite_additive")) << parameter;
    }
    SelectSpriteBlitters(8);
}

TEST_F(SpriteList, MirroredObjectIsDrawnWithItsRightmostColumnAtTheEntry) {
    AddView(0, 10, 0);
    frame_->Fill(0);
    objects_[1].frame = 7;
    objects_[1].direction = -128;
    objects_[1].x = Px(40);
    objects_[1].y = Px(20);
    SubmitObjectSprite(1);
    ASSERT_EQ(sprite_count, 1);
    DrawSpriteListLayer(3, 0);
    // xs = X - CX - hot x = 40 - 10 + 2; the image's first column lands there.
    const int rightmost = 32;
    EXPECT_EQ(sprite_list[0].x, rightmost);
    // Columns run leftwards from the entry: image column 0 is at 32 and column 5 at 27, while 33
    // and 26 just outside stay 0. The top row is 20 - 3 = 17.
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(frame_->Get(rightmost, 17 + r), static_cast<uint32_t>(Pattern(0, r)));
        EXPECT_EQ(frame_->Get(rightmost - 5, 17 + r), static_cast<uint32_t>(Pattern(5, r)));
        EXPECT_EQ(frame_->Get(rightmost + 1, 17 + r), 0u);
        EXPECT_EQ(frame_->Get(rightmost - 6, 17 + r), 0u);
    }
}

// Each call is a list of numbers: first the command number, or -1 for the particles, then the
// arguments.
struct HookLog {
    std::vector<std::vector<int32_t>> calls;
};
// Global, so that the hook lambdas can reach it without capturing anything.
HookLog hook_log;

TEST_F(SpriteList, HookedCommandsAreDispatchedWithTheirArguments) {
    hook_log = {};
    sprite_command_hooks.draw_rotated_sprite = [](int32_t i) { hook_log.calls.push_back({3, i}); };
    sprite_command_hooks.draw_player_lens = [](int32_t v, int32_t p) { hook_log.calls.push_back({6, v, p}); };
    sprite_command_hooks.draw_player_trail = [](int32_t v, int32_t p) { hook_log.calls.push_back({7, v, p}); };
    sprite_command_hooks.draw_player_ring = [](int32_t v, int32_t p, int32_t l) {
        hook_log.calls.push_back({8, v, p, l});
    };
    sprite_command_hooks.draw_player_ripple = [](int32_t v, int32_t p, int32_t l) {
        hook_log.calls.push_back({9, v, p, l});
    };
    sprite_command_hooks.object_routine = [](int32_t x, int32_t y, int32_t p, int32_t v) {
        hook_log.calls.push_back({10, x, y, p, v});
    };
    sprite_command_hooks.draw_scaled_picture = [](int32_t x, int32_t y, int32_t f, uint8_t* scratch, int32_t s) {
        // The scratch pointer's value is not predictable, so the log notes just whether it was
        // given.
        hook_log.calls.push_back({12, x, y, f, s, scratch != nullptr});
    };
    sprite_command_hooks.draw_bent_column = [](int32_t x, int32_t y, int32_t slot) {
        hook_log.calls.push_back({13, x, y, slot});
    };
    sprite_command_hooks.draw_particles = [](int32_t v) { hook_log.calls.push_back({-1, v}); };

    const uint8_t commands[] = {3, 4, 6, 7, 8, 9, 10, 12, 13};
    for (uint8_t c : commands) {
        // Of the three entries per command this one matches the drawn view and layer. Extra high
        // bits are set in command and layer to show that they are ignored: (3 | 0x28) & 7 is still
        // 3.
        sprite_list[sprite_count++] = SpriteListEntry{5, 6, 42, 11, 0x80, static_cast<uint8_t>(c | 0xE0), 0, 3 | 0x28, 1};
        sprite_list[sprite_count++] = SpriteListEntry{5, 6, 42, 11, 0, c, 0, 3, 0};  // another view
        sprite_list[sprite_count++] = SpriteListEntry{5, 6, 42, 11, 0, c, 0, 4, 1};  // another layer
    }
    layer_has_sprites[3] = layer_has_sprites[4] = 1;
    DrawSpriteListLayer(3, 1);
    // Calls come in list order, with the particles last. Commands 3 and 4 share the rotated hook
    // and pass their list index, 0 and 3, since three entries are queued per command. The scaled
    // picture gets -88, which is parameter 11 times 8 with the sign turned, for an entry whose
    // direction is 0x80.
    const std::vector<std::vector<int32_t>> want = {
        {3, 0}, {3, 3}, {6, 1, 11}, {7, 1, 11}, {8, 1, 11, 3}, {9, 1, 11, 3}, {10, 5, 6, 11, 1},
        {12, 5, 6, 42, -88, 1}, {13, 5, 6, 42}, {-1, 1},
    };
    EXPECT_EQ(hook_log.calls, want);

    // The particles follow layer 3 even with nothing queued, and no other layer.
    hook_log = {};
    ClearSpriteList();
    DrawSpriteListLayer(3, 2);
    DrawSpriteListLayer(2, 2);
    EXPECT_EQ(hook_log.calls, (std::vector<std::vector<int32_t>>{{-1, 2}}));
}

TEST_F(SpriteList, DrawFrameNowModesAndFillScreen) {
    // The recorders stand in for the real blitters, so slot, position and parameter can be read
    // without looking at pixels.
    RecordBlitters();
    DrawFrameNow(20, 10, 0, 3, 7);
    DrawFrameNow(20, 10, -1, -255, 7);
    DrawFrameNow(20, 10, 0, 1, 7);
    DrawFrameNow(2, 10, -1, 0, 7);   // mirrored xs = 4
    DrawFrameNow(1, 10, -1, 0, 7);   // mirrored xs = 3
    DrawFrameNow(-3, 10, -1, 0, 7);  // xs = -1: not drawn
    DrawFrameNow(20, 10, 0, 0, 5000);
    // Seven calls leave five records: the mirrored one at xs = -1 and the one for frame 5000 draw
    // nothing.
    ASSERT_EQ(blit_calls.size(), 5u);
    // Mode 3 reaches the ramp with parameter 1, and mode -255 reaches the remapped slot with
    // player 1; modes 1 and 0 are translucent and plain.
    EXPECT_EQ(blit_calls[0].slot, kBlitBrightnessRamp);
    EXPECT_EQ(blit_calls[0].param, 1);
    EXPECT_EQ(blit_calls[0].x, 18);
    EXPECT_EQ(blit_calls[0].y, 7);
    EXPECT_EQ(blit_calls[1].slot, kBlitRemappedMirrored);
    EXPECT_EQ(blit_calls[1].param, 1);
    // Mirrored, the hot spot is subtracted: 20 + 2 = 22, where the unmirrored call above has 20 -
    // 2 = 18.
    EXPECT_EQ(blit_calls[1].x, 22);
    EXPECT_EQ(blit_calls[2].slot, kBlitTranslucent);
    EXPECT_EQ(blit_calls[3].slot, kBlitPlainMirrored);
    EXPECT_EQ(blit_calls[4].x, 3);
    SelectSpriteBlitters(8);

    // The low byte alone counts: 0x34 fills an 8-bit pixel, and it is repeated in both halves of a
    // 16-bit one as 0x3434.
    FillScreen(0x1234);
    EXPECT_EQ(frame_->Get(0, 0), 0x34u);
    EXPECT_EQ(frame_->Get(63, 39), 0x34u);
    EXPECT_EQ(frame_->GuardDamage(), "");
    frame_.reset();
    TestFrame wide(10, 4, 16);
    wide.Install();
    FillScreen(0x1234);
    EXPECT_EQ(wide.Get(9, 3), 0x3434u);
    EXPECT_EQ(wide.GuardDamage(), "");
}

} // namespace
