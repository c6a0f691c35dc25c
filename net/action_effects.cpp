// What the net actions do on receipt. The server takes what a client reports
// of its own players (touches, pickups, stomps, shots) and relays what it
// applied; a client repeats what the server decided. Every field comes from a
// peer: players are checked before use, objects are found by network id, and
// positions are kept inside the level.
#include "net/action_effects.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "game/contacts.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/ice_shards.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "game/weapons.h"
#include "net/console.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/language_formats.h"
#include "resources/sound_ids.h"

namespace {

constexpr int kGemType = object_type::RED_GEM, kCrateGemType = object_type::TIMED_GEM;
// What a gem's aux1 makes it worth: 5 and 10 for kinds 2 and 3, 1 for any other.
constexpr int32_t kGemWorth[] = {1, 1, 5, 10};
// The treasure hunter's gems in Player::pickup_counts.
constexpr int kTreasure = 1;
constexpr int32_t kMostTreasure = 255;  // the records carry the count in a byte
// actPLAYERKILL's victim when the record only tells the killer's count.
constexpr uint8_t kNoVictim = 255;
// Ticks before a gem out of a crate can be picked up.
constexpr int32_t kCrateGemWait = 17;
// A shattered frozen object's flash, in ticks.
constexpr int32_t kUnfreezeFlash = 5;
// A flag put back rests 16 px below its place.
constexpr int32_t kFlagRestDrop = 16 << 16;

// The records' fields. A player number takes 5 bits; an object id of a
// player's (a shot, a gem he drops) is CREATOR_PLAYER + kPlayerIdStep *
// player + an id of 10 bits.
constexpr int32_t kPlayerMask = 31;
constexpr int32_t kPlayerIdStep = 0x400;
constexpr int32_t kPlayerIdShift = 10;
constexpr uint32_t kOwnIdMask = 0x3FF;
constexpr uint16_t kPlayerIdsMask = 0xFC00;  // the ids of one player's: CREATOR_PLAYER for player 0
// The ids of the shots a client reports, as the server numbers them, and as the clients do.
constexpr int32_t kServerShotIds = CREATOR_PLAYER + 0x12, kClientShotIds = CREATOR_PLAYER;
// actADDBULLET's bits: the weapon, facing right, firing up, powered (of the
// first kPoweredWeapons weapons).
constexpr uint8_t kShotWeaponMask = 31, kShotRight = 0x20, kShotUp = 0x40;
constexpr int kShotPoweredShift = 7;
constexpr int32_t kPoweredWeapons = 9;
// actCOPTERSTATE's bits: the holder, the change (bits 5-6: let go, gone,
// held) and whether the holder is named.
constexpr uint8_t kCopterHeld = 0x80;
constexpr int kChangeShift = 5;  // also the hit mode of actOBJECTCOLLISION and a player's energy
constexpr uint8_t kChangeMask = 3;
constexpr uint8_t kEnergyMask = 7;   // a player's energy above his number, from bit kChangeShift
constexpr uint8_t kFlagCarried = 1;  // actCAPTURETHEFLAG: a carrier byte's top bits while carried
// actPLAYERADDTREASUREDIAMONDS's word: the player (bits 0-4), the random
// seed (5-15), the first gem's id (16-25) and the count (26-30).
constexpr int kTreasureSeedShift = 5, kTreasureIdShift = 16, kTreasureCountShift = 26;
constexpr uint32_t kTreasureSeedMask = 0x7FF;
// The random draws that scatter gems: 15 bits, centred on kRandomHalf.
constexpr uint32_t kRandomMask = 0x7FFF;
constexpr int32_t kRandomHalf = 0x3FFF;
constexpr uint32_t kTreasureSpeedMask = 0x3F;
constexpr int32_t kFiringUp = 8;
constexpr int32_t kFastGem = 0x2000;
constexpr int32_t kProtectTicks = -210;
constexpr int32_t kShieldHitCost = 350;
constexpr int32_t kRespawnTicks = 70;
constexpr int kTakenText = 308, kScoreText = 324;

// actCHANGECHARACTER's own codes; the join descriptors number the characters
// differently (net/stream_common.cpp).
constexpr int32_t kActionCharacterSets[4] = {kFormPell, kFormRusk, kFormBird, kFormFrog};

// The player-hit mode of actOBJECTCOLLISION's bits 5-6.
constexpr int32_t kTouchModes[4] = {0, 1, -1, -101};

// The client's previous action datagram and the shots each of its players
// may still fire: one a game tick of the server's, carried over from
// datagram to datagram (two that a stalled frame read together share the
// ticks before them), saved up to two seconds' worth, since a datagram that
// waited in the network, or records sent again after a loss, bring the
// shots of many ticks at once.
constexpr int32_t kShotCredit = 140;
struct ShotBudget {
    bool seen;
    int32_t last_tick;
    int32_t credit[kMaxPlayers];
};
ShotBudget shot_budgets[NET_CLIENT_RECORDS];

uint16_t ObjectIdAt(const uint8_t* record) { return GetU16(record + 1); }

// The live object with the network id, or 0.
int FindObject(uint16_t id) {
    if (!objects || !object_net_ids) return 0;
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; s < end; ++s)
        if (object_net_ids[s] == id && objects[s].proc != Behaviour::None) return s;
    return 0;
}

bool InUse(int32_t n) { return n >= 0 && n < kMaxPlayers && players[n].active != 0; }
// A player the sending client plays; the server takes nothing a client says
// about anybody else's players.
bool OwnedBy(int32_t n, int32_t client) { return InUse(n) && players[n].client == client; }

} // namespace

uint32_t net_actions_refused = 0;
uint32_t net_refusals_by_rule[kRefusalRules] = {};

const char* RefusalRuleName(RefusalRule rule) {
    static constexpr const char* kNames[kRefusalRules] = {
        "other player", "object reach", "shot start", "shot count", "stomp reach", "gem untouched",
        "gem counted",  "gem rate",     "copter",     "target",     "first state", "state moved",
    };
    const int32_t i = static_cast<int32_t>(rule);
    return i >= 0 && i < kRefusalRules ? kNames[i] : "?";
}

void CountRefusal(RefusalRule rule) {
    ++net_actions_refused;
    const int32_t i = static_cast<int32_t>(rule);
    if (i >= 0 && i < kRefusalRules) ++net_refusals_by_rule[i];
}

void NoteRefusal(const char* what, int32_t client) {
    if (net_actions_refused <= kRefusalsLogged)
        f_log_msg("Server: refused %s of client %i (%u refused so far)", what, client, net_actions_refused);
}

namespace {

// What the server refuses as something the client cannot have done: neither
// applied nor relayed.
constexpr ActionOutcome Refuse(RefusalRule rule) { return {ActionVerdict::refused, rule}; }
constexpr ActionOutcome kApplied = {ActionVerdict::applied, RefusalRule::count};
constexpr ActionOutcome kRelayed = {ActionVerdict::relayed, RefusalRule::count};

// The object is within reach of one of the client's players, where this
// server took them to be (never farther than they can have gone).
bool NearClientPlayer(int slot, const ActionFrom& from) {
    const GameObject& o = objects[slot];
    for (int32_t n = 0; n < kMaxPlayers; ++n)
        if (OwnedBy(n, from.client) &&
            MayBeWithin(n, o.x, o.y, kObjectReachX, kObjectReachY, from.now_ms, from.moment))
            return true;
    return false;
}

// The objects that other objects make count their ids on each machine for
// itself, in the numbers of player 0's: such an id can name another object
// here, or two at once.
bool IdOfEachMachine(uint16_t id) { return (id & kPlayerIdsMask) == CREATOR_PLAYER; }

// The live object with the network id that one of the client's players can
// reach, else the first with the id (refused as out of reach), or 0.
int FindObjectFor(uint16_t id, const ActionFrom& from) {
    if (!objects || !object_net_ids) return 0;
    const int end = std::min(object_high_water, object_capacity);
    int first = 0;
    for (int s = 1; s < end; ++s) {
        if (object_net_ids[s] != id || objects[s].proc == Behaviour::None) continue;
        if (NearClientPlayer(s, from)) return s;
        if (!first) first = s;
    }
    return first;
}

// Logs, with a refusal by reach, how far the client's players were from the
// object as the server took them, whether a state of theirs had been taken
// in the level, and how long the client had played it: what tells an honest
// copy the server misjudged from a cheat.
void NoteOutOfReach(int slot, const ActionFrom& from) {
    const int32_t client = from.client;
    if (net_actions_refused > kRefusalsLogged) return;
    const GameObject& o = objects[slot];
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        if (!OwnedBy(n, client)) continue;
        int64_t x = 0, y = 0;
        PositionAsServerSees(n, &x, &y);
        char held[96] = {};
        DescribeReportedPosition(n, from.now_ms, held, sizeof held);
        f_log_msg("Server: object %04X (type %d, proc %08X) at %d,%d out of reach of player %d at %lld,%lld (%s; %s), "
                  "%u ms into the level",
                  object_net_ids ? static_cast<unsigned>(object_net_ids[slot]) : 0u, static_cast<int>(o.type),
                  static_cast<uint32_t>(o.proc), o.x >> 16, o.y >> 16, n, static_cast<long long>(x >> 16),
                  static_cast<long long>(y >> 16),
                  ReportedPositionTaken(n) ? "state taken" : "no state taken yet", held,
                  MsSinceClientStartedLevel(client, from.now_ms));
    }
}

// The object found is not one the client may change (out of reach, not a
// seeking shot): refused, unless its id is one each machine numbers for
// itself, which here may name another object than the client's: then nothing
// is done, as for an id not here.
ActionOutcome NotTheClientsObject(uint16_t id, int slot, const ActionFrom& from) {
    if (IdOfEachMachine(id)) return kApplied;
    NoteOutOfReach(slot, from);
    return Refuse(RefusalRule::object_reach);
}

// A client's change to the object the record names by network id: nothing
// when the object is gone here (not relayed), refused when none of the
// client's players is near it.
template <class Change>
ActionOutcome ClientChangesObject(const uint8_t* r, const ActionFrom& from, Change change) {
    const int slot = FindObjectFor(ObjectIdAt(r), from);
    if (!slot) return kApplied;
    if (!NearClientPlayer(slot, from)) return NotTheClientsObject(ObjectIdAt(r), slot, from);
    change(slot);
    return kRelayed;
}

int32_t PlayerOfWireId(uint16_t value) { return (value - CREATOR_PLAYER) >> kPlayerIdShift; }

int32_t LevelX(uint16_t px) { return std::clamp<int32_t>(px, 0, std::max(level_state.level_max_px_x, 0)); }
int32_t LevelY(uint16_t px) { return std::clamp<int32_t>(px, 0, std::max(level_state.level_max_px_y, 0)); }
int32_t Fixed(int32_t px) { return static_cast<int32_t>(static_cast<uint32_t>(px) << 16); }

uint8_t EnergyBits(int32_t energy) {
    return static_cast<uint8_t>(energy > 0 ? (energy & kEnergyMask) << kChangeShift : 0);
}

bool IsGemType(int type) {
    using namespace object_type;
    switch (type) {
    case TIMED_GEM: case RED_GEM: case GREEN_GEM: case BLUE_GEM: case PURPLE_GEM: case RED_GEM_2: case GREEN_GEM_2:
    case BLUE_GEM_2: return true;
    default: return false;
    }
}
// What picking the gem up adds to a treasure hunter's count (PlayerTouchesObject).
int32_t GemValue(const GameObject& o) {
    if (!IsGemType(o.type)) return 0;
    return o.aux1 >= 0 && o.aux1 < static_cast<int32_t>(std::size(kGemWorth)) ? kGemWorth[o.aux1] : kGemWorth[0];
}

void StartKillAnim(GameObject& o) {
    o.frame_index = 0;
    o.proc = Behaviour::KillAnimBehaviour;
}

// --- Shared by both sides ---------------------------------------------------------------------

// Changes the object the record names by network id; false, so nothing is
// relayed, when it is not here.
template <class Change>
bool ChangeNamedObject(const uint8_t* r, Change change) {
    const int slot = FindObject(ObjectIdAt(r));
    if (!slot) return false;
    change(slot);
    return true;
}

void StompObject(int slot) {
    objects[slot].state = STATE_KILL;
    objects[slot].energy = -1;
}

void UnfreezeObject(int slot) {
    ShatterFrozenObject(slot, 1);
    objects[slot].hit_flash = kUnfreezeFlash;
    objects[slot].state = STATE_EXPLODE;
}

void ExplodeObject(int slot) { objects[slot].state = STATE_EXPLODE; }

// A shot of a player who is not played here, as actADDBULLET describes it.
void FireRemoteShot(const uint8_t* r, int32_t n, int32_t id_base) {
    Player& p = players[n];
    if (p.local != 0) return;
    const uint8_t bits = r[3];
    const int32_t weapon = bits & kShotWeaponMask;
    int32_t powered = 0;
    p.fire_pose = (bits & kShotUp) ? kFiringUp : 0;
    p.direction = (bits & kShotRight) ? 1 : -1;
    if (weapon < kPoweredWeapons) {
        powered = bits >> kShotPoweredShift;
        p.weapon = weapon;
        p.powered[weapon] = static_cast<uint8_t>(powered);
    } else {
        p.weapon = 0;
    }
    const int32_t id = static_cast<uint16_t>(id_base + kPlayerIdStep * n + (GetU16(r + 1) & kOwnIdMask));
    FireWeapon(Fixed(LevelX(GetU16(r + 4))), Fixed(LevelY(GetU16(r + 6))), n, id, weapon, powered);
}

// The seeking shot's new target.
void ChangeTarget(int slot, const uint8_t* r, bool set_procedure) {
    GameObject& o = objects[slot];
    const uint16_t target = GetU16(r + 3);
    if (target >= CREATOR_PLAYER) {
        o.aux1 = CREATOR_PLAYER + PlayerOfWireId(target);
        if (set_procedure) o.aux2 = 0;
    } else if (const int t = FindObject(target)) {
        o.aux1 = t;
        if (set_procedure) o.aux2 = static_cast<int32_t>(objects[t].proc);
    }
}

// The player the copter's aux1 names as its holder, or -1.
int32_t RecordedHolder(const GameObject& o) {
    const Player* p = PlayerFromId(o.aux1);
    return p ? static_cast<int32_t>(p - players) : -1;
}

// A release lets go of the holder this machine recorded; the record itself
// names nobody (the sender cleared its holder before sending).
void ApplyCopterState(int slot, uint8_t bits) {
    GameObject& o = objects[slot];
    const int32_t holder = bits & kPlayerMask;
    const bool held = (bits & kCopterHeld) != 0;
    switch ((bits >> kChangeShift) & kChangeMask) {
    case 0:
        if (const int32_t h = RecordedHolder(o); h >= 0 && players[h].carrier == slot + 1) players[h].carrier = 0;
        o.aux1 = 0;
        o.state = STATE_DONE;
        break;
    case 1: o.state = STATE_KILL; break;
    case 2:
        o.state = STATE_HELD;
        if (held) {
            players[holder].carrier = slot + 1;
            o.aux1 = CREATOR_PLAYER + holder;
        }
        break;
    default: break;
    }
}

// --- Server: a client's actions -----------------------------------------------------------------

ActionOutcome ServerObjectCollision(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = r[3] & kPlayerMask;
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    const int32_t mode = kTouchModes[(r[3] >> kChangeShift) & kChangeMask];
    return ClientChangesObject(r, from, [n, mode](int slot) { PlayerTouchesObject(slot, n, mode); });
}

// A shot starts at the shooter's gun: within kGunReach of the way he took
// as the server took his states.
ActionOutcome ServerAddBullet(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = (GetU16(r + 1) >> kPlayerIdShift) & kPlayerMask;
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    const int32_t x = GetU16(r + 4), y = GetU16(r + 6);
    if (!PathPassesBox(n, x - kGunReach, y - kGunReach, x + kGunReach, y + kGunReach, from.now_ms, from.moment)) {
        if (net_actions_refused < kRefusalsLogged) {
            int64_t px = 0, py = 0;
            PositionAsServerSees(n, &px, &py);
            char moment[256];
            DescribeMoment(n, from.moment, from.now_ms, moment, sizeof moment);
            f_log_msg("Server: shot of player %d from %d,%d, the player at %lld,%lld (%s), %u ms into the level; %s",
                      n, x, y, static_cast<long long>(px >> 16), static_cast<long long>(py >> 16),
                      ReportedPositionTaken(n) ? "state taken" : "no state taken yet",
                      MsSinceClientStartedLevel(client, from.now_ms), moment);
        }
        return Refuse(RefusalRule::shot_start);
    }
    ShotBudget& b = shot_budgets[client];
    if (b.credit[n] < 1) return Refuse(RefusalRule::shot_count);
    --b.credit[n];
    // FireWeapon queues the shot for the other clients itself.
    FireRemoteShot(r, n, kServerShotIds);
    return kApplied;
}

ActionOutcome ServerChangeCharacter(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = r[1] & kPlayerMask;
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    players[n].form = kActionCharacterSets[(r[1] >> kChangeShift) & kChangeMask];
    return kApplied;
}

// Only a player in the game whom the client's player can have landed on.
ActionOutcome ServerPlayerStomp(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t victim = r[1] & kPlayerMask, stomper = r[2];
    if (!OwnedBy(stomper, client) || !InUse(victim) || victim == stomper) return Refuse(RefusalRule::other_player);
    // From the way the stomper took in the last 2 s: a stomp resent after a
    // loss can arrive after he was killed and his state from a start taken.
    // Not from a start he may be at unheard: that reaches too many players.
    int64_t vx = 0, vy = 0;
    PositionAsServerSees(victim, &vx, &vy);
    if (!CameWithin(stomper, vx, vy, kStompReach, kStompReach, from.now_ms, from.moment))
        return Refuse(RefusalRule::stomp_reach);
    // A dying victim is not hurt, and his energy of 0 relayed could reach his
    // client after it put him at a start.
    if (players[victim].energy <= 0) return kApplied;
    HurtPlayer(victim, CREATOR_PLAYER + stomper);
    r[1] = static_cast<uint8_t>(victim | EnergyBits(players[victim].energy));
    return kRelayed;
}

ActionOutcome ServerObjectKill(uint8_t* r, const ActionFrom& from) { return ClientChangesObject(r, from, RemoveObject); }

ActionOutcome ServerObjectStomp(uint8_t* r, const ActionFrom& from) { return ClientChangesObject(r, from, StompObject); }

ActionOutcome ServerObjectUnfreeze(uint8_t* r, const ActionFrom& from) { return ClientChangesObject(r, from, UnfreezeObject); }

ActionOutcome ServerObjectUnfreezeKill(uint8_t* r, const ActionFrom& from) {
    return ClientChangesObject(r, from, [](int slot) {
        ShatterFrozenObject(slot, 1);
        objects[slot].state = STATE_KILL;
    });
}

ActionOutcome ServerObjectPickup(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = r[3];
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    const int slot = FindObjectFor(ObjectIdAt(r), from);
    if (!slot) return kApplied;
    if (!NearClientPlayer(slot, from)) return NotTheClientsObject(ObjectIdAt(r), slot, from);
    // Refused here (taken already, not collectable yet): nobody else takes it either.
    if (PlayerTouchesObject(slot, n, 0) == 0) return kApplied;
    StartKillAnim(objects[slot]);
    return kRelayed;
}

// Where a gem lies and was put, in whole pixels, and its frame's box
// around its position.
struct GemPlace {
    int32_t x, y, origin_x, origin_y;
    int32_t left, top, width, height;  // the frame, from the position
};
GemPlace PlaceOf(const GameObject& o) {
    GemPlace g = {o.x >> 16, o.y >> 16, o.origin_x >> 16, o.origin_y >> 16, -8, -8, 16, 16};
    int32_t left = 0, top = 0;
    // No frame here: a gem's 16 px around its position.
    if (SpriteBox(SpriteView(o), &left, &top, &g.width, &g.height)) {
        g.left = left - g.x;
        g.top = top - g.y;
    }
    return g;
}

// Whether the player's figure met the gem's frame, as the game's contact
// test overlaps them, somewhere on the way the player took: the gem lying
// where it lies here, where it was put, or between, with the slack.
bool Touches(int32_t n, const GemPlace& g, const ActionFrom& from) {
    const int32_t left = std::min(g.x, g.origin_x) + g.left, right = std::max(g.x, g.origin_x) + g.left + g.width;
    const int32_t top = std::min(g.y, g.origin_y) + g.top, bottom = std::max(g.y, g.origin_y) + g.top + g.height;
    return PathPassesBox(n, left - kFigureHalfWidth - kTouchSlack, top - kFigureBelow - kTouchSlack,
                         right + kFigureHalfWidth + kTouchSlack, bottom + kFigureAbove + kTouchSlack, from.now_ms,
                         from.moment);
}

bool Touches(int32_t n, int slot, const ActionFrom& from) { return Touches(n, PlaceOf(objects[slot]), from); }

bool IsLyingGem(int slot) {
    const GameObject& o = objects[slot];
    return o.proc != Behaviour::None && o.proc != Behaviour::KillAnimBehaviour && IsGemType(o.type);
}

// The nearest gem still lying here that the player touches, or 0.
int NearestTouchedGem(int32_t n, const ActionFrom& from) {
    int best = 0;
    int64_t best_distance = 0;
    int64_t x = 0, y = 0;
    PositionAsServerSees(n, &x, &y);
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; s < end; ++s) {
        if (!IsLyingGem(s) || !Touches(n, s, from)) continue;
        const int64_t d = std::abs(int64_t{objects[s].x} - x) + std::abs(int64_t{objects[s].y} - y);
        if (!best || d < best_distance) {
            best = s;
            best_distance = d;
        }
    }
    return best;
}

// The live gem with the network id that the player touches (lying, or taken
// here a moment ago), else 0; *elsewhere tells whether a gem of that id lies
// here out of his reach.
int TouchedGemWithId(uint16_t id, int32_t n, const ActionFrom& from, bool* elsewhere) {
    *elsewhere = false;
    if (!objects || !object_net_ids) return 0;
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; s < end; ++s) {
        if (object_net_ids[s] != id || objects[s].proc == Behaviour::None || !IsGemType(objects[s].type)) continue;
        if (Touches(n, s, from)) return s;
        *elsewhere = true;
    }
    return 0;
}

// Gems taken here lately, with the players they counted for. Two machines
// can see their players take the same gem before either hears of the other's
// pickup: such a gem counts once for each of them. So does a gem taken here
// before a client started the level: what it was sent of the pickup came
// while it loaded the level, and the object states cannot tell it (the slot
// holds another object by then). And one taken here whose record telling a
// client of it that client had not acknowledged by the moment of its pickup
// (when the state that moment names arrived): on a lossy link that record
// can take seconds to arrive, and the gem lay on that copy all the while;
// an honest copy that heard of it took the gem away before it could pick
// it up, and acknowledged it with the next datagram.
constexpr uint32_t kTakenGemMs = 2000;
constexpr int kTakenGems = 256;
struct TakenGem {
    bool used;
    uint16_t id;
    GemPlace place;
    int32_t value;
    uint32_t time;
    uint32_t counted;  // a bit per player
    uint32_t told_to;  // a bit per client sent the record telling of it (in its channel of this level)
    uint16_t told[NET_CLIENT_RECORDS];  // that record's number there
    uint32_t acked_to;  // a bit per client that acknowledged it
    uint32_t acked_ms[NET_CLIENT_RECORDS];  // when
};
TakenGem taken_gems[kTakenGems];
int taken_gem_next = 0;
// When each client started the level the server plays (its first request
// for the object states), while it plays it.
struct LevelStart {
    bool known;
    uint32_t time;
};
LevelStart level_starts[NET_CLIENT_RECORDS];

TakenGem* RecentlyTaken(uint16_t id, uint32_t now) {
    for (TakenGem& g : taken_gems)
        if (g.used && g.id == id && now - g.time <= kTakenGemMs) return &g;
    return nullptr;
}

// Whether the client had not acknowledged the record that tells it the gem
// was taken when the state at its pickup's moment arrived (moment_ms).
bool NotHeardOf(const TakenGem& g, int32_t client, uint32_t moment_ms) {
    return (g.told_to >> client & 1u) && !((g.acked_to >> client & 1u) && MsSince(moment_ms, g.acked_ms[client]) >= 0);
}

// The gem of the id taken lately, or before the client started the level,
// or whose record telling of it the client had not acknowledged by moment_ms.
TakenGem* TakenUnheardBy(uint16_t id, uint32_t now, int32_t client, uint32_t moment_ms) {
    if (TakenGem* g = RecentlyTaken(id, now)) return g;
    if (client < 0 || client >= NET_CLIENT_RECORDS) return nullptr;
    TakenGem* newest = nullptr;
    for (TakenGem& g : taken_gems)
        if (g.used && g.id == id &&
            ((level_starts[client].known && MsSince(level_starts[client].time, g.time) >= 0) ||
             NotHeardOf(g, client, moment_ms)) &&
            (!newest || MsSince(g.time, newest->time) > 0))
            newest = &g;
    return newest;
}

TakenGem& NoteTaken(int slot, uint32_t now) {
    const uint16_t id = object_net_ids ? object_net_ids[slot] : 0;
    if (TakenGem* g = RecentlyTaken(id, now)) return *g;
    TakenGem& g = taken_gems[taken_gem_next];
    taken_gem_next = (taken_gem_next + 1) % kTakenGems;
    g = {true, id, PlaceOf(objects[slot]), GemValue(objects[slot]), now, 0, 0, {}, 0, {}};
    return g;
}

// The gems each player may still pick up: kGemBurst at most, kGemsPerSecond
// more each second.
struct GemRate {
    int64_t milli_gems;  // thousandths of a gem
    uint32_t time;
    bool started;
};
GemRate gem_rates[kMaxPlayers];

bool GemRateAllows(int32_t n, uint32_t now) {
    GemRate& g = gem_rates[n];
    constexpr int64_t kMilli = 1000;
    constexpr int64_t kFull = int64_t{kGemBurst} * kMilli;
    if (!g.started) g = {kFull, now, true};
    const int64_t elapsed = std::max<int32_t>(static_cast<int32_t>(now - g.time), 0);
    g.milli_gems = std::min(kFull, g.milli_gems + elapsed * kGemsPerSecond);
    g.time = now;
    if (g.milli_gems < kMilli) return false;
    g.milli_gems -= kMilli;
    return true;
}

// For the log: a pickup of a gem the player touched nowhere, where the gems
// of its id lie or lay, and where the server had him at the pickup's moment.
void LogUntouchedGem(uint16_t id, int32_t n, const ActionFrom& from, bool elsewhere) {
    char lies[96] = "none here", moment[256];
    const int end = objects && object_net_ids ? std::min(object_high_water, object_capacity) : 0;
    for (int s = 1; s < end; ++s)
        if (object_net_ids[s] == id && objects[s].proc != Behaviour::None && IsGemType(objects[s].type)) {
            const GemPlace g = PlaceOf(objects[s]);
            std::snprintf(lies, sizeof lies, "%s at %d,%d (put at %d,%d)",
                          objects[s].proc == Behaviour::KillAnimBehaviour ? "taken" : "lying", g.x, g.y, g.origin_x,
                          g.origin_y);
            break;
        }
    const TakenGem* taken = TakenUnheardBy(id, from.now_ms, from.client, MomentArrivalMs(n, from.moment, from.now_ms));
    DescribeMoment(n, from.moment, from.now_ms, moment, sizeof moment);
    f_log_msg("Server: gem %04X of player %d untouched: %s%s; taken here %s; %s", id, n, lies,
              elsewhere ? " out of reach" : "", taken ? "lately" : "not lately", moment);
}

// A pickup raises the count only by a gem the player touches, and each gem
// once for each player: the gem the record names when it lies here (it is
// then taken) or was taken here within the last two seconds; else, when the
// id is one each machine numbers for itself (the gems other objects spawn
// carry such ids, which may name anything here), the nearest gem lying where
// the player touches it, which is taken. Touching is judged from the way the
// player took as the server took his states. The count goes no higher than
// that gem's worth, and no player picks up more than kGemsPerSecond gems a
// second (after a burst of kGemBurst); anything else is refused.
ActionOutcome ServerObjectPickupGem(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = r[3];
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    const uint32_t now = from.now_ms;
    const uint16_t id = ObjectIdAt(r);
    bool elsewhere = false;
    const int slot = TouchedGemWithId(id, n, from, &elsewhere);
    TakenGem* gem = nullptr;
    int take = 0;
    if (slot) {
        gem = &NoteTaken(slot, now);
        take = objects[slot].proc == Behaviour::KillAnimBehaviour ? 0 : slot;
    } else if (TakenGem* taken = TakenUnheardBy(id, now, client, MomentArrivalMs(n, from.moment, now));
               taken && Touches(n, taken->place, from)) {
        gem = taken;
    } else if (IdOfEachMachine(id)) {
        if ((take = NearestTouchedGem(n, from)) != 0) gem = &NoteTaken(take, now);
    }
    if (!gem) {
        if (net_actions_refused < kRefusalsLogged) LogUntouchedGem(id, n, from, elsewhere);
        return Refuse(RefusalRule::gem_untouched);
    }
    if (gem->counted & (1u << n)) return Refuse(RefusalRule::gem_counted);
    if (!GemRateAllows(n, now)) return Refuse(RefusalRule::gem_rate);
    if (take) StartKillAnim(objects[take]);
    gem->counted |= 1u << n;
    Player& p = players[n];
    const int64_t most = int64_t{p.pickup_counts[kTreasure]} + gem->value;
    if (r[4] <= most) p.pickup_counts[kTreasure] = r[4];
    else p.pickup_counts[kTreasure] = static_cast<int32_t>(std::clamp<int64_t>(most, 0, kMostTreasure));
    r[4] = static_cast<uint8_t>(std::clamp(p.pickup_counts[kTreasure], 0, kMostTreasure));
    return kRelayed;
}

ActionOutcome ServerObjectExplode(uint8_t* r, const ActionFrom& from) { return ClientChangesObject(r, from, ExplodeObject); }

ActionOutcome ServerObjectHitExplode(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = r[3];
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    return ClientChangesObject(r, from, [n](int slot) {
        HurtPlayer(n, slot);
        ExplodeObject(slot);
    });
}

// Only a seeking shot takes a target from a client (the same field is a
// gem's worth and a copter's holder on other objects): one its player fired,
// or one within reach of its players, whose machine then aims it too. A
// player target must be in the game.
ActionOutcome ServerChangeTarget(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const uint16_t id = ObjectIdAt(r);
    const auto fired_by_client = [client](int s) {
        return objects[s].proc == Behaviour::SeekerShotBehaviour && OwnedBy(objects[s].creator - CREATOR_PLAYER, client);
    };
    // The shot one of the client's players fired, else the object within reach.
    int slot = 0;
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; objects && object_net_ids && s < end && !slot; ++s)
        if (object_net_ids[s] == id && fired_by_client(s)) slot = s;
    if (!slot) slot = FindObjectFor(id, from);
    if (!slot) return kApplied;
    if (objects[slot].proc != Behaviour::SeekerShotBehaviour ||
        (!fired_by_client(slot) && !NearClientPlayer(slot, from)))
        return NotTheClientsObject(id, slot, from);
    const uint16_t target = GetU16(r + 3);
    if (target >= CREATOR_PLAYER && !InUse(PlayerOfWireId(target))) return Refuse(RefusalRule::target_player);
    ChangeTarget(slot, r, false);
    return kRelayed;
}

ActionOutcome ServerCopterState(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const uint8_t bits = r[3];
    if ((bits & kCopterHeld) && !OwnedBy(bits & kPlayerMask, client)) return Refuse(RefusalRule::other_player);
    const int slot = FindObject(ObjectIdAt(r));
    if (!slot) return kApplied;
    // Only the client whose player hangs from it (or anybody, when nobody
    // does) may let the copter go.
    if (((bits >> kChangeShift) & kChangeMask) == 0) {
        const int32_t h = RecordedHolder(objects[slot]);
        if (h >= 0 && players[h].client != client) return Refuse(RefusalRule::copter_holder);
    }
    ApplyCopterState(slot, bits);
    return kApplied;
}

ActionOutcome ServerTreasureFinish(uint8_t* r, const ActionFrom& from) {
    const int32_t client = from.client;
    const int32_t n = r[1] & kPlayerMask;
    if (!OwnedBy(n, client)) return Refuse(RefusalRule::other_player);
    if (r[2] <= players[n].pickup_counts[kTreasure]) players[n].pickup_counts[kTreasure] = r[2];
    return kApplied;
}

// --- Client: the server's actions -----------------------------------------------------------------

// PELL2_TRACE_RESPAWNS logs each record of the server's that leaves one of
// this machine's players without energy.
void TraceEnergyRecord(const char* what, int32_t victim, int32_t before) {
    static const bool on = std::getenv("PELL2_TRACE_RESPAWNS") != nullptr;
    const Player& p = players[victim];
    if (on && p.local && p.energy <= 0)
        f_log_msg("trace: %s record leaves player %d at %d,%d with energy %d (was %d), %u ms", what, victim,
                  p.x >> 16, p.y >> 16, p.energy, before, f_ms_since_start());
}

void ClientObjectCollision(const uint8_t* r) {
    if (const int slot = FindObject(ObjectIdAt(r))) PlayerTouchesObject(slot, r[3] & kPlayerMask, kTouchModes[(r[3] >> kChangeShift) & kChangeMask]);
}

void ClientAddBullet(const uint8_t* r) {
    FireRemoteShot(r, (GetU16(r + 1) >> kPlayerIdShift) & kPlayerMask, kClientShotIds);
}

void ClientChangeCharacter(const uint8_t* r) {
    players[r[1] & kPlayerMask].form = kActionCharacterSets[(r[1] >> kChangeShift) & kChangeMask];
}

void ClientPlayerFreeze(const uint8_t* r) {
    if (r[1] < kMaxPlayers) players[r[1]].freeze = r[2];
}

void ClientPlayerFreezeExplode(const uint8_t* r) {
    if (const int slot = FindObject(ObjectIdAt(r))) objects[slot].state = STATE_EXPLODE;
    if (r[3] < kMaxPlayers) players[r[3]].freeze = r[4];
}

void ClientPlayerHit(const uint8_t* r) {
    const uint16_t from = ObjectIdAt(r);
    int attacking = 0;
    int32_t attacker;
    if (from < CREATOR_PLAYER) {
        attacking = FindObject(from);
        attacker = attacking;
    } else {
        attacker = CREATOR_PLAYER + PlayerOfWireId(from);
    }
    const int32_t victim = r[3] & kPlayerMask;
    Player& p = players[victim];
    if (r[4] & 2) p.freeze = 0;
    const int32_t before = p.energy;
    HurtPlayer(victim, attacker);
    p.energy = static_cast<int8_t>(r[3] >> kChangeShift);
    TraceEnergyRecord("hit", victim, before);
    if (attacking && (r[4] & 1)) objects[attacking].state = STATE_EXPLODE;
}

void ClientPlayerHitShield(const uint8_t* r) {
    Player& p = players[r[1] & kPlayerMask];
    if (p.shield_ticks <= 0) return;
    p.shield_ticks -= kShieldHitCost;
    p.invulnerable = p.blink = kProtectTicks;
    p.idle_ticks = 0;
    if (p.shield_ticks < 1) {
        PlaySoundAt(p.x, p.y, sound_id::COMMON_SHLDOF3, 0, 0);
        p.shield_ticks = -1;
    }
}

// A victim outside the players (kNoVictim) leaves only the killer's count.
void ClientPlayerKill(const uint8_t* r) {
    const int32_t victim = r[1], killer = r[3];
    if (victim < kMaxPlayers) players[victim].mode_score = static_cast<int8_t>(r[2]);
    if (killer < kMaxPlayers) players[killer].mode_score = static_cast<int8_t>(r[4]);
    if (victim < kMaxPlayers) {
        Player& p = players[victim];
        const int32_t before = p.energy;
        p.energy = 0;
        TraceEnergyRecord("kill", victim, before);
        p.respawn_wait = kRespawnTicks;
        p.idle_ticks = 0;
        if (killer >= kMaxPlayers) HurtPlayer(victim, CREATOR_PLAYER + victim);
    }
    ConsoleAddKillMessage(killer < kMaxPlayers ? killer : -1, victim);
}

void ClientPlayerStomp(const uint8_t* r) {
    const int32_t victim = r[1] & kPlayerMask, stomper = r[2];
    if (!InUse(stomper)) return;
    const int32_t before = players[victim].energy;
    HurtPlayer(victim, CREATOR_PLAYER + stomper);
    players[victim].energy = static_cast<int8_t>(r[1] >> kChangeShift);
    TraceEnergyRecord("stomp", victim, before);
}

void ClientObjectKill(const uint8_t* r) { ChangeNamedObject(r, RemoveObject); }

void ClientObjectStomp(const uint8_t* r) { ChangeNamedObject(r, StompObject); }

void ClientObjectUnfreeze(const uint8_t* r) { ChangeNamedObject(r, UnfreezeObject); }

void ClientObjectUnfreezeKill(const uint8_t* r) {
    if (const int slot = FindObject(ObjectIdAt(r))) {
        ShatterFrozenObject(slot, 1);
        RemoveObject(slot);
    }
}

void ClientObjectPickup(const uint8_t* r) {
    if (!InUse(r[3])) return;
    if (const int slot = FindObject(ObjectIdAt(r))) StartKillAnim(objects[slot]);
}

void ClientObjectPickupGem(const uint8_t* r) {
    if (!InUse(r[3])) return;
    if (const int slot = FindObject(ObjectIdAt(r))) StartKillAnim(objects[slot]);
    players[r[3]].pickup_counts[kTreasure] = r[4];
}

void ClientObjectExplode(const uint8_t* r) { ChangeNamedObject(r, ExplodeObject); }

void ClientObjectHitExplode(const uint8_t* r) {
    if (!InUse(r[3])) return;
    if (const int slot = FindObject(ObjectIdAt(r))) {
        HurtPlayer(r[3], slot);
        ExplodeObject(slot);
    }
}

void ClientChangeTarget(const uint8_t* r) {
    if (const int slot = FindObject(ObjectIdAt(r))) ChangeTarget(slot, r, true);
}

void ClientTriggerGenerator(const uint8_t* r) {
    if (const int slot = FindObject(ObjectIdAt(r))) objects[slot].aux6 |= r[3];
}

void ClientPlayerAddTreasure(const uint8_t* r) {
    const uint32_t word = GetU32(r + 1);
    const auto nibble = [](uint32_t v) { return static_cast<int32_t>(v & 7) - static_cast<int32_t>(v & 8); };
    DropTreasureGemsFromAction(static_cast<int32_t>(word & kPlayerMask), (word >> kTreasureSeedShift) & kTreasureSeedMask,
                               (word >> kTreasureIdShift) & kOwnIdMask,
                               static_cast<int32_t>((word >> kTreasureCountShift) & kPlayerMask), LevelX(GetU16(r + 5)), LevelY(GetU16(r + 7)),
                               nibble(r[9]), nibble(r[9] >> 4));
}

void ClientObjectAddTreasure(const uint8_t* r) {
    const int crate = FindObject(ObjectIdAt(r));
    if (!crate) return;
    const uint16_t owner = GetU16(r + 3), ids = GetU16(r + 5);
    const int32_t player = owner & kPlayerMask;
    uint32_t id = ids & kOwnIdMask;
    const int32_t count = (ids >> kPlayerIdShift) & kPlayerMask;
    const int32_t x = Fixed(LevelX(GetU16(r + 7))), y = Fixed(LevelY(GetU16(r + 9)));
    SeedRandom(owner >> kTreasureSeedShift);
    PlaySoundAt(x, y, sound_id::COMMON_GEMSMSH1, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw();
        const int gem = SpawnObject(WrapAdd(x, (static_cast<int32_t>(r2 & kRandomMask) - kRandomHalf) * 16),
                                    WrapSub(y, static_cast<int32_t>(r1 & kRandomMask) * 16), kCrateGemType,
                                    CREATOR_PLAYER + player);
        if (!gem) continue;
        GameObject& g = objects[gem];
        g.speed_x = (static_cast<int32_t>(RandomDraw() & kRandomMask) - kRandomHalf) * 32;
        g.speed_y = -static_cast<int32_t>(RandomDraw() & kRandomMask) * 16;
        g.aux3 = kCrateGemWait;
        g.kind = CLASS_PICKUP_NOT_YET;
        if (game_mode == kTreasureHuntMode) g.proc = Behaviour::EjectedPickupBehaviour;
        if (object_net_ids) object_net_ids[gem] = static_cast<uint16_t>(CREATOR_PLAYER + kPlayerIdStep * player + (id & kOwnIdMask));
        ++id;
    }
    objects[crate].state = STATE_DONE;
}

void ClientCopterState(const uint8_t* r) {
    const int slot = FindObject(ObjectIdAt(r));
    if (!slot) return;
    ApplyCopterState(slot, r[3]);
    if (!(r[3] & kCopterHeld)) objects[slot].aux1 = 0;
}

bool IsFlag(int32_t slot) {
    const GameObject* o = ObjectFromSlot(slot);
    return o && o->proc == Behaviour::FlagBaseBehaviour;
}

void AddCarrierLine(const Player& carrier) {
    // The name came from a peer: at most the record's bytes.
    char name[sizeof carrier.name + 1] = {};
    std::copy(carrier.name, carrier.name + sizeof carrier.name, name);
    const FormatArg args[] = {name};
    char line[128];
    FormatLanguageText(line, sizeof line, kTakenText, args, 1);
    ConsoleAddLine(line);
}

void ClientCaptureTheFlag(const uint8_t* r) {
    if (!IsFlag(flag_slot[0]) || !IsFlag(flag_slot[1])) return;
    for (int t = 0; t < 2; ++t) {
        const int32_t score = static_cast<int8_t>(r[3 + t]);
        if (score == team_score[t]) continue;
        team_score[t] = score;
        if (team_scores_seen) {
            char line[128];
            FormatLanguageText(line, sizeof line, kScoreText + t, nullptr, 0);
            ConsoleAddLine(line);
        }
    }
    team_scores_seen = 1;
    if (team_score[0] >= level_state.score_limit)
        for (Player& p : players)
            if (p.active && p.local && p.finished_ticks == 0) p.finished_ticks = 1;
    for (int f = 0; f < 2; ++f) {
        const int32_t slot = flag_slot[f];
        GameObject& flag = objects[slot];
        for (Player& p : players)
            if (p.carried_flag == slot) p.carried_flag = 0;
        const uint8_t carrier = r[1 + f];
        if ((carrier >> kChangeShift) == kFlagCarried) {
            const int32_t n = carrier & kPlayerMask;
            flag.state = STATE_STILL;
            players[n].carried_flag = slot;
            if (flag.aux1 != CREATOR_PLAYER + n) {
                flag.aux1 = CREATOR_PLAYER + n;
                AddCarrierLine(players[n]);
            }
        } else {
            flag.state = STATE_REST;
            flag.x = flag.origin_x;
            flag.y = WrapAdd(flag.origin_y, kFlagRestDrop);
            flag.aux1 = 0;
        }
    }
}

// A gem still flying fast keeps its own course on that axis.
// The server's count of a player's treasure (SendTreasureCountsTo).
// The server's count of a player's treasure. A copy's own player's count
// lower than its own stays while a record of this copy is unacknowledged (a
// pickup in flight, which the next standing counts), unless the server took
// back a pickup it refused.
void ClientTreasureCount(const uint8_t* r) {
    const int32_t n = r[1] & kPlayerMask;
    if (!InUse(n)) return;
    Player& p = players[n];
    if (p.local && r[2] < p.pickup_counts[kTreasure] && !(r[0] & kTakenBack) &&
        RecordsFrom(client_action_channel.oldest, client_action_channel.next) > 0)
        return;
    p.pickup_counts[kTreasure] = r[2];
}

void ClientDiamondUpdate(const uint8_t* r) {
    const uint16_t id = ObjectIdAt(r);
    const int32_t x = Fixed(LevelX(GetU16(r + 3))), y = Fixed(LevelY(GetU16(r + 5)));
    const int slot = FindObject(id);
    if (slot && (r[0] & kGemLiesAgain) && IsGemType(objects[slot].type) &&
        objects[slot].proc == Behaviour::KillAnimBehaviour) {
        // The server refused this copy's pickup: the gem lies on where it lies there.
        GameObject& g = objects[slot];
        g.proc = Behaviour::EjectedPickupBehaviour;
        g.kind = CLASS_PICKUP_NOT_YET;
        g.x = x;
        g.y = y;
        g.speed_x = g.speed_y = 0;
        return;
    }
    if (slot) {
        GameObject& g = objects[slot];
        if (g.proc == Behaviour::EjectedPickupBehaviour || g.proc == Behaviour::KillAnimBehaviour) {
            if (std::abs(int64_t{g.speed_x}) < kFastGem) g.x = x;
            if (std::abs(int64_t{g.speed_y}) < kFastGem) g.y = y;
            return;
        }
    }
    const int gem = SpawnObject(x, y, kGemType, CREATOR_PLAYER);
    if (!gem) return;
    objects[gem].kind = CLASS_PICKUP_NOT_YET;
    objects[gem].proc = Behaviour::EjectedPickupBehaviour;
    if (object_net_ids) object_net_ids[gem] = id;
}

constexpr ServerActionHandler kServerHandlers[actLAST] = {
    nullptr,                 // actNONE
    ServerObjectCollision,   // actOBJECTCOLLISION
    nullptr, nullptr, nullptr, nullptr, nullptr,
    ServerAddBullet,         // actADDBULLET
    nullptr,                 // actUPDATEENERGY
    ServerChangeCharacter,   // actCHANGECHARACTER
    nullptr, nullptr, nullptr, nullptr, nullptr,  // 10..14: the server decides these itself
    ServerPlayerStomp,       // actPLAYERSTOMP
    nullptr,                 // actOBJECTADD
    ServerObjectKill,        // actOBJECTKILL
    ServerObjectStomp,       // actOBJECTSTOMP
    ServerObjectUnfreeze,    // actOBJECTUNFREEZE
    ServerObjectUnfreezeKill,// actOBJECTUNFREEZEKILL
    ServerObjectPickup,      // actOBJECTPICKUP
    ServerObjectPickupGem,   // actOBJECTPICKUPGEM
    ServerObjectExplode,     // actOBJECTEXPLODE
    ServerObjectHitExplode,  // actOBJECTHITEXPLODE
    ServerChangeTarget,      // actCHANGETARGET
    nullptr, nullptr, nullptr,  // 26..28: the server's own
    ServerCopterState,       // actCOPTERSTATE
    nullptr,                 // actCAPTURETHEFLAG
    ServerTreasureFinish,    // actTREASUREFINISH
    nullptr,                 // actDIAMONDUPDATE: the server stops reading before it
    nullptr,                 // actMOMENT: taken by the reader (net/net_actions.cpp)
};

constexpr ClientActionHandler kClientHandlers[actLAST] = {
    nullptr,                    // actNONE
    ClientObjectCollision,      // actOBJECTCOLLISION
    nullptr, nullptr, nullptr, nullptr, nullptr,
    ClientAddBullet,            // actADDBULLET
    nullptr,                    // actUPDATEENERGY
    ClientChangeCharacter,      // actCHANGECHARACTER
    ClientPlayerFreeze,         // actPLAYERFREEZE
    ClientPlayerFreezeExplode,  // actPLAYERFREEZEEXPLODE
    ClientPlayerHit,            // actPLAYERHIT
    ClientPlayerHitShield,      // actPLAYERHITSHIELD
    ClientPlayerKill,           // actPLAYERKILL
    ClientPlayerStomp,          // actPLAYERSTOMP
    nullptr,                    // actOBJECTADD
    ClientObjectKill,           // actOBJECTKILL
    ClientObjectStomp,          // actOBJECTSTOMP
    ClientObjectUnfreeze,       // actOBJECTUNFREEZE
    ClientObjectUnfreezeKill,   // actOBJECTUNFREEZEKILL
    ClientObjectPickup,         // actOBJECTPICKUP
    ClientObjectPickupGem,      // actOBJECTPICKUPGEM
    ClientObjectExplode,        // actOBJECTEXPLODE
    ClientObjectHitExplode,     // actOBJECTHITEXPLODE
    ClientChangeTarget,         // actCHANGETARGET
    ClientTriggerGenerator,     // actTRIGGERGENERATOR
    ClientPlayerAddTreasure,    // actPLAYERADDTREASUREDIAMONDS
    ClientObjectAddTreasure,    // actOBJECTADDTREASUREDIAMONDS
    ClientCopterState,          // actCOPTERSTATE
    ClientCaptureTheFlag,       // actCAPTURETHEFLAG
    ClientTreasureCount,        // actTREASUREFINISH: the server's count of a player's treasure
    ClientDiamondUpdate,        // actDIAMONDUPDATE
    nullptr,                    // actMOMENT: the client stops at it
};

} // namespace

ServerActionHandler server_action_handlers[actLAST] = {
    kServerHandlers[0],  kServerHandlers[1],  kServerHandlers[2],  kServerHandlers[3],  kServerHandlers[4],
    kServerHandlers[5],  kServerHandlers[6],  kServerHandlers[7],  kServerHandlers[8],  kServerHandlers[9],
    kServerHandlers[10], kServerHandlers[11], kServerHandlers[12], kServerHandlers[13], kServerHandlers[14],
    kServerHandlers[15], kServerHandlers[16], kServerHandlers[17], kServerHandlers[18], kServerHandlers[19],
    kServerHandlers[20], kServerHandlers[21], kServerHandlers[22], kServerHandlers[23], kServerHandlers[24],
    kServerHandlers[25], kServerHandlers[26], kServerHandlers[27], kServerHandlers[28], kServerHandlers[29],
    kServerHandlers[30], kServerHandlers[31], kServerHandlers[32], kServerHandlers[33],
};
ClientActionHandler client_action_handlers[actLAST] = {
    kClientHandlers[0],  kClientHandlers[1],  kClientHandlers[2],  kClientHandlers[3],  kClientHandlers[4],
    kClientHandlers[5],  kClientHandlers[6],  kClientHandlers[7],  kClientHandlers[8],  kClientHandlers[9],
    kClientHandlers[10], kClientHandlers[11], kClientHandlers[12], kClientHandlers[13], kClientHandlers[14],
    kClientHandlers[15], kClientHandlers[16], kClientHandlers[17], kClientHandlers[18], kClientHandlers[19],
    kClientHandlers[20], kClientHandlers[21], kClientHandlers[22], kClientHandlers[23], kClientHandlers[24],
    kClientHandlers[25], kClientHandlers[26], kClientHandlers[27], kClientHandlers[28], kClientHandlers[29],
    kClientHandlers[30], kClientHandlers[31], kClientHandlers[32], kClientHandlers[33],
};
static_assert(actLAST == 34);

void InstallNetActionHandlers() {
    std::copy(std::begin(kServerHandlers), std::end(kServerHandlers), server_action_handlers);
    std::copy(std::begin(kClientHandlers), std::end(kClientHandlers), client_action_handlers);
}

void ResetClientActionBudgets() {
    for (ShotBudget& b : shot_budgets) b = {};
}

void ForgetTakenGems() {
    for (TakenGem& g : taken_gems) g = {};
    taken_gem_next = 0;
    for (GemRate& g : gem_rates) g = {};
    for (LevelStart& l : level_starts) l = {};
}

void NoteClientStartedLevel(int32_t client, uint32_t now) {
    if (client >= 0 && client < NET_CLIENT_RECORDS) level_starts[client] = {true, now};
}

uint32_t MsSinceClientStartedLevel(int32_t client, uint32_t now) {
    if (client < 0 || client >= NET_CLIENT_RECORDS || !level_starts[client].known) return UINT32_MAX;
    return static_cast<uint32_t>(std::max(MsSince(now, level_starts[client].time), 0));
}

void SendTreasureCountsTo(int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return;
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (!InUse(n) || p.client == client || p.pickup_counts[kTreasure] == 0) continue;
        uint8_t* r = ReserveActionForClient(actTREASUREFINISH, client);
        r[1] = static_cast<uint8_t>(n);
        r[2] = static_cast<uint8_t>(std::clamp(p.pickup_counts[kTreasure], 0, kMostTreasure));
    }
}

// A kill record without a victim (255) carries the killer's count alone: a
// client sets it and neither hurts anybody nor writes a kill line
// (ClientPlayerKill). Its own players' too: a client never counts a kill itself.
void SendKillCountsTo(int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return;
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        if (!InUse(n) || players[n].mode_score == 0) continue;
        uint8_t* r = ReserveActionForClient(actPLAYERKILL, client);
        r[1] = kNoVictim;
        r[3] = static_cast<uint8_t>(n);
        r[4] = static_cast<uint8_t>(std::clamp<int32_t>(players[n].mode_score, INT8_MIN, INT8_MAX));
    }
}

namespace {

// What each client was last sent of each player's counts.
struct Standing {
    bool sent[kMaxPlayers];
    int32_t kills[kMaxPlayers], treasure[kMaxPlayers];
    uint32_t last_ms, full_ms;
};
Standing standings[NET_CLIENT_RECORDS];

// Each player's counts at the server's last tick (SendStandings): those of
// the level that ended when the next one starts.
struct EndedCounts {
    bool in_use;
    int32_t kills, treasure;
};
EndedCounts last_tick_counts[kMaxPlayers];

// A player's standing for the client: a kill record without a victim and an
// actTREASUREFINISH, the latter marked final (kTakenBack) when asked.
void QueueStanding(int32_t client, int32_t n, int32_t kills, int32_t treasure_count, bool final) {
    uint8_t* kill = ReserveActionForClient(actPLAYERKILL, client);
    kill[1] = kNoVictim;
    kill[3] = static_cast<uint8_t>(n);
    kill[4] = static_cast<uint8_t>(std::clamp<int32_t>(kills, INT8_MIN, INT8_MAX));
    uint8_t* treasure = ReserveActionForClient(actTREASUREFINISH, client);
    if (final) treasure[0] = static_cast<uint8_t>(actTREASUREFINISH | kTakenBack);
    treasure[1] = static_cast<uint8_t>(n);
    treasure[2] = static_cast<uint8_t>(std::clamp(treasure_count, 0, kMostTreasure));
}

void SendStandingOf(int32_t n, int32_t client) {
    const Player& p = players[n];
    Standing& s = standings[client];
    s.sent[n] = true;
    s.kills[n] = p.mode_score;
    s.treasure[n] = p.pickup_counts[kTreasure];
    QueueStanding(client, n, p.mode_score, p.pickup_counts[kTreasure], false);
}

void SendStandingTo(int32_t client, uint32_t now, bool full) {
    Standing& s = standings[client];
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        if (!InUse(n)) continue;
        const Player& p = players[n];
        const bool changed = !s.sent[n] || s.kills[n] != p.mode_score || s.treasure[n] != p.pickup_counts[kTreasure];
        if (full || changed) SendStandingOf(n, client);
    }
    s.last_ms = now;
    if (full) s.full_ms = now;
}

} // namespace

void SendStandings(uint32_t now) {
    for (int32_t n = 0; n < kMaxPlayers; ++n)
        last_tick_counts[n] = {InUse(n), players[n].mode_score, players[n].pickup_counts[kTreasure]};
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        if (!ClientHasJoined(c)) continue;
        const Standing& s = standings[c];
        if (now - s.full_ms >= kFullStandingMs) SendStandingTo(c, now, true);
        else if (now - s.last_ms >= kStandingMs) SendStandingTo(c, now, false);
    }
}

void SendFullStandings() {
    const uint32_t now = f_ms_since_start();
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (ClientHasJoined(c)) SendStandingTo(c, now, true);
}

void SendFinalStandings() {
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c) {
        if (!ClientHasJoined(c)) continue;
        for (int32_t n = 0; n < kMaxPlayers; ++n) {
            const EndedCounts& e = last_tick_counts[n];
            if (e.in_use) QueueStanding(c, n, e.kills, e.treasure, true);
        }
    }
}

void ForgetStandings() {
    std::memset(last_tick_counts, 0, sizeof last_tick_counts);
    const uint32_t now = f_ms_since_start();
    for (Standing& s : standings) s = {{}, {}, {}, now, now};
}

void TakeBackRefused(const uint8_t* record, int32_t client) {
    if (client < 1 || client >= NET_CLIENT_RECORDS || (record[0] & NET_ACTION_ID_MASK) != actOBJECTPICKUPGEM) return;
    const int32_t n = record[3];
    if (!OwnedBy(n, client)) return;
    uint8_t* treasure = ReserveActionForClient(actTREASUREFINISH, client);
    treasure[0] = static_cast<uint8_t>(actTREASUREFINISH | kTakenBack);
    treasure[1] = static_cast<uint8_t>(n);
    treasure[2] = static_cast<uint8_t>(std::clamp(players[n].pickup_counts[kTreasure], 0, kMostTreasure));
    const int slot = FindObject(ObjectIdAt(record));
    if (!slot || !IsLyingGem(slot)) return;
    uint8_t* gem = ReserveActionForClient(actDIAMONDUPDATE, client);
    gem[0] = static_cast<uint8_t>(actDIAMONDUPDATE | kGemLiesAgain);
    PutU16(gem + 1, ObjectIdAt(record));
    PutU16(gem + 3, static_cast<uint16_t>(objects[slot].x >> 16));
    PutU16(gem + 5, static_cast<uint16_t>(objects[slot].y >> 16));
}

void NoteClientAcknowledged(int32_t client, uint32_t now_ms) {
    if (client < 1 || client >= NET_CLIENT_RECORDS) return;
    const uint32_t bit = 1u << client;
    for (TakenGem& g : taken_gems)
        if (g.used && (g.told_to & bit) && !(g.acked_to & bit) &&
            static_cast<int16_t>(g.told[client] - server_action_channels[client].oldest) < 0) {
            g.acked_to |= bit;
            g.acked_ms[client] = now_ms;
        }
}

void NoteGemPickupSent(const uint8_t* action, int32_t skipped_client, uint32_t now_ms) {
    const int slot = FindObject(ObjectIdAt(action));
    if (!slot || !IsGemType(objects[slot].type) || action[3] >= kMaxPlayers) return;
    TakenGem& g = NoteTaken(slot, now_ms);
    g.counted |= 1u << action[3];
    // The record about to be queued for each client is numbered next there;
    // a client whose level change is held gets it in the next level's channel.
    for (int32_t c = 1; c < NET_CLIENT_RECORDS; ++c)
        if (ClientHasJoined(c) && c != skipped_client && !LevelChangeHeld(c)) {
            g.told[c] = server_action_channels[c].next;
            g.told_to |= 1u << c;
        }
}

void BeginClientActionDatagram(int32_t client) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return;
    ShotBudget& b = shot_budgets[client];
    // A new level restarts the tick count. The client started the level after
    // this server did, so it can have fired no more than a shot a tick since;
    // its first datagram read may bring the shots of many ticks (the ones
    // before it lost, or left unread as they came before its request for the
    // object states).
    if (!b.seen || game_ticks < b.last_tick) {
        b.seen = true;
        const int32_t credit = static_cast<int32_t>(std::clamp<int64_t>(int64_t{game_ticks} + 1, 1, kShotCredit));
        std::fill(std::begin(b.credit), std::end(b.credit), credit);
    } else {
        const int64_t since = int64_t{game_ticks} - b.last_tick;
        for (int32_t& c : b.credit) c = static_cast<int32_t>(std::min<int64_t>(c + since, kShotCredit));
    }
    b.last_tick = game_ticks;
}

void DropTreasureGemsFromAction(int32_t player, uint32_t seed, uint32_t first_id, int32_t count, int32_t x_px,
                                int32_t y_px, int32_t x_factor, int32_t y_factor) {
    if (player < 0 || player >= kMaxPlayers) return;
    Player& p = players[player];
    SeedRandom(seed);
    uint32_t id = first_id;
    for (int32_t i = 0; i < count; ++i) {
        const int slot = SpawnObject(Fixed(x_px), Fixed(y_px), kGemType, CREATOR_PLAYER + player);
        if (!slot) break;
        GameObject& g = objects[slot];
        g.speed_x = WrapMul(WrapMul(static_cast<int32_t>(RandomDraw() & kTreasureSpeedMask), x_factor), 0x1000);
        g.speed_y = WrapSub(WrapMul(y_factor, 0x20000), static_cast<int32_t>((RandomDraw() & kRandomMask) * 16));
        g.kind = CLASS_PICKUP_NOT_YET;
        g.proc = Behaviour::EjectedPickupBehaviour;
        if (object_net_ids) object_net_ids[slot] = static_cast<uint16_t>(CREATOR_PLAYER + kPlayerIdStep * player + (id & kOwnIdMask));
        ++id;
        p.pickup_counts[kTreasure] = WrapSub(p.pickup_counts[kTreasure], 1);
    }
    if (p.pickup_counts[kTreasure] < 0) p.pickup_counts[kTreasure] = 0;
}
