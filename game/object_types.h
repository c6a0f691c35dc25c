// The object types by number, each named for what it is. Types 1 to 29 are
// made by code only (shots, effects, the bubble, the companion bird); an event
// of type 32 to 255 in the event map spawns the object type of the same
// number. The templates of the types are the rows of game/object_types.cpp.
#pragma once

namespace object_type {

enum Number : int {
    // The players' shots, normal and powered, by weapon; 7 and 15 are fired
    // by objects, 17 to 19 and 26 by the blaster while a shield is up.
    BLASTER_SHOT = 1,
    BOUNCING_SHOT = 2,
    FREEZE_SHOT = 3,
    SEEKER_SHOT = 4,
    MISSILE_SHOT = 5,
    FLAME_SHOT = 6,
    OBJECT_SHOT = 7,
    RING_SHOT = 8,
    POWERED_BLASTER_SHOT = 9,
    POWERED_BOUNCING_SHOT = 10,
    POWERED_FREEZE_SHOT = 11, // the wave shot, fired in pairs
    POWERED_SEEKER_SHOT = 12,
    POWERED_MISSILE_SHOT = 13,
    POWERED_FLAME_SHOT = 14,
    STRONG_OBJECT_SHOT = 15,
    POWERED_RING_SHOT = 16,
    FIRE_SHIELD_SHOT = 17,      // scatters debris when it explodes
    BUBBLE_SHIELD_SHOT = 18,    // drifts
    LIGHTNING_SHIELD_SHOT = 19, // electric: a trail and sparks
    // The empty template that objects made field by field borrow: spray
    // shots, light flashes, boss parts and weapons, enemy shots.
    CODE_MADE = 20,
    SMOKE_RING = 21,
    SHARD = 22,
    EFFECT = 23, // a one-shot animation
    FLYING_DEBRIS = 24,
    TIMED_GEM = 25,
    LASER_SHIELD_HIT = 26, // the invisible short-range hit
    UTERUS_PART = 27,      // one of the parts that orbit the uterus boss
    COMPANION_BIRD = 28,
    BUBBLE = 29,

    // Ammunition, by the weapon it is for (1 to 8).
    FREEZE_AMMO = 33,
    BOUNCING_AMMO = 34,
    SEEKER_AMMO = 35,
    MISSILE_AMMO = 36,
    FLAME_AMMO = 37,
    TNT_AMMO = 38,
    SPRAY_AMMO = 39,
    RING_AMMO = 40,

    TURTLE_SHELL = 41,
    VINE = 42,
    BOMB = 43,
    COIN = 44,
    COIN_OF_FIVE = 45,

    // Crates and barrels, by what breaking them releases.
    CRATE_OF_AMMO = 46,
    CRATE_OF_ENERGY = 47,
    CRATE_OF_LIFE = 48,
    BARREL_OF_GEMS = 49,
    BARREL_OF_ENERGY = 50,
    BARREL_OF_LIFE = 51,
    CRATE_OF_BOMB = 52,
    // Ammunition crates, by the ammunition they release.
    FREEZE_AMMO_CRATE = 53,
    BOUNCING_AMMO_CRATE = 54,
    SEEKER_AMMO_CRATE = 55,
    MISSILE_AMMO_CRATE = 56,
    FLAME_AMMO_CRATE = 57,
    TNT = 58,
    PICKUP_GENERATOR = 59,
    FROZEN_SPRING = 60, // an upward spring that starts frozen
    FAST_FIRE = 61,
    CRATE_OF_SPRING = 62,
    // Gems by colour (aux1 1 to 4).
    RED_GEM = 63,
    GREEN_GEM = 64,
    BLUE_GEM = 65,
    PURPLE_GEM = 66,
    GEM_CRATE = 67,
    BIRD_CAGE = 68,
    BARREL_OF_AMMO = 69,
    CRATE_OF_GEMS = 70,
    SWAP_MONITOR = 71, // changes a hero into the other one
    ENERGY = 72,
    FULL_ENERGY = 73,
    // Shield monitors: the shield is the type - 73 (1 fire, 2 bubble, 3 lightning).
    FIRE_SHIELD_MONITOR = 74,
    BUBBLE_SHIELD_MONITOR = 75,
    LIGHTNING_SHIELD_MONITOR = 76,
    // What 77, 78, 79 and 89 are for is left open: each sets a player word
    // that nothing reads. 77 and 78 have no template.
    PICKUP_77 = 77,
    PICKUP_78 = 78,
    PICKUP_79 = 79,
    EXTRA_LIFE = 80,
    EXIT_SIGN = 81, // a shot at it ends the level
    CHECKPOINT = 83,
    BONUS_SIGN = 84,
    // Springs, by the speed they launch with in px per tick.
    SPRING_UP_16 = 85,
    SPRING_UP_24 = 86,
    SPRING_UP_32 = 87,
    INVINCIBILITY = 88,
    PICKUP_89 = 89,
    FREEZING_PICKUP = 90, // freezes the player who takes it
    SPRING_SIDE_16 = 91,
    SPRING_SIDE_24 = 92,
    SPRING_SIDE_32 = 93,
    BIRD_MONITOR = 94,
    TRIGGER_CRATE = 95, // sets a trigger when broken
    FLIGHT = 96,
    // Gems of a second look, red, green and blue.
    RED_GEM_2 = 97,
    GREEN_GEM_2 = 98,
    BLUE_GEM_2 = 99,

    // Enemies.
    GREL_TURTLE = 100,
    GREL_BOSS = 101,
    LAB_RAT = 102,
    DRAGON = 103,
    LIZARD = 104,
    BUMBLE_BEE = 105,
    RAPIER = 106,
    SPARK = 107,
    BAT = 108,
    SUCKER = 109,
    CATERPILLAR = 110,
    CAT = 111,
    CARRIER_CAT = 112,
    HATTER = 113,
    GORT_BOSS = 114,
    SKELETON = 115,
    DOG = 116,
    TURTLE = 117,
    HELMO = 118,
    DEMON = 120,
    DRAGONFLY = 123,
    MONKEY = 124, // walking
    FATCHK = 125,
    FENCER = 126,
    FISH = 127,
    MOTH = 128,
    STEAM_JET = 129,
    ROLLING_ROCK = 130,

    // Weapon power-up monitors, by weapon (aux4 0 to 8: 131 to 136, then 219 to 221).
    BLASTER_MONITOR = 131,
    BOUNCING_MONITOR = 132,
    FREEZE_MONITOR = 133,
    SEEKER_MONITOR = 134,
    MISSILE_MONITOR = 135,
    FLAME_MONITOR = 136,
    LEFT_PADDLE = 137,
    RIGHT_PADDLE = 138,
    BUMPER = 139,
    DROPPING_BUMPER = 140, // may drop an energy pickup
    // Food in three runs and the drinks between the last two (IsFood, IsDrink).
    FOOD_1_FIRST = 141,
    FOOD_1_LAST = 147,
    STATIC_LIGHT = 148,
    PULSING_LIGHT = 149,
    FIRE_SOUND = 150,
    QUEEN = 151,
    FLOAT_SUCKER = 152,
    BRIDGE = 153,
    FOOD_2_FIRST = 154,
    FOOD_2_LAST = 162,
    FIRST_DRINK = 163,
    LAST_DRINK = 165,
    FOOD_3_FIRST = 166,
    FOOD_3_LAST = 182,

    FLOAT_LIZARD = 183, // the lizard on a copter
    STANDING_MONKEY = 184,
    // Destructible scenery: hurt by shots, by bombs only, collapsing under a
    // player, broken by a player's attack.
    SHOT_SCENERY = 185,
    BOMB_SCENERY = 186,
    COLLAPSING_SCENERY = 187,
    ATTACK_SCENERY = 188,
    GEM_STASH = 189,
    RAVEN = 190,
    TUBE_TURTLE = 191,
    GEM_RING = 192,
    SMALL_TREE = 193, // falls like the poles
    AMBIENT_SOUND = 194,
    UTERUS = 195,
    UTERUS_WALKER = 196,
    WITCH = 197,
    ROCK_TURTLE = 198,
    BROM = 199,
    DEVIL_MOROV = 200,
    MOROV = 201,
    ROBOT = 202,
    CARROT_POLE = 203,
    PSYCH_POLE = 204,
    DIAMOND_POLE = 205,
    // Chain platforms; the spike ball hurts and carries nobody.
    FRUIT_PLATFORM = 209,
    BALL_PLATFORM = 210,
    GRASS_PLATFORM = 211,
    PINK_PLATFORM = 212,
    SONIC_PLATFORM = 213,
    SPIKE_PLATFORM = 214,
    SPIKE_BALL = 215,
    OBJECT_GENERATOR = 216,
    UNA = 217,
    BUBBLER = 218,
    TNT_MONITOR = 219,
    SPRAY_MONITOR = 220,
    RING_MONITOR = 221,
    SPIKE_BALL_3D = 223,
    PLACEHOLDER = 224, // may stand in a level; never spawns anything
    STILL_BEE = 225,   // stands still and is never drawn
    COPTER = 226,
    LASER_SHIELD_MONITOR = 227, // no template makes it
    SHIELD_TIME = 228,
    JUNGLE_POLE = 229,
    COIN_WARP = 230,
    BIG_ROCK = 231, // pushable
    BIG_BOX = 232,  // pushable
    TRIGGER_SCENERY = 234,
    SONIC_SHIP = 235,
    BUTTERFLY = 236,
    BEE_SWARM = 237,
    SNOW_GENERATOR = 238,
    TWILL = 241,
    AIRBOARD = 243, // the pickup a generator keeps in the air
    FLAG_BASE = 244,
};

// Event types from this one up spawn the object type of their number.
constexpr int FIRST_SPAWNING_EVENT = 32;

constexpr bool IsDrink(int type) { return type >= FIRST_DRINK && type <= LAST_DRINK; }
constexpr bool IsFood(int type) {
    return (type >= FOOD_1_FIRST && type <= FOOD_1_LAST) || (type >= FOOD_2_FIRST && type <= FOOD_2_LAST) ||
           (type >= FOOD_3_FIRST && type <= FOOD_3_LAST);
}

} // namespace object_type

// Build the object type table (shots first) at start-up and again at level set-up.
void InitShotTypes();
void InitObjectTypes();
