// The demo levels' signs: the level texts a player meets on a tile and reads
// at the top of the view in the small in-level font. Drawn over each demo
// level where its tile lies, in every language and in the narrowest view (a
// 320-pixel screen or one player's half of a split screen), every line fits
// and every letter stands out from the sky, clouds or trunks behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/work_folder.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/demo_data.h"
#include "tools/writer.h"

namespace {

constexpr int kFontSet = 45;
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
        written_ = WriteDemoWorld(folder_->path().string(), error_) &&
                   WriteDemoEpisodes(folder_->path().string(), error_) &&
                   WriteDemoTexts(folder_->path().string(), error_);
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
        source->sets[kFontSet] = demo_anims::BuildFontSet();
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
        anim_set_first[kFontSet] = 0;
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
        LoadAnimationSet(kFontSet, 0);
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

} // namespace
