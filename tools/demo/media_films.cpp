// The start-up films: "Logo", the maker's emblem growing with its name
// spelled out, and "Intro", a landscape at sunrise that a hero hops across
// before the title zooms in and the picture fades to white (the title screen
// then fades in from white). Each comes at 640 x 480 and, for slow machines,
// at 320 x 240; both are sizes of the game's mode list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "resources/cinematics.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/media_parts.h"
#include "tools/film_writer.h"

namespace demo_media {

namespace {

// 40 frames of 70 ms last 2.8 s; the intro's 72 frames of 80 ms last 5.76 s.
constexpr int kLogoFrames = 40;
constexpr uint16_t kLogoMsPerFrame = 70;
constexpr int kIntroFrames = 72;
constexpr uint16_t kIntroMsPerFrame = 80;

// Hero hops of the intro: it enters at frame kHopStart and lands every kHopFrames.
constexpr int kHopStart = 8;
constexpr int kHopFrames = 10;
// Four hops of ten frames from frame 8 put the last landing at frame 48, shortly after the title
// starts to zoom in.
constexpr int kHops = 4;
constexpr int kTitleFrame = 44;
constexpr int kFadeFrame = 60;

// Sound ids of the films' cues: the maker's logo sounds and the intro's.
constexpr uint32_t kLogoWhoosh = 203, kLogoChime = 204;
constexpr uint32_t kIntroAmbience = 228, kIntroHop = 229, kIntroTitle = 230, kIntroFade = 231;

// Starts and ends slowly: 0.25 gives about 0.15, 0.5 gives 0.5. The clamp lets callers pass a
// frame ratio that runs past 1, which holds the end value.
double Ease(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return (1 - std::cos(std::numbers::pi * t)) / 2;
}

// The hero's place as a fraction of the width: -0.08, left of the picture, up to frame 8, 0.195 at
// frame 28, and 0.47 from frame 48 on. TitlePicture puts him at 0.47 too, so change the two
// together. FilmCueList pans the hop sounds by this same path.
double HeroX(int frame) {
    return -0.08 + 0.55 * std::clamp(double(frame - kHopStart) / (kHops * kHopFrames), 0.0, 1.0);
}

// --- Logo ---------------------------------------------------------------------------------

double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
    double dx = bx - ax, dy = by - ay;
    // The nearest point's place along the segment. Clamping it measures points beyond an end to
    // that end, which rounds the strokes; the two ends must differ, or this divides by zero.
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Works in units of the radius, so the shape is the same at each size. A radius below 1, as in the
// logo's first frame, draws nothing and keeps the divisions sound. As shine goes from 0 to 1 the
// bright band crosses from beyond the top left to beyond the bottom right; -1 keeps it off the
// disc.
void DrawEmblem(Canvas& c, double cx, double cy, double radius, double shine) {
    if (radius < 1) return;
    const Rgb gold_top{255, 214, 90}, gold_bottom{190, 110, 20}, inner{20, 34, 110};
    const double v_width = 0.13 * radius;
    int y0 = static_cast<int>(cy - radius) - 1, y1 = static_cast<int>(cy + radius) + 1;
    int x0 = static_cast<int>(cx - radius) - 1, x1 = static_cast<int>(cx + radius) + 1;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double dx = (x + 0.5 - cx) / radius, dy = (y + 0.5 - cy) / radius;
            double r = std::sqrt(dx * dx + dy * dy);
            if (r > 1) continue;
            // Metal is the rim outside 0.8 and two strokes, 0.13 to each side of their lines, that
            // meet at (0, 0.5).
            bool gold = r > 0.8 || SegmentDistance(dx, dy, -0.45, -0.42, 0, 0.5) < v_width / radius ||
                        SegmentDistance(dx, dy, 0.45, -0.42, 0, 0.5) < v_width / radius;
            Rgb colour = gold ? Mix(gold_top, gold_bottom, (dy + 1) / 2) : Mix(inner, Rgb{6, 10, 40}, r / 0.8);
            // The shine: a bright diagonal band that sweeps over the metal.
            double band = std::abs(dx + dy - (4 * shine - 2));
            if (gold && band < 0.18) colour = Mix(colour, Rgb{255, 255, 240}, 1 - band / 0.18);
            c.Set(x, y, DitheredColour(colour, x, y));
        }
}

std::vector<Image8> LogoFrames(int w, int h) {
    uint8_t palette[256][4];
    DemoPalette(palette);
    Canvas background(w, h);
    background.Gradient(0, h, {8, 10, 40}, {0, 0, 4});
    const int name_scale = std::max(1, w / 160);
    Canvas name = TitleImage("VORN BLASTWARE", name_scale, {220, 230, 255}, {120, 140, 220}, {10, 10, 40});
    Canvas sub = TitleImage("PRESENTS", std::max(1, name_scale / 2), {200, 200, 200}, {140, 140, 160}, {0, 0, 0});
    // The name is revealed up to the outline of the next letter (TitleImage's margins).
    const int border = std::max(1, name_scale / 2), pad = 2 * border;
    std::vector<Image8> frames;
    for (int f = 0; f < kLogoFrames; ++f) {
        // A copy for each frame, since the pixels are moved out at the end of the loop.
        Canvas c = background;
        // The emblem reaches full size at frame 14, and the shine crosses it from frame 22 to
        // frame 34.
        DrawEmblem(c, w * 0.5, h * 0.38, w * 0.16 * Ease(f / 14.0), f >= 22 ? (f - 22) / 12.0 : -1);
        // The name, one more letter a frame from frame 12.
        int letters = std::clamp(f - 11, 0, 14);
        if (letters > 0) {
            Canvas part = name;
            // Blanks the letters still to come but keeps the picture's full width, so the centred
            // name does not shift as it grows. At 640 wide the scale is 4, border 2 and pad 4: one
            // letter blanks from x = 4 + 24 - 2 = 26, where the second letter's outline begins.
            for (int y = 0; y < part.height; ++y)
                for (int x = pad + letters * 6 * name_scale - border; x < part.width; ++x) part.Set(x, y, 0);
            StampScaled(c, part, w / 2, static_cast<int>(h * 0.70), 1);
        }
        if (f >= 28) StampScaled(c, sub, w / 2, static_cast<int>(h * 0.81), 1);
        Image8 frame;
        frame.width = static_cast<uint32_t>(w);
        frame.height = static_cast<uint32_t>(h);
        memcpy(frame.palette, palette, sizeof palette);
        frame.pixels = std::move(c.pixels);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// --- Intro --------------------------------------------------------------------------------

double BackHill(double u) { return 0.60 + 0.035 * std::sin(u * 2 * std::numbers::pi * 1.5 + 0.7); }
// Heights are fractions from the top, so a larger value lies lower. This stays at or below 0.66 of
// the way down while BackHill ends at 0.635, so the back hill shows above the front one
// everywhere. The painter and the hero's footing both use this curve.
double FrontHill(double u) {
    return 0.72 + 0.045 * std::sin(u * 2 * std::numbers::pi * 0.8 + 2.1) + 0.015 * std::sin(u * 2 * std::numbers::pi * 3.1);
}

// x and y are the centre of the head and size is its radius; the feet reach down to y + 1.25 *
// size.
void DrawHero(Canvas& c, double x, double y, double size) {
    const uint8_t fur = Colour({236, 132, 40}), belly = Colour({255, 204, 140}), dark = Colour({60, 30, 10});
    const uint8_t white = Colour({255, 255, 255}), black = Colour({0, 0, 0});
    // Ears first, so the head covers their roots.
    const uint8_t inner_ear = Colour({255, 170, 160});
    // A whole layer goes down before the next, smaller one. Finishing circle by circle would let
    // the dark rim of one cut across the fur of its neighbour.
    for (int layer = 0; layer < 3; ++layer)
        for (int side = -1; side <= 1; side += 2)
            for (int k = 0; k < 12; ++k) {
                double t = k / 11.0;
                double radius = size * (0.36 - 0.1 * t) - layer * size * 0.08;
                c.FillCircle(x + side * size * (0.3 + 0.25 * t), y - size * (0.6 + 0.9 * t), radius,
                             layer == 0 ? dark : layer == 1 ? fur : inner_ear);
            }
    c.FillCircle(x, y, size * 1.05, dark);
    c.FillCircle(x, y, size, fur);
    c.FillCircle(x + size * 0.15, y + size * 0.3, size * 0.55, belly);
    c.FillCircle(x + size * 0.4, y - size * 0.25, size * 0.26, white);
    c.FillCircle(x + size * 0.48, y - size * 0.25, size * 0.12, black);
    c.FillCircle(x - size * 0.45, y + size * 0.95, size * 0.3, dark);
    c.FillCircle(x + size * 0.45, y + size * 0.95, size * 0.3, dark);
}

std::vector<Image8> IntroFrames(int w, int h) {
    uint8_t palette[256][4];
    DemoPalette(palette);
    Canvas title = GameTitle(w);
    const LandscapePainter painter(w, h);
    std::vector<Image8> frames;
    for (int f = 0; f < kIntroFrames; ++f) {
        Landscape scene;
        scene.sun = Ease(f / 40.0);
        scene.star_phase = f;
        if (f >= kHopStart) {
            scene.hero_x = HeroX(f);
            // Counts hops with their fraction: frame 23 gives 1.5, the middle of the second hop,
            // where the height peaks at 0.09. Whole numbers are landings, and from frame 48 on the
            // hero stays on the ground.
            double hop = std::min(double(f - kHopStart) / kHopFrames, double(kHops));
            scene.hero_y = hop < kHops ? 0.09 * std::sin(std::numbers::pi * (hop - std::floor(hop))) : 0;
        }
        Canvas c(w, h);
        painter.Draw(c, scene);
        // Zooms from 0.15 at frame 44 to full size at frame 54.
        if (f >= kTitleFrame)
            StampScaled(c, title, w / 2, static_cast<int>(h * 0.22), 0.15 + 0.85 * Ease((f - kTitleFrame) / 10.0));
        Image8 frame;
        frame.width = static_cast<uint32_t>(w);
        frame.height = static_cast<uint32_t>(h);
        memcpy(frame.palette, palette, sizeof palette);
        // The last frames fade to white through the palette alone.
        if (f >= kFadeFrame) {
            // Runs from 1/12 in frame 60 to 1 in frame 71, so the last palette is white. At frame
            // 65 it is 0.5, and a component of 100 becomes 178.
            double t = double(f - kFadeFrame + 1) / (kIntroFrames - kFadeFrame);
            for (auto& e : frame.palette)
                for (int k = 0; k < 3; ++k) e[k] = static_cast<uint8_t>(std::lround(e[k] + (255 - e[k]) * t));
        }
        frame.pixels = std::move(c.pixels);
        frames.push_back(std::move(frame));
    }
    return frames;
}

// The film joins out only once it has been built, so a failure adds nothing; the error gets the
// film's name in front.
bool AddFilm(const std::string& name, const std::vector<Image8>& frames, uint16_t ms, std::vector<FilmFile>* out,
             std::string* error) {
    FilmFile file{name, {}};
    if (!BuildFilm(frames, ms, name, &file.bytes, error)) {
        *error = name + ": " + *error;
        return false;
    }
    out->push_back(std::move(file));
    return true;
}

void Cue(ByteWriter& w, int32_t frame, uint32_t sound, uint32_t volume, uint32_t pan) {
    w.S32(frame);
    w.U32(sound);
    w.U32(volume);
    w.U32(pan);
}

} // namespace

const char kGameTitle[] = "PELL HOBBLEFOOT 2";

// The integer division rounds the scale down: 640 gives 5, 512 gives 4 and 320 gives 2.
Canvas GameTitle(int frame_width) {
    return TitleImage(kGameTitle, std::max(1, frame_width * 5 / 640), {255, 236, 120}, {236, 96, 24}, {40, 16, 8});
}

// Paints the parts that don't move just once, for Draw to reuse in each frame. Pixels of hills_
// left at 0 are where the sky shows through.
LandscapePainter::LandscapePainter(int w, int h) : sky_(w, h), hills_(w, h) {
    // The gradient can stop at 0.66 of the height because the back hill covers everything from
    // 0.635 down.
    sky_.Gradient(0, static_cast<int>(h * 0.66), {18, 22, 70}, {250, 164, 112});
    for (int x = 0; x < w; ++x) {
        double u = (x + 0.5) / w;
        int back = static_cast<int>(h * BackHill(u)), front = static_cast<int>(h * FrontHill(u));
        for (int y = back; y < h; ++y) {
            Rgb colour = y < front ? Mix(Rgb{44, 96, 70}, Rgb{30, 64, 50}, double(y - back) / (h * 0.15))
                                   : Mix(Rgb{96, 176, 60}, Rgb{34, 96, 34}, double(y - front) / (h * 0.3));
            hills_.Set(x, y, DitheredColour(colour, x, y));
        }
    }
    // Flowers on the front hill.
    for (int i = 0; i < 40; ++i) {
        // One hash supplies place, depth and petal colour from different bits. Place and depth are
        // fractions of the picture, so the flowers sit alike in both film sizes.
        uint32_t hsh = NoiseHash(static_cast<uint32_t>(i) + 1000);
        double u = (hsh % 1000) / 1000.0;
        double depth = ((hsh >> 10) % 1000) / 1000.0;
        int x = static_cast<int>(u * w);
        int y = static_cast<int>(h * (FrontHill(u) + 0.02 + 0.22 * depth));
        Rgb petal = (hsh >> 20) & 1 ? Rgb{250, 80, 90} : Rgb{255, 230, 60};
        hills_.FillCircle(x, y, w / 320.0 * (1.5 + depth), Colour(petal));
    }
}

// The canvas must have the painter's own size, as the layers are copied by pixel index. Sky,
// stars, sun, hills and hero are laid down in that order, so the hills hide the low sun and the
// hero stands in front.
void LandscapePainter::Draw(Canvas& c, const Landscape& scene) const {
    const int w = c.width, h = c.height;
    c.pixels = sky_.pixels;
    // Stars in the upper sky, fewer as the sun rises; each twinkles on its own beat.
    const int stars = static_cast<int>(70 * (1 - scene.sun));
    const int dot = std::max(1, w / 320);
    for (int i = 0; i < stars; ++i) {
        // Depends on the star's number alone, so when the count drops the remaining stars keep
        // their places and the highest numbers go out first.
        uint32_t hsh = NoiseHash(static_cast<uint32_t>(i) * 2654435761u + 17);
        int x = static_cast<int>(hsh % static_cast<uint32_t>(w));
        int y = static_cast<int>((hsh >> 12) % static_cast<uint32_t>(h * 2 / 5));
        // The phase steps every three frames, and a star is dark in about one step out of five.
        if (NoiseHash(hsh + static_cast<uint32_t>(scene.star_phase / 3)) % 5 == 0) continue;
        c.Fill(x, y, dot, dot, Colour({255, 250, 220}));
    }
    // The sun rises behind the hills.
    const double sun_x = w * 0.72, sun_y = h * (0.74 - 0.32 * scene.sun), sun_r = w * 0.065;
    c.FillCircle(sun_x, sun_y, sun_r * 1.3, Colour({255, 196, 120}));
    c.FillCircle(sun_x, sun_y, sun_r, Colour({255, 236, 150}));
    for (size_t i = 0; i < c.pixels.size(); ++i)
        if (hills_.pixels[i]) c.pixels[i] = hills_.pixels[i];
    // A hero_x of -1 or less means no hero; -0.08 is still drawn, cut off by the left edge.
    if (scene.hero_x > -1) {
        double size = w * 0.03;
        // Outside the picture the ground height at its edge is used. Lifting the head by 1.2
        // sizes, a little less than the feet reach, sinks them slightly into the grass.
        double ground = h * FrontHill(std::clamp(scene.hero_x, 0.0, 1.0)) - size * 1.2;
        DrawHero(c, scene.hero_x * w, ground - scene.hero_y * h, size);
    }
}

// Stops at the first film that fails; those built before it stay in out. The names with lq are the
// 320 x 240 versions.
bool BuildFilms(std::vector<FilmFile>* out, std::string* error) {
    return AddFilm("Logo.w7v", LogoFrames(640, 480), kLogoMsPerFrame, out, error) &&
           AddFilm("Logolq.w7v", LogoFrames(320, 240), kLogoMsPerFrame, out, error) &&
           AddFilm("Intro.w7v", IntroFrames(640, 480), kIntroMsPerFrame, out, error) &&
           AddFilm("Introlq.w7v", IntroFrames(320, 240), kIntroMsPerFrame, out, error) &&
           AddFilm("ENDING.w7v", EndingFrames(640, 480), kEndingMsPerFrame, out, error) &&
           AddFilm("ENDINGlq.w7v", EndingFrames(320, 240), kEndingMsPerFrame, out, error);
}

// One list fits both sizes of a film, as they have the same frames. Any name other than Logo and
// ENDING gets the intro's cues.
Bytes FilmCueList(const std::string& film) {
    struct Entry {
        int32_t frame;
        uint32_t sound, volume, pan;
    };
    std::vector<Entry> cues;
    if (film == "Logo") {
        // The second cue falls on frame 12, when the first letter of the name appears.
        cues = {{0, kLogoWhoosh, 64, 32}, {12, kLogoChime, 48, 32}};
    } else if (film == "ENDING") {
        cues = {{0, kIntroAmbience, 40, 32}};
    } else {
        cues = {{0, kIntroAmbience, 40, 32}, {kTitleFrame, kIntroTitle, 64, 32}, {kFadeFrame, kIntroFade, 48, 32}};
        // One cue for each landing, at frames 18, 28, 38 and 48 with pans 4, 12, 21 and 30; on
        // this scale 32 is the middle of the picture. They are added after the title and fade
        // cues, so only the sort below puts frame 48 between 44 and 60.
        for (int hop = 1; hop <= kHops; ++hop) {
            const int frame = kHopStart + hop * kHopFrames;
            // Panned with the hero across the screen.
            uint32_t pan = static_cast<uint32_t>(std::lround(64 * std::clamp(HeroX(frame), 0.0, 1.0)));
            cues.push_back({frame, kIntroHop, 48, pan});
        }
    }
    // The player walks the list in frame order.
    std::stable_sort(cues.begin(), cues.end(), [](const Entry& a, const Entry& b) { return a.frame < b.frame; });
    ByteWriter w;
    for (const Entry& e : cues) Cue(w, e.frame, e.sound, e.volume, e.pan);
    // Ends the list with a frame number that no real cue has.
    Cue(w, -1, 0, 0, 0);
    return w.Take();
}

} // namespace demo_media
