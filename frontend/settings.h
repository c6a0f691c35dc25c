// The settings file's values: input devices, bindings and sound.
#pragma once

// The values a missing or unusable settings file leaves: players 1 to 4 on
// keyboard set 1, keyboard set 2 and joysticks 3 and 4, the joysticks
// detected again, the default bindings and sound values. The other words of
// the input records stay as they are.
void DefaultSettings();

// --- The settings file PELL2.CFG -------------------------------------------------------------
#include <cstddef>
#include <cstdint>

#include "game/player_input.h"

// The whole file, 456 bytes, little-endian, the fields back to back.
struct SettingsFileRecord {
    char tag[4]; // "23  " of the version text "1.23  "
    InputRecord input_records[kInputRecords];
    ControlBindings control_bindings;
    int32_t sfx_volume;      // 0..128
    int32_t music_volume;    // 0..128
    int32_t use_directsound; // 1 DirectSound output, 0 Windows Multimedia output
    int32_t mixing_options;  // bit 0 stereo, bit 1 16-bit, bit 2 the kit's further option
    int32_t mixing_rate;     // 11025, 22050 or 44100
};
static_assert(sizeof(SettingsFileRecord) == 456);
static_assert(offsetof(SettingsFileRecord, input_records) == 4);
static_assert(offsetof(SettingsFileRecord, control_bindings) == 52);
static_assert(offsetof(SettingsFileRecord, sfx_volume) == 436);
static_assert(offsetof(SettingsFileRecord, music_volume) == 440);
static_assert(offsetof(SettingsFileRecord, use_directsound) == 444);
static_assert(offsetof(SettingsFileRecord, mixing_options) == 448);
static_assert(offsetof(SettingsFileRecord, mixing_rate) == 452);

// The defaults, then PELL2.CFG of the working folder when it has this
// version's tag and is whole, then the five option switches.
void LoadSettings();
// Writes PELL2.CFG ("Warning: Could not save config!" when it cannot) and
// the five option switches, whatever happened to the file.
void SaveSettings();
// Puts a file's values into the game: a device, volume, mixing rate or
// binding code outside what the game knows takes its default, with a log line.
void TakeSettingsFileRecord(SettingsFileRecord* record);
// The checks TakeSettingsFileRecord makes: each value the game does not know
// takes its default, and note (when given) hears a line naming it.
using SettingsNote = void (*)(const char* line, void* context);
void MendSettingsFileRecord(SettingsFileRecord* record, SettingsNote note, void* context);
// The file's first four bytes are this version's ("23  ").
bool SettingsFileTagMatches(const char tag[4]);
