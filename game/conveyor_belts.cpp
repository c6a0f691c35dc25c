// Conveyor belts: tile events 10 to 13 carry whatever stands on their tile.
#include "game/game.h"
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
    if (type < 10 || type > 13) return;
    const int32_t parameter = GetEventParam(column, row, 0, -8);
    const int32_t speed = parameter ? parameter * 65536 : kDefaultBeltSpeed;
    // Only the position moves; the object's own speed is left alone.
    o.x = (type == 10 || type == 12) ? WrapAdd(o.x, speed) : WrapSub(o.x, speed);
}
