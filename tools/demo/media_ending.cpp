// The "ENDING" film: the landscape at sunset with the hero waving and "THE
// END" rising into the sky, then a fade to black.
#include <cmath>
#include <cstring>

#include "tools/demo/demo_palette.h"
#include "tools/demo/media_parts.h"

namespace demo_media {

namespace {
constexpr int kEndingFrames = 36;
constexpr int kEndingFadeFrame = 26;
} // namespace

std::vector<Image8> EndingFrames(int w, int h) {
    uint8_t palette[256][4];
    DemoPalette(palette);
    const Canvas words = TitleImage("THE END", std::max(1, w * 4 / 640), {255, 236, 120}, {236, 96, 24}, {40, 16, 8});
    const LandscapePainter painter(w, h);
    std::vector<Image8> frames;
    for (int f = 0; f < kEndingFrames; ++f) {
        Landscape scene;
        // Sinks from 1 in the first frame to 1/36 in the last, so it never quite reaches 0.
        scene.sun = 1.0 - f / double(kEndingFrames);
        scene.star_phase = f;
        scene.hero_x = 0.5;
        // Up for four frames, down for four: raised in frames 4 to 7, 12 to 15 and so on.
        scene.hero_y = (f / 4) % 2 ? 0.03 : 0;
        Canvas c(w, h);
        painter.Draw(c, scene);
        // The words' centre rises from 0.45 to 0.20 of the height by frame 18 and then rests
        // there.
        StampScaled(c, words, w / 2, static_cast<int>(h * (0.45 - 0.25 * std::min(1.0, f / 18.0))), 1.0);
        Image8 frame;
        frame.width = static_cast<uint32_t>(w);
        frame.height = static_cast<uint32_t>(h);
        memcpy(frame.palette, palette, sizeof palette);
        if (f >= kEndingFadeFrame) {
            // Runs from 1/10 in frame 26 to 1 in frame 35, so the last palette is black. The
            // pixels and the fourth byte of each entry stay as they are.
            const double t = double(f - kEndingFadeFrame + 1) / (kEndingFrames - kEndingFadeFrame);
            for (auto& e : frame.palette)
                for (int k = 0; k < 3; ++k) e[k] = static_cast<uint8_t>(std::lround(e[k] * (1 - t)));
        }
        frame.pixels = std::move(c.pixels);
        frames.push_back(std::move(frame));
    }
    return frames;
}

} // namespace demo_media
