// The joystick records of the players' input reader, until the reader itself
// lands here: the menus keep their present flags.
#include "game/game.h"

JoystickInput joystick_inputs[4] = {};
