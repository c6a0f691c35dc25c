// Scenery that changes the level's tiles: destructible scenery steps its
// animated tile through the animation as it takes hits and breaks into
// fragments, trigger scenery follows its trigger, and falling poles topple
// when shot and then lie as a slanted walkway.
#include <cstdlib>
#include <utility>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_motion.h"
#include "game/object_types.h"
#include "game/sound_channels.h"
#include "game/tile_solidity.h"
#include "objects/machinery.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

// BreakScenery loads this count and Regrow runs it down.
constexpr int32_t kRegrowTicks = 2100;
constexpr int kFrozenOverlayAnim = 4; // DESTSCEN +4
constexpr int kPuffAnim = 2;          // AMMO +2
constexpr int32_t kPoleRider = 1;

int32_t Px(int32_t n) { return WrapMul(n, kPx); }
// Tile positions come from the origin, because StartScenery and FallingPoleBehaviour shift x and y
// away from the tile.
int32_t Column(const GameObject& o) { return o.origin_x >> 21; }
int32_t Row(const GameObject& o) { return o.origin_y >> 21; }
int32_t Param(const GameObject& o, int offset, int width) { return GetEventParam(Column(o), Row(o), offset, width); }

// The object's own tile (where the event placed it) as its group holds it.
uint32_t OwnTile(const GameObject& o) {
    return MainLayerTileAt(static_cast<uint32_t>(Column(o)), static_cast<uint32_t>(Row(o)));
}

// Writes a tile word of the group that shows the object's tile (every place
// the group shows changes with it) and redraws the group where it is cached.
void WriteOwnTile(const GameObject& o, uint32_t value) {
    uint16_t** rows = layer_rows[kMainLayer];
    const uint32_t column = static_cast<uint32_t>(Column(o)), row = static_cast<uint32_t>(Row(o));
    if (!rows || !tile_groups) return;
    if (row >= level_info.layer_height[kMainLayer] || column >= level_info.layer_width[kMainLayer]) return;
    // A row holds one group number per four columns. Column 10 lies in the row's third group as
    // tile 2, so with group 50 the entry is 4 * 50 + 2 = 202.
    const uint32_t group = rows[row][column >> 2];
    const uint64_t entry = uint64_t{4} * group + (column & 3);
    // The size is in bytes and an entry takes two, hence the halving.
    if (entry >= tile_groups_size / 2) return;
    tile_groups[entry] = static_cast<uint16_t>(value);
    RefreshSectionIfCached(group, 1u << (column & 3));
}

// The animation lookups want the bare tile number, so the mirror flag is masked off. aux1 keeps
// the whole word for putting the tile back.
uint32_t TileNumber(int32_t tile) { return static_cast<uint32_t>(tile) & ~kMirroredTile; }
uint32_t Step(int32_t tile, int32_t step) {
    return GetAnimatedTileFrame(TileNumber(tile), static_cast<uint32_t>(step < 0 ? 0 : step));
}
void ShowStep(GameObject& o, int32_t step) { WriteOwnTile(o, Step(o.aux1, step)); }

// --- Destructible scenery ----------------------------------------------------------------------

void StartScenery(GameObject& o) {
    // The original word must be saved before step 0 is written over it, since Regrow and
    // deactivation restore the tile from aux1.
    o.aux1 = static_cast<int32_t>(OwnTile(o));
    // The last frame is kept for the fragments and the one before it is the broken look. With
    // frames 0 to 5, aux2 is 4: the scenery has 4 energy, breaks to frame 4 and throws pieces of
    // frame 5.
    o.aux2 = static_cast<int32_t>(GetAnimatedTileLastIndex(TileNumber(o.aux1))) - 1;
    o.aux3 = static_cast<int32_t>(Step(o.aux1, 0));
    WriteOwnTile(o, static_cast<uint32_t>(o.aux3));
    o.energy = static_cast<int8_t>(o.aux2);
    o.hit_mode = 3;
    o.frame_index = 0;
    o.state = STATE_REST;
    o.x = WrapAdd(o.x, kPx);
    if (o.type == object_type::COLLAPSING_SCENERY) {
        o.y = WrapSub(o.y, 8 * kPx);
        // A parameter of 6 waits one and a half seconds. Once the collapse begins, aux4 is reused
        // for the ticks per frame.
        o.aux4 = Param(o, 0, 10) * kGameTicksPerSecond / 4; // quarter seconds
    } else if (o.type == object_type::SHOT_SCENERY || o.type == object_type::BOMB_SCENERY) {
        const int offset = Param(o, 10, 5) == 0 ? 2 : 1;
        o.anim = static_cast<uint16_t>(anim_set_first[anim_set::DESTSCEN] + offset);
        // Takes back the 1 px shift given above, so shot and bomb scenery keep their original x.
        o.x = WrapSub(o.x, kPx);
        o.y = WrapAdd(o.y, kPx);
    }
    SetObjectFrame(o);
}

// Ends both ways of breaking: Collapse passes 1 for fragments and a kill passes 0. It leaves the
// object in STATE_DONE, where Regrow takes over.
void BreakScenery(int slot, int32_t fragments) {
    GameObject& o = objects[slot];
    SpawnTileFragments(Column(o), Row(o), Step(o.aux1, WrapAdd(o.aux2, 1)), fragments);
    PlaySoundAt(o.x, o.y, sound_id::COMMON_DAMPED1, 128, 0);
    ShowStep(o, o.aux2);
    o.freeze = 0;
    // A non-zero aux5 marks the tile as changed, which stops a normal deactivation from restoring
    // it.
    o.aux5 = WrapAdd(o.aux5, 1);
    o.frame = 0;
    o.light_intensity = 0;
    o.hit_mode = 11;
    o.state = STATE_DONE;
    o.counter = kRegrowTicks;
}

// Steps the tile once the counter passes aux4, so a frame lasts aux4 + 1 ticks. STATE_HELD loads
// the counter with aux4, which makes the first step come at once.
void Collapse(int slot) {
    GameObject& o = objects[slot];
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter > o.aux4) {
        o.counter = 0;
        ++o.frame_index;
    }
    // With aux2 at 4, frames 1 to 3 are shown in passing, and reaching 4 breaks the scenery.
    if (o.frame_index >= o.aux2) {
        BreakScenery(slot, 1);
        return;
    }
    ShowStep(o, o.frame_index);
    o.aux5 = WrapAdd(o.aux5, 1);
}

// Broken scenery grows back only where several players share one machine.
void Regrow(int slot) {
    GameObject& o = objects[slot];
    if (game_player_count == 1 || NetworkGameRunning()) return;
    if (o.counter > 0) o.counter = WrapSub(o.counter, 1);
    if (o.counter > 0) return;
    // Without a saved tile there is nothing to grow back, so the object goes.
    if (o.aux1 == 0) {
        DeactivateObject(slot);
        return;
    }
    // While a player is in range the regrowth waits. The counter stays at 0, so the test is
    // repeated every tick until nobody is near.
    if (FindNearestPlayer(slot, 4096) >= 0) return;
    // The saved word goes back, not step 0, and hit mode and energy return to what StartScenery
    // gave them.
    WriteOwnTile(o, static_cast<uint32_t>(o.aux1));
    o.hit_mode = 3;
    o.state = STATE_REST;
    o.frame_index = 0;
    o.energy = static_cast<int8_t>(o.aux2);
    SetObjectFrame(o);
}

// Only counts down and draws an overlay on the origin tile. The tile underneath keeps its step,
// and the saved state carries on from the next tick.
void FrozenScenery(int slot) {
    GameObject& o = objects[slot];
    if (o.freeze) --o.freeze;
    if (o.freeze == 0) {
        o.state = o.saved_state;
        return;
    }
    // It blinks before thawing.
    if (o.freeze == 32 || (o.freeze < 32 && (frames_drawn & 2))) return;
    const uint32_t overlay = anim_set_first[anim_set::DESTSCEN] + kFrozenOverlayAnim;
    SubmitSprite(o.origin_x, o.origin_y, 3, o.direction, 0, 0, FirstFrameOfAnim(overlay));
}

// --- Falling poles -----------------------------------------------------------------------------

struct PoleLine {
    int32_t sn, cs;
    int32_t tip_x, tip_y;
};

// aux3 is the lean with 8 fraction bits, 1024 steps to a turn, and 0 is upright. The tip lies aux6
// pixels from the base: at aux3 = 65536 the step is 256, a quarter turn, and the pole points flat
// to the left.
PoleLine Line(const GameObject& o) {
    const uint32_t a = static_cast<uint32_t>(o.aux3 / 256) & 1023;
    PoleLine l;
    l.sn = sine_table[a];
    l.cs = sine_table[(a + 256) & 1023];
    l.tip_x = WrapSub(o.x, WrapMul(o.aux6, l.sn));
    l.tip_y = WrapSub(o.y, WrapMul(o.aux6, l.cs));
    return l;
}

void DrawPole(int slot) {
    GameObject& o = objects[slot];
    // The sprite takes its angle in 256 steps, so the same quarter turn of 65536 becomes 64.
    SubmitObjectStateSprite(slot, o.x, o.y, 3, (o.aux3 / 1024) & 255, 64, AnimFrameAt(o.anim, o.frame_index), 0);
}

// One tick of the fall. aux2 is the steady push, aux4 the turning speed and aux3 the lean; a
// bounce that is weak enough ends in STATE_DONE, where PoleWalkway takes over.
void FallPole(int slot) {
    GameObject& o = objects[slot];
    o.counter = WrapAdd(o.counter, 1);
    // The pull follows the side the pole leans to and is 0 when upright, so the push has to start
    // the fall. With a push of 20, the speed is 20 after one tick and 20 + 84 = 104 after two.
    const int32_t pull = o.aux3 > 0 ? 64 : o.aux3 < 0 ? -64 : 0;
    o.aux4 = WrapAdd(o.aux4, WrapAdd(o.aux2, pull));
    o.aux3 = WrapAdd(o.aux3, o.aux4);

    const PoleLine l = Line(o);
    // The pole is probed at 31 points, each a 32nd of its length apart. The base is left out, so
    // the ground it stands in does not stop it.
    const int32_t step_x = WrapMul(o.aux6, l.sn) / 32, step_y = WrapMul(o.aux6, l.cs) / 32;
    bool hit = false;
    int32_t px = o.x, py = o.y;
    for (int k = 0; k < 31 && !hit; ++k) {
        px = WrapSub(px, step_x);
        py = WrapSub(py, step_y);
        hit = IsSolidAt(px, py) != 0;
    }
    if (TriggerSpringAt(slot, l.tip_x, l.tip_y)) {
        // A spring under the tip flings it back with twice the push.
        o.aux4 = WrapSub(0, o.aux4);
        o.aux2 = WrapMul(-2, o.aux2);
        o.aux3 = WrapAdd(o.aux3, o.aux4);
    } else if (hit) {
        // Slow impacts make neither sound nor puff, so the last small bounces stay quiet.
        if (std::abs(int64_t{o.aux4}) > 256) {
            if (o.type == object_type::SMALL_TREE) PlaySoundAt(l.tip_x, l.tip_y, sound_id::SMALTREE_GROUND, 0, 0);
            SpawnEffect(l.tip_x, WrapAdd(l.tip_y, 10 * kPx),
                        static_cast<int32_t>(anim_set_first[anim_set::AMMO] + kPuffAnim));
        }
        // The last turn is taken back so the pole is not left inside the solid, then it rebounds
        // with a quarter of its speed and push.
        o.aux3 = WrapSub(o.aux3, o.aux4);
        o.aux4 = WrapSub(0, o.aux4 / 4);
        o.aux2 = WrapSub(0, o.aux2 / 4);
        // An impact slower than 128 leaves less than 32 after the division, and the pole settles.
        if (std::abs(int64_t{o.aux4}) < 32) {
            o.state = STATE_DONE;
            o.hit_mode = 1;
        }
    }
    // DrawPole picks its picture from the animation and frame index, so it does not need this
    // field.
    o.frame = 0;
    DrawPole(slot);
    ReleaseRidersAndStop(slot);
}

void ReleaseFromPole(Player& p) {
    p.platform = 0;
    p.platform_kind = 0;
    p.platform_speed_x = 0;
    p.platform_speed_y = 0;
}

// The lying pole: players walk on the line from its base to its tip.
void PoleWalkway(int slot) {
    GameObject& o = objects[slot];
    const PoleLine l = Line(o);
    int32_t x1 = o.x, y1 = o.y, x2 = l.tip_x, y2 = l.tip_y;
    // The pole can lie to either side, so the ends are ordered by x for the range test and the
    // interpolation.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    for (Player& p : players) {
        if (!p.active) continue;
        bool stands = false;
        // The strict bounds also rule out a division by zero, as no x fits between two equal ends.
        if (p.x > x1 && p.x < x2) {
            // Finds the height of the line under the player. From (0, 200) to (100, 180), a player
            // at x = 50 gets 190. The product needs 64 bits.
            const int64_t n = y1 + (int64_t{p.x} - x1) * (int64_t{y2} - y1) / (int64_t{x2} - x1);
            // The window is 28 px above the line to 4 px below. A player rising by a full pixel
            // per tick or more is not caught, so a jump can leave the pole.
            stands = p.y >= n - 28 * kPx && p.y <= n + 4 * kPx && p.speed_y >= -0xFFFF;
            if (stands) {
                p.platform = slot;
                p.platform_kind = kPoleRider;
                // The player is put just over 27.5 px above the line, which is inside the window,
                // so he still counts as standing next tick.
                p.y = static_cast<int32_t>(n - 0x1B8001);
                p.platform_speed_x = 0;
                p.platform_speed_y = 0;
                if (p.stomp_phase < 50) p.stomp_phase = 50;
            }
        }
        if (!stands && p.platform == slot) ReleaseFromPole(p);
    }
}

} // namespace

// A collapse goes from rest through STATE_HELD and STATE_FALL to STATE_DONE, while hits return to
// rest after showing their damage.
void DestructSceneryBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: StartScenery(o); break;
    case STATE_REST:
        // A counter of 0 means nothing has set the collapse off. Any other value starts the delay
        // held in aux4.
        if (o.type == object_type::COLLAPSING_SCENERY && o.counter != 0) {
            o.counter = WrapAdd(o.counter, 1);
            if (o.counter > o.aux4) o.state = STATE_HELD;
        }
        break;
    case STATE_HELD: {
        const int32_t speed = Param(o, 10, 5);
        // The parameter is in frames per second, and 0 falls back to 7 ticks, which also avoids
        // dividing by zero.
        o.aux4 = speed ? kGameTicksPerSecond / speed : 7;
        o.counter = o.aux4;
        o.frame_index = 0;
        PlaySoundAt(o.x, o.y, sound_id::COMMON_COLLAPS, 0, 0);
        o.state = STATE_FALL;
        Collapse(slot);
        break;
    }
    case STATE_FALL: Collapse(slot); break;
    case STATE_HIT:
        // Damage picks the step: with aux2 at 4 and 3 energy left, step 1 is shown.
        o.frame_index = static_cast<uint8_t>(o.aux2 - o.energy);
        ShowStep(o, o.frame_index);
        o.state = STATE_REST;
        o.aux5 = WrapAdd(o.aux5, 1);
        break;
    case STATE_KILL: BreakScenery(slot, 0); break;
    case STATE_DONE: Regrow(slot); break;
    case STATE_DEACTIVATE:
        if (o.aux1 != 0) {
            // Damaged scenery stays as it is while the level runs.
            if (o.aux5 != 0 && !deactivating_all) return;
            WriteOwnTile(o, static_cast<uint32_t>(o.aux1));
        }
        DeactivateObject(slot);
        break;
    case STATE_FREEZE: FrozenScenery(slot); break;
    default: break;
    }
}

void TriggerScenery(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        o.aux4 = Param(o, 0, 5);
        o.aux1 = static_cast<int32_t>(OwnTile(o));
        const uint32_t last = GetAnimatedTileLastIndex(TileNumber(o.aux1));
        // Two-frame tiles use frame 1 as their last step. Longer ones stop one frame before the
        // end, as destructible scenery does.
        o.aux2 = last == 1 ? 1 : static_cast<int32_t>(last) - 1;
        if (last < 1) {
            f_log_msg(
                "WARNING: Trigger Scenery at position %i,%i needs at least 2 animation frames. "
                "TriggerScenery now deactivated",
                Column(o), Row(o));
            // With aux2 at 0 every step is cut down to step 0, so the trigger no longer changes
            // the tile.
            o.aux2 = 0;
        }
        o.aux3 = static_cast<int32_t>(Step(o.aux1, 0));
        WriteOwnTile(o, static_cast<uint32_t>(o.aux3));
        o.frame_index = 0;
        o.anim = 0;
        o.frame = 0;
        o.state = STATE_REST;
        o.hit_mode = 3;
        break;
    }
    case STATE_REST: {
        const bool on = trigger_states[o.aux4 & 31] != 0;
        // aux5 is 0 while off, 1 while stepping and 2 once the last step is shown, after which the
        // tile is left alone.
        if (on && o.aux5 <= 1) {
            o.counter = WrapAdd(o.counter, 1);
            if ((o.counter & 3) == 0) {
                // With aux2 at 3, count 4 shows step 2 and count 8 shows step 3. As the count is
                // kept when the trigger goes off, switching on again after that shows the last
                // step at the next multiple of four.
                int32_t step = o.counter / 4 + 1;
                if (step > o.aux2) step = o.aux2;
                ShowStep(o, step);
                o.aux5 = step >= o.aux2 ? 2 : 1;
            }
        } else if (!on && o.aux5 != 0) {
            // Off puts step 0 back at once; the count stays where it stands.
            o.aux5 = 0;
            WriteOwnTile(o, static_cast<uint32_t>(o.aux3));
        }
        break;
    }
    case STATE_DEACTIVATE:
        // Rest is set first so that a changed tile which stays in the level goes on following its
        // trigger.
        o.state = STATE_REST;
        if (o.aux5 != 0 && !deactivating_all) return;
        if (o.aux1 != 0) WriteOwnTile(o, static_cast<uint32_t>(o.aux1));
        DeactivateObject(slot);
        break;
    default: break;
    }
}

void FallingPoleBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: {
        const int32_t sink = Param(o, 0, 5);
        o.y = WrapAdd(o.y, Px(sink ? sink : 24));
        // The 16 px move the pole to the middle of its tile before the parameter's offset counts.
        o.x = WrapAdd(o.x, Px(Param(o, 5, -6) + 16));
        o.frame_index = 0;
        SetObjectFrame(o);
        // The frame's height becomes the pole's length in Line, so the frame has to be set first.
        o.aux6 = FrameRecord(o.frame).height;
        o.counter = o.aux3 = o.aux4 = 0;
        o.state = STATE_REST;
        break;
    }
    case STATE_FREEZE:
    case STATE_REST:
        // A frozen pole is drawn and carries players just as at rest. The saved state returns on
        // the last count and acts from the next tick.
        if (o.state == STATE_FREEZE && o.freeze) {
            if (o.freeze == 1) o.state = o.saved_state;
            --o.freeze;
        }
        DrawPole(slot);
        if (o.type != object_type::SMALL_TREE) CarryPlayersOnObject(slot);
        break;
    case STATE_KILL:
    case STATE_DEACTIVATE:
        // Riders go first: the common answers free the slot.
        ReleaseRidersAndStop(slot);
        if (o.state == STATE_KILL)
            KillObject(slot);
        else
            DeactivateObject(slot);
        break;
    case STATE_HIT: FallPole(slot); break;
    case STATE_DONE:
        DrawPole(slot);
        PoleWalkway(slot);
        break;
    default: break;
    }
}
