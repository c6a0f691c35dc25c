// The settings store's calls and the "System" settings it keeps.
#pragma once
#include <cstdint>

// Settings are kept below the product key "Software\Vorn Blastware\Pell Hobblefoot 2\1.23"
// of the per-user store. A sub-key name picks a key below it ("System", "Game";
// null or "" is the product key itself). A name beginning "HKEY_LOCAL_MACHINE:"
// (any case) picks the machine-wide store, and a name that (after that prefix)
// begins with '\' is a whole key path below the store's root.
// Numbers are 4-byte binary values and texts are strings; a value of another
// type or size reads as the default. While registry_enabled is clear ("-noreg")
// every read gives its default, but writes and deletions still happen. Each
// change reaches the store file at once; failures are not reported.
int32_t OpenSettingsKey(const char* sub_key); // 0 when the key is open (created if missing)
// A text of up to 254 characters in a buffer the next call overwrites; null
// when missing, too long, not a text, or while reads are off.
const char* ReadRegistryString(const char* sub_key, const char* name);
int32_t ReadRegistryInt(const char* sub_key, const char* name, int32_t default_value);
// True only for a binary value of exactly size bytes, which is copied to buffer.
bool ReadRegistryBinary(const char* sub_key, const char* name, void* buffer, uint32_t size);
void WriteRegistryString(const char* sub_key, const char* name, const char* text);
void WriteRegistryInt(const char* sub_key, const char* name, int32_t value);
void WriteRegistryBinary(const char* sub_key, const char* name, const void* data, uint32_t size);
// With a name, deletes that value; with null, the whole sub-key (not while it
// has sub-keys of its own). True when something was deleted.
bool DeleteRegistryValue(const char* sub_key, const char* name);
void FlushRegistry();
// Closes the open key; the store is read afresh by the next call.
void CloseSettingsKey();
// The "System" values: loaded at start-up (sets settings_loaded), written at shut-down.
void LoadSystemSettings();
void SaveSystemSettings();

// Settings loaded with the "System" values and written back at exit.
extern uint32_t free_scale;     // 1: the main window may be sized freely
extern uint8_t music_active;
extern int32_t music_volume;    // what plays now: a death's fade lowers it
// The music volume the player chose: the setup page and the properties dialog
// set it, the stores keep it and the game puts music_volume back to it after
// an effect, so a fade never becomes the player's setting.
extern int32_t saved_music_volume;
extern uint8_t sfx_active;
extern int32_t sfx_volume;
extern uint32_t mixing_rate;    // Hz
extern uint32_t mixing_options; // a byte of option bits
struct SnapPreset {
    uint32_t key;       // frame width | frame height << 16
    uint32_t multiples; // horizontal | vertical << 16
};
constexpr uint32_t kMaxSnapPresets = 32;
extern SnapPreset snap_presets[kMaxSnapPresets];
extern uint32_t snap_preset_count;
