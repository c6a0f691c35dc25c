// The two demo levels: a meadow with a basin, caves and castle ruins, and a
// castle at dusk over a moat with its dungeon. Both fill all eight layers:
// 7 the sky (the textured background in the first), 6 to 4 slower layers,
// one of them scrolling by itself, 3 the main layer, 2 decoration level with
// it, 1 and 0 faster layers in front.
#include "tools/demo/world_build.h"

namespace demo_world {
using namespace build;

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
    w.Exit(249);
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
    d.layers[1] = FrontPosts(t.trunk, 1.25, w);
    d.layers[0] = PictureLayer(t.bushes, 0, t.bushes.height, false, kLayerWrapX | kLayerAnchorBottom, 1.5, 0);
    d.events = w.Events();
    return d;
}

LevelDescription BuildDemoLevel2(const DemoTiles& t) {
    LevelDescription d;
    CommonLevelFields(&d, 1, "Demo Castle", "Demo3");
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
    const int signs[4] = {8, 35, 118, 177};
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
    w.Exit(182);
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
    d.layers[1] = FrontPosts(t.column, 1.3, w);
    d.layers[0] = PictureLayer(t.bushes, 0, t.bushes.height, false, kLayerWrapX | kLayerAnchorBottom, 1.6, 0);
    d.events = w.Events();
    return d;
}

} // namespace demo_world
