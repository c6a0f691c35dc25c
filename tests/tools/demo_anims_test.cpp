// The demo animation library: it loads through the game's own loader, holds
// what the game's callers index, keeps the shapes some drawing code relies
// on, has a sample for every sound id, and comes out the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/sound_kit.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/built_demo_set.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"
#include "tools/demo/set_plans.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/demo_canvas.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

enum : int {
    kAmmo = 0, kGortBoss = 7, kBird = 8, kBoss = 12, kCommon = 22, kDevilMorov = 27, kFaces = 38, kFlag = 43,
    kFont = 45, kFrog = 46, kGemRing = 48, kPell = 54, kMenu = 60, kMenuFont = 61, kPickups = 67, kRock = 75,
    kRush = 77, kSmalTree = 80, kSnow = 81, kSoncShip = 82, kRusk = 85, kRusk2 = 86, kSpikeBoll3D = 90,
    kSpring = 92, kUterus = 101, kVine = 102, kCarrotPole = 17, kPsychPole = 70, kDiamPole = 28, kJunglePole = 57,
    kMenuSounds = 62, kRuskSounds = 88, kPellSounds = 56,
};

const Bytes& Library() {
    static const Bytes library = [] {
        Bytes out;
        std::string error;
        EXPECT_TRUE(demo_anims::BuildDemoAnimationLibrary(&out, &error)) << error;
        return out;
    }();
    return library;
}

// Handles are addresses inside this table: one per sound id.
uint8_t sample_handles[kSoundIdCount];
SndKitSample* LoadSampleById(const void*, uint32_t) {
    static uint32_t next = 0;
    return reinterpret_cast<SndKitSample*>(&sample_handles[next++ % kSoundIdCount]);
}

class DemoAnimsTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateMemoryPoolSized(48u << 20);
        ResetGameResources();
        memset(sound_samples, 0, sizeof sound_samples);
        saved_hooks_ = anim_sample_hooks;
        anim_sample_hooks = {LoadSampleById, nullptr};
        saved_sound_ = sound_enabled;
        sound_enabled = 1;
        CloseAnimationLibrary();
        ASSERT_GE(Library().size(), 28u);
        folder_.Write(kAnimLibraryName, Library());
        AcceptAnimationLibrary(Library().data(), Library().size());
    }
    void TearDown() override {
        CloseAnimationLibrary();
        ResetGameResources();
        DestroyMemoryPool();
        anim_sample_hooks = saved_hooks_;
        sound_enabled = saved_sound_;
        memset(sound_samples, 0, sizeof sound_samples);
    }

    // Loads one set alone and returns its animation count.
    static uint32_t LoadAlone(int set) {
        ResetGameResources();
        LoadAnimationSet(set, 2);
        return anims_in_use - anim_set_first[set];
    }
    static const AnimRecord& Anim(int set, int n) { return anim_records[anim_set_first[set] + n]; }
    static const AnimFrame& Frame(int set, int anim, int n) { return frame_table[Anim(set, anim).frames[n]]; }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"demo_anims"};
    AnimSampleHooks saved_hooks_{};
    uint8_t saved_sound_ = 0;
};

TEST_F(DemoAnimsTest, EverySetLoadsWithPicturesAndMasks) {
    for (int set = 0; set < int(kAnimSetCount); ++set) {
        SCOPED_TRACE(anim_set_names[set]);
        uint32_t count = LoadAlone(set);
        ASSERT_NE(anim_set_first[set], 0u);
        for (uint32_t a = 0; a < count; ++a) {
            ASSERT_GT(Anim(set, a).frame_count, 0) << "animation " << a;
            for (int f = 0; f < Anim(set, a).frame_count; ++f) {
                const AnimFrame& fr = Frame(set, a, f);
                if (set == kFont || set == kMenuFont || (set == kVine && a == 1)) continue;
                EXPECT_NE(fr.image, nullptr) << "animation " << a << " frame " << f;
                EXPECT_NE(fr.mask, nullptr) << "animation " << a << " frame " << f;
            }
        }
    }
}

// The least number of animations each caller's highest index needs.
TEST_F(DemoAnimsTest, SetsHoldTheAnimationsTheGameIndexes) {
    struct Need {
        int set;
        uint32_t animations;
    } const needs[] = {
        {kAmmo, 83},    {kPickups, 95}, {kPell, 93},   {kRusk, 93},  {kRusk2, 4},      {kBird, 19},
        {kFrog, 12},    {kCommon, 4},   {kFaces, 5},   {kFont, 4},   {kMenuFont, 4},   {kMenu, 11},
        {kFlag, 9},     {kSpring, 9},   {kBoss, 1},    {kSnow, 1},   {kVine, 2},       {kDevilMorov, 21},
        {kUterus, 8},   {kSoncShip, 8}, {kGortBoss, 5}, {74, 18},    {21, 19},         {13, 7},
        {23, 6},
    };
    for (const Need& n : needs) {
        SCOPED_TRACE(anim_set_names[n.set]);
        EXPECT_GE(LoadAlone(n.set), n.animations);
    }
    // Sets that only carry sounds take no animation slots.
    for (int set : {kMenuSounds, kPellSounds, kRuskSounds, kRush}) EXPECT_EQ(LoadAlone(set), 0u);

    // Every set, as the game loads it, holds what its plan says, and every
    // animation and frame the game's code reaches.
    for (const demo_anims::SetPlan& plan : demo_anims::kSetPlans) {
        SCOPED_TRACE(anim_set_names[plan.set]);
        const uint32_t count = LoadAlone(plan.set);
        ASSERT_EQ(count, uint32_t(plan.animations));
        for (int a = 0; a < plan.animations; ++a)
            EXPECT_EQ(Anim(plan.set, a).frame_count, demo_anims::FramesOf(plan.set, a)) << "animation " << a;
        for (size_t i = 0; i < demo_anims::kSetNeedRows; ++i) {
            const demo_anims::SetNeed& n = demo_anims::kSetNeeds[i];
            if (n.set != plan.set) continue;
            ASSERT_GT(count, uint32_t(n.anim)) << n.use;
            EXPECT_GE(Anim(n.set, n.anim).frame_count, n.frames) << "+" << n.anim << " " << n.use;
        }
    }
}

TEST_F(DemoAnimsTest, ABuiltSetMissingWhatTheGameIndexesIsRefused) {
    auto sets = std::make_unique<AnimLibrarySource>();
    for (int set = 0; set < int(kAnimSetCount); ++set) {
        const demo_anims::SetPlan& plan = demo_anims::kSetPlans[set];
        sets->sets[set].animations.resize(size_t(plan.animations));
        for (int a = 0; a < plan.animations; ++a)
            sets->sets[set].animations[a].frames.resize(size_t(demo_anims::FramesOf(set, a)));
    }
    std::string error;
    EXPECT_TRUE(demo_anims::CheckSetsAgainstPlans(sets->sets, &error)) << error;
    // One animation short of the plan; one frame short of the lizard's bomb.
    sets->sets[kSoncShip].animations.pop_back();
    EXPECT_FALSE(demo_anims::CheckSetsAgainstPlans(sets->sets, &error));
    EXPECT_NE(error.find("SONCSHIP"), std::string::npos) << error;
    sets->sets[kSoncShip].animations.emplace_back();
    sets->sets[kSoncShip].animations.back().frames.resize(size_t(demo_anims::FramesOf(kSoncShip, 7)));
    ASSERT_TRUE(demo_anims::CheckSetsAgainstPlans(sets->sets, &error)) << error;
    constexpr int kLizard = 59;
    sets->sets[kLizard].animations[0].frames.resize(12);
    EXPECT_FALSE(demo_anims::CheckSetsAgainstPlans(sets->sets, &error));
    EXPECT_NE(error.find("LIZARD +0"), std::string::npos) << error;
}

// The probes the behaviours make against their frames: feet, leading edges,
// container corners, gun spots and bridge planks.
TEST_F(DemoAnimsTest, FramesPlaceFeetEdgesCornersAndGunSpots) {
    auto foot = [](const AnimFrame& f) { return f.hot_y - f.ref_a_y; };
    // Walking animations keep their feet on one row on every frame, one row
    // under the picture of an upright frame, and the leading edge just ahead.
    constexpr int kDog = 29, kDemon = 24, kLabRat = 58, kHelmo = 52, kFatChk = 40, kLizard = 59, kTurtle = 99,
                  kSucker = 95, kCat = 18;
    struct Walk {
        int set, anim;
    } const walks[] = {{kDog, 0},    {kDog, 1},    {kDemon, 2},  {kLabRat, 2}, {kHelmo, 1}, {kFatChk, 1},
                       {kLizard, 4}, {kTurtle, 7}, {kSucker, 6}, {kCat, 0},    {kDevilMorov, 18}};
    for (const Walk& w : walks) {
        SCOPED_TRACE(std::string(anim_set_names[w.set]) + " +" + std::to_string(w.anim));
        LoadAlone(w.set);
        const int first = foot(Frame(w.set, w.anim, 0));
        EXPECT_GT(first, 0);
        for (int f = 0; f < Anim(w.set, w.anim).frame_count; ++f) {
            const AnimFrame& fr = Frame(w.set, w.anim, f);
            EXPECT_EQ(foot(fr), first) << "frame " << f;
            EXPECT_GE(fr.hot_y + fr.height, foot(fr)) << "frame " << f; // the picture reaches its feet
            EXPECT_GT(fr.hot_x + fr.width, 0) << "frame " << f;         // the leading edge lies ahead
        }
    }
    // Containers rest on the corners 12 px either side of their middle, one
    // row under their picture: both corners lie under the picture.
    const int containers[] = {3, 5, 10, 31, 34, 51, 52, 54, 55, 56, 57, 58, 68, 70};
    LoadAlone(kPickups);
    for (int anim : containers) {
        const AnimFrame& fr = Frame(kPickups, anim, 0);
        EXPECT_LE(fr.hot_x, -12) << "PICKUPS +" << anim;
        EXPECT_GE(fr.hot_x + fr.width, 12) << "PICKUPS +" << anim;
        EXPECT_EQ(fr.hot_y + fr.height, foot(fr)) << "PICKUPS +" << anim;
    }
    // The flying lizard drops its bomb at frame 12's gun spot, under its body.
    LoadAlone(kLizard);
    ASSERT_GE(Anim(kLizard, 0).frame_count, 13);
    const AnimFrame& bomber = Frame(kLizard, 0, 12);
    const int gun_y = bomber.hot_y - bomber.ref_b_y;
    EXPECT_GT(gun_y, 0);
    EXPECT_LT(gun_y, foot(bomber));
    // Bridge planks: several per kind, laid edge to edge, their top just
    // under the feet of a player standing 24 px above the bridge.
    constexpr int kBridge = 13;
    LoadAlone(kBridge);
    for (int kind = 0; kind < 7; ++kind) {
        ASSERT_GE(Anim(kBridge, kind).frame_count, 2) << "kind " << kind;
        for (int f = 0; f < Anim(kBridge, kind).frame_count; ++f) {
            const AnimFrame& plank = Frame(kBridge, kind, f);
            EXPECT_GT(plank.width, 0);
            EXPECT_EQ(plank.hot_y, -4) << "kind " << kind << " frame " << f;
        }
    }
}

// The menu logo with its shadow ends above the episode list's first plate,
// highlighted, at a quarter of the screen's height, and above the letters of
// the video page's heading (at a third less an eighth of the height, in the
// small menu font below 401 pixels of width), on every screen size.
TEST_F(DemoAnimsTest, TheMenuLogoEndsAboveTheEpisodeListAndTheVideoHeading) {
    std::string error;
    ASSERT_TRUE(CopyBuiltDemoFiles(folder_.path(), {".w7e"}, &error)) << error;
    Bytes episode;
    ASSERT_TRUE(ReadFileBytes("Episode1.w7e", &episode, &error)) << error;
    ASSERT_GE(episode.size(), 208u);
    // Pictures 2 and 3's height, at byte 192 of the header after its size word.
    const uint32_t plate_height = episode[196] | episode[197] << 8 | episode[198] << 16 | uint32_t(episode[199]) << 24;
    LoadAlone(kMenuFont);
    const struct {
        int32_t width, height;
    } screens[] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}};
    for (const auto& s : screens) {
        const bool wide = s.width > 511;
        const AnimFrame& logo = Frame(kMenuFont, wide ? 2 : 3, 0);
        ASSERT_NE(logo.image, nullptr);
        const int32_t logo_bottom = SpriteImageHeight(logo.image) + (wide ? 8 : 4);
        const int32_t plate_top = s.height / 4 - int32_t(128 * plate_height * uint32_t(s.height) / 51200) / 2;
        EXPECT_LE(logo_bottom, plate_top) << s.width << "x" << s.height;
        // A glyph's picture starts 10 rows above the text's y; the rim of its capitals below their top rows.
        const int32_t font_scale = s.width <= 400 ? 1 : 2;
        const int32_t heading_top = s.height / 3 - s.height / 8 - 10 + demo::kGlyphBodyTop * font_scale;
        EXPECT_LE(logo_bottom, heading_top) << s.width << "x" << s.height;
    }
}

// What the front end's screens index: the menu set's pictures, the menu
// font's glyphs and logos, the continue set, and the sounds they play.
TEST_F(DemoAnimsTest, FrontEndFindsEveryFrameGlyphAndSoundItIndexes) {
    constexpr int kContinue = 23, kLogoSounds = 65;
    struct Frames {
        int set, anim, count;
        const char* use;
    } const frames[] = {
        {kMenu, 0, 2, "menu"},          {kMenu, 1, 9, "menu"},
        {kMenu, 2, 4, "Pell by difficulty"}, {kMenu, 3, 4, "Rusk by difficulty"},
        {kMenu, 4, 1, "server lock"},   {kMenu, 5, 3, "loading screen flag"},
        {kMenu, 6, 6, "game modes"},    {kMenu, 7, 4, "name plate"},
        {kMenu, 8, 4, "name plate"},    {kMenu, 9, 10, "portrait heads"},
        {kMenu, 10, 10, "portrait heads"}, {kMenuFont, 2, 1, "wide logo"},
        {kMenuFont, 3, 1, "narrow logo"}, {kContinue, 0, 1, "Pell yes"},
        {kContinue, 1, 1, "Pell waits"}, {kContinue, 2, 1, "Pell no"},
        {kContinue, 3, 1, "Rusk yes"},  {kContinue, 4, 1, "Rusk waits"},
        {kContinue, 5, 1, "Rusk no"},
    };
    for (const Frames& f : frames) {
        SCOPED_TRACE(std::string(anim_set_names[f.set]) + " +" + std::to_string(f.anim) + " " + f.use);
        LoadAlone(f.set);
        ASSERT_GE(Anim(f.set, f.anim).frame_count, f.count);
        for (int n = 0; n < f.count; ++n) EXPECT_NE(Frame(f.set, f.anim, n).image, nullptr) << "frame " << n;
    }
    // Both menu fonts: glyph of code c at frame c - 32, so digit d at 16 + d.
    LoadAlone(kMenuFont);
    for (int font = 0; font < 2; ++font)
        for (int d = 0; d <= 9; ++d) {
            EXPECT_EQ(Anim(kMenuFont, font).frames[16 + d], Anim(kMenuFont, font).frames['0' + d - 32]);
            EXPECT_NE(Frame(kMenuFont, font, 16 + d).image, nullptr) << "font " << font << " digit " << d;
        }
    struct Sounds {
        int set;
        std::vector<uint32_t> ids;
    } const sounds[] = {
        {kMenuSounds, {289, 290, 291, 293, 294}},
        {kLogoSounds, {300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314}},
    };
    for (const Sounds& s : sounds) {
        SCOPED_TRACE(anim_set_names[s.set]);
        memset(sound_samples, 0, sizeof sound_samples);
        LoadAlone(s.set);
        for (uint32_t id : s.ids) {
            EXPECT_EQ(sound_id_set[id], uint32_t(s.set)) << "sound " << id;
            EXPECT_NE(sound_samples[id], nullptr) << "sound " << id;
        }
    }
}

TEST_F(DemoAnimsTest, FontsHaveAGlyphForEveryPrintableCharacter) {
    struct Font {
        int set, anim;
    } const fonts[] = {{kFont, 0}, {kFont, 1}, {kFont, 2}, {kMenuFont, 0}, {kMenuFont, 1}};
    for (const Font& font : fonts) {
        SCOPED_TRACE(std::string(anim_set_names[font.set]) + " animation " + std::to_string(font.anim));
        LoadAlone(font.set);
        ASSERT_GE(Anim(font.set, font.anim).frame_count, 95);
        for (int code = 33; code <= 126; ++code) {
            const AnimFrame& g = Frame(font.set, font.anim, code - 32);
            EXPECT_NE(g.image, nullptr) << "code " << code;
            // Glyphs hang from their corner: the text's y is 10 below it.
            EXPECT_EQ(g.hot_x, 0);
            EXPECT_EQ(g.hot_y, 0);
        }
        // The glyph of "1" is narrower than the one of "W".
        EXPECT_LT(Frame(font.set, font.anim, '1' - 32).width, Frame(font.set, font.anim, 'W' - 32).width);
    }
    // The pause menu shows the large font's first frame as a picture.
    LoadAlone(kFont);
    EXPECT_NE(Frame(kFont, 0, 0).image, nullptr);
    EXPECT_EQ(Anim(kFont, 3).frame_count, 2);
}

// The HUD shows the unlimited weapon's count as "x^"; the font draws '^' as
// an infinity sign: two closed loops side by side, at the height of the
// small letters, the same mirrored.
TEST(DemoFont, CaretIsAnInfinitySign) {
    const demo::Glyph g = demo::GlyphBitmap('^');
    ASSERT_GT(g.width, 0);
    int top = demo::kGlyphRows, bottom = -1;
    for (int r = 0; r < demo::kGlyphRows; ++r)
        for (int x = 0; x < g.width; ++x)
            if (g.on[r][x]) top = std::min(top, r), bottom = std::max(bottom, r);
    const demo::Glyph x = demo::GlyphBitmap('x');
    int x_top = demo::kGlyphRows;
    for (int r = 0; r < demo::kGlyphRows; ++r)
        for (int c = 0; c < x.width; ++c)
            if (x.on[r][c]) x_top = std::min(x_top, r);
    EXPECT_GE(top, x_top) << "it reaches above the small letters, as a caret does";
    EXPECT_GT(g.width, bottom - top + 1) << "an infinity sign lies on its side";
    for (int r = 0; r < demo::kGlyphRows; ++r)
        for (int c = 0; c < g.width; ++c) EXPECT_EQ(g.on[r][c], g.on[r][g.width - 1 - c]) << r << "," << c;
    // Holes: regions of empty pixels that do not reach the glyph's box edge.
    bool seen[demo::kGlyphRows][8] = {};
    int holes = 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = 0; c < g.width; ++c) {
            if (g.on[r][c] || seen[r][c]) continue;
            bool open = false;
            std::vector<std::pair<int, int>> stack = {{r, c}};
            seen[r][c] = true;
            while (!stack.empty()) {
                const auto [y, x0] = stack.back();
                stack.pop_back();
                if (y == top || y == bottom || x0 == 0 || x0 == g.width - 1) open = true;
                const int near[4][2] = {{y - 1, x0}, {y + 1, x0}, {y, x0 - 1}, {y, x0 + 1}};
                for (const auto& n : near)
                    if (n[0] >= top && n[0] <= bottom && n[1] >= 0 && n[1] < g.width && !g.on[n[0]][n[1]] &&
                        !seen[n[0]][n[1]]) {
                        seen[n[0]][n[1]] = true;
                        stack.push_back({n[0], n[1]});
                    }
            }
            holes += open ? 0 : 1;
        }
    EXPECT_EQ(holes, 2);
}

TEST_F(DemoAnimsTest, FramesDrawnTurnedFitATextureRow) {
    // The level set-up unpacks these into rows of 128 bytes for the turned drawing.
    struct Turned {
        int set, anim;
    } const turned[] = {
        {kGortBoss, 3}, {kFlag, 0},      {kRock, 0},       {kGemRing, 0},     {kSmalTree, 0},   {kUterus, 0},
        {kUterus, 2},   {kUterus, 3},    {kUterus, 5},     {kUterus, 6},      {kCarrotPole, 0}, {kPsychPole, 0},
        {kDiamPole, 0}, {kJunglePole, 0}, {kSpikeBoll3D, 0}, {kSpikeBoll3D, 1}, {kSoncShip, 0},
    };
    for (const Turned& t : turned) {
        SCOPED_TRACE(std::string(anim_set_names[t.set]) + " animation " + std::to_string(t.anim));
        LoadAlone(t.set);
        for (int f = 0; f < Anim(t.set, t.anim).frame_count; ++f) {
            EXPECT_LE(Frame(t.set, t.anim, f).width, 127);
            EXPECT_LE(Frame(t.set, t.anim, f).height, 255);
        }
    }
}

TEST_F(DemoAnimsTest, VineColumnIsOneFullCopyRunPerRow) {
    LoadAlone(kVine);
    const AnimFrame& f = Frame(kVine, 1, 0);
    ASSERT_NE(f.image, nullptr);
    ASSERT_GE(f.width, 1);
    ASSERT_LE(f.width, 127);
    bool drawn = false, holes = false;
    for (int row = 0; row < f.height; ++row) {
        const uint8_t* r = f.image + 4 + row * (f.width + 2);
        ASSERT_EQ(r[0], 0x80 | f.width) << "row " << row;
        ASSERT_EQ(r[f.width + 1], 0x80) << "row " << row;
        for (int x = 0; x < f.width; ++x) (r[1 + x] & 0x80 ? holes : drawn) = true;
    }
    // Bytes with bit 7 set are the holes the bent drawing skips.
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(holes);
}

TEST_F(DemoAnimsTest, SnowHasEightFlakesAndTheBossBarItsFill) {
    LoadAlone(kSnow);
    EXPECT_EQ(Anim(kSnow, 0).frame_count, 8);
    LoadAlone(kBoss);
    ASSERT_GE(Anim(kBoss, 0).frame_count, 2);
    // The fill follows the bar in the frame table and shows 140 pixels at full energy.
    EXPECT_EQ(frame_table[Anim(kBoss, 0).frames[0] + 1].width, 140);
}

TEST_F(DemoAnimsTest, ALevelsSetsFitTheTables) {
    // What every level loads, the capture-the-flag sets, the heaviest boss
    // with its bar and the frog, and the menu font an overlay menu adds.
    ResetGameResources();
    for (int set : {45, 54, 85, 86, 62, 88, 56, 0, 22, 8, 67, 92, 38, 77, 43, int(kDevilMorov), int(kBoss), int(kFrog), 108,
                    int(kMenuFont)})
        LoadAnimationSet(set, 0);
    EXPECT_LT(anims_in_use, 512u);
    EXPECT_LE(frames_in_use, 4999u);
}

TEST_F(DemoAnimsTest, EverySoundIdGetsASampleTheKitPlays) {
    for (int set = 0; set < int(kAnimSetCount); ++set) ReadAnimationSet(set, 2, true);
    for (uint32_t id = 0; id < kSoundIdCount; ++id) EXPECT_NE(sound_samples[id], nullptr) << "sound id " << id;

    // Each record is a sound "AS  " sample.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SndKitUseNullDevice(true);
    ASSERT_EQ(SndKitInit(), kSndOk);
    SndKitSetFormatReaders(ReadAmModule, ReadAsSample);
    for (int set = 0; set < int(kAnimSetCount); ++set) {
        std::vector<Bytes> samples = demo_anims::BuildSetSamples(set);
        for (const Bytes& s : samples) {
            SndKitSample* sample = SndKitLoadAsSample(s.data(), uint32_t(s.size()));
            ASSERT_NE(sample, nullptr) << anim_set_names[set];
            EXPECT_TRUE(SndKitSampleIsPlayable(sample)) << anim_set_names[set];
            EXPECT_GE(sample->length, 200u) << anim_set_names[set];
            SndKitFreeSample(sample);
        }
    }
    SndKitShutdown();
    SndKitSetFormatReaders(nullptr, nullptr);
    SndKitUseNullDevice(false);
}

TEST_F(DemoAnimsTest, WrittenFileIsTheSameOnEveryRun) {
    std::string error;
    ASSERT_TRUE(WriteDemoAnimations(folder_.path().string(), &error)) << error;
    Bytes written;
    ASSERT_TRUE(ReadFileBytes((folder_.path() / kAnimLibraryName).string(), &written, &error)) << error;
    EXPECT_TRUE(written == Library());
    // Small enough to ship with the build.
    EXPECT_LT(written.size(), 4u << 20);
}

} // namespace
