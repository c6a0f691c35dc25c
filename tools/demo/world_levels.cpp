// The two demo levels: a meadow with a basin, caves and castle ruins, and a
// castle at dusk over a moat with its dungeon. Both fill all eight layers:
// 7 the sky (the textured background in the first), 6 to 4 slower layers,
// one of them scrolling by itself, 3 the main layer, 2 decoration level with
// it, 1 and 0 faster layers in front.
#include <algorithm>

#include "render/render.h"
#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/texts_table.h"
#include "tools/demo/world.h"

namespace demo_world {
namespace {

constexpr uint16_t M = static_cast<uint16_t>(kMirroredTile);
constexpr int32_t kUnit = 65536; // 16.16

// Tile events of the event map: type in the low byte, parameter from bit 12.
constexpr uint32_t kLevelExit = 17;
constexpr uint32_t kStartFirstHero = 29;
constexpr uint32_t kStartSecondHero = 30;
constexpr uint32_t kStartAnyPlayer = 31;
constexpr uint32_t kLevelText = 207;  // parameter: the text's slot
constexpr uint32_t kWaterLevel = 208; // parameter: the target row; bit 8 of it: at once
constexpr uint32_t kLightLevel = 23;  // parameter: percent of full light
constexpr uint32_t kLightReset = 25;
constexpr uint32_t EventWord(uint32_t type, uint32_t parameter) { return type | parameter << 12; }

// The animated tiles, in slot order.
enum Animated { kTorch, kCrystal, kPondSurface, kPondBody, kWaterfall, kFlowers, kAnimatedCount };
constexpr uint16_t kFirstAnimated = 1024 - kAnimatedCount;
constexpr uint16_t Slot(Animated a) { return static_cast<uint16_t>(kFirstAnimated + a); }

struct Map {
    int width = 0, height = 0;
    std::vector<uint16_t> tiles;
    Map(int w, int h) : width(w), height(h), tiles(size_t(w) * h, 0) {}
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint16_t At(int x, int y) const { return Inside(x, y) ? tiles[size_t(y) * width + x] : 0; }
    void Set(int x, int y, uint16_t v) {
        if (Inside(x, y)) tiles[size_t(y) * width + x] = v;
    }
};

// A layer of rows holding a picture from layer row top_row on (cut at the
// top when negative); with fill, the picture's last row repeats below it.
LevelLayerDescription PictureLayer(const Grid& picture, int top_row, int rows, bool fill, uint32_t flags,
                                   double speed_x, double speed_y) {
    LevelLayerDescription l;
    l.flags = flags;
    l.has_tiles = true;
    l.width = static_cast<uint32_t>(picture.width);
    l.height = static_cast<uint32_t>(rows);
    l.speed_x = static_cast<int32_t>(speed_x * kUnit);
    l.speed_y = static_cast<int32_t>(speed_y * kUnit);
    l.tiles.assign(size_t(l.width) * l.height, 0);
    for (int y = 0; y < rows; ++y) {
        int py = y - top_row;
        if (fill) py = std::min(py, picture.height - 1);
        if (py < 0 || py >= picture.height) continue;
        for (int x = 0; x < picture.width; ++x) l.tiles[size_t(y) * l.width + x] = picture.At(x, py);
    }
    return l;
}

// Rows a layer moving at speed (of the camera) needs below its top for
// views up to 480 lines over a main layer of main_pixels.
int RowsFor(double speed, int main_pixels) {
    const double bottom = speed * (main_pixels - 340) + 340;
    return static_cast<int>(bottom / 32) + 2;
}

LevelLayerDescription MapLayer(const Map& map, uint32_t flags, double speed_x, double speed_y) {
    LevelLayerDescription l;
    l.flags = flags;
    l.has_tiles = true;
    l.width = static_cast<uint32_t>(map.width);
    l.height = static_cast<uint32_t>(map.height);
    l.speed_x = static_cast<int32_t>(speed_x * kUnit);
    l.speed_y = static_cast<int32_t>(speed_y * kUnit);
    l.tiles = map.tiles;
    return l;
}

void AddAnimatedTiles(const DemoTiles& t, LevelDescription* d) {
    auto add = [&](const AnimatedFrames& a, uint8_t speed, uint16_t frame_wait, uint16_t random_wait, bool pingpong) {
        AnimatedTileDescription tile;
        tile.speed = speed;
        tile.frame_wait = frame_wait;
        tile.random_wait = random_wait;
        tile.pingpong = pingpong;
        tile.frames = a.frames;
        d->animated.push_back(tile);
    };
    add(t.torch, 12, 1, 1, false);
    add(t.crystal, 6, 3, 0, true);
    add(t.pond_surface, 8, 0, 0, false);
    add(t.pond_body, 8, 0, 0, false);
    add(t.waterfall, 16, 0, 0, false);
    add(t.flowers, 3, 4, 3, true);
    d->first_animated_tile = kFirstAnimated;
    for (uint16_t v : t.translucent) d->tile_types[v] = 1;
    for (uint16_t v : t.caption) d->tile_types[v] = 4;
}

// The main layer and the decoration layer in front of it, built from the
// ground's course, carved caves and placed masonry.
class World {
public:
    World(const DemoTiles& t, int width, int height, uint32_t seed)
        : t_(t), main_(width, height), deco_(width, height), kind_(size_t(width) * height, kAir),
          surface_(width, height), surface_tile_(width, 0), events_(size_t(width) * height, 0), random_(seed) {}

    // --- The ground's course, column by column from the left ---
    void Start(int row) { ground_ = row; }
    void Flat(int n) {
        for (int i = 0; i < n; ++i) Column(ground_, t_.grass);
    }
    void Up45(int n) {
        for (int i = 0; i < n; ++i) {
            Column(ground_ - 1, t_.slope45);
            --ground_;
        }
    }
    void Down45(int n) {
        for (int i = 0; i < n; ++i) {
            Column(ground_, t_.slope45 | M);
            ++ground_;
        }
    }
    void Up22(int n) {
        for (int i = 0; i < n; ++i) {
            Column(ground_ - 1, t_.slope22_low);
            Column(ground_ - 1, t_.slope22_high);
            --ground_;
        }
    }
    void Down22(int n) {
        for (int i = 0; i < n; ++i) {
            Column(ground_, t_.slope22_high | M);
            Column(ground_, t_.slope22_low | M);
            ++ground_;
        }
    }
    // A cliff between the last column and the next: the grass ends at its edge.
    void Step(int rows) {
        if (rows > 0 && x_ > 0 && surface_tile_[x_ - 1] == t_.grass) surface_tile_[x_ - 1] = t_.grass_end | M;
        ground_ += rows;
        Column(ground_, rows < 0 ? t_.grass_end : t_.grass);
    }
    int X() const { return x_; }
    int Ground() const { return ground_; }
    int SurfaceAt(int x) const { return surface_[std::clamp(x, 0, main_.width - 1)]; }

    // --- Shapes carved or built into it ---
    void Cave(int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) SetKind(x, y, kCave);
    }
    void Basin(int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) SetKind(x, y, y >= basin_back_row_ ? kBasin : kAir);
    }
    void SetBasinBackRow(int row) { basin_back_row_ = row; }
    // A fixed tile that the tiling pass leaves alone.
    void Put(int x, int y, uint16_t v, bool solid_kind = true) {
        SetKind(x, y, solid_kind ? kFixed : kFixedOpen);
        main_.Set(x, y, v);
    }
    void PutRect(int x0, int y0, int w, int h, uint16_t v, bool solid_kind = true) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) Put(x, y, v, solid_kind);
    }
    void Deco(int x, int y, uint16_t v) { deco_.Set(x, y, v); }
    void Event(int x, int y, uint32_t word) {
        if (main_.Inside(x, y)) events_[size_t(y) * main_.width + x] = word;
    }
    // A start on the ground of column x.
    void StartAt(int x, uint32_t type) { Event(x, SurfaceAt(x) - 1, type); }
    // A tile event met by a player walking on the ground of columns x0..x0 + n - 1.
    void GroundEvent(int x0, int n, uint32_t word) {
        for (int x = x0; x < x0 + n; ++x)
            for (int up = 1; up <= 2; ++up) Event(x, SurfaceAt(x) - up, word);
    }

    // A tower: walls, battlements, a back wall with windows, doors at the foot.
    void Tower(int x0, int w, int top, int base, const std::vector<int>& floors, const std::vector<int>& window_rows) {
        PutRect(x0, top, w, 1, t_.brick_top);
        PutRect(x0, top + 1, 1, base - top, t_.brick);
        PutRect(x0 + w - 1, top + 1, 1, base - top, t_.brick);
        PutRect(x0 + 1, top + 1, w - 2, base - top, t_.brick_back, false);
        if (w >= 8) {
            PutRect(x0 + 2, top + 1, 1, base - top, t_.pillar, false);
            PutRect(x0 + w - 3, top + 1, 1, base - top, t_.pillar, false);
        }
        for (int y : window_rows) {
            Put(x0 + w / 2 - 1, y, t_.brick_window, false);
            Put(x0 + w / 2, y, t_.brick_window, false);
        }
        for (int y : floors) PutRect(x0 + 1, y, w - 2, 1, t_.plank_on_brick, false);
        for (int y = base - 2; y <= base; ++y) {
            Put(x0, y, t_.brick_back, false);
            Put(x0 + w - 1, y, t_.brick_back, false);
        }
        Deco(x0 + w / 2, base - 1, Slot(kTorch));
    }

    // Tiles every cell by its kind and its neighbours, then decorates.
    void Finish() {
        const int w = main_.width, h = main_.height;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int k = Kind(x, y);
                if (k == kFixed || k == kFixedOpen) continue;
                if (k == kCave) {
                    main_.Set(x, y, t_.cave_back[random_.Chance(12) ? 1 : 0]);
                    continue;
                }
                if (k == kBasin) {
                    main_.Set(x, y, t_.basin_back);
                    continue;
                }
                if (k == kAir) {
                    main_.Set(x, y, 0);
                    continue;
                }
                main_.Set(x, y, EarthTile(x, y));
            }
        Decorate();
    }

    LevelLayerDescription MainLayer() const { return MapLayer(main_, 0, 1.0, 1.0); }
    LevelLayerDescription DecoLayer() const { return MapLayer(deco_, 0, 1.0, 1.0); }
    const std::vector<uint32_t>& Events() const { return events_; }
    Random& Rng() { return random_; }

private:
    enum : uint8_t { kAir, kEarth, kCave, kBasin, kFixed, kFixedOpen };

    void Column(int top, uint16_t surface_tile) {
        if (x_ >= main_.width) return;
        surface_[x_] = top;
        for (int y = top; y < main_.height; ++y) SetKind(x_, y, kEarth);
        surface_tile_[x_] = surface_tile;
        ++x_;
    }
    void SetKind(int x, int y, uint8_t k) {
        if (main_.Inside(x, y)) kind_[size_t(y) * main_.width + x] = k;
    }
    int Kind(int x, int y) const {
        if (!main_.Inside(x, y)) return kEarth;
        return kind_[size_t(y) * main_.width + x];
    }
    bool Open(int x, int y) const {
        const int k = Kind(x, y);
        return k == kCave || k == kBasin;
    }

    uint16_t EarthTile(int x, int y) {
        const int depth = y - surface_[x];
        const bool cave_below = Kind(x, y + 1) == kCave, cave_above = Kind(x, y - 1) == kCave;
        const bool cave_left = Kind(x - 1, y) == kCave, cave_right = Kind(x + 1, y) == kCave;
        if (cave_below) {
            if (cave_right && !cave_left && Kind(x - 1, y + 1) != kCave) return t_.cave_corner;
            if (cave_left && !cave_right && Kind(x + 1, y + 1) != kCave) return t_.cave_corner | M;
            return t_.cave_ceiling;
        }
        if (cave_above && depth > 0) return t_.cave_floor;
        if (depth == 0 && cave_right) return t_.grass_end | M;
        if (depth == 0 && cave_left) return t_.grass_end;
        if (cave_right) return t_.cave_wall;
        if (cave_left) return t_.cave_wall | M;
        if (depth == 0) return surface_tile_[x];
        if (depth < 5) {
            const int r = random_.Below(10);
            return t_.dirt[r < 6 ? 0 : r < 8 ? 1 : 2];
        }
        if (depth == 5) return t_.dirt_to_rock;
        return t_.rock[random_.Below(4)];
    }

    void Decorate() {
        const int w = main_.width, h = main_.height;
        for (int x = 0; x < w; ++x)
            for (int y = 1; y < h; ++y) {
                const uint16_t below = main_.At(x, y), here = main_.At(x, y - 1);
                if (deco_.At(x, y - 1)) continue;
                // On flat grass under the open sky.
                if (below == t_.grass && here == 0) {
                    const int r = random_.Below(100);
                    if (r < 14) Deco(x, y - 1, t_.tuft[0]);
                    else if (r < 22) Deco(x, y - 1, t_.tuft[1]);
                    else if (r < 27) Deco(x, y - 1, Slot(kFlowers));
                    else if (r < 30) Deco(x, y - 1, t_.fern);
                    else if (r < 32) Deco(x, y - 1, t_.mushroom);
                }
                // On cave floors and under cave ceilings.
                if (below == t_.cave_floor && Kind(x, y - 1) == kCave) {
                    const int r = random_.Below(100);
                    if (r < 12) Deco(x, y - 1, t_.stalagmite);
                    else if (r < 18) Deco(x, y - 1, t_.mushroom);
                    else if (r < 21) Deco(x, y - 1, t_.bones);
                    else if (r < 26) Deco(x, y - 1, Slot(kCrystal));
                }
                if (here == t_.cave_ceiling && Kind(x, y) == kCave && random_.Chance(22))
                    Deco(x, y - 1, random_.Chance(60) ? t_.stalactite : t_.vine);
            }
    }

    const DemoTiles& t_;
    Map main_, deco_;
    std::vector<uint8_t> kind_;
    std::vector<int> surface_;
    std::vector<uint16_t> surface_tile_;
    std::vector<uint32_t> events_;
    Random random_;
    int x_ = 0, ground_ = 0, basin_back_row_ = 0;
};

// A pond in the ground: a surface row of water and one of depth, on ground row.
void Pond(World* w, int x0, int width, int row) {
    for (int x = x0; x < x0 + width; ++x) {
        w->Put(x, row, Slot(kPondSurface), false);
        w->Put(x, row + 1, Slot(kPondBody), false);
    }
}

void Torch(World* w, int x, int y) { w->Deco(x, y, Slot(kTorch)); }

// Layer 1: tall things passing in front, repeating every 40 tiles.
LevelLayerDescription FrontPosts(const Grid& post, double speed) {
    Map m(40, post.height);
    for (int y = 0; y < post.height; ++y)
        for (int k = 0; k < 2; ++k) {
            m.Set(9 + k, y, post.At(k, y));
            m.Set(31 + k, y, post.At(k, y));
        }
    return MapLayer(m, kLayerWrapX | kLayerWrapY, speed, speed);
}

// The names, and the English sign texts the language files carry for the
// level (the level's own copy shows when a language file has none).
void CommonLevelFields(LevelDescription* d, int level, const std::string& title, const std::string& next) {
    d->title = title;
    d->tileset = kDemoTilesetFile;
    d->music = kDemoMusicFile;
    d->next_level = next;
    d->version = 0x202;
    for (size_t i = 0; i < kDemoLevelTextCount; ++i) {
        const DemoLevelText& text = kDemoLevelTexts[i];
        if (text.level != level || text.slot >= kLevelTextCount) continue;
        std::string utf8 = text.text[0], converted, error;
        std::replace(utf8.begin(), utf8.end(), '\n', '@');
        if (Utf8ToWindows1252(utf8, &converted, &error)) d->texts[text.slot] = converted;
    }
}

} // namespace

LevelDescription BuildDemoLevel1(const DemoTiles& t) {
    LevelDescription d;
    CommonLevelFields(&d, 0, "Demo Meadow", "Demo2");
    d.min_light = 64;
    d.start_light = 64;
    // The horizon colour of the background texture (entry 208).
    d.fade_colour[0] = 39;
    d.fade_colour[1] = 113;
    d.fade_colour[2] = 199;
    AddAnimatedTiles(t, &d);

    constexpr int kWidth = 256, kHeight = 64;
    World w(t, kWidth, kHeight, 0xDE301);
    // The course of the ground, left to right.
    w.Start(12);
    w.Flat(2);             // 0-1: the western cliff
    w.Step(18);            // 2: down to the meadow (row 30)
    w.Flat(17);            // 3-19: the start, a pond, a sign
    w.Up22(2);             // 20-23
    w.Flat(8);             // 24-31
    w.Up45(2);             // 32-33
    w.Flat(8);             // 34-41: a hilltop (row 26)
    w.Down45(4);           // 42-45
    w.Flat(10);            // 46-55
    w.Down22(2);           // 56-59: row 32, the basin's rim
    w.Flat(2);             // 60-61
    const int basin_left = w.X();
    w.Step(20);            // 62: the basin's floor (row 52)
    w.Flat(26);            // 63-88
    const int basin_right = w.X();
    w.Step(-28);           // 89: the cliff of the waterfall (row 24)
    w.Flat(14);            // 90-103: the plateau
    w.Down22(1);           // 104-105
    w.Flat(46);            // 106-151: over the caves (row 25)
    w.Down45(3);           // 152-154: row 28
    w.Flat(45);            // 155-199: the ruins
    w.Up45(2);             // 200-201
    w.Flat(8);             // 202-209
    w.Down22(3);           // 210-215: row 29
    w.Flat(12);            // 216-227
    w.Up22(2);             // 228-231
    w.Flat(20);            // 232-251
    w.Step(-16);           // 252: the eastern cliff
    w.Flat(kWidth - w.X());

    // The basin: stone walls and floor, open to the sky above the rim.
    w.SetBasinBackRow(33);
    w.Basin(basin_left, 24, basin_right - basin_left, 28);
    w.PutRect(basin_left - 1, 33, 1, 19, t.stone_block);
    w.PutRect(basin_right, 25, 1, 27, t.stone_block);
    w.PutRect(basin_left, 52, basin_right - basin_left, 1, t.stone_block);
    // Planks to climb out towards the waterfall.
    const int steps[][2] = {{66, 48}, {70, 45}, {74, 42}, {78, 39}, {82, 36}, {85, 32}, {87, 28}};
    for (const auto& s : steps) w.PutRect(s[0], s[1], 2, 1, t.plank_on_basin, false);
    for (int y = 24; y < 52; ++y) w.Deco(basin_right - 1, y, Slot(kWaterfall));
    Pond(&w, 90, 3, 24); // the stream that feeds the fall

    // The start meadow's pond.
    Pond(&w, 12, 4, 30);

    // The caves under the plateau: a tunnel, a deeper hall, two shafts.
    w.Cave(110, 30, 2, 6);   // western shaft from the surface (row 25)
    w.Cave(106, 36, 44, 4);  // tunnel, rows 36-39
    w.Cave(124, 40, 4, 3);   // a drop into the hall
    w.Cave(118, 43, 26, 7);  // the hall, rows 43-49
    w.Cave(146, 26, 2, 10);  // eastern shaft
    for (int x = 110; x < 112; ++x) w.Cave(x, 25, 1, 5);
    for (int x = 146; x < 148; ++x) w.Cave(x, 25, 1, 1);
    // A small grotto with crystals under the eastern hills.
    w.Cave(214, 35, 16, 4);
    w.Cave(220, 29, 2, 6);

    // The ruins: two towers and a wall with ramps between them.
    w.Tower(158, 6, 14, 27, {21}, {16, 23});
    w.Put(164, 27, t.stone_slope45);
    w.Put(165, 26, t.stone_slope45);
    w.PutRect(165, 27, 1, 1, t.stone_block);
    w.PutRect(166, 26, 10, 2, t.brick);
    w.Put(176, 26, t.stone_slope45 | M);
    w.PutRect(176, 27, 1, 1, t.stone_block);
    w.Put(177, 27, t.stone_slope45 | M);
    w.Tower(184, 8, 6, 27, {12, 19}, {9, 15, 22});
    w.Finish();

    // Torches in the tunnel and the hall, crystals in the grotto.
    for (int x : {108, 116, 124, 132, 140, 148}) Torch(&w, x, 37);
    for (int x : {120, 130, 140}) Torch(&w, x, 45);
    for (int x : {216, 221, 226}) w.Deco(x, 38, Slot(kCrystal));

    // Signs with their texts, the water (low at once from the start, rising
    // to row 42 when the basin comes near), and the exit at the eastern cliff.
    w.GroundEvent(3, 9, EventWord(kWaterLevel, 63 | 0x100));
    w.GroundEvent(56, 4, EventWord(kWaterLevel, 42));
    const int signs[4] = {7, 52, 100, 246};
    for (int slot = 0; slot < 4; ++slot) {
        w.Deco(signs[slot], w.SurfaceAt(signs[slot]) - 1, t.sign);
        w.GroundEvent(signs[slot], 2, EventWord(kLevelText, static_cast<uint32_t>(slot)));
    }
    w.GroundEvent(249, 3, kLevelExit);
    w.StartAt(5, kStartFirstHero);
    w.StartAt(9, kStartSecondHero);
    for (int x : {36, 96, 130, 180, 205, 240}) w.StartAt(x, kStartAnyPlayer);

    const int main_pixels = kHeight * 32;
    d.layers[7] = PictureLayer(t.texture, 0, 8, false, kLayerWrapX | kLayerWrapY | kLayerTextured | kLayerLightDots, 0, 0);
    d.layers[7].auto_x = kUnit / 8; // the texture's drift
    d.layers[7].auto_y = kUnit / 4;
    d.layers[6] = PictureLayer(t.mountains, 0, RowsFor(0.2, main_pixels), true, kLayerWrapX, 0.2, 0.2);
    d.layers[5] = PictureLayer(t.clouds, 0, RowsFor(0.3, main_pixels), false, kLayerWrapX, 0.3, 0.3);
    d.layers[5].auto_x = -kUnit * 2 / 5;
    d.layers[4] = PictureLayer(t.hills, 0, RowsFor(0.5, main_pixels), true, kLayerWrapX, 0.5, 0.5);
    d.layers[3] = w.MainLayer();
    d.layers[2] = w.DecoLayer();
    d.layers[1] = FrontPosts(t.trunk, 1.25);
    d.layers[0] = PictureLayer(t.bushes, 0, t.bushes.height, false, kLayerWrapX | kLayerAnchorBottom, 1.5, 0);
    d.events = w.Events();
    return d;
}

LevelDescription BuildDemoLevel2(const DemoTiles& t) {
    LevelDescription d;
    CommonLevelFields(&d, 1, "Demo Castle", "Demo1");
    d.min_light = 32;
    d.start_light = 40;
    d.fade_colour[0] = 60;
    d.fade_colour[1] = 40;
    d.fade_colour[2] = 90;
    AddAnimatedTiles(t, &d);

    constexpr int kWidth = 192, kHeight = 48;
    World w(t, kWidth, kHeight, 0xDE302);
    w.Start(20);
    w.Flat(2);             // 0-1: a wall of rock
    w.Step(10);            // 2: down to row 30
    w.Flat(12);            // 3-14
    w.Down22(2);           // 15-18: row 32
    const int moat_left = w.X();
    w.Step(10);            // 19: the moat's floor (row 42)
    w.Flat(14);            // 20-33
    const int moat_right = w.X();
    w.Step(-12);           // 34: row 30, the castle's foot
    w.Flat(80);            // 35-114: the castle
    w.Up45(2);             // 115-116
    w.Flat(10);            // 117-126
    w.Down22(4);           // 127-134: row 32
    w.Flat(8);             // 135-142
    w.Up22(3);             // 143-148: row 29
    w.Flat(36);            // 149-184
    w.Step(-14);           // 185: the eastern wall
    w.Flat(kWidth - w.X());

    w.SetBasinBackRow(33);
    w.Basin(moat_left, 30, moat_right - moat_left, 12);
    w.PutRect(moat_left, 33, 1, 9, t.stone_block);
    w.PutRect(moat_right, 31, 1, 11, t.stone_block);
    w.PutRect(moat_left, 42, moat_right - moat_left + 1, 1, t.stone_block);
    // A drawbridge of planks over the moat.
    w.PutRect(moat_left + 1, 31, moat_right - moat_left - 1, 1, t.plank, false);

    // The castle: an outer wall, a keep and a gate tower.
    w.Tower(36, 6, 12, 29, {20}, {15, 24});
    w.PutRect(42, 22, 24, 1, t.brick_top);
    w.PutRect(42, 23, 24, 7, t.brick_back, false);
    for (int x = 45; x < 64; x += 6) w.Put(x, 25, t.brick_window, false);
    w.PutRect(42, 27, 24, 1, t.plank_on_brick, false);
    w.Tower(66, 10, 4, 29, {10, 16, 22}, {7, 13, 19, 25});
    // A low wall with a ramp down on its far side.
    w.PutRect(76, 27, 20, 1, t.brick_top);
    w.PutRect(76, 28, 20, 2, t.brick);
    w.Put(96, 28, t.stone_slope45 | M);
    w.Put(96, 29, t.stone_block);
    w.Put(97, 29, t.stone_slope45 | M);
    w.Tower(104, 6, 16, 29, {23}, {19, 25});

    // The dungeon under the keep, and a tunnel out to the east.
    w.Cave(70, 30, 2, 6);
    w.Cave(50, 36, 60, 5);   // rows 36-40
    w.Cave(84, 41, 14, 3);   // a flooded pit
    w.Cave(106, 30, 2, 6);
    w.Cave(150, 36, 20, 4);
    w.Cave(166, 29, 2, 7);
    w.Finish();

    for (int x : {52, 60, 68, 76, 84, 92, 100}) Torch(&w, x, 37);
    for (int x : {154, 162}) Torch(&w, x, 37);
    for (int x : {86, 90, 94}) w.Deco(x, 43, Slot(kCrystal));

    // Signs with their texts; darkness down in the dungeon, the dusk again
    // up in the towers; the exit before the eastern wall.
    const int signs[4] = {8, 35, 118, 180};
    for (int slot = 0; slot < 4; ++slot) {
        w.Deco(signs[slot], w.SurfaceAt(signs[slot]) - 1, t.sign);
        w.GroundEvent(signs[slot], 2, EventWord(kLevelText, static_cast<uint32_t>(slot)));
    }
    for (int shaft : {70, 106, 166})
        for (int x = shaft; x < shaft + 2; ++x)
            for (int y = 32; y <= 34; ++y) w.Event(x, y, EventWord(kLightLevel, 30));
    for (int x : {68, 69, 72, 73, 105, 108})
        for (int y = 28; y <= 29; ++y) w.Event(x, y, kLightReset);
    w.GroundEvent(164, 2, kLightReset);
    w.GroundEvent(168, 2, kLightReset);
    w.GroundEvent(182, 2, kLevelExit);
    w.StartAt(6, kStartFirstHero);
    w.StartAt(9, kStartSecondHero);
    for (int x : {44, 100, 120, 140, 175}) w.StartAt(x, kStartAnyPlayer);

    const int main_pixels = kHeight * 32;
    d.layers[7] = PictureLayer(t.dusk_sky, 0, t.dusk_sky.height, false, kLayerWrapX | kLayerWrapY, 0, 0);
    d.layers[6] = PictureLayer(t.mountains, -2, RowsFor(0.1, main_pixels), true, kLayerWrapX, 0.1, 0.1);
    d.layers[5] = PictureLayer(t.castle, -3, RowsFor(0.3, main_pixels), true, kLayerWrapX, 0.3, 0.3);
    d.layers[4] = PictureLayer(t.fog, 15, RowsFor(0.6, main_pixels), false, kLayerWrapX, 0.6, 0.6);
    d.layers[4].auto_x = kUnit / 2;
    d.layers[3] = w.MainLayer();
    d.layers[2] = w.DecoLayer();
    d.layers[1] = FrontPosts(t.column, 1.3);
    d.layers[0] = PictureLayer(t.bushes, 0, t.bushes.height, false, kLayerWrapX | kLayerAnchorBottom, 1.6, 0);
    d.events = w.Events();
    return d;
}

} // namespace demo_world
