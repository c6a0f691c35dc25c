// The settings file's defaults.
#include "frontend/settings.h"

#include "game/player_input.h"
#include "platform/platform.h"

void DefaultSettings() {
    for (int i = 0; i < kInputRecords; ++i) input_records[i].device = default_input_devices[i];
    // A joystick plugged in since the last look counts from here on.
    for (uint32_t j = 0; j < 4; ++j) joystick_inputs[j].present = static_cast<uint8_t>(DetectJoystick(j));
    use_directsound = 1;
    // The chosen volume that RestartMusic puts back after effects lowered it.
    saved_music_volume = 64;
    music_volume = 64;
    sfx_volume = 128;
    mixing_rate = 22050;
    mixing_options = 3;
    control_bindings = default_control_bindings;
}
