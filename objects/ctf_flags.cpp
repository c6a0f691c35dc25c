// Capture the flag: each team's flag at its base. The deciding machine (a
// local game or the server) lets opponents take it and counts captures; every
// machine draws the bases and keeps the shared flag state the HUD and the
// network read.
#include <cstring>

#include "game/anim_frames.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_state.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_types.h"
#include "objects/devices.h"
#include "objects/objects.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

namespace {

constexpr int kTakenText = 308;   // "%s took a flag!"
constexpr int kCaptureText = 324; // + team

uint32_t FlagAnim(int offset) { return anim_set_first[anim_set::FLAG] + static_cast<uint32_t>(offset); }

// Frame (game_ticks / 6) of a looping animation; 0 when it has no frames.
int32_t LoopFrame(uint32_t anim) {
    const int32_t count = AnimFrameCount(anim);
    return count ? AnimFrameAt(anim, static_cast<uint32_t>((game_ticks / 6) % count)) : 0;
}

void AnnounceCapture(int team) {
    char line[128];
    FormatLanguageText(line, sizeof line, kCaptureText + team, nullptr, 0);
    network_game_calls.console_line(line);
}

// The carrier's name comes from a peer: at most the record's 24 bytes.
void AnnounceCarrier(const Player& carrier) {
    char name[sizeof carrier.name + 1];
    memcpy(name, carrier.name, sizeof carrier.name);
    name[sizeof carrier.name] = 0;
    const FormatArg args[] = {name};
    char line[128];
    FormatLanguageText(line, sizeof line, kTakenText, args, 1);
    network_game_calls.console_line(line);
}

// A flag carried by the other team within 48 px of this home flag goes home and scores.
void Capture(const GameObject& home) {
    const int found = FindNearestObjectOfType(home.x, home.y, 2304, object_type::FLAG_BASE, STATE_STILL);
    GameObject* carried = ObjectFromSlot(found);
    if (!carried) return;
    carried->state = STATE_REST;
    carried->x = carried->origin_x;
    carried->y = WrapAdd(carried->origin_y, 15 * kPx);
    ObjectMoved(found);
    const int team = home.aux2 & 1;
    ++team_score[team];
    AnnounceCapture(team);
    if (team_score[team] < level_state.score_limit) return;
    for (Player& p : players)
        if (p.active && p.local && p.finished_ticks == 0) p.finished_ticks = 1;
    if (NetworkGameRunning()) network_game_calls.send_score(32);
}

// The nearest opponent within 32 px takes the flag.
void Take(int slot) {
    GameObject& o = objects[slot];
    int taker = -1;
    int64_t best = 1024;
    for (int n = 0; n < kMaxPlayers; ++n) {
        const Player& p = players[n];
        if (!p.active || p.team == o.aux2) continue;
        const int64_t dx = WrapSub(p.x, o.x) / kPx, dy = WrapSub(p.y, o.y) / kPx;
        if (dx * dx < best && dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            taker = n;
        }
    }
    if (taker < 0) return;
    o.state = STATE_STILL;
    o.aux1 = CREATOR_PLAYER + taker;
    for (Player& p : players)
        if (p.carried_flag == slot) p.carried_flag = 0;
    players[taker].carried_flag = slot;
}

void Draw(GameObject& o) {
    const int32_t d = o.aux3 == 1 ? 1 : -1;
    const int32_t side = o.aux3 == 1 ? 1 : -1;
    const uint32_t pole = FlagAnim(1);
    SubmitSprite(WrapAdd(o.origin_x, side * 5 * kPx), WrapAdd(o.origin_y, 17 * kPx), 3, d, 0, 0,
                 AnimFrameAt(pole, static_cast<uint32_t>(o.aux2 & 1)));
    SubmitSprite(WrapAdd(o.origin_x, side * 23 * kPx), WrapSub(o.origin_y, 36 * kPx), 3, d, 0, 0,
                 LoopFrame(FlagAnim(2)));
    int32_t middle;
    if (o.aux5 == 0) {
        middle = LoopFrame(FlagAnim(5));
    } else {
        // A one-off, held on its last frame when it has run.
        const uint32_t anim = FlagAnim(6);
        const int32_t count = AnimFrameCount(anim);
        o.counter = WrapAdd(o.counter, 1);
        int32_t index = o.counter / 4;
        if (index >= count) {
            index = count - 1;
            o.aux5 = 0;
        }
        middle = AnimFrameAt(anim, static_cast<uint32_t>(index < 0 ? 0 : index));
    }
    SubmitSprite(WrapSub(o.origin_x, side * 64 * kPx), WrapSub(o.origin_y, 4 * kPx), 3, -d, 0, 0, middle);
    o.freeze = 0;
    o.frame = LoopFrame(FlagAnim((o.aux2 & 1) == 0 ? 3 : 7));
    SubmitSprite(o.x, WrapAdd(o.y, 6 * kPx), 3, o.direction, 0, 0, o.frame);
}

} // namespace

void FlagBaseBehaviour(int slot) {
    GameObject& o = objects[slot];
    const bool deciding = !NetworkGameRunning() || is_server;
    switch (o.state) {
    case STATE_START:
        o.aux2 = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 0, 1);
        o.aux3 = GetEventParam(o.origin_x >> 21, o.origin_y >> 21, 1, 1);
        o.state = STATE_REST;
        o.aux8 = 1;
        o.aux5 = 0;
        o.aux7 = o.aux1;
        break;
    case STATE_REST:
        o.x = o.origin_x;
        o.y = WrapAdd(o.origin_y, 15 * kPx);
        if (deciding) {
            Capture(o);
            Take(slot);
        }
        break;
    case STATE_STILL:
        // On its carrier, hanging behind him; the carrier check sends it home otherwise.
        if (const Player* p = PlayerFromId(o.aux1); p && p->active) {
            o.x = p->x;
            o.y = p->y;
            o.direction = static_cast<int8_t>(-p->direction);
        }
        break;
    case STATE_FREEZE: o.state = o.saved_state; break;
    default:
        // Killed, deactivated, exploded: a flag is never removed, it goes home.
        o.aux1 = 0;
        o.state = STATE_REST;
        break;
    }

    const Player* carrier = PlayerFromId(o.aux1);
    if (!carrier || !carrier->active) {
        o.state = STATE_REST;
        o.aux1 = 0;
    }
    if (o.state == STATE_REST) o.aux1 = 0;

    const int team = o.aux2 & 1;
    flag_holder[team] = o.aux1;
    flag_slot[team] = slot;

    if (o.aux1 != o.aux7 || o.state != o.aux8) {
        if (is_server && o.aux1 != 0)
            if (const Player* p = PlayerFromId(o.aux1)) AnnounceCarrier(*p);
        o.aux7 = o.aux1;
        o.aux8 = o.state;
    }
    Draw(o);
}
