// The pieces the demo levels are built from: the main layer's builder
// (`World`), backdrop layers, ponds, animated tiles and the common fields.
// Shared by every level source of the demo world.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/object_types.h"
#include "game/records.h"
#include "game/tile_events.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/demo_palette.h"
#include "tools/demo/texts_table.h"
#include "tools/demo/world.h"

namespace demo_world {
namespace build {
constexpr uint16_t M = static_cast<uint16_t>(kMirroredTile);
constexpr int32_t kUnit = 65536; // 16.16

// Tile events of the event map: type in the low byte, parameter from bit 12.
constexpr uint32_t kLevelExit = tile_event::LEVEL_EXIT;
constexpr uint32_t kExitSign = object_type::EXIT_SIGN; // the exit's signpost: a shot at it ends the level too
constexpr int kExitRows = 8;          // as high as a running jump lifts a player's centre
constexpr uint32_t kStartFirstHero = tile_event::START_PELL;
constexpr uint32_t kStartSecondHero = tile_event::START_RUSK;
constexpr uint32_t kStartAnyPlayer = tile_event::START_ANY;
constexpr uint32_t kLevelText = tile_event::LEVEL_TEXT;   // parameter: the text's slot
constexpr uint32_t kWaterLevel = tile_event::WATER_LEVEL; // parameter: the target row; bit 8 of it: at once
constexpr uint32_t kLightLevel = tile_event::LIGHT_LEVEL; // parameter: percent of full light
constexpr uint32_t kLightReset = tile_event::LIGHT_RESET;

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
inline LevelLayerDescription PictureLayer(const Grid& picture, int top_row, int rows, bool fill, uint32_t flags,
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
inline int RowsFor(double speed, int main_pixels) {
    const double bottom = speed * (main_pixels - 340) + 340;
    return static_cast<int>(bottom / 32) + 2;
}

inline LevelLayerDescription MapLayer(const Map& map, uint32_t flags, double speed_x, double speed_y) {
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

inline void AddAnimatedTiles(const DemoTiles& t, LevelDescription* d) {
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
    int Width() const { return main_.width; }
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
        if (!main_.Inside(x, y)) return;
        uint32_t& here = events_[size_t(y) * main_.width + x];
        if (here && here != word) clashes_.push_back({x, y});
        here = word;
    }
    // Tiles where one event replaced another: a slip of the level's builder.
    const std::vector<std::pair<int, int>>& Clashes() const { return clashes_; }
    // A start on the ground of column x.
    void StartAt(int x, uint32_t type) { Event(x, SurfaceAt(x) - 1, type); }
    // A tile event met by a player walking on the ground of columns x0..x0 + n - 1.
    void GroundEvent(int x0, int n, uint32_t word) {
        for (int x = x0; x < x0 + n; ++x)
            for (int up = 1; up <= 2; ++up) Event(x, SurfaceAt(x) - up, word);
    }

    // The level's exit, from column x0 to the end of the ground it lies on (a
    // wall or the level's edge): its tiles reach from the ground as high as
    // a running jump carries a player, so no jump passes over it and a player
    // who goes on to the wall stands in it. The exit's signpost stands on the
    // ground just before it, where a player coming sees it; a network game
    // but co-op leaves that object out, so a gate of the main layer's tiles,
    // behind the players, stands over the exit's first columns in every mode.
    void Exit(int x0) {
        const int ground = SurfaceAt(x0);
        for (int x = x0; x < main_.width && std::abs(SurfaceAt(x) - ground) <= 1; ++x)
            for (int up = 1; up <= kExitRows; ++up) Event(x, SurfaceAt(x) - up, kLevelExit);
        Event(x0 - 1, SurfaceAt(x0 - 1) - 1, kExitSign);
        const Grid& gate = t_.exit_gate;
        for (int y = 0; y < gate.height; ++y)
            for (int x = 0; x < gate.width; ++x)
                if (main_.At(x0 + x, ground - gate.height + y) == 0)
                    Put(x0 + x, ground - gate.height + y, gate.At(x, y), false);
    }

    // Columns where a player stops: about the places where he starts,
    // leaves, reads a sign, is caught or launched, lands from a warp (three
    // columns either side: players wait about their starts, and read a sign
    // walking on); at the foot of a step or wall two rows high or more and
    // at the brink of a drop of two rows or more, on the ground or on a
    // platform.
    std::vector<bool> StoppingColumns() const {
        const int w = main_.width, h = main_.height;
        std::vector<bool> stops(size_t(w), false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t type = events_[size_t(y) * w + x] & 0xFF;
                if (!type || !StopsAPlayer(type)) continue;
                for (int k = std::max(0, x - 3); k <= std::min(w - 1, x + 3); ++k) stops[k] = true;
            }
        for (int x = 0; x < w; ++x)
            for (int y = 1; y + 1 < h; ++y) {
                if (Floor(x, y) || Floor(x, y - 1) || !Floor(x, y + 1)) continue;
                for (int n : {x - 1, x + 1}) {
                    if (n < 0 || n >= w) continue;
                    if ((Floor(n, y) && Floor(n, y - 1)) || (!Floor(n, y + 1) && !Floor(n, y + 2))) stops[x] = true;
                }
            }
        return stops;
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

    // Tiles every cell by its kind and its neighbours, then decorates. Last
    // the level's outermost columns become walls of rock up to its top: the
    // game stops a player only where his centre reaches the level's edge,
    // half of him out of the view, and no jump or spring may lift him over
    // them. (Their rock is picked by a hash, so the levels' seeded choices
    // stay what they were.)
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
        for (int x : {0, w - 1}) {
            for (int y = 0; y < surface_[x]; ++y) {
                if (Kind(x, y) == kEarth) continue;
                SetKind(x, y, kFixed);
                main_.Set(x, y, t_.rock[Hash(uint32_t(x), uint32_t(y), 0xED6E) & 3]);
                deco_.Set(x, y, 0);
            }
            surface_[x] = 0;
        }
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
    // What a player stands on: earth, masonry and planks.
    bool Floor(int x, int y) const {
        if (!main_.Inside(x, y)) return y >= main_.height;
        const int k = Kind(x, y);
        if (k == kEarth || k == kFixed) return true;
        const uint16_t v = main_.At(x, y);
        return k == kFixedOpen && (v == t_.plank || v == t_.plank_on_brick || v == t_.plank_on_basin);
    }
    static bool StopsAPlayer(uint32_t type) {
        switch (type) {
        case 6: case 7:                   // poles
        case kLevelExit: case kExitSign:  // the exit
        case 29: case 30: case 31:        // starts
        case 60: case 83: case 85: case 86: case 87: case 91: case 92: case 93: // springs, the checkpoint
        case 206: case kLevelText: case 230: case 240: // launcher, signs, warps and their targets
            return true;
        default:
            return false;
        }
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
    std::vector<std::pair<int, int>> clashes_;
    Random random_;
    int x_ = 0, ground_ = 0, basin_back_row_ = 0;
};

// A pond in the ground: a surface row of water and one of depth, on ground row.
inline void Pond(World* w, int x0, int width, int row) {
    for (int x = x0; x < x0 + width; ++x) {
        w->Put(x, row, Slot(kPondSurface), false);
        w->Put(x, row + 1, Slot(kPondBody), false);
    }
}

inline void Torch(World* w, int x, int y) { w->Deco(x, y, Slot(kTorch)); }

// Layer 1: tall things passing in front, two in every 40 of its columns
// where nothing would hide a player who stops. The layer moves faster than
// the main layer, so which part of the level a post hides depends on the
// camera: a standing player is centred in his view unless the view meets
// the level's edge, and then the view's width counts too. A post is moved
// (up to eight columns) or left out where it would hide one of the level's
// stopping places from a player standing there in a view of any width the
// game shows.
inline LevelLayerDescription FrontPosts(const Grid& post, double speed, const World& w) {
    const int level_px = w.Width() * 32;
    const int layer_px = static_cast<int>(speed * level_px) + 128;
    std::vector<bool> hidden_here(size_t(layer_px), false);
    const std::vector<bool> stops = w.StoppingColumns();
    for (int x = 0; x < w.Width(); ++x) {
        if (!stops[x]) continue;
        for (int px = x * 32 - 16; px <= x * 32 + 48; px += 2)
            for (int view : {160, 200, 256, 320, 400, 512, 640, 800}) {
                const double camera = std::clamp(px - view / 2, 0, std::max(0, level_px - view));
                const double layer_x = speed * (camera + (view - 320) / 2.0) - (view - 320) / 2.0;
                // The layer pixel behind the player, and the 12 pixels of his
                // body either side with a margin.
                const int at = static_cast<int>(layer_x + (px - camera));
                for (int k = at - 18; k <= at + 18; ++k)
                    if (k >= 0 && k < layer_px) hidden_here[size_t(k)] = true;
            }
    }
    auto clear = [&](int column) {
        for (int k = column * 32; k < column * 32 + post.width * 32; ++k)
            if (k < 0 || k >= layer_px || hidden_here[size_t(k)]) return false;
        return true;
    };
    Map m((layer_px + 31) / 32, post.height);
    int last = -100;
    for (int planned = 9; planned * 32 < layer_px; planned += (planned % 40 == 9) ? 22 : 18) {
        for (int shift : {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5, 6, -6, 7, -7, 8, -8}) {
            const int c = planned + shift;
            if (c < last + 6 || !clear(c)) continue;
            for (int y = 0; y < post.height; ++y)
                for (int k = 0; k < post.width; ++k) m.Set(c + k, y, post.At(k, y));
            last = c;
            break;
        }
    }
    return MapLayer(m, kLayerWrapY, speed, speed);
}

// The names, and the English sign texts the language files carry for the
// level (the level's own copy shows when a language file has none).
inline void CommonLevelFields(LevelDescription* d, int level, const std::string& title, const std::string& next) {
    d->title = title;
    d->tileset = kDemoTilesetFile;
    d->music = kDemoMusicFile;
    d->next_level = next;
    d->version = 0x202;
    for (size_t i = 0; i < kDemoLevelTextCount; ++i) {
        const DemoLevelText& text = kDemoLevelTexts[i];
        if (text.level != level || text.slot >= kLevelTextCount) continue;
        std::string converted, error;
        if (Utf8ToWindows1252(text.text[0], &converted, &error)) d->texts[text.slot] = SignText(converted);
    }
}

} // namespace build
} // namespace demo_world
