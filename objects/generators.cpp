// Invisible helpers and one showpiece: the object and pickup generators, the
// gem ring that bursts for the first player who comes near, the ambient
// sound source and the bubbler.
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/player.h"
#include "game/sound_channels.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// Runs map helper objects one tick per call, each picking its work from o.state and keeping its
// timers and settings in the aux fields. The two generators spawn an object, remember its slot in
// aux1 and use MadeObjectAlive to see when it is gone, so the creator given to SpawnObject has to
// match the one tested later. The object generator, the sound source and the bubbler read their
// settings through Param from the event map. In a network game the server times the object
// generator and clients act on flags in aux6.
constexpr uint8_t kWorking = 12; // the generators' and the bubbler's working state
constexpr int kSparkleAnim = 86; // PICKUPS +86
// Countdown value at which the sparkle shows, 35 ticks ahead of the object that follows it.
constexpr int32_t kSparkleLead = 35;
constexpr int32_t kPickupPeriod = 2100;
constexpr int32_t kMessageExtraLife = 3, kMessagePickup = 4;

// Positions are 16.16 fixed point and a tile is 32 px, hence a shift of 16 + 5. An origin_x of
// 0x600000 is 96 px, which gives column 3.
int OriginColumn(const GameObject& o) { return o.origin_x >> 21; }
int OriginRow(const GameObject& o) { return o.origin_y >> 21; }
// Reads the parameter at the tile of the origin, not of x and y, so an object that has been moved
// still finds its own event.
int32_t Param(const GameObject& o, int offset, int width) {
    return GetEventParam(OriginColumn(o), OriginRow(o), offset, width);
}

uint32_t PickupsAnim(int offset) { return anim_set_first[anim_set::PICKUPS] + static_cast<uint32_t>(offset); }

// The object a generator made is alive while its slot runs a procedure for
// this generator; a freed or reused slot counts as gone.
bool MadeObjectAlive(int32_t made, int32_t creator) {
    const GameObject* o = ObjectFromSlot(made);
    return o && o->proc != Behaviour::None && o->creator == creator;
}

// Sends nothing unless this machine is the server of a running network game. The object's net id
// goes low byte first, followed by the code: 1 for an object made, 2 for the sparkle.
void AnnounceGenerator(int slot, uint8_t what) {
    if (!NetworkGameRunning() || !is_server) return;
    const uint16_t id = object_net_ids ? object_net_ids[slot] : 0;
    const uint8_t action[4] = {actTRIGGERGENERATOR, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), what};
    network_game_calls.queue_action_for_clients(action, 0);
}

} // namespace

// --- Object generator ------------------------------------------------------------------------

void ObjectGeneratorBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        o.state = kWorking;
        // No object made yet; aux1 later holds the slot of the latest one.
        o.aux1 = -1;
        o.frame = 0;
        o.aux2 = 0;
        // The five-bit delay is in seconds and aux3 keeps it in ticks. A delay of 0 stands for 280
        // ticks, not for spawning without pause.
        const int32_t delay = Param(o, 8, 5) * kGameTicksPerSecond;
        o.aux3 = delay == 0 ? 280 : delay;
        o.aux4 = Param(o, 0, 8);
        o.aux6 = 0;
        return;
    }
    case STATE_KILL: RemoveObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: break;
    }

    // The offset marks the objects as made by this generator. The same value goes to
    // MadeObjectAlive and to SpawnObject; if they differed, a living object would count as gone.
    const int32_t creator = CREATOR_EVENT_MAP + slot;
    // While the made object lives, the countdown is refilled each tick, so the full delay runs
    // from its loss. With aux3 at 280, the sparkle comes 245 ticks after that and the next object
    // 35 ticks later.
    if (!NetworkGameRunning() || is_server) {
        // The countdown starts at 0, so the first object comes at once; it
        // runs only while above 0 and waits there for the next one.
        if (MadeObjectAlive(o.aux1, creator)) o.aux2 = o.aux3;
        else if (o.aux2 > 0) --o.aux2;
    } else {
        // A client makes objects only when the server says so.
        o.aux2 = (o.aux6 & 1) ? 0 : (o.aux6 & 2) ? kSparkleLead : 70;
        // Cleared so that one message acts once. An idle client holds aux2 at 70, which matches
        // neither test below.
        o.aux6 = 0;
    }

    // A type whose template has no procedure would make a dead slot: nothing comes.
    const int type = o.aux4 & 0xFF;
    // The range test keeps a value outside 0 to 255 from being taken for the type left after
    // masking with 0xFF.
    const bool makes = o.aux4 >= 0 && o.aux4 <= 255 && ObjectTypeTable[type].proc != Behaviour::None;
    if (o.aux2 == kSparkleLead) {
        if (!makes) return;
        SpawnEffect(o.x, o.y, static_cast<int32_t>(PickupsAnim(kSparkleAnim)));
        AnnounceGenerator(slot, 2);
    } else if (o.aux2 == 0) {
        // Refilled before the spawn is tried, so a type that makes nothing or a full object array
        // waits out another delay instead of trying again each tick.
        o.aux2 = o.aux3;
        if (!makes) return;
        const int made = SpawnObject(o.x, o.y, type, creator);
        objects[slot].aux1 = made;
        // A failed spawn returns 0 and is not announced, which keeps clients from making an object
        // the server lacks.
        if (made) AnnounceGenerator(slot, 1);
    }
}

// --- Pickup generator ----------------------------------------------------------------------

void PickupGeneratorBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.frame = 0;
        o.aux2 = 0;
        o.aux1 = -1;
        o.state = kWorking;
        o.aux4 = object_type::AIRBOARD;
        // Kept in aux3 and aux4 for the record; the steps below use the constants directly.
        o.aux3 = kPickupPeriod;
        return;
    case STATE_KILL: RemoveObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: break;
    }

    const bool gone = !MadeObjectAlive(o.aux1, slot);
    // Unlike the object generator's, this countdown also runs while the pickup is still there. One
    // taken 100 ticks before the end is replaced after 100 ticks, one taken just after a refill
    // waits nearly 2100.
    if (o.aux2 > 0) {
        --o.aux2;
        if (o.aux2 == kSparkleLead && gone) SpawnEffect(o.x, o.y, static_cast<int32_t>(PickupsAnim(kSparkleAnim)));
    }
    if (o.aux2 == 0) {
        if (gone) {
            const int made = SpawnObject(o.x, o.y, object_type::AIRBOARD, slot);
            objects[slot].aux1 = made;
        }
        // Restarts whether or not a pickup was made, so an airboard still in place delays the next
        // chance by a whole period.
        objects[slot].aux2 = kPickupPeriod;
    }
}

// --- Gem ring ------------------------------------------------------------------------------

void GemRingBehaviour(int slot) {
    GameObject& o = objects[slot];
    o.counter = WrapAdd(o.counter, 1);
    if (o.state == STATE_DEACTIVATE) {
        DeactivateObject(slot);
        return;
    }
    if (o.state == STATE_START) o.state = STATE_REST;

    int32_t phase, size;
    bool bursting;
    if (o.state == STATE_REST) {
        // The range is a squared distance in pixels: 4096 is 64 px.
        const int n = FindNearestPlayer(slot, 4096);
        if (n >= 0) {
            o.state = STATE_HIT;
            Player& p = players[n];
            p.pickup_counts[1] = WrapAdd(p.pickup_counts[1], 8);
            // True when the gem count has passed a hundred that gems_life_level has not reached.
            // With the level at 0, going from 96 to 104 compares 0 with 1 and gives the extra life
            // message.
            const bool extra_life = p.gems_life_level / 100 < p.pickup_counts[1] / 100;
            MessageSlot* m = FindMessageSlot(n, extra_life ? kMessageExtraLife : kMessagePickup);
            m->kind = extra_life ? kMessageExtraLife : kMessagePickup;
            m->age = extra_life ? 128 : 0;
            m->param = extra_life ? 10 : 1;
            m->start_x = WrapSub(o.x, p.camera_x);
            m->start_y = WrapSub(o.y, p.camera_y);
        }
        // The ring breathes while it waits.
        const int32_t e = sine_table[(o.counter & 127) * 8];
        // One breath takes 128 ticks. The sine peaks at 65536, so aux3 swings between 48 and 80,
        // and the loop below halves it to a radius of 24 to 40 px.
        o.aux3 = e / 4096 + 64;
        o.frame_index = static_cast<uint8_t>((o.counter / 4) & 7);
        phase = WrapAdd(WrapMul(o.counter, 8), 576);
        // Runs against the radius: the gems shrink to 72 as the ring widens and grow to 88 as it
        // narrows.
        size = 80 - e / 8192;
        bursting = false;
    } else if (o.state == STATE_HIT) {
        o.aux2 = WrapAdd(o.aux2, 1);
        // The growth itself grows by one every eight ticks, so the ring flies apart faster and
        // faster. From aux3 64 and aux2 0 it reaches 494 on the 86th tick and 504 on the 87th,
        // which removes it.
        o.aux3 = WrapAdd(o.aux3, o.aux2 / 8);
        if (o.aux3 > 500) {
            RemoveObject(slot);
            return;
        }
        const int32_t e = sine_table[WrapMul(o.counter, 8) & 1023];
        o.frame_index = static_cast<uint8_t>((o.counter / 2) & 7);
        phase = WrapAdd(WrapAdd(o.aux3, WrapMul(o.counter, 8)), 576);
        size = 80 - o.aux2 / 2 - e / 8192;
        // Keeps the gems from shrinking away during the burst; without the sine term the floor is
        // reached at aux2 60.
        if (size < 50) size = 50;
        bursting = true;
    } else {
        return;
    }

    SetObjectFrame(o);
    for (int32_t k = 0; k < 8; ++k) {
        // Angles here have 1024 steps to a turn, so 128 sets the eight gems evenly around the
        // ring.
        const int32_t ck = WrapAdd(phase, 128 * (k + 1));
        // The offsets 448 and -320 lie a quarter turn apart modulo 1024, so the two sines act as
        // sine and cosine and trace a circle.
        const int32_t gx = WrapAdd(o.x, WrapMul(sine_table[WrapAdd(ck, 448) & 1023], o.aux3) / 2);
        const int32_t gy = WrapAdd(o.y, WrapMul(sine_table[WrapSub(ck, 320) & 1023], o.aux3) / 2);
        // The sprite angle has 256 steps to a turn, hence the division by 4. In the burst each gem
        // also spins on its own as aux2 grows.
        const int32_t angle = bursting ? WrapAdd(ck, WrapMul(8, o.aux2)) / 4 : ck / 4;
        SubmitObjectStateSprite(slot, gx, gy, 3, angle, size, o.frame, 0);
    }
}

// --- Ambient sound -------------------------------------------------------------------------

void AmbientSoundBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        const int32_t sound = Param(o, 0, 8);
        // Parameters 0 to 2 select the three sounds named here; a higher one is itself the sound
        // number.
        o.aux1 = sound == 0   ? sound_id::WIND_WIND2A
                 : sound == 1 ? sound_id::COMMON_BURNIN
                 : sound == 2 ? sound_id::SCIENCE_PLOPKAOS
                              : sound;
        // Bits 8-23 reach past the word: only bits 8-19 are read, and they
        // overlap the two flags above, as the levels were made with it.
        o.aux2 = Param(o, 8, 16) / 3;
        o.aux3 = Param(o, 16, 1);
        o.aux4 = Param(o, 17, 1);
        o.state = STATE_REST;
        return;
    }
    case STATE_KILL: RemoveObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    default: break;
    }

    // A source heard everywhere follows the first player so it stays in range.
    if (o.aux3) {
        o.x = players[0].x;
        o.y = players[0].y;
    }
    // The sound is refreshed on even ticks only, while the position above follows the player on
    // each tick.
    if (game_ticks & 1) return;
    int32_t volume = o.aux2;
    if (o.aux4) {
        // Two waves of up to 8 either way, one 256 ticks long and one about 171, drift against
        // each other so the volume does not repeat in a plain beat.
        volume += sine_table[(game_ticks & 255) * 4] / 8192;
        volume += sine_table[WrapMul(game_ticks, 6) & 1023] / 8192;
    }
    const int32_t x = o.aux3 ? 0 : o.x, y = o.aux3 ? 0 : o.y;
    const int32_t channel = PlayLoopingSoundAt(x, y, o.aux1, volume, 0, o.aux11 & 0xFF);
    // The low byte of aux11 carries the channel from one call to the next so the loop can be
    // continued; the upper bytes are left as they were.
    o.aux11 = static_cast<int32_t>((static_cast<uint32_t>(o.aux11) & ~0xFFu) | (static_cast<uint32_t>(channel) & 0xFFu));
}

// --- Bubbler -------------------------------------------------------------------------------

void BubblerBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START:
        o.y = WrapAdd(o.y, 16 * kPx);
        o.aux1 = Param(o, 0, 4);
        o.state = kWorking;
        return;
    case STATE_KILL: KillObject(slot); return;
    case STATE_DEACTIVATE: DeactivateObject(slot); return;
    case kWorking: break;
    default: return;
    }
    // y grows downward, so nothing rises unless the point 10 px below the bubbler is under the
    // water line.
    if (WrapAdd(o.y, 10 * kPx) <= level_state.water_level) return;
    const uint32_t r = RandomDraw();
    // A bubble comes when the low four bits are no higher than aux1: for 0 that is one value in
    // sixteen, for 15 it is each tick.
    if (o.aux1 < static_cast<int32_t>(r & 15)) return;
    const int bubble = SpawnObject(o.x, o.y, object_type::BUBBLE, slot);
    if (!bubble) return;
    if (r & 1) objects[bubble].frame_index = static_cast<uint8_t>((RandomDraw() & 1) + 1);
}
