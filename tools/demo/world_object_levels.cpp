// The demo levels that show the objects: the wilds and the woods with every
// creature, the works with the pickups, containers and machinery, two lairs with the bosses
// (apart, so that one boss fight never disturbs another level), and the four
// multi-player levels under the names the mode menu starts.
#include "tools/demo/world_build.h"

namespace demo_world {
using namespace build;
using namespace object_type;
namespace {

// Object events carry the object type in the low byte and their own
// parameter from bit 12, as tile events do. Parameters of the tile events
// used here: BOSS_MUSIC bit 0, the second boss tune; BELT_RIGHT, a signed
// speed in px per tick; ROCK_TRIGGER, the rocks' id; LAUNCHER, x speed
// (0, -7) and y speed (7, -7); WARP_TARGET, the warp id.

// Seven bits of a signed value, as the launcher's speeds are read.
constexpr uint32_t Signed7(int v) { return static_cast<uint32_t>(v) & 0x7F; }
constexpr uint32_t LauncherWord(int speed_x, int speed_y) {
    return EventWord(tile_event::LAUNCHER, Signed7(speed_x) | Signed7(speed_y) << 7);
}
// A chain: start quarter, signed speed (0: a pendulum), links, swinging.
constexpr uint32_t ChainWord(uint32_t type, uint32_t quarter, int speed, uint32_t links, bool swing = false,
                             bool shaded = false) {
    return EventWord(type, (quarter & 3) | (static_cast<uint32_t>(speed) & 0x3F) << 2 | (links & 15) << 8 |
                               uint32_t{swing} << 12 | uint32_t{shaded} << 13);
}
// A coin warp: its id (the target's parameter), its price, whether it counts
// a race lap, and whether an object with a price sign stands on it.
constexpr uint32_t WarpWord(uint32_t id, uint32_t price, bool lap, bool sign) {
    return EventWord(tile_event::COIN_WARP,
                     (id & 0xFF) | (price & 0xFF) << 8 | uint32_t{lap} << 16 | uint32_t{sign} << 17);
}

// The extra animated tiles of the object levels, before the common ones:
// scenery steps through them as it is hit (destructible) or switched
// (trigger). Their last frame is the one that breaks into fragments.
enum ExtraAnimated { kCrumbling, kGate, kExtraCount };
constexpr uint16_t ExtraSlot(ExtraAnimated a) { return static_cast<uint16_t>(kFirstAnimated - kExtraCount + a); }

void AddObjectLevelTiles(const DemoTiles& t, LevelDescription* d) {
    AnimatedTileDescription crumbling, gate;
    // Whole, cracked, more cracked, broken (nothing), and the piece that flies apart.
    crumbling.speed = 1;
    crumbling.frames = {t.stone_block, t.brick, t.rock[2], 0, t.stone_block};
    gate.speed = 1;
    gate.frames = {t.brick, t.brick_window, t.brick_back};
    d->animated = {crumbling, gate};
    std::vector<AnimatedTileDescription> common;
    std::swap(common, d->animated);
    AddAnimatedTiles(t, d);
    common.insert(common.end(), d->animated.begin(), d->animated.end());
    d->animated = common;
    d->first_animated_tile = kFirstAnimated - kExtraCount;
}

// The far layers of the meadow or of the dusk, and the ones in front.
void Backdrops(const DemoTiles& t, bool dusk, int height, World* w, LevelDescription* d) {
    const int main_pixels = height * 32;
    if (dusk) {
        d->layers[7] = PictureLayer(t.dusk_sky, 0, t.dusk_sky.height, false, kLayerWrapX | kLayerWrapY, 0, 0);
        d->layers[6] = PictureLayer(t.mountains, -2, RowsFor(0.1, main_pixels), true, kLayerWrapX, 0.1, 0.1);
        d->layers[5] = PictureLayer(t.castle, -3, RowsFor(0.3, main_pixels), true, kLayerWrapX, 0.3, 0.3);
        d->layers[4] = PictureLayer(t.fog, 15, RowsFor(0.6, main_pixels), false, kLayerWrapX, 0.6, 0.6);
        d->layers[4].auto_x = kUnit / 2;
        d->layers[1] = FrontPosts(t.column, 1.3, *w);
        d->layers[0] = PictureLayer(t.bushes, 0, t.bushes.height, false, kLayerWrapX | kLayerAnchorBottom, 1.6, 0);
    } else {
        d->layers[7] =
            PictureLayer(t.texture, 0, 8, false, kLayerWrapX | kLayerWrapY | kLayerTextured | kLayerLightDots, 0, 0);
        d->layers[7].auto_x = kUnit / 8;
        d->layers[7].auto_y = kUnit / 4;
        d->layers[6] = PictureLayer(t.mountains, 0, RowsFor(0.2, main_pixels), true, kLayerWrapX, 0.2, 0.2);
        d->layers[5] = PictureLayer(t.clouds, 0, RowsFor(0.3, main_pixels), false, kLayerWrapX, 0.3, 0.3);
        d->layers[5].auto_x = -kUnit * 2 / 5;
        d->layers[4] = PictureLayer(t.hills, 0, RowsFor(0.5, main_pixels), true, kLayerWrapX, 0.5, 0.5);
        d->layers[1] = FrontPosts(t.trunk, 1.25, *w);
        d->layers[0] = PictureLayer(t.bushes, 0, t.bushes.height, false, kLayerWrapX | kLayerAnchorBottom, 1.5, 0);
    }
    d->layers[3] = w->MainLayer();
    d->layers[2] = w->DecoLayer();
    d->events = w->Events();
}

void Lighting(LevelDescription* d, bool dusk) {
    d->min_light = dusk ? 32 : 64;
    d->start_light = dusk ? 40 : 64;
    const uint8_t meadow[3] = {39, 113, 199}, evening[3] = {60, 40, 90};
    for (int i = 0; i < 3; ++i) d->fade_colour[i] = dusk ? evening[i] : meadow[i];
}

// Names the tiles where the builder placed two events on one tile.
void NoteClashes(const World& w, const LevelDescription& d, std::string* clashes) {
    for (const auto& [x, y] : w.Clashes())
        *clashes += (clashes->empty() ? "" : ", ") + d.title + " " + std::to_string(x) + "," + std::to_string(y);
}

// An object standing on the ground of column x (its event one row above it),
// or hanging rows above it.
void Object(World* w, int x, uint32_t word, int rows_up = 1) { w->Event(x, w->SurfaceAt(x) - rows_up, word); }

// Signs with the level's texts 0..n-1 at the given columns.
void Signs(const DemoTiles& t, World* w, std::initializer_list<int> columns) {
    uint32_t slot = 0;
    for (int x : columns) {
        w->Deco(x, w->SurfaceAt(x) - 1, t.sign);
        w->GroundEvent(x, 2, EventWord(kLevelText, slot++));
    }
}

// The starts every level has: the two heroes' and a few for any player.
void Starts(World* w, int first, std::initializer_list<int> any) {
    w->StartAt(first, kStartFirstHero);
    w->StartAt(first + 3, kStartSecondHero);
    for (int x : any) w->StartAt(x, kStartAnyPlayer);
}

// A stone basin sunk into flat ground at row ground, width w, depth rows deep,
// its water line at the surface row + 2 from the level's start.
void WaterBasin(const DemoTiles& t, World* w, int x0, int width, int ground, int depth) {
    w->SetBasinBackRow(ground + 1);
    w->Basin(x0, ground, width, depth);
    w->PutRect(x0 - 1, ground, 1, depth, t.stone_block);
    w->PutRect(x0 + width, ground, 1, depth, t.stone_block);
    w->PutRect(x0 - 1, ground + depth, width + 2, 1, t.stone_block);
}

// --- Demo3 and Demo4: the wilds and the woods --------------------------------------------

// A level holds the animations of only so many kinds of creature, so they
// live in two levels: walkers and fighters in the wilds; flyers, swimmers,
// the cats and the witch in the woods.
LevelDescription Creatures(const DemoTiles& t, int level, const std::string& next, bool woods,
                           std::string* clashes) {
    LevelDescription d;
    CommonLevelFields(&d, level, woods ? "Demo Woods" : "Demo Wilds", next);
    Lighting(&d, woods);
    AddObjectLevelTiles(t, &d);
    constexpr int kWidth = 320, kHeight = 48, kGround = 30;
    World w(t, kWidth, kHeight, woods ? 0xDE30B : 0xDE303);
    w.Start(kGround);
    w.Flat(60);     // 0-59
    w.Up22(2);      // 60-63
    w.Flat(40);     // 64-103: row 28
    w.Down22(2);    // 104-107: row 30
    w.Flat(kWidth - w.X());
    // A pond, rows 30-41, water from row 32.
    WaterBasin(t, &w, 150, 30, kGround, 12);
    // A roof for the bats.
    w.PutRect(200, 22, 30, 1, t.plank, false);
    w.PutRect(200, 21, 30, 1, t.brick_top);
    w.Finish();
    w.GroundEvent(10, 4, EventWord(kWaterLevel, 32 | 0x100));

    // Creatures on the ground, six columns apart, and flyers above them.
    const std::vector<uint32_t> walkers =
        woods ? std::vector<uint32_t>{CAT, CARRIER_CAT, CATERPILLAR, TUBE_TURTLE, UNA, STILL_BEE, CAT, CATERPILLAR}
              : std::vector<uint32_t>{GREL_TURTLE, LAB_RAT, LIZARD, SUCKER, HATTER, SKELETON, DOG,
                                      TURTLE, TURTLE_SHELL, HELMO, DEMON, MONKEY, STANDING_MONKEY,
                                      FATCHK, FENCER, DRAGON, COPTER, GREL_TURTLE, DOG, TURTLE};
    const std::vector<uint32_t> flyers =
        woods ? std::vector<uint32_t>{BUMBLE_BEE, SPARK, DRAGONFLY, RAVEN, BUTTERFLY, BEE_SWARM, BUMBLE_BEE, DRAGONFLY}
              : std::vector<uint32_t>{FLOAT_SUCKER, FLOAT_LIZARD, FLOAT_SUCKER};
    int x = 14;
    for (uint32_t type : walkers) {
        Object(&w, x, type);
        x += 6;
        if (x >= 148 && x < 184) x = 184;
    }
    x = 40;
    for (uint32_t type : flyers) {
        Object(&w, x, type, 5);
        x += 11;
    }
    if (woods) {
        // Moths of each colour (bits 0-1 of their parameter).
        for (uint32_t colour = 0; colour < 4; ++colour) Object(&w, 130 + 3 * int(colour), EventWord(MOTH, colour));
        for (int bx : {205, 215, 225}) w.Event(bx, 23, BAT); // bats under the roof
        for (int fx : {156, 164, 172}) w.Event(fx, 38, FISH); // swimmers in the pond
        w.Event(168, 36, RAPIER);
        // The witch, far from the start and from the exit: her spell turns a
        // hero into a frog, and a frog never walks out through an exit.
        Object(&w, 266, WITCH);
    }
    // A few gems along the way.
    for (int gx = 20; gx < 140; gx += 10) Object(&w, gx, RED_GEM, 3);

    // The woods warn of the witch before she comes.
    if (woods)
        Signs(t, &w, {8, 146, 198, 250});
    else
        Signs(t, &w, {8, 146, 198, 300});
    w.Exit(kWidth - 8);
    Starts(&w, 4, {61, 121, 241});
    Backdrops(t, woods, kHeight, &w, &d);
    NoteClashes(w, d, clashes);
    return d;
}

// --- Demo5: the works ------------------------------------------------------------------------

LevelDescription Works(const DemoTiles& t, int level, const std::string& next, std::string* clashes) {
    LevelDescription d;
    CommonLevelFields(&d, level, "Demo Works", next);
    Lighting(&d, true);
    AddObjectLevelTiles(t, &d);
    constexpr int kWidth = 384, kHeight = 48, kGround = 30;
    World w(t, kWidth, kHeight, 0xDE304);
    w.Start(kGround);
    w.Flat(200);  // 0-199
    w.Step(4);    // 200: a gap for the bridge below (row 34)
    w.Flat(10);   // 201-210
    w.Step(-4);   // 211: back to row 30
    w.Flat(kWidth - w.X());
    // A basin with a bubbler and a fish, water from row 32 on.
    WaterBasin(t, &w, 230, 20, kGround, 10);
    // A wall of crumbling blocks, a gate, and a floating collapsing step.
    for (int y = kGround - 3; y < kGround; ++y) w.Put(270, y, ExtraSlot(kCrumbling));
    w.Put(278, kGround - 1, ExtraSlot(kCrumbling));
    w.Put(282, kGround - 1, ExtraSlot(kCrumbling));
    for (int y = kGround - 3; y < kGround; ++y) w.Put(296, y, ExtraSlot(kGate));
    w.Put(290, kGround - 4, ExtraSlot(kCrumbling));
    w.Finish();

    // Pickups in two rows over the first stretch.
    std::vector<uint32_t> pickups;
    for (uint32_t type = FREEZE_AMMO; type <= RING_AMMO; ++type) pickups.push_back(type);
    pickups.insert(pickups.end(), {COIN, COIN_OF_FIVE, FAST_FIRE, RED_GEM, GREEN_GEM, BLUE_GEM, PURPLE_GEM, ENERGY,
                                   FULL_ENERGY, PICKUP_79, EXTRA_LIFE, INVINCIBILITY, PICKUP_89, FREEZING_PICKUP,
                                   FLIGHT, RED_GEM_2, GREEN_GEM_2, BLUE_GEM_2, SHIELD_TIME, AIRBOARD});
    for (uint32_t type = FOOD_1_FIRST; type <= FOOD_1_LAST; ++type) pickups.push_back(type);
    for (uint32_t type = FOOD_2_FIRST; type <= FOOD_3_LAST; ++type) pickups.push_back(type);
    for (size_t i = 0; i < pickups.size(); ++i)
        Object(&w, 12 + int(i / 2), pickups[i], i % 2 ? 5 : 3);
    Object(&w, 50, PICKUP_GENERATOR); // keeps a floating pickup coming
    // Containers and monitors on the ground.
    const uint32_t boxes[] = {CRATE_OF_AMMO, CRATE_OF_ENERGY, CRATE_OF_LIFE, BARREL_OF_GEMS, BARREL_OF_ENERGY,
                              BARREL_OF_LIFE, CRATE_OF_BOMB, CRATE_OF_SPRING, BARREL_OF_AMMO, CRATE_OF_GEMS,
                              FREEZE_AMMO_CRATE, BOUNCING_AMMO_CRATE, SEEKER_AMMO_CRATE, MISSILE_AMMO_CRATE,
                              FLAME_AMMO_CRATE, GEM_CRATE, BIRD_CAGE, SWAP_MONITOR, FIRE_SHIELD_MONITOR,
                              BUBBLE_SHIELD_MONITOR, LIGHTNING_SHIELD_MONITOR, BIRD_MONITOR, TRIGGER_CRATE,
                              BLASTER_MONITOR, BOUNCING_MONITOR, FREEZE_MONITOR, SEEKER_MONITOR, MISSILE_MONITOR,
                              FLAME_MONITOR, TNT_MONITOR, SPRAY_MONITOR, RING_MONITOR};
    int x = 56;
    for (uint32_t type : boxes) {
        Object(&w, x, type);
        x += 2;
    }
    Object(&w, 124, BIG_ROCK); // pushable blocks
    Object(&w, 128, BIG_BOX);
    // Springs up and sideways, the checkpoint, the bonus sign, the odd ones.
    const uint32_t springs[] = {FROZEN_SPRING,  SPRING_UP_16,   SPRING_UP_24,  SPRING_UP_32,
                                SPRING_SIDE_16, SPRING_SIDE_24, SPRING_SIDE_32};
    x = 134;
    for (uint32_t type : springs) {
        Object(&w, x, type);
        x += 3;
    }
    Object(&w, 156, CHECKPOINT);
    Object(&w, 160, BONUS_SIGN);
    Object(&w, 163, EXIT_SIGN);
    Object(&w, 166, GEM_RING, 3);
    Object(&w, 170, GEM_STASH);
    Object(&w, 174, EventWord(OBJECT_GENERATOR, RED_GEM | 2u << 8)); // every two seconds
    Object(&w, 178, EventWord(AMBIENT_SOUND, 1 | 40u << 8));         // the fire's crackle
    Object(&w, 180, STATIC_LIGHT, 3);
    Object(&w, 182, EventWord(PULSING_LIGHT, 16), 3);
    Object(&w, 184, EventWord(FIRE_SOUND, 1), 2);
    Object(&w, 186, SNOW_GENERATOR, 6);
    Object(&w, 190, TNT);
    Object(&w, 194, BOMB, 4);
    // The bridge over the gap, pinball parts, steam, a rolling rock.
    w.Event(199, kGround - 1, EventWord(BRIDGE, 12 | 7u << 4));
    Object(&w, 214, BUMPER);
    Object(&w, 216, DROPPING_BUMPER);
    Object(&w, 218, LEFT_PADDLE);
    Object(&w, 220, RIGHT_PADDLE);
    Object(&w, 224, STEAM_JET);
    Object(&w, 226, EventWord(ROLLING_ROCK, 1));
    w.GroundEvent(212, 1, EventWord(tile_event::ROCK_TRIGGER, 1));
    // The basin's bubbler and fish.
    w.Event(234, 38, EventWord(BUBBLER, 4));
    w.Event(244, 37, FISH);
    w.GroundEvent(8, 4, EventWord(kWaterLevel, 32 | 0x100));
    // Scenery: three breakable kinds, one that collapses, and a gate opened
    // by the switch before it.
    w.Event(270, kGround - 3, SHOT_SCENERY);
    w.Event(270, kGround - 2, BOMB_SCENERY);
    w.Event(270, kGround - 1, ATTACK_SCENERY);
    w.Event(278, kGround - 1, EventWord(SHOT_SCENERY, 1u << 10));
    w.Event(282, kGround - 1, EventWord(BOMB_SCENERY, 1u << 10));
    w.Event(290, kGround - 4, EventWord(COLLAPSING_SCENERY, 4 | 5u << 10));
    for (int y = kGround - 3; y < kGround; ++y) w.Event(296, y, TRIGGER_SCENERY);
    w.GroundEvent(292, 2, EventWord(tile_event::TRIGGER_SWITCH, 0 | 1u << 5));
    // Falling poles: shoot them down and walk up.
    int px = 302;
    for (uint32_t type : {SMALL_TREE, CARROT_POLE, PSYCH_POLE, DIAMOND_POLE, JUNGLE_POLE}) {
        Object(&w, px, type);
        px += 5;
    }
    // Chains: platforms turning, swinging and hanging, spike balls, a vine.
    int cx = 130;
    for (uint32_t type = FRUIT_PLATFORM; type <= SPIKE_BALL; ++type) {
        w.Event(cx, kGround - 9, ChainWord(type, type & 3, type == GRASS_PLATFORM ? 0 : 3, 4, type == PINK_PLATFORM));
        cx += 10;
    }
    w.Event(332, kGround - 9, ChainWord(SPIKE_BALL_3D, 0, 4, 5, false, true));
    w.Event(340, kGround - 6, VINE);
    // Poles to swing on, a launcher, a belt, and a coin warp with its target.
    for (int y = kGround - 6; y < kGround - 1; ++y) w.Event(346, y, tile_event::VERTICAL_POLE);
    for (int px2 = 350; px2 < 356; ++px2) w.Event(px2, kGround - 5, tile_event::HORIZONTAL_POLE);
    w.GroundEvent(358, 1, LauncherWord(6, -24));
    for (int bx = 362; bx < 368; ++bx) w.Event(bx, kGround, EventWord(tile_event::BELT_RIGHT, 3));
    Object(&w, 370, WarpWord(1, 10, false, true));
    Object(&w, 20, EventWord(tile_event::WARP_TARGET, 1), 2);
    // A free warp up in the air over the springs, to the far side of the scenery.
    for (int y = kGround - 8; y < kGround - 5; ++y) w.Event(140, y, WarpWord(2, 0, false, false));
    Object(&w, 330, EventWord(tile_event::WARP_TARGET, 2), 2);

    Signs(t, &w, {6, 52, 196, 266});
    w.Exit(kWidth - 6);
    Starts(&w, 2, {45, 255, 320});
    Backdrops(t, true, kHeight, &w, &d);
    NoteClashes(w, d, clashes);
    return d;
}

// --- Demo6 and Demo7: the lairs ------------------------------------------------------------

// A boss: its object and the text its parameter names.
struct BossPlace {
    uint32_t type;
    uint32_t parameter;
    int rows_up;
};

// Arenas 48 columns apart, each behind a boss-area line at its entry, so
// that each boss spawns and waits unseen until a player crosses the line.
LevelDescription Lair(const DemoTiles& t, int level, const std::string& title, const std::string& next,
                      const std::vector<BossPlace>& bosses, uint32_t seed, std::string* clashes) {
    LevelDescription d;
    CommonLevelFields(&d, level, title, next);
    Lighting(&d, true);
    AddObjectLevelTiles(t, &d);
    constexpr int kArena = 48, kHeight = 40, kGround = 28, kLead = 24;
    const int width = std::max(192, kLead + kArena * static_cast<int>(bosses.size()) + 16);
    World w(t, width, kHeight, seed);
    w.Start(kGround);
    w.Flat(width);
    for (size_t i = 0; i < bosses.size(); ++i) {
        const int entry = kLead + kArena * static_cast<int>(i);
        // A low wall marks the arena's entry.
        w.Put(entry - 1, kGround - 1, t.stone_block);
        w.Put(entry + kArena - 2, kGround - 1, t.stone_block);
    }
    w.Finish();
    for (size_t i = 0; i < bosses.size(); ++i) {
        const int entry = kLead + kArena * static_cast<int>(i);
        for (int y = kGround - 5; y < kGround; ++y) w.Event(entry + 1, y, tile_event::BOSS_MUSIC);
        const BossPlace& b = bosses[i];
        Object(&w, entry + 24, EventWord(b.type, b.parameter), b.rows_up);
        if (b.type == ROCK_TURTLE) // the rock turtle's path, a loop over the arena
            for (int k = 0; k < 8; ++k) w.Event(entry + 28 + 2 * k, kGround - 6 - (k & 3), tile_event::WAYPOINT);
        if (b.type == UTERUS) Object(&w, entry + 32, UTERUS_WALKER); // one of the uterus' walkers, placed
        // Ammunition before each fight.
        Object(&w, entry + 4, BOUNCING_AMMO, 2);
        Object(&w, entry + 6, SEEKER_AMMO, 2);
    }
    Signs(t, &w, {8});
    w.Exit(width - 6);
    Starts(&w, 3, {12, 16});
    Backdrops(t, true, kHeight, &w, &d);
    NoteClashes(w, d, clashes);
    return d;
}

// --- The multi-player levels ----------------------------------------------------------------

// A flat field with platforms, two caves and ramps, the shape all four share.
void Field(const DemoTiles& t, World* w, int width, int ground) {
    w->Start(ground);
    w->Flat(20);
    w->Up45(3);
    w->Flat(30);
    w->Down45(3);
    w->Flat(width - 2 * 20 - 2 * 30 - 6);
    w->Up45(3);
    w->Flat(30);
    w->Down45(3);
    w->Flat(width - w->X());
    for (int x0 : {30, 70, 110, 150}) w->PutRect(x0, ground - 7, 8, 1, t.plank, false);
    for (int x0 : {50, 90, 130}) w->PutRect(x0, ground - 13, 10, 1, t.plank, false);
    w->Cave(64, ground + 3, 24, 3);
    w->Cave(66, ground, 2, 3);
    w->Cave(84, ground, 2, 3);
}

LevelDescription ModeLevel(const DemoTiles& t, int level, const std::string& title, const std::string& self,
                           uint32_t seed, void (*place)(World*, int ground), std::string* clashes) {
    LevelDescription d;
    CommonLevelFields(&d, level, title, self);
    Lighting(&d, false);
    AddObjectLevelTiles(t, &d);
    constexpr int kWidth = 192, kHeight = 40, kGround = 30;
    World w(t, kWidth, kHeight, seed);
    Field(t, &w, kWidth, kGround);
    w.Finish();
    // Torches light the cave under the field, crystals glitter in it.
    for (int x : {65, 70, 75, 80, 86}) Torch(&w, x, kGround + 3);
    for (int x : {67, 73, 79, 83}) w.Deco(x, kGround + 5, Slot(kCrystal));
    place(&w, kGround);
    Signs(t, &w, {16});
    Backdrops(t, false, kHeight, &w, &d);
    NoteClashes(w, d, clashes);
    return d;
}

void PlaceBattle(World* w, int ground) {
    w->StartAt(4, kStartFirstHero);
    w->StartAt(7, kStartSecondHero);
    for (int x : {20, 48, 75, 96, 120, 150, 172, 186}) w->StartAt(x, kStartAnyPlayer);
    int x = 32;
    for (uint32_t type = FREEZE_AMMO; type <= RING_AMMO; ++type, x += 2) w->Event(x, ground - 8, type);
    for (int k = 0; k < 5; ++k) w->Event(52 + 2 * k, ground - 14, FREEZE_AMMO_CRATE + k);
    for (int sx : {24, 100, 166}) w->Event(sx, ground - 1, SPRING_UP_24);
    w->Event(140, ground - 1, CRATE_OF_AMMO);
    w->Event(94, ground - 14, FAST_FIRE);
}

void PlaceRace(World* w, int ground) {
    w->StartAt(4, kStartFirstHero);
    w->StartAt(6, kStartSecondHero);
    for (int x : {8, 10, 12, 14}) w->StartAt(x, kStartAnyPlayer);
    // Each pass through the warp at the far end is a lap; it brings the
    // runner back to the start line.
    w->GroundEvent(186, 2, WarpWord(1, 0, true, false));
    w->Event(3, ground - 2, EventWord(tile_event::WARP_TARGET, 1));
    for (int x : {40, 120}) w->Event(x, ground - 1, SPRING_SIDE_16);
    w->GroundEvent(100, 1, LauncherWord(10, -16));
    for (int x = 150; x < 160; ++x) w->Event(x, ground, EventWord(tile_event::BELT_RIGHT, 4));
    for (int x = 60; x < 140; x += 8) w->Event(x, ground - 3, FOOD_1_FIRST);
}

void PlaceTreasure(World* w, int ground) {
    w->StartAt(4, kStartFirstHero);
    w->StartAt(7, kStartSecondHero);
    for (int x : {40, 95, 150, 180}) w->StartAt(x, kStartAnyPlayer);
    // Gems worth well over the hundred the exit asks for.
    const uint32_t gems[] = {RED_GEM, GREEN_GEM, BLUE_GEM, PURPLE_GEM};
    int n = 0;
    for (int x = 12; x < 180; x += 3) w->Event(x, ground - 2 - (x % 2), gems[n++ % 4]);
    for (int x0 : {30, 70, 110, 150})
        for (int k = 0; k < 8; k += 2) w->Event(x0 + k, ground - 8, BLUE_GEM);
    w->Event(72, ground + 4, GEM_CRATE); // in the cave
    w->Event(80, ground + 4, GEM_RING);
    w->Event(56, ground - 14, GEM_CRATE);
    w->Exit(186);
}

void PlaceCapture(World* w, int ground) {
    w->StartAt(90, kStartFirstHero);
    w->StartAt(100, kStartSecondHero);
    // Each team's starts by its own flag (bit 0 of the parameter: the team;
    // bit 1: the base faces right).
    w->Event(10, ground - 1, EventWord(FLAG_BASE, 0 | 2));
    w->Event(181, ground - 1, EventWord(FLAG_BASE, 1));
    for (int x : {4, 14, 18, 24}) w->StartAt(x, EventWord(kStartAnyPlayer, 0));
    for (int x : {168, 174, 178, 187}) w->StartAt(x, EventWord(kStartAnyPlayer, 1));
    for (uint32_t type = FREEZE_AMMO; type <= MISSILE_AMMO; ++type)
        w->Event(60 + 20 * int(type - FREEZE_AMMO), ground - 8, type);
    for (int x : {40, 150}) w->Event(x, ground - 1, SPRING_UP_24);
}

} // namespace

std::vector<LevelDescription> BuildDemoObjectLevels(const DemoTiles& t, std::string* clashes) {
    // Indices into kDemoLevelFiles, which the texts table follows too.
    std::vector<LevelDescription> levels;
    levels.push_back(Creatures(t, 2, "Demo4", false, clashes));
    levels.push_back(Creatures(t, 3, "Demo5", true, clashes));
    levels.push_back(Works(t, 4, "Demo6", clashes));
    levels.push_back(Lair(t, 5, "Demo Lair", "Demo7",
                          {{ROCK_TURTLE, 1, 5}, {TWILL, 2, 1}, {QUEEN, 3, 1}, {GREL_BOSS, 4, 1}, {UTERUS, 5, 1},
                           {BROM, 6, 1}},
                          0xDE305, clashes));
    levels.push_back(Lair(t, 6, "Demo Keep", "Demo1",
                          {{GORT_BOSS, 1, 1}, {ROBOT, 2, 1}, {MOROV, 3 | 4u << 4, 1}, {DEVIL_MOROV, 5, 1},
                           {SONIC_SHIP, 6, 4}},
                          0xDE306, clashes));
    levels.push_back(ModeLevel(t, 7, "Demo Battle", "BATTLE1", 0xDE307, PlaceBattle, clashes));
    levels.push_back(ModeLevel(t, 8, "Demo Race", "RACE1", 0xDE308, PlaceRace, clashes));
    levels.push_back(ModeLevel(t, 9, "Demo Treasure", "TREASUR1", 0xDE309, PlaceTreasure, clashes));
    levels.push_back(ModeLevel(t, 10, "Demo Flags", "CAPTURE1", 0xDE30A, PlaceCapture, clashes));
    return levels;
}

} // namespace demo_world
