// Morov's scripted appearance: when a player reaches the boss area he shows
// up with a level text while the cameras glide to him, sends in his robot
// and idles while it fights. When the robot's death sequence ends it hands
// over to him: a second text, the cameras glide to him again, the level ends
// (mode 2) after the usual wait, and he leaves.
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/object_array.h"
#include "game/object_types.h"
#include "objects/boss_pattern.h"
#include "objects/enemies.h"
#include "objects/late_bosses.h"
#include "objects/objects.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

using namespace late_bosses;

namespace {

constexpr int32_t Px(int32_t n) { return n * kPx; }

constexpr int kLeaveAnim = 6; // MOROV
constexpr int32_t kRobotSearch2 = 560000; // about 748 px

// The states that have no name of their own.
constexpr uint8_t kWatching = 24;
constexpr uint8_t kEnding = 25;

void Arrive(int slot, GameObject& o) {
    o.direction = -1;
    ShowLevelText(GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 4), -280);
    PanCamerasTo(o.x, o.y);
    o.counter = 0;
    o.state = kWatching;
    int robot = FindNearestObjectOfType(o.x, o.y, kRobotSearch2, object_type::ROBOT, -1);
    if (robot < 0) {
        f_log_msg("should not happen, robot added by morov!");
        robot = SpawnObject(WrapSub(o.x, Px(160)), WrapSub(o.y, Px(128)), object_type::ROBOT, 0);
    }
    o.aux1 = robot;
    if (GameObject* r = ObjectFromSlot(robot)) {
        r->creator = slot;
        r->state = kWatching; // the robot's arrival
    }
}

void Idle(int slot, GameObject& o) {
    o.counter = WrapAdd(o.counter, 1);
    if (o.counter % 8 == 0) {
        ++o.frame_index;
        WrapFrame(o);
    }
    DrawEnemy(slot);
}

void Watch(int slot, GameObject& o) {
    if (o.counter > 210) {
        // The cameras glide back and the players see the robot's bar.
        for (Player& p : players) {
            if (!p.active) continue;
            p.camera_pan = -100;
            p.boss_bar = o.aux1;
        }
    }
    if (o.counter > 280) o.state = STATE_IDLE;
    Idle(slot, o);
}

// The robot is beaten: the second text, the cameras on him, the level end
// after the usual wait (sooner after a fire press), and his leaving animation.
void End(int slot, GameObject& o) {
    if (o.counter == 0) PanCamerasTo(o.x, o.y);
    // The second text (event bits 4-7), the wait and the level end in mode 2.
    BossDefeatSequence(slot, 4, 2);
    if (o.counter >= 71 && o.anim != 0) {
        const uint16_t leave = static_cast<uint16_t>(anim_set_first[anim_set::MOROV] + kLeaveAnim);
        if (o.anim != leave) {
            o.anim = leave;
            o.frame_index = 0;
        }
        if (o.counter % 5 == 0) ++o.frame_index;
        if (AtAnimEnd(o)) o.anim = 0;
    }
    if (o.anim != 0) DrawEnemy(slot);
}

} // namespace

void MorovBehaviour(int slot) {
    GameObject& o = objects[slot];
    switch (o.state) {
    case STATE_START: BossStart(slot); break;
    case STATE_BOSS_WAIT:
        Arrive(slot, o);
        Watch(slot, o);
        break;
    case kWatching: Watch(slot, o); break;
    case STATE_IDLE: Idle(slot, o); break;
    case kEnding: End(slot, o); break;
    case STATE_KILL: RemoveObject(slot); break;
    case STATE_DEACTIVATE: DeactivateObject(slot); break;
    case STATE_FREEZE:
        // He cannot stay frozen.
        o.freeze = 0;
        o.state = o.saved_state;
        break;
    default: break;
    }
}
