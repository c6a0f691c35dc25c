// The levels of the two playable episodes. "Meadow Trail" is the first level
// a new player meets, so it teaches: gems in the open, a few slow walkers, a
// spring up a cliff no jump reaches, a checkpoint on top, and nothing that
// holds a player for good (every dip has a way out). "Castle Climb" goes on
// at dusk: up the castle's walls and over its roofs, with tougher guards.
// Each hides two secrets off the route.
#include "tools/demo/world_build.h"

namespace demo_world {
using namespace build;
using namespace object_type;
namespace {

// Object events carry the object type in the low byte. The spring
// (SPRING_UP_24) launches 24 px a tick upward; a lizard or a turtle takes
// one hit (the lizard walks slowly), a skeleton three; food (from
// FOOD_2_FIRST) is worth 50 points each, ENERGY is a carrot.

// An object standing on the ground of column x (its event one row above
// it), or floating rows above it.
void Object(World* w, int x, uint32_t word, int rows_up = 1) { w->Event(x, w->SurfaceAt(x) - rows_up, word); }

// A row of one pickup over columns x0, x0 + step, ... floating rows_up above the ground.
void PickupRow(World* w, int x0, int count, int step, uint32_t type, int rows_up) {
    for (int i = 0; i < count; ++i) Object(w, x0 + i * step, type, rows_up);
}

// Signs with the level's texts 0..n-1 at the given columns.
void Signs(const DemoTiles& t, World* w, std::initializer_list<int> columns) {
    uint32_t slot = 0;
    for (int x : columns) {
        w->Deco(x, w->SurfaceAt(x) - 1, t.sign);
        w->GroundEvent(x, 2, EventWord(kLevelText, slot++));
    }
}

// Names the tiles where the builder placed two events on one tile.
void NoteClashes(const World& w, const LevelDescription& d, std::string* clashes) {
    for (const auto& [x, y] : w.Clashes())
        *clashes += (clashes->empty() ? "" : ", ") + d.title + " " + std::to_string(x) + "," + std::to_string(y);
}

} // namespace

LevelDescription BuildMeadowTrail(const DemoTiles& t, int level, const std::string& next, std::string* clashes) {
    LevelDescription d;
    CommonLevelFields(&d, level, "Meadow Trail", next);
    d.min_light = 64;
    d.start_light = 64;
    d.fade_colour[0] = 39;
    d.fade_colour[1] = 113;
    d.fade_colour[2] = 199;
    AddAnimatedTiles(t, &d);

    constexpr int kWidth = 224, kHeight = 40;
    World w(t, kWidth, kHeight, 0xE9001);
    w.Start(10);
    w.Flat(2);    // 0-1: the western cliff
    w.Step(16);   // 2: down to the meadow (row 26)
    w.Flat(22);   // 3-24: the start, gems in the open
    w.Up22(1);    // 25-26
    w.Flat(4);    // 27-30
    w.Up22(1);    // 31-32: row 24
    w.Flat(10);   // 33-42: the first walker
    w.Down22(2);  // 43-46: row 26
    w.Flat(12);   // 47-58: two more, and ammunition
    w.Step(-2);   // 59: a ledge to jump on (row 24)
    w.Flat(6);    // 60-65
    w.Step(-2);   // 66: and another (row 22)
    w.Flat(6);    // 67-72
    w.Step(4);    // 73: down again (row 26)
    w.Flat(11);   // 74-84: the spring before the cliff
    w.Step(-8);   // 85: the cliff (row 18), too high for any jump
    w.Flat(38);   // 86-123: the plateau with the checkpoint; the cave below
    w.Down45(3);  // 124-126: row 21
    w.Flat(8);    // 127-134
    w.Down45(3);  // 135-137: row 24
    w.Flat(6);    // 138-143
    w.Down22(2);  // 144-147: row 26
    w.Flat(10);   // 148-157: a hollow with gems, walked out of on slopes
    w.Down45(2);  // 158-159: row 28
    w.Flat(6);    // 160-165
    w.Up45(2);    // 166-167: row 26
    w.Flat(12);   // 168-179
    w.Up22(2);    // 180-183: row 24
    w.Flat(28);   // 184-211: the last stretch and the exit
    w.Step(-12);  // 212: the eastern cliff
    w.Flat(kWidth - w.X());

    // Secret: a cave inside the plateau, its low mouth in the cliff right
    // behind the spring (only a player who jumps the spring finds it).
    w.Cave(85, 24, 8, 2);    // the mouth, rows 24-25
    w.Cave(93, 21, 22, 5);   // the hall, rows 21-25
    // A trodden floor level with the meadow's grass: a cave floor lies a few
    // pixels lower, a step a player walking out could not take.
    w.PutRect(85, 26, 30, 1, t.dirt[0]);
    w.Finish();
    for (int x : {96, 103, 110}) Torch(&w, x, 22);

    Signs(t, &w, {6, 14, 36, 78, 90, 200});
    // Gems in the open: an arc to walk under, a row to jump for.
    for (int i = 0; i < 7; ++i) Object(&w, 16 + i, RED_GEM, i == 0 || i == 6 ? 2 : 3);
    PickupRow(&w, 27, 4, 1, RED_GEM, 2);
    // Slow walkers, one at a time, then two.
    Object(&w, 40, LIZARD);
    Object(&w, 51, LIZARD);
    Object(&w, 56, LIZARD);
    Object(&w, 48, BOUNCING_AMMO, 2);
    Object(&w, 49, BOUNCING_AMMO, 2);
    PickupRow(&w, 61, 4, 1, RED_GEM, 3);
    PickupRow(&w, 68, 4, 1, GREEN_GEM, 3);
    Object(&w, 76, FOOD_2_FIRST, 2);
    // The spring, and over the plateau's edge a checkpoint.
    Object(&w, 82, SPRING_UP_24);
    PickupRow(&w, 82, 1, 1, RED_GEM, 6);
    PickupRow(&w, 82, 1, 1, RED_GEM, 9);
    Object(&w, 88, CHECKPOINT);
    // The plateau: gems, food and turtles.
    PickupRow(&w, 92, 5, 1, RED_GEM, 2);
    Object(&w, 102, TURTLE);
    Object(&w, 108, FOOD_2_FIRST + 1, 2);
    Object(&w, 118, TURTLE);
    // In the cave: gems, a crate of gems and an extra life.
    for (int x = 88; x < 112; x += 2) w.Event(x, x < 93 ? 25 : 23, RED_GEM);
    w.Event(106, 25, GEM_CRATE);
    w.Event(112, 25, EXTRA_LIFE);
    // Down the slopes, over the hollow.
    Object(&w, 130, LIZARD);
    PickupRow(&w, 139, 4, 1, RED_GEM, 2);
    PickupRow(&w, 150, 6, 1, BLUE_GEM, 2);
    Object(&w, 162, ENERGY, 2);
    Object(&w, 172, TURTLE);
    Object(&w, 176, LIZARD);
    PickupRow(&w, 186, 5, 2, RED_GEM, 3);
    Object(&w, 194, LIZARD);

    // Secret: a ledge high above the spring, reached by steering left in the air.
    w.PutRect(73, 13, 6, 1, t.plank, false);
    for (int x = 73; x < 79; ++x) w.Event(x, 12, x == 75 ? EXTRA_LIFE : GREEN_GEM);

    w.Exit(206);
    w.StartAt(5, kStartFirstHero);
    w.StartAt(8, kStartSecondHero);
    for (int x : {20, 95, 150}) w.StartAt(x, kStartAnyPlayer);

    const int main_pixels = kHeight * 32;
    d.layers[7] = PictureLayer(t.texture, 0, 8, false, kLayerWrapX | kLayerWrapY | kLayerTextured | kLayerLightDots, 0, 0);
    d.layers[7].auto_x = kUnit / 8;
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
    NoteClashes(w, d, clashes);
    return d;
}

LevelDescription BuildCastleClimb(const DemoTiles& t, int level, const std::string& next, std::string* clashes) {
    LevelDescription d;
    CommonLevelFields(&d, level, "Castle Climb", next);
    d.min_light = 32;
    d.start_light = 40;
    d.fade_colour[0] = 60;
    d.fade_colour[1] = 40;
    d.fade_colour[2] = 90;
    AddAnimatedTiles(t, &d);

    constexpr int kWidth = 224, kHeight = 40, kGround = 30;
    World w(t, kWidth, kHeight, 0xE9002);
    w.Start(20);
    w.Flat(2);    // 0-1: a wall of rock
    w.Step(10);   // 2: down to the road (row 30)
    w.Flat(16);   // 3-18
    w.Down45(3);  // 19-21: into the dry moat (row 33), its gems
    w.Flat(8);    // 22-29
    w.Up45(3);    // 30-32: and out again up the other bank
    w.Flat(179);  // 33-211: the castle
    w.Step(-12);  // 212: the eastern wall
    w.Flat(kWidth - w.X());

    // The gate tower, walked through at the foot.
    w.Tower(42, 5, 20, kGround - 1, {}, {24});
    // A ramp up the outer wall to the battlements (row 18).
    for (int k = 0; k < 12; ++k) {
        w.Put(48 + k, kGround - 1 - k, t.stone_slope45);
        w.PutRect(48 + k, kGround - k, 1, k, t.stone_block);
    }
    w.PutRect(60, 18, 41, 1, t.brick_top);
    w.PutRect(60, 19, 41, 11, t.brick);
    // Secret: a dungeon inside the wall, its low door on the courtyard side.
    w.PutRect(84, 25, 16, 5, t.brick_back, false);
    w.PutRect(100, 27, 1, 3, t.brick_back, false);
    // Steps down into the courtyard, with room under them to the dungeon's door.
    w.PutRect(101, 22, 3, 2, t.stone_block);
    w.PutRect(104, 25, 3, 2, t.stone_block);
    // The courtyard's roof, bats under it.
    w.PutRect(116, 21, 20, 1, t.brick_top);
    w.PutRect(116, 22, 20, 1, t.plank, false);
    // The keep: a wall no jump clears, climbed with the spring; its roof walk.
    w.PutRect(156, 22, 20, 1, t.brick_top);
    w.PutRect(156, 23, 20, 7, t.brick);
    w.PutRect(176, 26, 3, 4, t.stone_block);
    w.Finish();
    for (int x : {86, 92, 98}) Torch(&w, x, 26);
    for (int x : {44, 118, 126, 134}) Torch(&w, x, 24);

    Signs(t, &w, {6, 38, 108, 150, 196});
    PickupRow(&w, 8, 5, 1, RED_GEM, 2);
    PickupRow(&w, 23, 6, 1, RED_GEM, 2);   // down in the moat
    Object(&w, 36, TURTLE);
    Object(&w, 40, BOUNCING_AMMO, 2);
    // Up the ramp and along the battlements (their walk is row 18).
    for (int k = 0; k < 12; k += 2) w.Event(48 + k, kGround - 3 - k, RED_GEM);
    w.Event(64, 17, CHECKPOINT);
    w.Event(72, 17, LIZARD);
    for (int x = 76; x < 80; ++x) w.Event(x, 16, GREEN_GEM);
    w.Event(86, 17, SKELETON);
    for (int x = 92; x < 96; ++x) w.Event(x, 16, RED_GEM);
    // In the dungeon.
    for (int x = 85; x < 99; x += 2) w.Event(x, 27, BLUE_GEM);
    w.Event(88, 29, GEM_CRATE);
    w.Event(94, 29, EXTRA_LIFE);
    // The courtyard.
    Object(&w, 112, FREEZE_AMMO, 2);
    Object(&w, 114, FREEZE_AMMO, 2);
    for (int x : {120, 127, 133}) w.Event(x, 23, BAT);
    Object(&w, 124, SKELETON);
    PickupRow(&w, 128, 4, 1, FOOD_2_FIRST + 2, 2);
    Object(&w, 140, TURTLE);
    Object(&w, 146, ENERGY, 2);
    // The spring up the keep.
    Object(&w, 152, SPRING_UP_24);
    for (int x = 160; x < 172; x += 2) w.Event(x, 20, GREEN_GEM);
    w.Event(172, 21, LIZARD);
    // Secret: a ledge high over the spring, reached by steering left in the air.
    w.PutRect(145, 19, 5, 1, t.plank, false);
    for (int x = 145; x < 150; ++x) w.Event(x, 18, x == 147 ? EXTRA_LIFE : BLUE_GEM);
    // The last stretch.
    Object(&w, 186, SKELETON);
    PickupRow(&w, 190, 5, 2, RED_GEM, 3);

    w.Exit(206);
    w.StartAt(5, kStartFirstHero);
    w.StartAt(8, kStartSecondHero);
    for (int x : {14, 110}) w.StartAt(x, kStartAnyPlayer);
    w.Event(67, 17, kStartAnyPlayer); // on the battlements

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
    NoteClashes(w, d, clashes);
    return d;
}

} // namespace demo_world
