// What the net actions do on receipt. The server takes what a client reports
// of its own players (touches, pickups, stomps, shots) and relays what it
// applied; a client repeats what the server decided. Every field comes from a
// peer: players are checked before use, objects are found by network id, and
// positions are kept inside the level.
#include "net/action_effects.h"

#include <algorithm>
#include <cstdlib>

#include "game/contacts.h"
#include "game/game.h"
#include "game/player.h"
#include "game/weapons.h"
#include "net/frame_work.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "objects/objects.h"
#include "objects/sound_ids.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/language_formats.h"

namespace {

constexpr int kGemType = 63, kCrateGemType = 25;
constexpr int32_t kPlayerIdStep = 0x400;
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

void NoteRefusal(const char* what, int32_t client) {
    if (net_actions_refused <= kRefusalsLogged)
        f_log_msg("Server: refused %s of client %i (%u refused so far)", what, client, net_actions_refused);
}

namespace {

// What the server refuses as something the client cannot have done: counted,
// neither applied nor relayed.
bool Refuse() {
    ++net_actions_refused;
    return false;
}

// Both 16.16 positions within the box of whole pixels around each other.
bool WithinBox(int64_t ax, int64_t ay, int64_t bx, int64_t by, int32_t reach_x, int32_t reach_y) {
    return std::abs(ax - bx) <= int64_t{reach_x} << 16 && std::abs(ay - by) <= int64_t{reach_y} << 16;
}

// The object is within reach of one of the client's players, where this
// server took them to be (never farther than they can have gone).
bool NearClientPlayer(int slot, int32_t client) {
    const GameObject& o = objects[slot];
    for (int32_t n = 0; n < kMaxPlayers; ++n) {
        if (!OwnedBy(n, client)) continue;
        int64_t x = 0, y = 0;
        PositionAsServerSees(n, &x, &y);
        if (WithinBox(o.x, o.y, x, y, kObjectReachX, kObjectReachY)) return true;
    }
    return false;
}

// The objects that other objects make count their ids on each machine for
// itself, in the numbers of player 0's: such an id can name another object
// here, or two at once.
bool IdOfEachMachine(uint16_t id) { return (id & 0xFC00) == 0x8000; }

// The live object with the network id that one of the client's players can
// reach, else the first with the id (refused as out of reach), or 0.
int FindObjectFor(uint16_t id, int32_t client) {
    if (!objects || !object_net_ids) return 0;
    const int end = std::min(object_high_water, object_capacity);
    int first = 0;
    for (int s = 1; s < end; ++s) {
        if (object_net_ids[s] != id || objects[s].proc == Behaviour::None) continue;
        if (NearClientPlayer(s, client)) return s;
        if (!first) first = s;
    }
    return first;
}

// The object found is not one the client may change (out of reach, not a
// seeking shot): refused, unless its id is one each machine numbers for
// itself, which here may name another object than the client's: then nothing
// is done, as for an id not here.
bool NotTheClientsObject(uint16_t id) { return IdOfEachMachine(id) ? false : Refuse(); }

// A client's change to the object the record names by network id: nothing
// when the object is gone here (not relayed), refused when none of the
// client's players is near it.
template <class Change>
bool ClientChangesObject(const uint8_t* r, int32_t client, Change change) {
    const int slot = FindObjectFor(ObjectIdAt(r), client);
    if (!slot) return false;
    if (!NearClientPlayer(slot, client)) return NotTheClientsObject(ObjectIdAt(r));
    change(slot);
    return true;
}

int32_t PlayerOfWireId(uint16_t value) { return (value - 0x8000) >> 10; }

int32_t LevelX(uint16_t px) { return std::clamp<int32_t>(px, 0, std::max(level_state.level_max_px_x, 0)); }
int32_t LevelY(uint16_t px) { return std::clamp<int32_t>(px, 0, std::max(level_state.level_max_px_y, 0)); }
int32_t Fixed(int32_t px) { return static_cast<int32_t>(static_cast<uint32_t>(px) << 16); }

uint8_t EnergyBits(int32_t energy) { return static_cast<uint8_t>(energy > 0 ? (energy & 7) << 5 : 0); }

bool IsGemType(int type) {
    switch (type) {
    case 25: case 63: case 64: case 65: case 66: case 97: case 98: case 99: return true;
    default: return false;
    }
}
// What picking the gem up adds to a treasure hunter's count (PlayerTouchesObject).
int32_t GemValue(const GameObject& o) {
    if (!IsGemType(o.type)) return 0;
    return o.aux1 == 2 ? 5 : o.aux1 == 3 ? 10 : 1;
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
    objects[slot].hit_flash = 5;
    objects[slot].state = STATE_EXPLODE;
}

void ExplodeObject(int slot) { objects[slot].state = STATE_EXPLODE; }

// A shot of a player who is not played here, as actADDBULLET describes it.
void FireRemoteShot(const uint8_t* r, int32_t n, int32_t id_base) {
    Player& p = players[n];
    if (p.local != 0) return;
    const uint8_t bits = r[3];
    const int32_t weapon = bits & 31;
    int32_t powered = 0;
    p.fire_pose = (bits & 0x40) ? kFiringUp : 0;
    p.direction = (bits & 0x20) ? 1 : -1;
    if (weapon < 9) {
        powered = bits >> 7;
        p.weapon = weapon;
        p.powered[weapon] = static_cast<uint8_t>(powered);
    } else {
        p.weapon = 0;
    }
    const int32_t id = (id_base + kPlayerIdStep * n + (GetU16(r + 1) & 0x3FF)) & 0xFFFF;
    FireWeapon(Fixed(LevelX(GetU16(r + 4))), Fixed(LevelY(GetU16(r + 6))), n, id, weapon, powered);
}

// The seeking shot's new target.
void ChangeTarget(int slot, const uint8_t* r, bool set_procedure) {
    GameObject& o = objects[slot];
    const uint16_t target = GetU16(r + 3);
    if (target >= 0x8000) {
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
    const int32_t holder = bits & 31;
    const bool held = (bits & 0x80) != 0;
    switch ((bits >> 5) & 3) {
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

bool ServerObjectCollision(uint8_t* r, int32_t client) {
    const int32_t n = r[3] & 31;
    if (!OwnedBy(n, client)) return Refuse();
    const int32_t mode = kTouchModes[(r[3] >> 5) & 3];
    return ClientChangesObject(r, client, [n, mode](int slot) { PlayerTouchesObject(slot, n, mode); });
}

// A shot starts at the shooter's gun: within kGunReach of the way he took
// as the server took his states.
bool ServerAddBullet(uint8_t* r, int32_t client) {
    const int32_t n = (GetU16(r + 1) >> 10) & 31;
    if (!OwnedBy(n, client)) return Refuse();
    const int32_t x = GetU16(r + 4), y = GetU16(r + 6);
    if (!PathPassesBox(n, x - kGunReach, y - kGunReach, x + kGunReach, y + kGunReach, f_ms_since_start()))
        return Refuse();
    ShotBudget& b = shot_budgets[client];
    if (b.credit[n] < 1) return Refuse();
    --b.credit[n];
    // FireWeapon queues the shot for the other clients itself.
    FireRemoteShot(r, n, 0x8012);
    return false;
}

bool ServerChangeCharacter(uint8_t* r, int32_t client) {
    const int32_t n = r[1] & 31;
    if (!OwnedBy(n, client)) return Refuse();
    players[n].form = kActionCharacterSets[(r[1] >> 5) & 3];
    return false;
}

// Only a player in the game whom the client's player can have landed on.
bool ServerPlayerStomp(uint8_t* r, int32_t client) {
    const int32_t victim = r[1] & 31, stomper = r[2];
    if (!OwnedBy(stomper, client) || !InUse(victim) || victim == stomper) return Refuse();
    int64_t sx = 0, sy = 0, vx = 0, vy = 0;
    PositionAsServerSees(stomper, &sx, &sy);
    PositionAsServerSees(victim, &vx, &vy);
    if (!WithinBox(sx, sy, vx, vy, kStompReach, kStompReach)) return Refuse();
    HurtPlayer(victim, CREATOR_PLAYER + stomper);
    r[1] = static_cast<uint8_t>(victim | EnergyBits(players[victim].energy));
    return true;
}

bool ServerObjectKill(uint8_t* r, int32_t client) { return ClientChangesObject(r, client, RemoveObject); }

bool ServerObjectStomp(uint8_t* r, int32_t client) { return ClientChangesObject(r, client, StompObject); }

bool ServerObjectUnfreeze(uint8_t* r, int32_t client) { return ClientChangesObject(r, client, UnfreezeObject); }

bool ServerObjectUnfreezeKill(uint8_t* r, int32_t client) {
    return ClientChangesObject(r, client, [](int slot) {
        ShatterFrozenObject(slot, 1);
        objects[slot].state = STATE_KILL;
    });
}

bool ServerObjectPickup(uint8_t* r, int32_t client) {
    const int32_t n = r[3];
    if (!OwnedBy(n, client)) return Refuse();
    const int slot = FindObjectFor(ObjectIdAt(r), client);
    if (!slot) return false;
    if (!NearClientPlayer(slot, client)) return NotTheClientsObject(ObjectIdAt(r));
    // Refused here (taken already, not collectable yet): nobody else takes it either.
    if (PlayerTouchesObject(slot, n, 0) == 0) return false;
    StartKillAnim(objects[slot]);
    return true;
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
bool Touches(int32_t n, const GemPlace& g, uint32_t now) {
    const int32_t left = std::min(g.x, g.origin_x) + g.left, right = std::max(g.x, g.origin_x) + g.left + g.width;
    const int32_t top = std::min(g.y, g.origin_y) + g.top, bottom = std::max(g.y, g.origin_y) + g.top + g.height;
    return PathPassesBox(n, left - kFigureHalfWidth - kTouchSlack, top - kFigureBelow - kTouchSlack,
                         right + kFigureHalfWidth + kTouchSlack, bottom + kFigureAbove + kTouchSlack, now);
}

bool Touches(int32_t n, int slot, uint32_t now) { return Touches(n, PlaceOf(objects[slot]), now); }

bool IsLyingGem(int slot) {
    const GameObject& o = objects[slot];
    return o.proc != Behaviour::None && o.proc != Behaviour::KillAnimBehaviour && IsGemType(o.type);
}

// The nearest gem still lying here that the player touches, or 0.
int NearestTouchedGem(int32_t n, uint32_t now) {
    int best = 0;
    int64_t best_distance = 0;
    int64_t x = 0, y = 0;
    PositionAsServerSees(n, &x, &y);
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; s < end; ++s) {
        if (!IsLyingGem(s) || !Touches(n, s, now)) continue;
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
int TouchedGemWithId(uint16_t id, int32_t n, uint32_t now, bool* elsewhere) {
    *elsewhere = false;
    if (!objects || !object_net_ids) return 0;
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; s < end; ++s) {
        if (object_net_ids[s] != id || objects[s].proc == Behaviour::None || !IsGemType(objects[s].type)) continue;
        if (Touches(n, s, now)) return s;
        *elsewhere = true;
    }
    return 0;
}

// Gems taken here lately, with the players they counted for. Two machines
// can see their players take the same gem before either hears of the other's
// pickup: such a gem counts once for each of them. So does a gem taken here
// before a client started the level: what it was sent of the pickup came
// while it loaded the level, and the object states cannot tell it (the slot
// holds another object by then).
constexpr uint32_t kTakenGemMs = 2000;
constexpr int kTakenGems = 256;
struct TakenGem {
    bool used;
    uint16_t id;
    GemPlace place;
    int32_t value;
    uint32_t time;
    uint32_t counted;  // a bit per player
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

// The gem of the id taken lately, or before the client started the level.
TakenGem* TakenUnheardBy(uint16_t id, uint32_t now, int32_t client) {
    if (TakenGem* g = RecentlyTaken(id, now)) return g;
    if (client < 0 || client >= NET_CLIENT_RECORDS || !level_starts[client].known) return nullptr;
    TakenGem* newest = nullptr;
    for (TakenGem& g : taken_gems)
        if (g.used && g.id == id && MsSince(level_starts[client].time, g.time) >= 0 &&
            (!newest || MsSince(g.time, newest->time) > 0))
            newest = &g;
    return newest;
}

TakenGem& NoteTaken(int slot, uint32_t now) {
    const uint16_t id = object_net_ids ? object_net_ids[slot] : 0;
    if (TakenGem* g = RecentlyTaken(id, now)) return *g;
    TakenGem& g = taken_gems[taken_gem_next];
    taken_gem_next = (taken_gem_next + 1) % kTakenGems;
    g = {true, id, PlaceOf(objects[slot]), GemValue(objects[slot]), now, 0};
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
    constexpr int64_t kFull = int64_t{kGemBurst} * 1000;
    if (!g.started) g = {kFull, now, true};
    const int64_t elapsed = std::max<int32_t>(static_cast<int32_t>(now - g.time), 0);
    g.milli_gems = std::min(kFull, g.milli_gems + elapsed * kGemsPerSecond);
    g.time = now;
    if (g.milli_gems < 1000) return false;
    g.milli_gems -= 1000;
    return true;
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
bool ServerObjectPickupGem(uint8_t* r, int32_t client) {
    const int32_t n = r[3];
    if (!OwnedBy(n, client)) return Refuse();
    const uint32_t now = f_ms_since_start();
    const uint16_t id = ObjectIdAt(r);
    bool elsewhere = false;
    const int slot = TouchedGemWithId(id, n, now, &elsewhere);
    TakenGem* gem = nullptr;
    int take = 0;
    if (slot) {
        gem = &NoteTaken(slot, now);
        take = objects[slot].proc == Behaviour::KillAnimBehaviour ? 0 : slot;
    } else if (TakenGem* taken = TakenUnheardBy(id, now, client); taken && Touches(n, taken->place, now)) {
        gem = taken;
    } else if (IdOfEachMachine(id)) {
        if ((take = NearestTouchedGem(n, now)) != 0) gem = &NoteTaken(take, now);
    }
    if (!gem || (gem->counted & (1u << n)) || !GemRateAllows(n, now)) return Refuse();
    if (take) StartKillAnim(objects[take]);
    gem->counted |= 1u << n;
    Player& p = players[n];
    const int64_t most = int64_t{p.pickup_counts[1]} + gem->value;
    if (r[4] <= most) p.pickup_counts[1] = r[4];
    else p.pickup_counts[1] = static_cast<int32_t>(std::clamp<int64_t>(most, 0, 255));
    r[4] = static_cast<uint8_t>(std::clamp(p.pickup_counts[1], 0, 255));
    return true;
}

bool ServerObjectExplode(uint8_t* r, int32_t client) { return ClientChangesObject(r, client, ExplodeObject); }

bool ServerObjectHitExplode(uint8_t* r, int32_t client) {
    const int32_t n = r[3];
    if (!OwnedBy(n, client)) return Refuse();
    return ClientChangesObject(r, client, [n](int slot) {
        HurtPlayer(n, slot);
        ExplodeObject(slot);
    });
}

// Only a seeking shot takes a target from a client (the same field is a
// gem's worth and a copter's holder on other objects): one its player fired,
// or one within reach of its players, whose machine then aims it too. A
// player target must be in the game.
bool ServerChangeTarget(uint8_t* r, int32_t client) {
    const uint16_t id = ObjectIdAt(r);
    const auto fired_by_client = [client](int s) {
        return objects[s].proc == Behaviour::SeekerShotBehaviour && OwnedBy(objects[s].creator - CREATOR_PLAYER, client);
    };
    // The shot one of the client's players fired, else the object within reach.
    int slot = 0;
    const int end = std::min(object_high_water, object_capacity);
    for (int s = 1; objects && object_net_ids && s < end && !slot; ++s)
        if (object_net_ids[s] == id && fired_by_client(s)) slot = s;
    if (!slot) slot = FindObjectFor(id, client);
    if (!slot) return false;
    if (objects[slot].proc != Behaviour::SeekerShotBehaviour ||
        (!fired_by_client(slot) && !NearClientPlayer(slot, client)))
        return NotTheClientsObject(id);
    const uint16_t target = GetU16(r + 3);
    if (target >= 0x8000 && !InUse(PlayerOfWireId(target))) return Refuse();
    ChangeTarget(slot, r, false);
    return true;
}

bool ServerCopterState(uint8_t* r, int32_t client) {
    const uint8_t bits = r[3];
    if ((bits & 0x80) && !OwnedBy(bits & 31, client)) return Refuse();
    const int slot = FindObject(ObjectIdAt(r));
    if (!slot) return false;
    // Only the client whose player hangs from it (or anybody, when nobody
    // does) may let the copter go.
    if (((bits >> 5) & 3) == 0) {
        const int32_t h = RecordedHolder(objects[slot]);
        if (h >= 0 && players[h].client != client) return Refuse();
    }
    ApplyCopterState(slot, bits);
    return false;
}

bool ServerTreasureFinish(uint8_t* r, int32_t client) {
    const int32_t n = r[1] & 31;
    if (!OwnedBy(n, client)) return Refuse();
    if (r[2] <= players[n].pickup_counts[1]) players[n].pickup_counts[1] = r[2];
    return false;
}

// --- Client: the server's actions -----------------------------------------------------------------

void ClientObjectCollision(const uint8_t* r) {
    if (const int slot = FindObject(ObjectIdAt(r))) PlayerTouchesObject(slot, r[3] & 31, kTouchModes[(r[3] >> 5) & 3]);
}

void ClientAddBullet(const uint8_t* r) { FireRemoteShot(r, (GetU16(r + 1) >> 10) & 31, 0x8000); }

void ClientChangeCharacter(const uint8_t* r) { players[r[1] & 31].form = kActionCharacterSets[(r[1] >> 5) & 3]; }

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
    if (from < 0x8000) {
        attacking = FindObject(from);
        attacker = attacking;
    } else {
        attacker = CREATOR_PLAYER + PlayerOfWireId(from);
    }
    const int32_t victim = r[3] & 31;
    Player& p = players[victim];
    if (r[4] & 2) p.freeze = 0;
    HurtPlayer(victim, attacker);
    p.energy = static_cast<int8_t>(r[3] >> 5);
    if (attacking && (r[4] & 1)) objects[attacking].state = STATE_EXPLODE;
}

void ClientPlayerHitShield(const uint8_t* r) {
    Player& p = players[r[1] & 31];
    if (p.shield_ticks <= 0) return;
    p.shield_ticks -= kShieldHitCost;
    p.invulnerable = p.blink = kProtectTicks;
    p.idle_ticks = 0;
    if (p.shield_ticks < 1) {
        PlaySoundAt(p.x, p.y, sound_id::COMMON_SHLDOF3, 0, 0);
        p.shield_ticks = -1;
    }
}

void ClientPlayerKill(const uint8_t* r) {
    const int32_t victim = r[1], killer = r[3];
    if (victim < kMaxPlayers) players[victim].mode_score = static_cast<int8_t>(r[2]);
    if (killer < kMaxPlayers) players[killer].mode_score = static_cast<int8_t>(r[4]);
    if (victim < kMaxPlayers) {
        Player& p = players[victim];
        p.energy = 0;
        p.respawn_wait = kRespawnTicks;
        p.idle_ticks = 0;
        if (killer >= kMaxPlayers) HurtPlayer(victim, CREATOR_PLAYER + victim);
    }
    ConsoleAddKillMessage(killer < kMaxPlayers ? killer : -1, victim);
}

void ClientPlayerStomp(const uint8_t* r) {
    const int32_t victim = r[1] & 31, stomper = r[2];
    if (!InUse(stomper)) return;
    HurtPlayer(victim, CREATOR_PLAYER + stomper);
    players[victim].energy = static_cast<int8_t>(r[1] >> 5);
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
    players[r[3]].pickup_counts[1] = r[4];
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
    DropTreasureGemsFromAction(static_cast<int32_t>(word & 31), (word >> 5) & 0x7FF, (word >> 16) & 0x3FF,
                               static_cast<int32_t>((word >> 26) & 31), LevelX(GetU16(r + 5)), LevelY(GetU16(r + 7)),
                               nibble(r[9]), nibble(r[9] >> 4));
}

void ClientObjectAddTreasure(const uint8_t* r) {
    const int crate = FindObject(ObjectIdAt(r));
    if (!crate) return;
    const uint16_t owner = GetU16(r + 3), ids = GetU16(r + 5);
    const int32_t player = owner & 31;
    uint32_t id = ids & 0x3FF;
    const int32_t count = (ids >> 10) & 31;
    const int32_t x = Fixed(LevelX(GetU16(r + 7))), y = Fixed(LevelY(GetU16(r + 9)));
    SeedRandom(owner >> 5);
    PlaySoundAt(x, y, sound_id::COMMON_GEMSMSH1, 0, 0);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t r1 = RandomDraw(), r2 = RandomDraw();
        const int gem = SpawnObject(WrapAdd(x, (static_cast<int32_t>(r2 & 0x7FFF) - 0x3FFF) * 16),
                                    WrapSub(y, static_cast<int32_t>(r1 & 0x7FFF) * 16), kCrateGemType,
                                    CREATOR_PLAYER + player);
        if (!gem) continue;
        GameObject& g = objects[gem];
        g.speed_x = (static_cast<int32_t>(RandomDraw() & 0x7FFF) - 0x3FFF) * 32;
        g.speed_y = -static_cast<int32_t>(RandomDraw() & 0x7FFF) * 16;
        g.aux3 = 17;
        g.kind = CLASS_PICKUP_NOT_YET;
        if (game_mode == kTreasureHuntMode) g.proc = Behaviour::EjectedPickupBehaviour;
        if (object_net_ids) object_net_ids[gem] = static_cast<uint16_t>(CREATOR_PLAYER + kPlayerIdStep * player + (id & 0x3FF));
        ++id;
    }
    objects[crate].state = STATE_DONE;
}

void ClientCopterState(const uint8_t* r) {
    const int slot = FindObject(ObjectIdAt(r));
    if (!slot) return;
    ApplyCopterState(slot, r[3]);
    if (!(r[3] & 0x80)) objects[slot].aux1 = 0;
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
        if ((carrier >> 5) == 1) {
            const int32_t n = carrier & 31;
            flag.state = STATE_STILL;
            players[n].carried_flag = slot;
            if (flag.aux1 != CREATOR_PLAYER + n) {
                flag.aux1 = CREATOR_PLAYER + n;
                AddCarrierLine(players[n]);
            }
        } else {
            flag.state = STATE_REST;
            flag.x = flag.origin_x;
            flag.y = WrapAdd(flag.origin_y, 0x100000);
            flag.aux1 = 0;
        }
    }
}

// A gem still flying fast keeps its own course on that axis.
void ClientDiamondUpdate(const uint8_t* r) {
    const uint16_t id = ObjectIdAt(r);
    const int32_t x = Fixed(LevelX(GetU16(r + 3))), y = Fixed(LevelY(GetU16(r + 5)));
    const int slot = FindObject(id);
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
    nullptr,                    // actTREASUREFINISH: the client stops reading at it
    ClientDiamondUpdate,        // actDIAMONDUPDATE
};

} // namespace

ServerActionHandler server_action_handlers[actLAST] = {
    kServerHandlers[0],  kServerHandlers[1],  kServerHandlers[2],  kServerHandlers[3],  kServerHandlers[4],
    kServerHandlers[5],  kServerHandlers[6],  kServerHandlers[7],  kServerHandlers[8],  kServerHandlers[9],
    kServerHandlers[10], kServerHandlers[11], kServerHandlers[12], kServerHandlers[13], kServerHandlers[14],
    kServerHandlers[15], kServerHandlers[16], kServerHandlers[17], kServerHandlers[18], kServerHandlers[19],
    kServerHandlers[20], kServerHandlers[21], kServerHandlers[22], kServerHandlers[23], kServerHandlers[24],
    kServerHandlers[25], kServerHandlers[26], kServerHandlers[27], kServerHandlers[28], kServerHandlers[29],
    kServerHandlers[30], kServerHandlers[31], kServerHandlers[32],
};
ClientActionHandler client_action_handlers[actLAST] = {
    kClientHandlers[0],  kClientHandlers[1],  kClientHandlers[2],  kClientHandlers[3],  kClientHandlers[4],
    kClientHandlers[5],  kClientHandlers[6],  kClientHandlers[7],  kClientHandlers[8],  kClientHandlers[9],
    kClientHandlers[10], kClientHandlers[11], kClientHandlers[12], kClientHandlers[13], kClientHandlers[14],
    kClientHandlers[15], kClientHandlers[16], kClientHandlers[17], kClientHandlers[18], kClientHandlers[19],
    kClientHandlers[20], kClientHandlers[21], kClientHandlers[22], kClientHandlers[23], kClientHandlers[24],
    kClientHandlers[25], kClientHandlers[26], kClientHandlers[27], kClientHandlers[28], kClientHandlers[29],
    kClientHandlers[30], kClientHandlers[31], kClientHandlers[32],
};
static_assert(actLAST == 33);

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

void NoteGemPickupSent(const uint8_t* action) {
    const int slot = FindObject(ObjectIdAt(action));
    if (!slot || !IsGemType(objects[slot].type) || action[3] >= kMaxPlayers) return;
    NoteTaken(slot, f_ms_since_start()).counted |= 1u << action[3];
}

void BeginClientActionDatagram(int32_t client) {
    if (client < 0 || client >= NET_CLIENT_RECORDS) return;
    ShotBudget& b = shot_budgets[client];
    // A new level restarts the tick count: no more than one shot a player then.
    if (!b.seen || game_ticks < b.last_tick) {
        b.seen = true;
        std::fill(std::begin(b.credit), std::end(b.credit), 1);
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
        g.speed_x = WrapMul(WrapMul(static_cast<int32_t>(RandomDraw() & 0x3F), x_factor), 0x1000);
        g.speed_y = WrapSub(WrapMul(y_factor, 0x20000), static_cast<int32_t>((RandomDraw() & 0x7FFF) * 16));
        g.kind = CLASS_PICKUP_NOT_YET;
        g.proc = Behaviour::EjectedPickupBehaviour;
        if (object_net_ids) object_net_ids[slot] = static_cast<uint16_t>(CREATOR_PLAYER + kPlayerIdStep * player + (id & 0x3FF));
        ++id;
        p.pickup_counts[1] = WrapSub(p.pickup_counts[1], 1);
    }
    if (p.pickup_counts[1] < 0) p.pickup_counts[1] = 0;
}
