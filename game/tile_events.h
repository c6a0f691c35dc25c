// The tile events by number: event types 1 to 31 of the event map and the
// ones from 206 up that share the object types' numbers but never spawn an
// object; the player, the tile tests and a few behaviours read them in place.
// What an event under the player's centre does is in game/tile_events.cpp.
#pragma once

namespace tile_event {

enum Number : int {
    ONE_WAY_FLOOR = 1, // a rising player passes through
    HURTING = 2,
    VINE = 3, // the player hangs from it
    HOOK = 4, // the player hangs from it, stopped
    HORIZONTAL_POLE = 6,
    VERTICAL_POLE = 7,
    AIRBOARD_STOP = 8,
    RICOCHET = 9,
    // Conveyor belts; the carrying ones also add their speed to the player's.
    BELT_RIGHT = 10,
    BELT_LEFT = 11,
    CARRYING_BELT_RIGHT = 12,
    CARRYING_BELT_LEFT = 13,
    TURN_AROUND = 14, // walking enemies turn here
    WIND_LEFT = 15,
    WIND_RIGHT = 16,
    LEVEL_EXIT = 17,
    SECOND_EXIT = 18,
    MORPH_BACK = 19,
    UPDRAFT = 20,
    ROCK_TRIGGER = 21, // sets off the rolling rocks of its id
    LIGHT_LEVEL = 23,
    LEFT_BARRIER = 24,
    LIGHT_RESET = 25,
    SECRET_EXIT = 26, // with a price in coins
    ECHO = 27,
    BOSS_MUSIC = 28,
    // Start positions: the first hero's, the second hero's, and anyone's in
    // multiplayer (in capture the flag one team's).
    START_PELL = 29,
    START_RUSK = 30,
    START_ANY = 31,
    LAUNCHER = 206,
    LEVEL_TEXT = 207,
    WATER_LEVEL = 208,
    FROG = 222,
    COIN_WARP = 230,
    SPLASH = 233,
    WARP_TARGET = 240, // its parameter is the warp's id
    WAYPOINT = 242,    // the rock turtle's path
    NO_FIRE = 245,
    TRIGGER_SWITCH = 246,
};

} // namespace tile_event
