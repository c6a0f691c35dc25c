// The demo's episodes: two short playable ones and the custom level list
// ("HOME"), each with its three pictures drawn here, and the levels the two
// playable episodes run through. The meadow episode ends at "ENDMEAD", which
// goes on to the next episode; the castle episode ends at "ENDING", which
// plays the ending film.
#include <cmath>

#include "tools/demo/demo_canvas.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/media_art.h"
#include "tools/demo/world.h"
#include "tools/episode_writer.h"

namespace {

using namespace demo;
using demo_media::DrawCentredText;

struct DemoEpisode {
    const char* file;
    int32_t position;
    const char* first_level;
    const char* name;
    Rgb sky, ground, accent;
};
constexpr DemoEpisode kEpisodes[] = {
    {"Episode1.w7e", 10, kDemoEpisodeLevels[0], "MEADOW", {120, 190, 250}, {70, 160, 60}, {250, 220, 60}},
    {"Episode2.w7e", 20, kDemoEpisodeLevels[1], "CASTLE", {60, 50, 120}, {110, 100, 110}, {240, 120, 40}},
    {"Episode3.w7e", 30, "HOME", "YOUR LEVELS", {40, 40, 60}, {90, 60, 140}, {200, 240, 255}},
};

// The large picture: a little landscape with the episode's name.
Canvas LargePicture(const DemoEpisode& e, int k) {
    Canvas c(256, 192);
    c.Gradient(0, 192, e.sky, Mix(e.sky, Rgb{255, 255, 255}, 0.4));
    for (int x = 0; x < 256; ++x) {
        const int ground = 130 + static_cast<int>(14 * std::sin(x / 23.0 + k));
        for (int y = ground; y < 192; ++y) c.Set(x, y, DitheredColour(Mix(e.ground, Rgb{20, 30, 20}, (y - ground) / 80.0), x, y));
    }
    if (k == 1)
        for (int t = 0; t < 3; ++t) {
            c.Fill(40 + 70 * t, 70 - 10 * (t & 1), 30, 70, Colour({120, 110, 120}));
            for (int b = 0; b < 3; ++b) c.Fill(40 + 70 * t + 11 * b, 60 - 10 * (t & 1), 7, 10, Colour({120, 110, 120}));
        }
    else if (k == 2)
        for (int i = 0; i < 5; ++i) c.FillCircle(40 + 44 * i, 90, 14, Colour(e.accent));
    else
        c.FillCircle(200, 40, 22, Colour(e.accent));
    DrawCentredText(c, e.name, 128, 160, 2, Colour({250, 250, 250}));
    c.Border(0, 0, 255, 191, Colour({20, 20, 30}));
    return c;
}

// A list entry: the name on a plate, lit when highlighted.
Canvas EntryPicture(const DemoEpisode& e, bool lit) {
    Canvas c(160, 40);
    const Rgb plate = lit ? Mix(e.accent, Rgb{255, 255, 255}, 0.3) : Mix(e.ground, Rgb{30, 30, 40}, 0.5);
    c.Gradient(0, 40, plate, Mix(plate, Rgb{0, 0, 0}, 0.4));
    c.Border(0, 0, 159, 39, Colour(lit ? Rgb{255, 250, 200} : Rgb{40, 40, 50}));
    DrawCentredText(c, e.name, 80, 12, 2, Colour(lit ? Rgb{30, 20, 10} : Rgb{220, 220, 230}));
    return c;
}

} // namespace

bool WriteDemoEpisodes(const std::string& folder, std::string* error) {
    using namespace demo_world;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // The episodes' levels: the meadow and the castle again, with exits of their own.
    TilesetDescription tileset;
    DemoTiles tiles;
    if (!BuildDemoTileset(&tileset, &tiles, error)) return false;
    std::string clashes;
    LevelDescription meadow = BuildMeadowTrail(tiles, kDemoLevelCount, "ENDMEAD", &clashes);
    LevelDescription castle = BuildCastleClimb(tiles, kDemoLevelCount + 1, "ENDING", &clashes);
    if (!clashes.empty()) {
        *error = "episode levels with two events on one tile: " + clashes;
        return false;
    }
    Bytes file;
    const LevelDescription* levels[2] = {&meadow, &castle};
    for (int i = 0; i < 2; ++i)
        if (!BuildLevelFile(*levels[i], &file, error) || !WriteFileBytes(prefix + kDemoEpisodeLevels[i], file, error)) {
            *error = std::string(kDemoEpisodeLevels[i]) + ": " + *error;
            return false;
        }
    for (int k = 0; k < 3; ++k) {
        const DemoEpisode& e = kEpisodes[k];
        EpisodeSource s;
        s.position = e.position;
        s.playable = 1;
        s.first_level = e.first_level;
        s.name = e.name;
        Canvas large = LargePicture(e, k), lit = EntryPicture(e, true), dark = EntryPicture(e, false);
        // Shown with the menu palette, whose entries 128..143 are the save preview's grey.
        for (Canvas* c : {&large, &lit, &dark})
            for (uint8_t& p : c->pixels) p = OffPreviewRamp(p);
        s.width1 = static_cast<uint32_t>(large.width);
        s.height1 = static_cast<uint32_t>(large.height);
        s.picture1 = large.pixels;
        s.width2 = static_cast<uint32_t>(lit.width);
        s.height2 = static_cast<uint32_t>(lit.height);
        s.picture2 = lit.pixels;
        s.picture3 = dark.pixels;
        if (!BuildEpisodeFile(s, &file, error) || !WriteFileBytes(prefix + e.file, file, error)) {
            *error = std::string(e.file) + ": " + *error;
            return false;
        }
    }
    return true;
}
