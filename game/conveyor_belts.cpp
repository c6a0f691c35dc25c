// Conveyor belts: the belt tile events carry whatever stands on their tile.
#include "game/event_map.h"
#include "game/object_array.h"
#include "game/tile_events.h"
#include "platform/wrap32.h"

namespace {

constexpr int32_t kTile = 0x200000;
constexpr int32_t kDefaultBeltSpeed = 0x20000; // 2 px per tick when the tile names none

} // namespace

void ApplyConveyorBelts(int slot) {
    GameObject& o = objects[slot];
    // The tile below the object's own; positions round toward zero as the tile code does.
    const int column = o.x / kTile, row = o.y / kTile + 1;
    const uint32_t type = GetEventType(column, row);
    if (type < tile_event::BELT_RIGHT || type > tile_event::CARRYING_BELT_LEFT) return;
    const int32_t parameter = GetEventParam(column, row, 0, -8);
    const int32_t speed = parameter ? parameter * 65536 : kDefaultBeltSpeed;
    // Only the position moves; the object's own speed is left alone.
    const bool right = type == tile_event::BELT_RIGHT || type == tile_event::CARRYING_BELT_RIGHT;
    o.x = right ? WrapAdd(o.x, speed) : WrapSub(o.x, speed);
}
