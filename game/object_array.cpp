#include <algorithm>
#include <cstring>

#include "game/game_constants.h"
#include "game/game_services.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_range.h"
#include "platform/platform.h"
#include "resources/resources.h"

GameObject* objects = nullptr;
uint16_t* object_net_ids = nullptr;
int32_t object_capacity = 0;
int32_t object_high_water = 1;
int32_t object_free_hint = 1;

ObjectPreUpdateSteps object_pre_update_steps = {CheckShotContacts, CheckObjectPlayerContact, ApplyConveyorBelts};

namespace {

constexpr int32_t kTile = 0x200000; // one tile in 16.16
constexpr int kEventLookAhead = 8;
constexpr int kRowLookAhead = 16;

bool IsSlot(int slot) { return objects && slot >= 1 && slot < object_capacity; }

// Slot 0 is never handed out, so a slot number of 0 can mean "no object".
int FindFreeSlot() {
    int h = object_free_hint < 1 ? 1 : object_free_hint;
    for (int s = h; s < object_capacity; ++s)
        if (objects[s].proc == Behaviour::None) return s;
    for (int s = 1; s < object_capacity; ++s)
        if (objects[s].proc == Behaviour::None) return s;
    return 0;
}

} // namespace

void AllocateObjectArray() {
    object_capacity = game_mode == kSinglePlayerMode ? OBJECT_SLOTS_SINGLE_PLAYER : OBJECT_SLOTS_OTHER_MODES;
    objects = static_cast<GameObject*>(memPoolAlloc(0, object_capacity * sizeof(GameObject)));
    object_net_ids = static_cast<uint16_t*>(memPoolAlloc(0, object_capacity * sizeof(uint16_t)));
    std::memset(objects, 0, object_capacity * sizeof(GameObject));
    std::memset(object_net_ids, 0, object_capacity * sizeof(uint16_t));
    object_free_hint = 1;
    object_high_water = 1;
    // A new level brings its own frames.
    ForgetFrameReach();
}

int SpawnObject(int32_t x, int32_t y, int type, int32_t creator) {
    if (!objects || type < 0 || type > 255) return 0;
    int slot = FindFreeSlot();
    if (slot == 0) return 0;
    object_free_hint = slot + 1;

    GameObject& o = objects[slot];
    o = ObjectTypeTable[type];
    o.x = o.origin_x = x;
    o.y = o.origin_y = y;
    o.creator = creator;
    if (NetworkGameRunning()) object_net_ids[slot] = game_service_calls.make_net_object_id(creator, type, x, y);
    if (slot >= object_high_water) object_high_water = slot + 1;
    ObjectGridSpawned(slot);
    LowestSlotSpawned(slot);
    return slot;
}

void RemoveObject(int slot) {
    if (!IsSlot(slot)) return;
    objects[slot].proc = Behaviour::None;
    object_net_ids[slot] = 0;
    ObjectGridRemoved(slot);
    if (slot < object_free_hint) object_free_hint = slot;
}

void ObjectPreUpdate(int slot) {
    GameObject& o = objects[slot];

    if (!(o.kind & KIND_ALWAYS_ACTIVE)) {
        bool out_of_range;
        if (NetworkGameRunning() || game_mode > kCooperativeMode)
            // The whole level is active there: only leaving the level ends an object.
            out_of_range = !IsInsideLevelMargin(o.x, o.y);
        else
            out_of_range = !IsNearLocalPlayer(o.x, o.y) || !IsInsideLevelMargin(o.x, o.y);
        if (out_of_range) o.state = STATE_DEACTIVATE;
    }

    if (o.hit_flash) --o.hit_flash;

    if ((o.kind & KIND_CLASS_MASK) == CLASS_PLAYER_SHOT) {
        if (o.state != STATE_START && o.state != STATE_EXPLODE) object_pre_update_steps.check_shot_contacts(slot);
        return;
    }
    object_pre_update_steps.check_object_player_contact(slot);
    object_pre_update_steps.apply_conveyor_belts(slot);
}

void UpdateAllObjects() {
    if (!objects) return;
    // Above the highest live slot. A slot comes to life above the mark only
    // through SpawnObject, which raises it, or a saved game's load, which
    // sets it: the search goes down from there, where a full array ends at
    // once, and a sparse one (a network level's) does not read the records
    // of the empty slots above it every tick.
    int high = std::min(object_high_water, object_capacity) - 1;
    while (high >= 1 && objects[high].proc == Behaviour::None) --high;
    object_high_water = std::max(high + 1, 1);

    // The grid is only trusted inside the pass, also when a fatal error unwinds out of it.
    struct PassScope {
        PassScope() {
            ObjectGridBeginPass();
            ClearLowestSlots();
            NoteLocalPlayersForPass();
            NoteSpriteViewsForPass();
        }
        ~PassScope() {
            ForgetSpriteViewsForPass();
            ForgetLocalPlayersForPass();
            ObjectGridEndPass();
        }
    } pass;
    // The bound is re-read after every slot: a spawn into a higher slot runs this tick.
    for (int s = 1; s < object_high_water; ++s) {
        // The conveyor step reads the event word under each object, somewhere
        // in a map far larger than the caches, through the pointer to its row:
        // both, and the frame its sprite is drawn from, are asked for some
        // slots early.
        if (s + kRowLookAhead < object_high_water) {
            const GameObject& ahead = objects[s + kRowLookAhead];
            if (ahead.proc != Behaviour::None) PrefetchEventRow(ahead.y / kTile + 1);
        }
        if (s + kEventLookAhead < object_high_water) {
            const GameObject& ahead = objects[s + kEventLookAhead];
            if (ahead.proc != Behaviour::None) {
                PrefetchEventWord(ahead.x / kTile, ahead.y / kTile + 1);
                if (ahead.frame > 0 && ahead.frame < static_cast<int32_t>(kFrameSlots))
                    __builtin_prefetch(&frame_table[ahead.frame]);
            }
        }
        if (objects[s].proc == Behaviour::None) continue;
        ObjectGridBeginUpdate(s);
        ObjectPreUpdate(s);
        Behaviour proc = objects[s].proc;
        if (proc != Behaviour::None) RunBehaviour(proc, s);
        ObjectGridEndUpdate(s);
    }
}

void DeactivateAllObjects() {
    deactivating_all = 1;
    if (objects) {
        for (int s = 1; s < object_high_water; ++s) {
            if (objects[s].proc == Behaviour::None) continue;
            objects[s].state = STATE_DEACTIVATE;
            RunBehaviour(objects[s].proc, s);
            RemoveObject(s);
        }
    }
    if (event_map.rows) {
        for (int32_t row = 0; row < event_map.height; ++row)
            for (int32_t col = 0; col < event_map.width; ++col) event_map.rows[row][col] &= ~EVENT_SPAWNED;
    }
    deactivating_all = 0;
    std::memset(trigger_states, 0, sizeof trigger_states);
}

Player* PlayerFromId(int32_t id) {
    if (id < CREATOR_PLAYER || id >= CREATOR_PLAYER + kMaxPlayers) return nullptr;
    return &players[id - CREATOR_PLAYER];
}

GameObject* ObjectFromSlot(int32_t slot) {
    if (!objects || slot < 1 || slot >= object_capacity) return nullptr;
    return &objects[slot];
}
