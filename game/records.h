// The records the gameplay core shares with the renderer, the front end and
// the network game. Save games and peers carry GameObject, Player and
// LevelState byte for byte, so their layouts are fixed and checked below.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/behaviours.h"

// --- Object states, classes and creators --------------------------------------

// The `state` byte, one numbering for all behaviours; values not named here
// are private to single behaviours.
enum ObjectState : uint8_t {
    STATE_START = 0,
    STATE_REST = 1,
    STATE_KILL = 3,
    STATE_DEACTIVATE = 4,
    STATE_WALK = 5,
    STATE_STILL = 8,
    STATE_BOUNCE = 9,
    STATE_EXPLODE = 10,
    STATE_FLY = 11,
    STATE_FLOAT = 13,
    STATE_HIT = 14,
    STATE_LAUNCH = 15,
    STATE_ACTIVATED = 16,
    STATE_DONE = 17,
    STATE_PENDULUM = 18,
    STATE_FALL = 19,
    STATE_PICKUP_FALL = 20,
    STATE_ATTACK = 22,
    STATE_FREEZE = 23,
    STATE_IDLE = 28,
    STATE_HELD = 29,
    STATE_RETURN = 30,
    STATE_STUCK = 31,
    STATE_BOSS_WAIT = 33,
};

// `kind`: the class in the low nibble, flags above it.
constexpr uint8_t KIND_CLASS_MASK = 0x0F;
constexpr uint8_t CLASS_ENEMY = 0;
constexpr uint8_t CLASS_PLAYER_SHOT = 1;
constexpr uint8_t CLASS_ENEMY_SHOT = 2;
constexpr uint8_t CLASS_EFFECT = 3;
constexpr uint8_t CLASS_PICKUP = 5;
constexpr uint8_t CLASS_PICKUP_NOT_YET = 6;
constexpr uint8_t CLASS_OWN_HANDLING = 8;
constexpr uint8_t CLASS_PINBALL_PADDLE = 11;
constexpr uint8_t KIND_HOMING_TARGET = 0x10;
constexpr uint8_t KIND_DESTRUCTIBLE = 0x20; // carried by templates; nothing tests it
constexpr uint8_t KIND_ALWAYS_ACTIVE = 0x40; // never deactivated for being out of range

// `creator`: 0x4000 the event map, 0x4000 + n the generator in slot n,
// 0x8000 + n player n, anything else the creating object's slot.
constexpr int32_t CREATOR_EVENT_MAP = 0x4000;
constexpr int32_t CREATOR_PLAYER = 0x8000;

// `light_type`: how the view lighting lights the cells round the object, by
// light_intensity where the kind has a size.
constexpr uint8_t LIGHT_NONE = 0;
constexpr uint8_t LIGHT_SMALL_GLOW = 1;   // a point light of 8
constexpr uint8_t LIGHT_GLOW = 2;         // a point light of 16
constexpr uint8_t LIGHT_LAMP = 3;         // lifts a disc towards full light
constexpr uint8_t LIGHT_FIRE = 4;         // a flickering disc
constexpr uint8_t LIGHT_BLAST = 5;        // blends a bright disc in
constexpr uint8_t LIGHT_BEAM = 6;         // the close-range hit's row of cells
constexpr uint8_t LIGHT_SPARKLE = 7;      // a ring of wobbling points while lit
constexpr uint8_t LIGHT_FLASH = 8;        // adds a disc that fades as it grows
constexpr uint8_t LIGHT_BRIGHT_FLASH = 9; // the same, brighter

// A shot's `aux7` bits: what it does to what it hits.
constexpr int32_t SHOT_FIRE = 2;        // fire: thaws what is frozen
constexpr int32_t SHOT_SHORT_RANGE = 4; // the close-range hit
constexpr int32_t SHOT_POWERED = 8;     // takes two energy in battle games

// --- GameObject ---------------------------------------------------------------------

struct GameObject {
    Behaviour proc;          // 0 = free slot
    int32_t origin_x;        // where it was spawned; >> 21 is an event-placed object's tile
    int32_t origin_y;
    int32_t x;               // hot spot of its frame, 16.16
    int32_t y;
    int32_t speed_x;
    int32_t speed_y;
    int32_t accel_x;
    int32_t accel_y;
    int32_t counter;
    int32_t frame;           // AnimFrame number; only 1..4999 are drawn
    int32_t counter2;        // nothing reads or writes it
    int32_t creator;
    uint16_t anim;
    uint16_t anim_set;
    uint16_t kill_anim;
    uint8_t freeze;
    uint8_t light_type;
    uint8_t frame_index;
    uint8_t hit_mode;
    int8_t energy;
    uint8_t light_intensity;
    uint8_t kind;
    uint8_t state;
    uint16_t points;
    uint8_t type;
    int8_t direction;        // negative = facing left, drawn mirrored
    uint8_t hit_flash;
    uint8_t saved_state;     // restored when a frozen object thaws
    int32_t strength;
    int32_t special;
    int32_t aux1, aux2, aux3, aux4, aux5, aux6, aux7, aux8, aux9, aux10, aux11;
    uint8_t sound_channel;   // 255 = no looping sound
    uint8_t shot_lifetime;
    uint8_t unused_126[2];
};

#define PELL2_AT(T, field, offset) static_assert(offsetof(T, field) == (offset), #T "::" #field)

static_assert(sizeof(GameObject) == 128);
PELL2_AT(GameObject, proc, 0);
PELL2_AT(GameObject, origin_x, 4);
PELL2_AT(GameObject, origin_y, 8);
PELL2_AT(GameObject, x, 12);
PELL2_AT(GameObject, y, 16);
PELL2_AT(GameObject, speed_x, 20);
PELL2_AT(GameObject, speed_y, 24);
PELL2_AT(GameObject, accel_x, 28);
PELL2_AT(GameObject, accel_y, 32);
PELL2_AT(GameObject, counter, 36);
PELL2_AT(GameObject, frame, 40);
PELL2_AT(GameObject, counter2, 44);
PELL2_AT(GameObject, creator, 48);
PELL2_AT(GameObject, anim, 52);
PELL2_AT(GameObject, anim_set, 54);
PELL2_AT(GameObject, kill_anim, 56);
PELL2_AT(GameObject, freeze, 58);
PELL2_AT(GameObject, light_type, 59);
PELL2_AT(GameObject, frame_index, 60);
PELL2_AT(GameObject, hit_mode, 61);
PELL2_AT(GameObject, energy, 62);
PELL2_AT(GameObject, light_intensity, 63);
PELL2_AT(GameObject, kind, 64);
PELL2_AT(GameObject, state, 65);
PELL2_AT(GameObject, points, 66);
PELL2_AT(GameObject, type, 68);
PELL2_AT(GameObject, direction, 69);
PELL2_AT(GameObject, hit_flash, 70);
PELL2_AT(GameObject, saved_state, 71);
PELL2_AT(GameObject, strength, 72);
PELL2_AT(GameObject, special, 76);
PELL2_AT(GameObject, aux1, 80);
PELL2_AT(GameObject, aux2, 84);
PELL2_AT(GameObject, aux3, 88);
PELL2_AT(GameObject, aux4, 92);
PELL2_AT(GameObject, aux5, 96);
PELL2_AT(GameObject, aux6, 100);
PELL2_AT(GameObject, aux7, 104);
PELL2_AT(GameObject, aux8, 108);
PELL2_AT(GameObject, aux9, 112);
PELL2_AT(GameObject, aux10, 116);
PELL2_AT(GameObject, aux11, 120);
PELL2_AT(GameObject, sound_channel, 124);
PELL2_AT(GameObject, shot_lifetime, 125);

// --- Player messages -------------------------------------------------------------

struct MessageSlot {
    int32_t kind;    // 0 free, 1 text, 3 extra life, 4 pickup counter, 5 centre, 6 level text, 7 respawn hold
    int32_t age;     // clock ticks
    int32_t param;
    int32_t start_x; // pickup counter: where the collected item was on screen, 16.16
    int32_t start_y;
    char text[108];
};

static_assert(sizeof(MessageSlot) == 128);
PELL2_AT(MessageSlot, kind, 0);
PELL2_AT(MessageSlot, age, 4);
PELL2_AT(MessageSlot, param, 8);
PELL2_AT(MessageSlot, start_x, 12);
PELL2_AT(MessageSlot, start_y, 16);
PELL2_AT(MessageSlot, text, 20);

// --- Player -----------------------------------------------------------------------

// The first 72 bytes follow the GameObject header, so code that reads
// positions, frames and facing takes either record. Reserved bytes are saved
// with the record and stay zero.
struct Player {
    uint8_t reserved_000[4];
    int32_t restart_x;
    int32_t restart_y;
    int32_t x;
    int32_t y;
    int32_t speed_x;
    int32_t speed_y;
    int32_t accel_x;
    int32_t accel_y;
    uint8_t reserved_024[4];
    int32_t frame;
    uint8_t reserved_02c[8];
    uint16_t anim;
    uint8_t reserved_036[4];
    uint8_t freeze;
    uint8_t reserved_03b[1];
    int8_t frame_index;
    uint8_t reserved_03d[1];
    int8_t energy;
    uint8_t reserved_03f[2];
    uint8_t hidden;
    uint8_t reserved_042[3];
    int8_t direction;
    uint8_t reserved_046[2];
    char name[24];
    int32_t skid_ticks;
    int32_t push_ticks;
    uint32_t push_at;
    int32_t standing_on_object;
    int32_t run;
    int32_t dash;
    int32_t run_release_ticks;
    int32_t crouch_ticks;
    uint32_t crouch_at;
    int32_t hover;
    int32_t carrier;
    int32_t look_ticks;
    uint32_t look_at;
    int32_t look_offset;
    int32_t hang;
    int32_t held_by;
    int32_t net_x;
    int32_t net_y;
    int32_t prev_speed_x;
    int32_t prev_speed_y;
    int32_t jump_release_ticks;
    int32_t double_jumped;
    int32_t special_move;
    int32_t jump_speed;
    int32_t stomp_phase;
    int32_t since_stomp;
    int32_t launched_by;
    int32_t launched_at;
    int32_t spin_ticks;
    uint8_t reserved_0d4[8];
    int32_t at_ledge;
    int32_t warp_request;
    int32_t warp_phase;
    int32_t warp_airborne;
    int32_t warp_target_x;
    int32_t warp_target_y;
    int32_t warp_choice;
    int32_t free_above;
    int32_t in_air;
    int32_t free_left;
    int32_t free_right;
    int32_t high_above_floor;
    int32_t slope;
    int32_t event_window_x;
    int32_t event_window_y;
    int32_t last_centre_event;
    int32_t input_vertical;
    int32_t input_horizontal;
    int32_t idle_ticks;
    int32_t idle_anim;
    int32_t idle_prop_ticks;
    int32_t idle_prop_offset;
    int32_t has_companion_bird;
    int32_t fire_held;
    int32_t fire_interval;
    int32_t fire_latch;
    int32_t fire_ticks;
    int32_t weapon;
    int32_t fire_pose;
    int32_t pickup_flag_78;
    int32_t spray_angle;
    int32_t airboard_turn;
    int32_t loop_channel;
    int32_t shield_channel;
    uint8_t reserved_164[4];
    int32_t hpole_ticks;
    int32_t vpole_ticks;
    int32_t pole_exit_speed;
    int32_t pole_tile;
    uint8_t reserved_178[4];
    int32_t weapon_change_held;
    int32_t anim_locked;
    int32_t anim_delay;
    int32_t anim_ticks;
    int32_t no_gravity_ticks;
    int32_t input_lock;
    int32_t launch_ticks;
    int32_t launch_tile;
    int32_t rider;
    int32_t lives;
    int32_t hurt;
    int32_t invulnerable;    // also the trail: drawn while above 0
    int32_t blink;
    int32_t pickup_word_89;
    uint8_t reserved_1b4[16];
    int32_t hud_clock;
    MessageSlot messages[4];
    int32_t score;
    int32_t score_shown;
    int32_t food;
    int32_t pickup_counts[5];
    int32_t gems_life_level;
    int32_t pickup_counts_saved[5];
    int32_t ammo[10];
    uint8_t powered[10];
    uint8_t reserved_432[2];
    int32_t pickup_word_77;
    int32_t ammo_saved[10];
    uint8_t powered_saved[10];
    uint8_t reserved_46a[2];
    int32_t shield;          // 0 none, 1 fire, 2 bubble, 3 lightning, 4 laser
    int32_t shield_ticks;
    int32_t fx_word_a;       // the shield effects' wobble
    int32_t fx_word_b;       // its rate; a wobble starts when it rises above 64
    int32_t form;
    int32_t character;
    int32_t morph_fx;
    int32_t morph_ticks;
    int32_t platform;
    int32_t platform_kind;
    int32_t touched_object;
    int32_t platform_dx;
    int32_t platform_dy;
    int32_t platform_speed_x;
    int32_t platform_speed_y;
    int32_t muzzle_flash;
    uint8_t reserved_4ac[4];
    int32_t pickup_word_79;
    int32_t input_reverse_ticks;
    int32_t input_reverse_len;
    int32_t sugar_rush;
    int32_t swimming;
    uint8_t reserved_4c4[12];
    int32_t kill_count;
    int32_t camera_shake;
    int32_t camera_shake_x;
    int32_t camera_shake_y;
    int32_t camera_x;        // world position of the view's top-left corner, 16.16
    int32_t camera_y;
    int32_t camera_prev_x;
    int32_t camera_prev_y;
    int32_t camera_lead_x;
    uint8_t reserved_4f4[4];
    int32_t camera_snap;
    int32_t light_on;
    int32_t light_level;
    int32_t light_target;
    int32_t light_start;
    int32_t pull_x;
    int32_t respawn_wait;
    int32_t min_x;
    int32_t camera_min_x;
    int32_t local;           // player number + 1 when controlled on this machine
    int32_t viewport[4];     // drawing origin x, y; laid-out screen position x, y
    int32_t mode_score;
    int32_t finish_tick;
    int32_t round_stats[5];
    int32_t finished_ticks;
    int32_t camera_pan;
    int32_t camera_pan_x;
    int32_t camera_pan_y;
    int32_t boss;
    int32_t boss_bar;
    int32_t level_end_ticks;
    int32_t name_suffix;
    uint8_t fur_colours[4];
    int32_t net_update_tick;
    int32_t net_id;
    int32_t team;
    int32_t carried_flag;
    int32_t net_sent_time;
    int32_t client;
    int32_t client_slot;
    int32_t active;
    uint8_t input[2];
    uint8_t reserved_592[2];
    int32_t cheat_count;
    int32_t net_correct_x;
    int32_t net_correct_y;
    int32_t net_predict;
};

static_assert(sizeof(Player) == 1444);
PELL2_AT(Player, restart_x, 0x004);
PELL2_AT(Player, restart_y, 0x008);
PELL2_AT(Player, x, 0x00C);
PELL2_AT(Player, y, 0x010);
PELL2_AT(Player, speed_x, 0x014);
PELL2_AT(Player, speed_y, 0x018);
PELL2_AT(Player, accel_x, 0x01C);
PELL2_AT(Player, accel_y, 0x020);
PELL2_AT(Player, frame, 0x028);
PELL2_AT(Player, anim, 0x034);
PELL2_AT(Player, freeze, 0x03A);
PELL2_AT(Player, frame_index, 0x03C);
PELL2_AT(Player, energy, 0x03E);
PELL2_AT(Player, hidden, 0x041);
PELL2_AT(Player, direction, 0x045);
PELL2_AT(Player, name, 0x048);
PELL2_AT(Player, skid_ticks, 0x060);
PELL2_AT(Player, push_ticks, 0x064);
PELL2_AT(Player, push_at, 0x068);
PELL2_AT(Player, standing_on_object, 0x06C);
PELL2_AT(Player, run, 0x070);
PELL2_AT(Player, dash, 0x074);
PELL2_AT(Player, run_release_ticks, 0x078);
PELL2_AT(Player, crouch_ticks, 0x07C);
PELL2_AT(Player, crouch_at, 0x080);
PELL2_AT(Player, hover, 0x084);
PELL2_AT(Player, carrier, 0x088);
PELL2_AT(Player, look_ticks, 0x08C);
PELL2_AT(Player, look_at, 0x090);
PELL2_AT(Player, look_offset, 0x094);
PELL2_AT(Player, hang, 0x098);
PELL2_AT(Player, held_by, 0x09C);
PELL2_AT(Player, net_x, 0x0A0);
PELL2_AT(Player, net_y, 0x0A4);
PELL2_AT(Player, prev_speed_x, 0x0A8);
PELL2_AT(Player, prev_speed_y, 0x0AC);
PELL2_AT(Player, jump_release_ticks, 0x0B0);
PELL2_AT(Player, double_jumped, 0x0B4);
PELL2_AT(Player, special_move, 0x0B8);
PELL2_AT(Player, jump_speed, 0x0BC);
PELL2_AT(Player, stomp_phase, 0x0C0);
PELL2_AT(Player, since_stomp, 0x0C4);
PELL2_AT(Player, launched_by, 0x0C8);
PELL2_AT(Player, launched_at, 0x0CC);
PELL2_AT(Player, spin_ticks, 0x0D0);
PELL2_AT(Player, at_ledge, 0x0DC);
PELL2_AT(Player, warp_request, 0x0E0);
PELL2_AT(Player, warp_phase, 0x0E4);
PELL2_AT(Player, warp_airborne, 0x0E8);
PELL2_AT(Player, warp_target_x, 0x0EC);
PELL2_AT(Player, warp_target_y, 0x0F0);
PELL2_AT(Player, warp_choice, 0x0F4);
PELL2_AT(Player, free_above, 0x0F8);
PELL2_AT(Player, in_air, 0x0FC);
PELL2_AT(Player, free_left, 0x100);
PELL2_AT(Player, free_right, 0x104);
PELL2_AT(Player, high_above_floor, 0x108);
PELL2_AT(Player, slope, 0x10C);
PELL2_AT(Player, event_window_x, 0x110);
PELL2_AT(Player, event_window_y, 0x114);
PELL2_AT(Player, last_centre_event, 0x118);
PELL2_AT(Player, input_vertical, 0x11C);
PELL2_AT(Player, input_horizontal, 0x120);
PELL2_AT(Player, idle_ticks, 0x124);
PELL2_AT(Player, idle_anim, 0x128);
PELL2_AT(Player, idle_prop_ticks, 0x12C);
PELL2_AT(Player, idle_prop_offset, 0x130);
PELL2_AT(Player, has_companion_bird, 0x134);
PELL2_AT(Player, fire_held, 0x138);
PELL2_AT(Player, fire_interval, 0x13C);
PELL2_AT(Player, fire_latch, 0x140);
PELL2_AT(Player, fire_ticks, 0x144);
PELL2_AT(Player, weapon, 0x148);
PELL2_AT(Player, fire_pose, 0x14C);
PELL2_AT(Player, pickup_flag_78, 0x150);
PELL2_AT(Player, spray_angle, 0x154);
PELL2_AT(Player, airboard_turn, 0x158);
PELL2_AT(Player, loop_channel, 0x15C);
PELL2_AT(Player, shield_channel, 0x160);
PELL2_AT(Player, hpole_ticks, 0x168);
PELL2_AT(Player, vpole_ticks, 0x16C);
PELL2_AT(Player, pole_exit_speed, 0x170);
PELL2_AT(Player, pole_tile, 0x174);
PELL2_AT(Player, weapon_change_held, 0x17C);
PELL2_AT(Player, anim_locked, 0x180);
PELL2_AT(Player, anim_delay, 0x184);
PELL2_AT(Player, anim_ticks, 0x188);
PELL2_AT(Player, no_gravity_ticks, 0x18C);
PELL2_AT(Player, input_lock, 0x190);
PELL2_AT(Player, launch_ticks, 0x194);
PELL2_AT(Player, launch_tile, 0x198);
PELL2_AT(Player, rider, 0x19C);
PELL2_AT(Player, lives, 0x1A0);
PELL2_AT(Player, hurt, 0x1A4);
PELL2_AT(Player, invulnerable, 0x1A8);
PELL2_AT(Player, blink, 0x1AC);
PELL2_AT(Player, pickup_word_89, 0x1B0);
PELL2_AT(Player, hud_clock, 0x1C4);
PELL2_AT(Player, messages, 0x1C8);
PELL2_AT(Player, score, 0x3C8);
PELL2_AT(Player, score_shown, 0x3CC);
PELL2_AT(Player, food, 0x3D0);
PELL2_AT(Player, pickup_counts, 0x3D4);
PELL2_AT(Player, gems_life_level, 0x3E8);
PELL2_AT(Player, pickup_counts_saved, 0x3EC);
PELL2_AT(Player, ammo, 0x400);
PELL2_AT(Player, powered, 0x428);
PELL2_AT(Player, pickup_word_77, 0x434);
PELL2_AT(Player, ammo_saved, 0x438);
PELL2_AT(Player, powered_saved, 0x460);
PELL2_AT(Player, shield, 0x46C);
PELL2_AT(Player, shield_ticks, 0x470);
PELL2_AT(Player, fx_word_a, 0x474);
PELL2_AT(Player, fx_word_b, 0x478);
PELL2_AT(Player, form, 0x47C);
PELL2_AT(Player, character, 0x480);
PELL2_AT(Player, morph_fx, 0x484);
PELL2_AT(Player, morph_ticks, 0x488);
PELL2_AT(Player, platform, 0x48C);
PELL2_AT(Player, platform_kind, 0x490);
PELL2_AT(Player, touched_object, 0x494);
PELL2_AT(Player, platform_dx, 0x498);
PELL2_AT(Player, platform_dy, 0x49C);
PELL2_AT(Player, platform_speed_x, 0x4A0);
PELL2_AT(Player, platform_speed_y, 0x4A4);
PELL2_AT(Player, muzzle_flash, 0x4A8);
PELL2_AT(Player, pickup_word_79, 0x4B0);
PELL2_AT(Player, input_reverse_ticks, 0x4B4);
PELL2_AT(Player, input_reverse_len, 0x4B8);
PELL2_AT(Player, sugar_rush, 0x4BC);
PELL2_AT(Player, swimming, 0x4C0);
PELL2_AT(Player, kill_count, 0x4D0);
PELL2_AT(Player, camera_shake, 0x4D4);
PELL2_AT(Player, camera_shake_x, 0x4D8);
PELL2_AT(Player, camera_shake_y, 0x4DC);
PELL2_AT(Player, camera_x, 0x4E0);
PELL2_AT(Player, camera_y, 0x4E4);
PELL2_AT(Player, camera_prev_x, 0x4E8);
PELL2_AT(Player, camera_prev_y, 0x4EC);
PELL2_AT(Player, camera_lead_x, 0x4F0);
PELL2_AT(Player, camera_snap, 0x4F8);
PELL2_AT(Player, light_on, 0x4FC);
PELL2_AT(Player, light_level, 0x500);
PELL2_AT(Player, light_target, 0x504);
PELL2_AT(Player, light_start, 0x508);
PELL2_AT(Player, pull_x, 0x50C);
PELL2_AT(Player, respawn_wait, 0x510);
PELL2_AT(Player, min_x, 0x514);
PELL2_AT(Player, camera_min_x, 0x518);
PELL2_AT(Player, local, 0x51C);
PELL2_AT(Player, viewport, 0x520);
PELL2_AT(Player, mode_score, 0x530);
PELL2_AT(Player, finish_tick, 0x534);
PELL2_AT(Player, round_stats, 0x538);
PELL2_AT(Player, finished_ticks, 0x54C);
PELL2_AT(Player, camera_pan, 0x550);
PELL2_AT(Player, camera_pan_x, 0x554);
PELL2_AT(Player, camera_pan_y, 0x558);
PELL2_AT(Player, boss, 0x55C);
PELL2_AT(Player, boss_bar, 0x560);
PELL2_AT(Player, level_end_ticks, 0x564);
PELL2_AT(Player, name_suffix, 0x568);
PELL2_AT(Player, fur_colours, 0x56C);
PELL2_AT(Player, net_update_tick, 0x570);
PELL2_AT(Player, net_id, 0x574);
PELL2_AT(Player, team, 0x578);
PELL2_AT(Player, carried_flag, 0x57C);
PELL2_AT(Player, net_sent_time, 0x580);
PELL2_AT(Player, client, 0x584);
PELL2_AT(Player, client_slot, 0x588);
PELL2_AT(Player, active, 0x58C);
PELL2_AT(Player, input, 0x590);
PELL2_AT(Player, cheat_count, 0x594);
PELL2_AT(Player, net_correct_x, 0x598);
PELL2_AT(Player, net_correct_y, 0x59C);
PELL2_AT(Player, net_predict, 0x5A0);

// The header words both records share mean the same in each.
#define PELL2_SHARED(field) static_assert(offsetof(Player, field) == offsetof(GameObject, field), "shared header: " #field)
PELL2_SHARED(x);
PELL2_SHARED(y);
PELL2_SHARED(speed_x);
PELL2_SHARED(speed_y);
PELL2_SHARED(accel_x);
PELL2_SHARED(accel_y);
PELL2_SHARED(frame);
PELL2_SHARED(anim);
PELL2_SHARED(freeze);
PELL2_SHARED(frame_index);
PELL2_SHARED(energy);
PELL2_SHARED(direction);
#undef PELL2_SHARED

// While above 0 the invulnerability count is also the length of the glowing trail.
inline int32_t PlayerTrailLength(const Player& p) { return p.invulnerable > 0 ? p.invulnerable : 0; }

// What the renderer keeps per player beside the record: PlayerViewEffects,
// render/view_effects.h.

// --- LevelState ------------------------------------------------------------------------

// The level globals that save games store whole.
struct LevelState {
    int32_t gravity;
    int32_t water_level;         // 16.16 y of the surface; NO_WATER when the level has none
    int32_t water_target;
    int32_t level_max_tile_x;
    int32_t level_max_tile_y;
    int32_t level_max_px_x;
    int32_t level_max_px_y;
    int32_t level_max_x;         // the last pixel, 16.16
    int32_t level_max_y;
    int32_t level_end_mode;
    int32_t level_end_counter;
    int32_t level_end_player;
    int32_t score_limit;
    int32_t coin_warps_used;
    int32_t reserved_38;         // cleared by the game initialisation; nothing here reads it
    int32_t level_echo;
    int32_t difficulty;
    int32_t episode_cursor;
    int32_t split_vertical;
    int32_t level_light_level;
    int32_t level_light_start;
    int32_t level_light_target;
    int32_t level_light_on;
    uint32_t level_crc;
    uint32_t tileset_crc;
    char current_level_file[32];
    char centre_message[32];
};

static_assert(sizeof(LevelState) == 164);
PELL2_AT(LevelState, gravity, 0x00);
PELL2_AT(LevelState, water_level, 0x04);
PELL2_AT(LevelState, water_target, 0x08);
PELL2_AT(LevelState, level_max_tile_x, 0x0C);
PELL2_AT(LevelState, level_max_tile_y, 0x10);
PELL2_AT(LevelState, level_max_px_x, 0x14);
PELL2_AT(LevelState, level_max_px_y, 0x18);
PELL2_AT(LevelState, level_max_x, 0x1C);
PELL2_AT(LevelState, level_max_y, 0x20);
PELL2_AT(LevelState, level_end_mode, 0x24);
PELL2_AT(LevelState, level_end_counter, 0x28);
PELL2_AT(LevelState, level_end_player, 0x2C);
PELL2_AT(LevelState, score_limit, 0x30);
PELL2_AT(LevelState, coin_warps_used, 0x34);
PELL2_AT(LevelState, reserved_38, 0x38);
PELL2_AT(LevelState, level_echo, 0x3C);
PELL2_AT(LevelState, difficulty, 0x40);
PELL2_AT(LevelState, episode_cursor, 0x44);
PELL2_AT(LevelState, split_vertical, 0x48);
PELL2_AT(LevelState, level_light_level, 0x4C);
PELL2_AT(LevelState, level_light_start, 0x50);
PELL2_AT(LevelState, level_light_target, 0x54);
PELL2_AT(LevelState, level_light_on, 0x58);
PELL2_AT(LevelState, level_crc, 0x5C);
PELL2_AT(LevelState, tileset_crc, 0x60);
PELL2_AT(LevelState, current_level_file, 0x64);
PELL2_AT(LevelState, centre_message, 0x84);

#undef PELL2_AT

// The one way to say "this level has no water".
constexpr int32_t NO_WATER = 0x7FFFFFFF;

// --- The event map ----------------------------------------------------------------------

// One word per tile of layer 3.
constexpr uint32_t EVENT_TYPE_MASK = 0xFF;
constexpr uint32_t EVENT_DIFFICULTY_MASK = 0x300;
constexpr uint32_t EVENT_LIGHT_FLAG = 0x400;  // handed to the spawned object
constexpr uint32_t EVENT_SPAWNED = 0x800;     // set while the event's object lives
constexpr int EVENT_PARAM_SHIFT = 12;
// The word of an event of the type with the parameter.
constexpr uint32_t EventWord(uint32_t type, uint32_t parameter) { return type | parameter << EVENT_PARAM_SHIFT; }

struct EventMapStorage {
    uint32_t** rows; // one pointer per tile row, `width` words each; null without a level
    int32_t width;
    int32_t height;
};
