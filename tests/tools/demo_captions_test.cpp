// The demo's menu fonts keep a caption off the screen's edge: the screens set
// their captions flush with the right edge (the subtitle of a setup page,
// "Split Screen" on the player screens), and a letter whose rim filled its
// whole advance ran into the edge as if cut off there.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"
#include "tests/support/work_folder.h"
#include "tools/demo/anims_art.h"
#include "tools/demo/texts_table.h"
#include "tools/writer.h"

namespace {

TEST(DemoCaptions, EveryTextSetFlushRightEndsClearOfTheEdge) {
    ScopedWorkFolder folder("demo_captions");
    CreateMemoryPool();
    auto source = std::make_unique<AnimLibrarySource>();
    source->sets[anim_set::MENUFONT] = demo_anims::BuildMenuFontSet();
    Bytes library;
    std::string error;
    ASSERT_TRUE(BuildAnimationLibrary(*source, &library, &error)) << error;
    CloseAnimationLibrary();
    folder.Write(kAnimLibraryName, library);
    AcceptAnimationLibrary(library.data(), library.size());
    const uint32_t anims = anims_in_use, frames = frames_in_use;
    LoadAnimationSet(anim_set::MENUFONT, 0);
    SelectSpriteBlitters(8);

    const RenderTarget saved = render_target;
    const int32_t saved_bits = bits_per_pixel;
    bits_per_pixel = 8;
    // The screen sizes the captions are checked at, and the clear columns
    // each keeps at the right edge (the menus take the smaller font up to
    // 400 pixels wide).
    const struct {
        int32_t width, height, clear;
    } screens[] = {{320, 200, 2}, {640, 480, 4}, {800, 600, 4}};
    int checked = 0;
    for (const auto& screen : screens) {
        const int32_t font = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]) + (screen.width <= 400 ? 1 : 0);
        Bytes pixels(size_t(screen.width) * 40);
        render_target = RenderTarget{};
        render_target.wSrc = screen.width;
        render_target.hSrc = 40;
        render_target.pitch = screen.width;
        render_target.pixels = pixels.data();
        for (size_t i = 0; i < kDemoTextCount; ++i)
            for (int language = 0; language < 6; ++language) {
                const char* utf8 = kDemoTexts[i].text[language] ? kDemoTexts[i].text[language] : kDemoTexts[i].text[0];
                std::string text;
                ASSERT_TRUE(Utf8ToWindows1252(utf8, &text, &error)) << error;
                std::fill(pixels.begin(), pixels.end(), 0);
                DrawText(kTextRightAligned, 20, text.c_str(), font);
                int32_t right = -1;
                for (size_t p = 0; p < pixels.size(); ++p)
                    if (pixels[p]) right = std::max(right, int32_t(p % size_t(screen.width)));
                if (right < 0) continue;
                EXPECT_LE(right, screen.width - 1 - screen.clear)
                    << "text " << kDemoTexts[i].index << " (" << text << ") at " << screen.width << " wide";
                ++checked;
            }
    }
    // The player set-up's notes on why Done was refused are centred on the
    // whole width: on the narrowest screen, in the small font, they fit it.
    {
        const int32_t small = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]) + 1;
        Bytes pixels(size_t(640) * 40);
        render_target = RenderTarget{};
        render_target.wSrc = 640;
        render_target.hSrc = 40;
        render_target.pitch = 640;
        render_target.pixels = pixels.data();
        for (size_t i = 0; i < kDemoTextCount; ++i) {
            if (kDemoTexts[i].index != 22 && kDemoTexts[i].index != 70 && kDemoTexts[i].index != 71) continue;
            for (int language = 0; language < 6; ++language) {
                const char* utf8 = kDemoTexts[i].text[language] ? kDemoTexts[i].text[language] : kDemoTexts[i].text[0];
                std::string text;
                ASSERT_TRUE(Utf8ToWindows1252(utf8, &text, &error)) << error;
                const size_t at = text.find("%d");
                if (at != std::string::npos) text.replace(at, 2, "4");
                std::fill(pixels.begin(), pixels.end(), 0);
                DrawText(0, 20, text.c_str(), small);
                int32_t right = -1;
                for (size_t p = 0; p < pixels.size(); ++p)
                    if (pixels[p]) right = std::max(right, int32_t(p % 640));
                EXPECT_LT(right, 320 - 2) << "text " << kDemoTexts[i].index << " (" << text << ")";
            }
        }
    }
    render_target = saved;
    bits_per_pixel = saved_bits;
    anim_set_first[anim_set::MENUFONT] = 0;
    anims_in_use = anims;
    frames_in_use = frames;
    CloseAnimationLibrary();
    memPoolFree(0);
    DestroyMemoryPool();
    EXPECT_GT(checked, 3 * 6 * 300);
}

} // namespace
