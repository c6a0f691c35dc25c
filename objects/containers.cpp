// Containers: crates, barrels, ammunition crates, monitors, the gem crate and
// the hidden gem stash. They rest, carry riders, are pushed in local games,
// fall, set off springs and break open into debris and their contents.
#include "game/anim_frames.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/objects.h"
#include "objects/pickups.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Runs containers as state machines: a behaviour procedure gets a slot in the shared objects array
// and acts on that object's state, usually going from start to rest and on to falling, freezing or
// breaking. Movement goes through two common steps, one for resting and one for falling, which
// skip collision, riders and pushing in a network game. Breaking goes through STATE_ACTIVATED,
// where contents and debris are spawned from the container's position and its event parameters
// before the slot is killed or removed. Scatter comes from one shared random sequence, so the
// number and order of draws is part of the behaviour.
constexpr int32_t kCorner = 12 * kPx;
// Compared with a strict greater-than: a container landing at exactly 2 px a tick stays whole, a
// slightly faster one breaks.
constexpr int32_t kHardLanding = 2 * kPx;
constexpr int32_t kFallLimit = 8 * kPx;
constexpr uint8_t kKindBroken = 10;
constexpr int kBarrelAnim = 3;        // PICKUPS +3
constexpr int kBarrelDebrisAnim = 6;  // PICKUPS +6..+9
constexpr int kWoodDebrisAnim = 93;   // PICKUPS +93, +94
constexpr int kAmmoDebrisAnim = 78;   // AMMO +78, +79
constexpr int kStashEffectAnim = 2;   // AMMO +2
constexpr int kSpringAnim = 5;        // SPRING +5
constexpr int kHard = 2;

// Turns an offset within a set into the number that o.anim holds; a bare offset must not be
// compared with or stored in o.anim.
uint32_t SetAnim(int set, int offset) { return anim_set_first[set] + static_cast<uint32_t>(offset); }

// Positions grow downward, so a larger y is deeper.
bool UnderWater(int32_t y) { return y > level_state.water_level; }

// The parameter bits of the event the container was placed from.
int32_t Param(const GameObject& o, int offset, int width) {
    // Uses the origin, not the current position, so a container that was pushed or fell still
    // finds its own event. The shift by 21 drops 16 fraction bits and divides by 32 px: an origin
    // of 100 px gives tile 3.
    return GetEventParam(o.origin_x >> 21, o.origin_y >> 21, offset, width);
}

// Distance from the object's y to the lower edge of its current frame, in fixed point. A frame 28
// high with hot_y -14 gives 14 px. It depends on o.frame, so it can change as the object animates.
int32_t Bottom(const GameObject& o) {
    const AnimFrame& f = FrameRecord(o.frame);
    return WrapMul(f.height + f.hot_y, kPx);
}

// Players on and against the container; a push moves it, a frozen one keeps
// sliding the way it was last pushed.
void CarryAndPush(int slot) {
    // Expects the object's new position to be stored already, as both helpers work on the slot.
    // aux6 is written here only while frozen and cleared at the thaw, so an unfrozen container
    // with aux6 at 0 stops as soon as nobody pushes.
    GameObject& o = objects[slot];
    const int push = CarryPlayersOnObject(slot);
    if (push != 0) {
        const bool frozen = o.state == STATE_FREEZE;
        o.speed_x = PushObjectSideways(slot, push);
        if (frozen) o.aux6 = push;
    } else if (o.aux6 != 0) {
        o.speed_x = PushObjectSideways(slot, o.aux6);
    } else {
        o.speed_x = 0;
    }
}

// A released object a little above and beside the container, made by it.
int SpawnReleased(int slot, int type) {
    // Returns the new slot, or 0 when none could be made, so callers test it before use. The
    // offset is about 2 px to either side and up to just under 4 px above. The two draws are
    // separate statements because C++ does not fix the order in which call arguments are
    // evaluated.
    const GameObject& o = objects[slot];
    const uint32_t ry = RandomDraw();
    const uint32_t rx = RandomDraw();
    const int32_t x = WrapAdd(o.x, static_cast<int32_t>(rx & 0x7FFF) * 8 - 0x1FFF8);
    const int32_t y = WrapSub(o.y, static_cast<int32_t>(ry & 0x7FFF) * 8);
    return SpawnObject(x, y, type, slot);
}

// The same, thrown out: collectable after 17 ticks, -4..+4 px a tick across
// and -2..+2 up or down.
void SpawnThrown(int slot, int type) {
    const int made = SpawnReleased(slot, type);
    if (!made) return;
    GameObject& n = objects[made];
    n.kind = CLASS_PICKUP_NOT_YET;
    n.aux3 = 17;
    n.speed_x = static_cast<int32_t>(RandomDraw() & 0x7FFF) * 16 - 0x3FFF0;
    n.speed_y = static_cast<int32_t>(RandomDraw() & 0x7FFF) * 8 - 0x1FFF8;
    if (n.speed_x < 0) n.direction = -1;
}

// variants is a bit mask laid over the random draw, so it must be one less than a power of two: 3
// picks among four animations, 1 between two. The first failed spawn ends the loop, since further
// pieces are only decoration.
void SpawnDebris(int slot, int count, int set, int first_anim, uint32_t variants) {
    const int32_t x = objects[slot].x, y = objects[slot].y;
    for (int i = 0; i < count; ++i) {
        const int piece = SpawnObject(x, y, object_type::SHARD, 0);
        if (!piece) break;
        objects[piece].anim = static_cast<uint16_t>(SetAnim(set, first_anim) + (RandomDraw() & variants));
    }
}

// Gems of type 63..66 as the parameter counts them, or 4 to 7 random gems
// and gem-like pickups when it counts none.
void ReleaseCountedGems(int slot) {
    const GameObject& o = objects[slot];
    int32_t counts[4];
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        // Four fields of 4 bits, lowest first, each up to 15. A parameter of 0x0021 gives one gem
        // of type 63 and two of type 64.
        counts[i] = Param(o, 4 * i, 4);
        any = any || counts[i] != 0;
    }
    if (any) {
        for (int i = 0; i < 4; ++i)
            for (int32_t k = 0; k < counts[i]; ++k) SpawnThrown(slot, object_type::RED_GEM + i);
        return;
    }
    // Eight entries so that a draw masked with 7 indexes it directly; RED_GEM_2 is listed twice
    // and so comes up twice as often as the others.
    static constexpr int kRandomGems[8] = {
        object_type::RED_GEM,   object_type::GREEN_GEM, object_type::BLUE_GEM,    object_type::PURPLE_GEM,
        object_type::RED_GEM_2, object_type::RED_GEM_2, object_type::GREEN_GEM_2, object_type::BLUE_GEM_2,
    };
    const uint32_t n = 4 + (RandomDraw() & 3);
    for (uint32_t i = 0; i < n; ++i) SpawnThrown(slot, kRandomGems[RandomDraw() & 7]);
}

// Ammunition for weapons 1 to 5 that player record 0 already carries.
void ReleaseAmmo(int slot) {
    // Entry 0 is a filler that lets the weapon number index the table without an offset.
    static constexpr int kAmmoTypes[6] = {
        0, object_type::BOUNCING_AMMO, object_type::FREEZE_AMMO, object_type::SEEKER_AMMO, object_type::MISSILE_AMMO,
        object_type::FLAME_AMMO,
    };
    const Player& p = players[0];
    // When no weapon from 1 to 5 has ammunition, the redraw loop is skipped and the items stay
    // bouncing ammunition. Without this flag every item would use up 4096 draws for nothing.
    bool any = false;
    for (int w = 1; w <= 5; ++w) any = any || p.ammo[w] != 0;
    const uint32_t n = 5 + (RandomDraw() & 3);
    for (uint32_t i = 0; i < n; ++i) {
        int type = kAmmoTypes[1];
        // Drawn again until a carried weapon comes up; the bound only guards
        // against a random sequence that never gives one.
        for (int tries = 0; any && tries < 4096; ++tries) {
            const int w = static_cast<int>((RandomDraw() & 0x3FFF) % 5) + 1;
            if (p.ammo[w] != 0) {
                type = kAmmoTypes[w];
                break;
            }
        }
        SpawnThrown(slot, type);
    }
}

// Dispatches on o.special and must run while the slot still holds the container, because the
// helpers read its position and origin. The bomb appears exactly at the container's position,
// without the scatter the other objects get. The trigger number is 5 bits wide and masked with 31
// to keep the index within 32 entries.
void ReleaseContents(int slot) {
    const GameObject& o = objects[slot];
    switch (o.special) {
    case -1: ReleaseCountedGems(slot); break;
    case 1: ReleaseAmmo(slot); break;
    case 2: SpawnReleased(slot, object_type::ENERGY); break;
    case 3:
        if (const int made = SpawnReleased(slot, object_type::EXTRA_LIFE)) objects[made].light_intensity = 1;
        break;
    case 5: SpawnObject(o.x, o.y, object_type::BOMB, slot); break;
    case 6: trigger_states[Param(o, 0, 5) & 31] = 1; break;
    default: break; // 4, the spring, comes out when the crate is gone
    }
}

// Crates with extra objects: parameter bits 0-7 the type, 8-11 how many, bit 12
// a bee on hard. A type whose template has no procedure is not made.
void ReleaseExtraObjects(int slot) {
    const GameObject& o = objects[slot];
    const uint8_t type = o.type;
    // Other types stop here because their parameter bits mean something else: ReleaseCountedGems
    // reads the same low bits as gem counts.
    if (type != object_type::CRATE_OF_AMMO && type != object_type::CRATE_OF_ENERGY && type != object_type::CRATE_OF_LIFE &&
        type != object_type::CRATE_OF_BOMB && type != object_type::CRATE_OF_SPRING)
        return;
    // A parameter of 0x1305 means three objects of type 5 and a possible bee. A type of 0 ends the
    // step before the bee is considered.
    const int32_t extra = Param(o, 0, 8);
    if (extra == 0) return;
    // The draw gives a one in four chance. It comes before the difficulty test, so the random
    // sequence advances equally on every difficulty.
    if (Param(o, 12, 1) && (RandomDraw() & 3) == 3 && level_state.difficulty == kHard)
        SpawnReleased(slot, object_type::BUMBLE_BEE);
    if (ObjectTypeTable[extra & 0xFF].proc == Behaviour::None) return;
    const int32_t count = Param(o, 8, 4);
    for (int32_t i = 0; i < count; ++i) SpawnReleased(slot, extra);
}

// Reached from STATE_ACTIVATED. The animation, not the type, tells a barrel from a wooden crate
// and picks sound and debris. Between 8 and 15 pieces are asked for.
void BreakCrate(int slot) {
    GameObject& o = objects[slot];
    const int count = 8 + static_cast<int>(RandomDraw() & 7);
    if (o.anim == SetAnim(anim_set::PICKUPS, kBarrelAnim)) {
        PlaySoundAt(o.x, o.y, sound_id::COMMON_CANSPS, 0, 0);
        SpawnDebris(slot, count, anim_set::PICKUPS, kBarrelDebrisAnim, 3);
    } else {
        PlaySoundAt(o.x, o.y, sound_id::COMMON_WOOD1, 0, 0);
        SpawnDebris(slot, count, anim_set::PICKUPS, kWoodDebrisAnim, 1);
    }
    ReleaseContents(slot);
    ReleaseExtraObjects(slot);

    if (o.type != object_type::CRATE_OF_SPRING) {
        // The slot is not freed yet: the crate is drawn once more, and the next run of
        // CrateBehaviour finds STATE_KILL and finishes it.
        o.state = STATE_KILL;
        o.kind = kKindBroken;
        SubmitObjectSprite(slot);
        ReleaseRidersAndStop(slot);
        return;
    }
    // The position is copied because the crate's slot is given up before the spring is made, and
    // the new object may take that same slot.
    const int32_t x = o.x, y = o.y;
    ReleaseRidersAndStop(slot);
    RemoveObject(slot);
    if (const int spring = SpawnObject(x, y, object_type::SPRING_UP_24, slot))
        objects[spring].kind |= KIND_ALWAYS_ACTIVE;
}

// The crate with a spring is a plain spring when players share the machine.
void TurnIntoSpring(GameObject& o) {
    o.type = object_type::SPRING_UP_24;
    o.kind = CLASS_OWN_HANDLING;
    o.hit_mode = 17;
    o.anim = static_cast<uint16_t>(SetAnim(anim_set::SPRING, kSpringAnim));
    o.speed_y = -24 * kPx;
    o.proc = Behaviour::SpringBehaviour;
}

// Frozen crates, ammunition crates and monitors: the freeze counts down and
// the pushed direction is forgotten when it thaws.
void CountFreezeDown(GameObject& o) {
    // The test before the decrement keeps a count of 0 from going below zero. A count of 1 reaches
    // 0 and thaws in the same call, so code that runs afterwards sees the restored state.
    if (o.freeze) --o.freeze;
    if (o.freeze == 0) {
        o.aux6 = 0;
        o.state = o.saved_state;
    }
}

// Riders are let go first, while the slot still holds the object they stand on.
void ReleaseAndKill(int slot) {
    ReleaseRidersAndStop(slot);
    KillObject(slot);
}
void ReleaseAndDeactivate(int slot) {
    ReleaseRidersAndStop(slot);
    DeactivateObject(slot);
}

// Byte offsets of actOBJECTADDTREASUREDIAMONDS.
constexpr int kGemActionSize = 11;

// Packs 11 bytes, low byte first in each pair. The 11-bit seed is split, 3 bits beside the 5-bit
// player number and 8 in the next byte: seed 0x2AB with aux1 2 gives 0x62, 0x55. The count sits
// above the 10-bit id: 12 gems from id 5 give 0x3005. The position is sent in whole pixels,
// without its fraction.
void QueueGemCrateAction(int slot, uint32_t seed, uint32_t count, uint32_t first_id) {
    const GameObject& o = objects[slot];
    const uint16_t crate = object_net_ids ? object_net_ids[slot] : 0;
    const uint32_t ids = (first_id & 0x3FF) | ((count & 31) << 10);
    const uint16_t x = static_cast<uint16_t>(o.x >> 16), y = static_cast<uint16_t>(o.y >> 16);
    const uint8_t action[kGemActionSize] = {
        actOBJECTADDTREASUREDIAMONDS,
        static_cast<uint8_t>(crate),
        static_cast<uint8_t>(crate >> 8),
        static_cast<uint8_t>((o.aux1 & 31) | ((seed & 7) << 5)),
        static_cast<uint8_t>(seed >> 3),
        static_cast<uint8_t>(ids),
        static_cast<uint8_t>(ids >> 8),
        static_cast<uint8_t>(x),
        static_cast<uint8_t>(x >> 8),
        static_cast<uint8_t>(y),
        static_cast<uint8_t>(y >> 8),
    };
    network_game_calls.queue_action_for_clients(action, 0);
}

void OpenGemCrate(int slot) {
    GameObject& o = objects[slot];
    PlaySoundAt(o.x, o.y, sound_id::COMMON_GEMSMSH1, 0, 0);
    // Gives 5 to 12 gems, which fits the 5-bit count in the action.
    const uint32_t n = 5 + (RandomDraw() & 7);
    const bool net = NetworkGameRunning();
    // The gems' network ids count up from the owner's own id.
    const Player* owner = PlayerFromId(CREATOR_PLAYER + o.aux1);
    uint32_t id = owner ? static_cast<uint32_t>(owner->net_id) & 0x3FF : 0;
    if (net) {
        // Cut to 11 bits because the action carries no more; a wider seed would start a different
        // sequence here than the one sent.
        const uint32_t seed = RandomDraw() & 0x7FF;
        QueueGemCrateAction(slot, seed, n, id);
        // Every machine scatters the same gems from the same seed.
        SeedRandom(seed);
    }
    // With a shared seed the draws must keep this order: height, side, speed across, speed up.
    // Gems start up to about 4 px aside and 8 px above, moving up to about 8 px a tick sideways
    // and upward.
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t ry = RandomDraw();
        const uint32_t rx = RandomDraw();
        const int32_t x = WrapAdd(o.x, (static_cast<int32_t>(rx & 0x7FFF) - 0x3FFF) * 16);
        const int32_t y = WrapSub(o.y, static_cast<int32_t>(ry & 0x7FFF) * 16);
        const int gem = SpawnObject(x, y, object_type::TIMED_GEM, slot);
        if (!gem) break;
        GameObject& g = objects[gem];
        g.speed_x = (static_cast<int32_t>(RandomDraw() & 0x7FFF) - 0x3FFF) * 32;
        g.speed_y = -static_cast<int32_t>(RandomDraw() & 0x7FFF) * 16;
        g.kind = CLASS_PICKUP_NOT_YET;
        g.aux3 = 17;
        if (game_mode == kTreasureHuntMode) g.proc = Behaviour::EjectedPickupBehaviour;
        // The id combines the owner's number, in steps of 0x400, with a 10-bit counter. The mask
        // makes the counter wrap from 1023 to 0 instead of running into the next player's range.
        if (net && object_net_ids)
            object_net_ids[gem] = static_cast<uint16_t>(CREATOR_PLAYER + (o.aux1 & 31) * 0x400 + (id & 0x3FF));
        ++id;
    }
    // Outside single player the opened crate keeps its slot in STATE_DONE, where GemCrateBehaviour
    // neither draws nor opens it again.
    if (game_mode != kSinglePlayerMode) {
        o.state = STATE_DONE;
        o.kind = kKindBroken;
    } else {
        RemoveObject(slot);
    }
}

} // namespace

void ContainerRestStep(int slot) {
    GameObject& o = objects[slot];
    int32_t nx = o.x, ny = o.y;
    const int32_t bottom = WrapAdd(o.y, Bottom(o));
    // Both lower corners, 12 px either side of the centre, must be over empty space before it
    // falls. With one corner supported it stays at rest.
    if (!IsSolidAt(WrapSub(o.x, kCorner), bottom) && !IsSolidAt(WrapAdd(o.x, kCorner), bottom)) {
        o.state = STATE_FALL;
        o.speed_y = WrapAdd(o.speed_y, level_state.gravity);
        ny = WrapAdd(o.y, o.speed_y);
    }
    // Network games keep containers where every machine agrees they are.
    if (!NetworkGameRunning()) {
        // The wanted position goes in by pointer and is stored only after the call, so
        // CarryAndPush and the spring test work from the resolved place. In a network game the
        // state and speed still change above, but the position does not.
        ResolveContainerMove(slot, &nx, &ny);
        o.x = nx;
        o.y = ny;
        CarryAndPush(slot);
        // The falling step is the one that applies speed_y, so a container on a spring has to
        // enter it to move.
        if (TriggerSpringAt(slot, o.x, o.y)) o.state = STATE_FALL;
    }
    SubmitObjectSprite(slot);
}

void ContainerFallStep(int slot) {
    GameObject& o = objects[slot];
    // On a spring the container just moves by its speed for this tick: no corner test, speed limit
    // or gravity.
    if (TriggerSpringAt(slot, o.x, o.y)) {
        o.y = WrapAdd(o.y, o.speed_y);
        return;
    }
    const int32_t bottom = WrapAdd(o.y, Bottom(o));
    const bool left = IsSolidAt(WrapSub(o.x, kCorner), bottom) != 0;
    const bool right = IsSolidAt(WrapAdd(o.x, kCorner), bottom) != 0;
    int32_t nx = o.x;
    bool broke = false;
    const bool rising = o.speed_y < 0;
    if (rising) {
        // The probes are at the bottom edge even while rising, so one solid corner there is enough
        // to break it.
        if (left || right) broke = true;
        if (o.speed_y < -kFallLimit) o.speed_y = -kFallLimit;
    } else {
        // Held up by one corner only, it is shifted 1 px a tick toward the open side until it
        // slips off the edge.
        if (left && !right) nx = WrapAdd(o.x, kPx);
        else if (right && !left) nx = WrapSub(o.x, kPx);
        else if (left && right && o.speed_y > kHardLanding) broke = true;
        // The limit is applied before gravity is added, so the speed used for the move can exceed
        // 8 px by one step of gravity. The hard landing test above sees the unlimited speed.
        if (o.speed_y > kFallLimit) o.speed_y = kFallLimit;
    }
    if (broke) o.state = STATE_ACTIVATED;
    // Uses the direction from before the update. In air a rising container loses 0.375 px a tick
    // of speed and a falling one gains 0.125; under water both use a quarter of the level's
    // gravity.
    const int32_t fall = UnderWater(o.y) ? level_state.gravity / 4 : rising ? 0x6000 : 0x2000;
    o.speed_y = WrapAdd(o.speed_y, fall);
    int32_t ny = WrapAdd(o.y, o.speed_y);

    // A breaking crate skips collision and carrying, as BreakCrate takes over on its next run.
    // Monitors and ammunition crates that break still go through the full move in local games.
    if ((broke && o.proc == Behaviour::CrateBehaviour) || NetworkGameRunning()) {
        o.x = nx;
        o.y = ny;
        if (!broke || o.proc != Behaviour::CrateBehaviour) SubmitObjectSprite(slot);
        return;
    }
    ResolveContainerMove(slot, &nx, &ny);
    o.x = nx;
    o.y = ny;
    const int push = CarryPlayersOnObject(slot);
    o.speed_x = push != 0 ? PushObjectSideways(slot, push) : 0;
    SubmitObjectSprite(slot);
}

void CrateBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        // Decided once, before the drop to the floor, so a spring crate that passes this test
        // never reaches BreakCrate as a crate.
        if (o.type == object_type::CRATE_OF_SPRING && game_player_count >= 2) {
            TurnIntoSpring(o);
            break;
        }
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        break;
    case STATE_REST: ContainerRestStep(slot); break;
    case STATE_FALL: ContainerFallStep(slot); break;
    case STATE_KILL: ReleaseAndKill(slot); break;
    case STATE_DEACTIVATE: ReleaseAndDeactivate(slot); break;
    case STATE_FREEZE:
        // Counts first, so on the tick of the thaw the remembered push is gone before the resting
        // step could slide the crate with it.
        CountFreezeDown(o);
        ContainerRestStep(slot);
        break;
    case STATE_ACTIVATED: BreakCrate(slot); break;
    default: break;
    }
}

void AmmoCrateBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        break;
    case STATE_REST:
        // No floor test is made at rest, unlike the other pushable containers: it starts falling
        // only when something else sets STATE_FALL.
        SubmitObjectSprite(slot);
        if (!NetworkGameRunning()) CarryAndPush(slot);
        break;
    case STATE_FALL: ContainerFallStep(slot); break;
    case STATE_KILL: ReleaseAndKill(slot); break;
    case STATE_DEACTIVATE: ReleaseAndDeactivate(slot); break;
    case STATE_FREEZE: {
        // Unlike CountFreezeDown, the thaw is handled after the push, so the crate still slides on
        // its last frozen tick.
        if (o.freeze) --o.freeze;
        SubmitObjectSprite(slot);
        if (!NetworkGameRunning()) CarryAndPush(slot);
        if (o.freeze == 0) {
            o.aux6 = 0;
            o.state = o.saved_state;
        }
        break;
    }
    case STATE_ACTIVATED:
        // aux3 holds the object type to throw out, five of them; 0 means the crate breaks empty.
        if (o.aux3 != 0)
            for (int i = 0; i < 5; ++i) SpawnThrown(slot, o.aux3);
        SpawnDebris(slot, 8, anim_set::AMMO, kAmmoDebrisAnim, 1);
        o.state = STATE_KILL;
        o.kind = kKindBroken;
        ReleaseRidersAndStop(slot);
        break;
    default: break;
    }
}

void MonitorBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        DropObjectToFloor(slot);
        o.state = STATE_REST;
        // A nonzero direction makes neighbouring monitors face opposite ways in a checkerboard by
        // tile: at tile (3, 4) the exclusive or is 7, odd, so it turns to -1, while (2, 4) gives 6
        // and keeps its direction.
        if (o.direction == 0) o.direction = 1;
        else if (((o.x >> 21) ^ (o.y >> 21)) & 1) o.direction = -1;
        break;
    case STATE_REST:
        AnimateObject(o, 8);
        ContainerRestStep(slot);
        break;
    case STATE_FALL: ContainerFallStep(slot); break;
    case STATE_KILL:
        // Whatever its kind, a monitor plays its kill animation.
        ReleaseRidersAndStop(slot);
        if (o.kill_anim == 0) {
            RemoveObject(slot);
        } else {
            // The frame counter restarts and the freeze is cleared before the procedure changes,
            // so the animation begins at its first frame without leftover freeze.
            o.frame_index = 0;
            o.freeze = 0;
            o.proc = Behaviour::KillAnimBehaviour;
        }
        break;
    case STATE_DEACTIVATE: ReleaseAndDeactivate(slot); break;
    case STATE_ACTIVATED:
    // A broken monitor stays in its slot and is still drawn, but it lets go of riders on every run
    // and no longer moves.
    case STATE_DONE:
        SubmitObjectSprite(slot);
        ReleaseRidersAndStop(slot);
        break;
    case STATE_FREEZE:
        CountFreezeDown(o);
        ContainerRestStep(slot);
        break;
    default: break;
    }
}

// Unlike the other crates it is not dropped to the floor at the start, and at rest it neither
// carries nor is pushed.
void GemCrateBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: o.state = STATE_REST; break;
    case STATE_REST:
        AnimateObject(o, 8);
        SubmitObjectSprite(slot);
        break;
    case STATE_FALL: ContainerFallStep(slot); break;
    case STATE_KILL: KillObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE: FrozenStep(slot); break;
    case STATE_ACTIVATED:
        // A client's crate waits for the server's action.
        if (!NetworkGameRunning() || is_server) OpenGemCrate(slot);
        break;
    case STATE_DONE: o.kind = kKindBroken; break;
    default: break;
    }
}

// At rest it falls to the default case and draws nothing, which keeps it hidden. Being killed is
// what opens it.
void GemStashBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.y = WrapSub(o.y, 4 * kPx);
        o.frame_index = 0;
        o.frame = FirstFrameOfAnim(o.anim);
        o.state = STATE_REST;
        break;
    case STATE_KILL: {
        SpawnEffect(o.x, o.y, static_cast<int32_t>(SetAnim(anim_set::AMMO, kStashEffectAnim)));
        const uint32_t n = 5 + (RandomDraw() & 7);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t ry = RandomDraw();
            const uint32_t rx = RandomDraw();
            const int32_t x = WrapAdd(o.x, static_cast<int32_t>(rx & 0x7FFF) * 16 - 0x3FFF0);
            // Gems appear 16 to 31 whole pixels above the stash, higher than those of a gem crate,
            // and up to about 4 px aside.
            const int32_t y = WrapSub(o.y, static_cast<int32_t>((ry & 15) + 16) * kPx);
            const int gem = SpawnObject(x, y, object_type::TIMED_GEM, slot);
            if (!gem) break;
            GameObject& g = objects[gem];
            g.speed_x = (static_cast<int32_t>(RandomDraw() & 0x7FFF) - 0x3FFF) * 32;
            g.speed_y = -static_cast<int32_t>(RandomDraw() & 0x7FFF) * 16;
            g.aux3 = 17;
            g.kind = CLASS_PICKUP_NOT_YET;
        }
        // Removed last, because the loop reads the stash's position and passes its slot as the
        // creator of the gems.
        RemoveObject(slot);
        break;
    }
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    default: break;
    }
}
