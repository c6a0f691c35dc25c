// The settings file's values: input devices, bindings and sound.
#pragma once

// The values a missing or unusable settings file leaves: players 1 to 4 on
// keyboard set 1, keyboard set 2 and joysticks 1 and 2, the joysticks
// detected again, the default bindings and sound values. The other words of
// the input records stay as they are.
void DefaultSettings();
