// The demo levels' signs: the level texts a player meets on a tile and reads
// at the top of the view in the small in-level font. Drawn over each demo
// level where its tile lies, in every language and on a 320-pixel screen,
// every line fits and every letter stands out from the sky, clouds or trunks
// behind it; and in every view a screen mode and a split screen give, beside
// the HUD of every game mode the level is played in, a sign stays clear of
// the HUD and lies wholly inside the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/player.h"
#include "game/views.h"
#include "host/host.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/support/built_demo_set.h"
#include "tests/support/work_folder.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

// The sets the HUD draws from besides the fonts: weapon icons, faces, flags,
// hearts and gems.
constexpr int kHudSets[] = {0, 38, 43, 67};
constexpr uint32_t kLevelTextEvent = 207;
constexpr int32_t kWidth = 320, kHeight = 200;

// Relative luminance of a palette entry, as contrast ratios take it.
double Luminance(uint8_t index) {
    const PaletteEntry& c = game_palette[index];
    auto linear = [](uint8_t v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

struct Sign {
    int32_t column, row, slot;
};

// The view of a player standing on the sign's tile, without and with the
// sign's text held at its top.
void DrawSign(const Sign& s, Bytes* view, Bytes* signed_view) {
    view->assign(size_t(kWidth) * kHeight, 0);
    const RenderTarget saved = render_target;
    const int32_t saved_bits = bits_per_pixel, saved_shift = pixel_shift, saved_inset = view_inset;
    render_target = RenderTarget{};
    render_target.wSrc = kWidth;
    render_target.hSrc = kHeight;
    render_target.pitch = kWidth;
    render_target.pixels = view->data();
    bits_per_pixel = 8;
    pixel_shift = 0;
    view_inset = 0;
    const ViewRect rect{0, 0, kWidth, kHeight};
    const int32_t cam_x = s.column * 32 + 16 - kWidth / 2, cam_y = s.row * 32 + 16 - kHeight / 2;
    ComputeLayerPositions(0, cam_x * 65536, cam_y * 65536, rect);
    DrawTileLayers(0, rect);
    *signed_view = *view;
    render_target.pixels = signed_view->data();
    // Held, half-way through its time on screen.
    DrawHudLevelText(-210, s.slot);
    render_target = saved;
    bits_per_pixel = saved_bits;
    pixel_shift = saved_shift;
    view_inset = saved_inset;
}

// The sign's pixels: its rim is its darkest colour, the rest its letters'
// bodies. Each line lies inside the view; every body pixel is seen by its
// light fill where the ground behind is dark and by the dark rim it sits on
// where the ground is light; and the strokes are thick enough to read at this
// size (a one-pixel stroke has twice as many rim pixels as body pixels).
void CheckSign(const Bytes& view, const Bytes& signed_view) {
    int32_t left = kWidth, right = -1;
    double rim = 1;
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] == signed_view[i]) continue;
        left = std::min(left, int32_t(i % kWidth));
        right = std::max(right, int32_t(i % kWidth));
        rim = std::min(rim, Luminance(signed_view[i]));
    }
    ASSERT_GE(right, 0) << "the sign shows";
    EXPECT_GT(left, 0) << "cut at the left edge";
    EXPECT_LT(right, kWidth - 1) << "cut at the right edge";
    int body = 0, rim_pixels = 0, seen = 0;
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] == signed_view[i]) continue;
        const double letter = Luminance(signed_view[i]), behind = Luminance(view[i]);
        if (letter == rim) {
            ++rim_pixels;
            continue;
        }
        ++body;
        if (std::max(Contrast(letter, behind), Contrast(rim, behind)) >= 2.5 && Contrast(letter, rim) >= 4.5) ++seen;
    }
    EXPECT_EQ(seen, body) << "letters lost against what lies behind them";
    EXPECT_GE(body * 3, rim_pixels * 2) << "strokes too thin to read at this size";
}

class DemoSigns : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new ScopedWorkFolder("demo_signs");
        error_ = new std::string;
        // The tileset, the levels, the episodes and the texts, as the build wrote them.
        written_ = CopyBuiltDemoFiles(folder_->path(), {".w7t", ".w7l", ".w7e", ".w7s"}, error_);
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete error_;
    }
    void SetUp() override {
        ASSERT_TRUE(written_) << *error_;
        std::filesystem::current_path(folder_->path());
        CreateMemoryPool();
        // The animation library of the demo's fonts only.
        auto source = std::make_unique<AnimLibrarySource>();
        source->sets[anim_set::FONT] = demo_anims::BuildFontSet();
        source->sets[0] = demo_anims::BuildAmmoSet();
        source->sets[38] = demo_anims::BuildFacesSet();
        source->sets[43] = demo_anims::BuildThingSet(43);
        source->sets[67] = demo_anims::BuildPickupsSet();
        std::string error;
        ASSERT_TRUE(BuildAnimationLibrary(*source, &library_, &error)) << error;
        CloseAnimationLibrary();
        folder_->Write(kAnimLibraryName, library_);
        AcceptAnimationLibrary(library_.data(), library_.size());
        SelectSpriteBlitters(8);
        anims_before_ = anims_in_use;
        frames_before_ = frames_in_use;
        saved_language_ = language_index;
    }
    void TearDown() override {
        UnloadLanguageFile();
        language_index = saved_language_;
        anim_set_first[anim_set::FONT] = 0;
        for (int set : kHudSets) anim_set_first[set] = 0;
        anims_in_use = anims_before_;
        frames_in_use = frames_before_;
        CloseAnimationLibrary();
        memPoolFree(0);
        DestroyMemoryPool();
    }

    static ScopedWorkFolder* folder_;
    static std::string* error_;
    static bool written_;
    Bytes library_;
    uint32_t anims_before_ = 0, frames_before_ = 0;
    int32_t saved_language_ = 0;
};
ScopedWorkFolder* DemoSigns::folder_;
std::string* DemoSigns::error_;
bool DemoSigns::written_;

TEST_F(DemoSigns, EveryLineFitsAndEveryLetterStandsOutFromWhatLiesBehindIt) {
    std::vector<std::string> levels(std::begin(kDemoLevelFiles), std::end(kDemoLevelFiles));
    levels.insert(levels.end(), std::begin(kDemoEpisodeLevels), std::end(kDemoEpisodeLevels));
    int shown = 0;
    for (const std::string& level : levels) {
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", level.c_str());
        ASSERT_EQ(LoadLevel(name), kReadOk) << level;
        char tileset[kLevelNameBufferSize] = {};
        snprintf(tileset, sizeof tileset, "%.32s", level_info.tileset);
        ASSERT_EQ(LoadTileset(tileset), kReadOk) << level;
        // The font goes with the level's pool, as in the game.
        anims_in_use = anims_before_;
        frames_in_use = frames_before_;
        LoadAnimationSet(anim_set::FONT, 0);
        // A sign is a block of tiles with the same text; one of each will do.
        std::vector<Sign> signs;
        for (int32_t y = 0; y < event_map.height; ++y)
            for (int32_t x = 0; x < event_map.width; ++x) {
                if ((event_map.rows[y][x] & 0xFF) != kLevelTextEvent) continue;
                const int32_t slot = GetEventParam(x, y, 0, 8);
                if (std::none_of(signs.begin(), signs.end(), [&](const Sign& s) { return s.slot == slot; }))
                    signs.push_back({x, y, slot});
            }
        for (int language = 0; language < kLanguageCount; ++language) {
            LoadLanguageFile(language);
            LoadLevelTexts(name);
            for (const Sign& s : signs) {
                SCOPED_TRACE(level + " sign " + std::to_string(s.slot) + " in " + language_names[language] + ": " +
                             level_texts[s.slot]);
                Bytes view, signed_view;
                DrawSign(s, &view, &signed_view);
                CheckSign(view, signed_view);
                ++shown;
            }
        }
        memPoolFree(0);
    }
    EXPECT_GT(shown, 6 * 30);
}


// --- Beside the HUD, in every view -------------------------------------------------------------

// The views a screen mode gives one player, two (one above the other: the
// demo levels do not split side by side) and three or four (quarters).
struct View {
    int32_t width, height, local_players;
};
std::vector<View> EveryView() {
    const int32_t modes[][2] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}, {800, 600}};
    std::vector<View> views;
    for (const auto& m : modes) {
        views.push_back({m[0], m[1], 1});
        views.push_back({m[0], m[1] / 2, 2});
        views.push_back({m[0] / 2, m[1] / 2, 4});
    }
    return views;
}

struct Box {
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    void Add(int32_t x, int32_t y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool Holds(int32_t x, int32_t y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Whether row y of a view's pixels holds nothing drawn.
bool BlankRow(const Bytes& pixels, int32_t width, int32_t y) {
    const uint8_t* row = pixels.data() + size_t(y) * width;
    return row[0] == 0 && memcmp(row, row + 1, size_t(width) - 1) == 0;
}

// Points view, with its size, at pixels for the time it lives.
class ViewTarget {
public:
    ViewTarget(const View& v, Bytes* pixels)
        : saved_(render_target), saved_bits_(bits_per_pixel), saved_shift_(pixel_shift) {
        pixels->assign(size_t(v.width) * v.height, 0);
        render_target = RenderTarget{};
        render_target.wSrc = v.width;
        render_target.hSrc = v.height;
        render_target.pitch = v.width;
        render_target.pixels = pixels->data();
        bits_per_pixel = 8;
        pixel_shift = 0;
    }
    ~ViewTarget() {
        render_target = saved_;
        bits_per_pixel = saved_bits_;
        pixel_shift = saved_shift_;
    }

private:
    RenderTarget saved_;
    int32_t saved_bits_, saved_shift_;
};

uint32_t stopped_ms = 0;
uint32_t StoppedClock() { return stopped_ms; }

// The HUD of player 0 in mode, with its widest counters: each corner's
// drawing as one rectangle, grown by the two pixels a held sign waves.
std::vector<Box> HudBoxes(const View& v, int32_t mode) {
    Player& p = players[0];
    p = Player{};
    p.active = 1;
    p.local = 1;
    p.form = 54;
    p.lives = 3;
    p.energy = 5;
    p.score = p.score_shown = 8888888;
    p.mode_score = mode == kRaceMode ? 4 : 9;
    p.finish_tick = 420;
    p.pickup_counts[1] = 99;
    p.hud_clock = static_cast<int32_t>(timer_ticks_prev);
    ClearPlayerMessages(0);
    game_mode = mode;
    local_player_count = v.local_players;
    level_state.score_limit = mode == kTreasureHuntMode ? 100 : 10;
    team_score[0] = team_score[1] = 9;
    game_ticks = 5000;
    Bytes pixels;
    {
        ViewTarget target(v, &pixels);
        // In capture the flag a carried flag's icon blinks beside its line's
        // own: drawn in its shown half-second, for either flag carried.
        HostSetTimeSource(StoppedClock);
        for (stopped_ms = 0; (f_ms_since_start() & 0x100) == 0;) stopped_ms += 64;
        const int32_t holders[][2] = {{0, 0}, {0, 1}, {1, 0}};
        for (const auto& h : holders) {
            flag_holder[0] = h[0], flag_holder[1] = h[1];
            f_ingame_draw_hud(0);
            if (mode != kCaptureTheFlagMode) break;
        }
        HostSetTimeSource(nullptr);
    }
    Box corners[4];
    for (int32_t y = 0; y < v.height; ++y) {
        if (BlankRow(pixels, v.width, y)) continue;
        for (int32_t x = 0; x < v.width; ++x)
            if (pixels[size_t(y) * v.width + x]) corners[(x >= v.width / 2) + 2 * (y >= v.height / 2)].Add(x, y);
    }
    std::vector<Box> boxes;
    for (Box b : corners) {
        if (b.Empty()) continue;
        b.left -= 2, b.top -= 2, b.right += 2, b.bottom += 2;
        boxes.push_back(b);
    }
    return boxes;
}

// The game modes each level is played in: the mode levels their own, the
// others alone and together.
std::vector<int32_t> ModesOf(int level) {
    switch (level) {
    case 7: return {kBattleMode};
    case 8: return {kRaceMode};
    case 9: return {kTreasureHuntMode};
    case 10: return {kCaptureTheFlagMode};
    default: return {kSinglePlayerMode, kCooperativeMode};
    }
}

TEST_F(DemoSigns, EverySignStaysClearOfTheHudAndLiesInsideEveryView) {
    const Player saved_player = players[0];
    const int32_t saved_mode = game_mode, saved_locals = local_player_count, saved_limit = level_state.score_limit;
    const int32_t saved_ticks = game_ticks;
    std::vector<std::string> levels(std::begin(kDemoLevelFiles), std::end(kDemoLevelFiles));
    levels.insert(levels.end(), std::begin(kDemoEpisodeLevels), std::end(kDemoEpisodeLevels));
    int shown = 0;
    std::map<std::string, std::vector<Box>> hud_boxes;
    for (int level = 0; level < int(levels.size()); ++level) {
        char name[kLevelNameBufferSize];
        snprintf(name, sizeof name, "%s", levels[level].c_str());
        ASSERT_EQ(LoadLevel(name), kReadOk) << name;
        anims_in_use = anims_before_;
        frames_in_use = frames_before_;
        LoadAnimationSet(anim_set::FONT, 0);
        for (int set : kHudSets) LoadAnimationSet(set, 0);
        for (int language = 0; language < kLanguageCount; ++language) {
            LoadLanguageFile(language);
            LoadLevelTexts(name);
            for (int32_t mode : ModesOf(level))
                for (const View& v : EveryView()) {
                    // Alone a player plays single-player; together, cooperative.
                    if ((mode == kSinglePlayerMode) != (v.local_players == 1) && mode <= kCooperativeMode) continue;
                    // The HUD is the same on every level of a mode.
                    const std::string key = std::to_string(language) + "/" + std::to_string(mode) + "/" +
                                            std::to_string(v.width) + "x" + std::to_string(v.height) + "/" +
                                            std::to_string(v.local_players);
                    if (!hud_boxes.count(key)) hud_boxes[key] = HudBoxes(v, mode);
                    const std::vector<Box>& hud = hud_boxes[key];
                    for (int slot = 0; slot < kLevelTextCount; ++slot) {
                        if (!level_texts[slot][0]) continue;
                        SCOPED_TRACE(levels[level] + " sign " + std::to_string(slot) + " in " +
                                     language_names[language] + ", mode " + std::to_string(mode) + ", view " +
                                     std::to_string(v.width) + "x" + std::to_string(v.height) + ": " +
                                     level_texts[slot]);
                        Bytes pixels;
                        {
                            ViewTarget target(v, &pixels);
                            DrawHudLevelText(-210, slot);
                        }
                        Box sign;
                        int over_hud = 0;
                        for (int32_t y = 0; y < v.height; ++y) {
                            if (BlankRow(pixels, v.width, y)) continue;
                            for (int32_t x = 0; x < v.width; ++x) {
                                if (!pixels[size_t(y) * v.width + x]) continue;
                                sign.Add(x, y);
                                for (const Box& b : hud) over_hud += b.Holds(x, y);
                            }
                        }
                        ASSERT_FALSE(sign.Empty());
                        // A sign cut by an edge of the view touches that edge.
                        EXPECT_GT(sign.left, 0) << "cut at the left edge";
                        EXPECT_LT(sign.right, v.width - 1) << "cut at the right edge";
                        EXPECT_GT(sign.top, 0) << "cut at the top";
                        EXPECT_LT(sign.bottom, v.height - 1) << "cut at the bottom";
                        std::string boxes;
                        for (const Box& b : hud)
                            boxes += " (" + std::to_string(b.left) + "," + std::to_string(b.top) + ")-(" +
                                     std::to_string(b.right) + "," + std::to_string(b.bottom) + ")";
                        EXPECT_EQ(over_hud, 0) << "pixels over the HUD:" << boxes << ", the sign's left "
                                               << sign.left << ", top " << sign.top;
                        ++shown;
                    }
                }
        }
        memPoolFree(0);
    }
    EXPECT_GT(shown, 6 * 40 * 14);
    players[0] = saved_player;
    game_mode = saved_mode;
    local_player_count = saved_locals;
    level_state.score_limit = saved_limit;
    game_ticks = saved_ticks;
    team_score[0] = team_score[1] = 0;
    flag_holder[0] = 0;
    flag_holder[1] = 1;
}


// The greeting at a level's start and the gem tally's title at its end are
// written straight over the level in the large font: its letters bring their
// own backing, a dark band two pixels wide around their rims, so they read
// over a bright sky as over a dark wall.
TEST_F(DemoSigns, TheGreetingAndTheGemTallyStandOnADarkBacking) {
    char name[kLevelNameBufferSize];
    snprintf(name, sizeof name, "%s", kDemoEpisodeLevels[0]);
    ASSERT_EQ(LoadLevel(name), kReadOk);
    char tileset[kLevelNameBufferSize] = {};
    snprintf(tileset, sizeof tileset, "%.32s", level_info.tileset);
    ASSERT_EQ(LoadTileset(tileset), kReadOk);
    anims_in_use = anims_before_;
    frames_in_use = frames_before_;
    LoadAnimationSet(anim_set::FONT, 0);
    const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::FONT]);
    const View v{640, 480, 1};
    for (int language = 0; language < kLanguageCount; ++language) {
        LoadLanguageFile(language);
        for (int text : {51, 113, 114, 115, 116, 117, 118}) {
            SCOPED_TRACE(std::string(language_names[language]) + ": " + language_strings[text]);
            Bytes pixels;
            {
                ViewTarget target(v, &pixels);
                // As the tally bobs its title and the greeting waves, held.
                if (text == 51) DrawBobbingText(kTextCentred, 30, 0, 0x4000, language_strings[text], font);
                else DrawWaveText(kTextCentred, v.height / 2, 0, 16384, language_strings[text], font);
            }
            auto at = [&](int32_t x, int32_t y) {
                return x < 0 || y < 0 || x >= v.width || y >= v.height ? uint8_t{0} : pixels[size_t(y) * v.width + x];
            };
            int edge = 0, light = 0, dark_edge = 0, backed = 0;
            for (int32_t y = 0; y < v.height; ++y)
                for (int32_t x = 0; x < v.width; ++x) {
                    const uint8_t p = at(x, y);
                    if (!p) continue;
                    if (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1)) {
                        ++edge;
                        dark_edge += Luminance(p) < 0.02;
                    }
                    if (Luminance(p) < 0.3) continue;
                    ++light;
                    bool clear = true;
                    for (int32_t dy = -2; dy <= 2; ++dy)
                        for (int32_t dx = -2; dx <= 2; ++dx)
                            if (std::abs(dx) + std::abs(dy) <= 2) clear = clear && at(x + dx, y + dy);
                    backed += clear;
                }
            ASSERT_GT(light, 0);
            EXPECT_EQ(dark_edge, edge) << "the text's outline is not all near black";
            EXPECT_EQ(backed, light) << "letters with less than two pixels of backing";
        }
    }
    memPoolFree(0);
}

} // namespace
