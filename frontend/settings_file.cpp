// PELL2.CFG (input devices, bindings and sound values) and the renderer's
// five option switches in the settings store.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "frontend/settings.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "render/render.h"

namespace {

constexpr char kSettingsFileName[] = "PELL2.CFG";

// The switches live directly under the program's key, in this order.
struct OptionSwitch {
    const char* name;
    uint8_t* value;
    int32_t default_value;
};
const OptionSwitch kOptionSwitches[] = {
    {"MMX Support", &mmx_support_option, 1},
    {"Hardware Acceleration", &hardware_acceleration_setting, 0},
    {"Textured Background", &textured_background_option, 1},
    {"Ambient Lighting", &ambient_lighting_option, 1},
    {"Low Detail", &low_detail_option, 0},
};

constexpr int32_t kDeviceCount = 6;
constexpr int32_t kMaxVolume = 128;
constexpr int32_t kDefaultSfxVolume = 128;
constexpr int32_t kDefaultMusicVolume = 64;
constexpr int32_t kDefaultMixingRate = 22050;
const int32_t kMixingRates[] = {11025, 22050, 44100};

// The four bytes "23  " of the version text "1.23  ".
void VersionTag(char tag[4]) {
    const char* text = app_info.version_text ? app_info.version_text : "";
    memset(tag, ' ', 4);
    const size_t length = strlen(text);
    for (size_t i = 2; i < 6 && i < length; ++i) tag[i - 2] = text[i];
}

// Binding codes of a kind the input reader knows: a key, a stick direction,
// or a non-empty set of joystick buttons (an empty set would always be held).
bool KnownBindingCode(int32_t code) {
    return (code >= 0 && code <= 1023) || (code >= 1025 && code <= 1028) || code >= 2049;
}

bool KnownMixingRate(int32_t rate) {
    for (int32_t r : kMixingRates)
        if (r == rate) return true;
    return false;
}

void ReplaceField(const char* field, int32_t* value, int32_t default_value, SettingsNote note, void* context) {
    char line[96];
    snprintf(line, sizeof line, "%s %d is out of range, using %d", field, *value, default_value);
    if (note) note(line, context);
    *value = default_value;
}

} // namespace

void MendSettingsFileRecord(SettingsFileRecord* record, SettingsNote note, void* context) {
    char name[48];
    for (int i = 0; i < kInputRecords; ++i) {
        int32_t* device = &record->input_records[i].device;
        if (*device < 0 || *device >= kDeviceCount) {
            snprintf(name, sizeof name, "device of player %d", i + 1);
            ReplaceField(name, device, default_input_devices[i], note, context);
        }
    }
    for (int set = 0; set < kBindingSets; ++set) {
        for (int slot = 0; slot < 2 * kControlActions; ++slot) {
            int32_t* code = &record->control_bindings.codes[set][slot];
            if (KnownBindingCode(*code)) continue;
            snprintf(name, sizeof name, "binding %d of set %d", slot, set + 1);
            ReplaceField(name, code, default_control_bindings.codes[set][slot], note, context);
        }
    }
    if (record->sfx_volume < 0 || record->sfx_volume > kMaxVolume)
        ReplaceField("sound effects volume", &record->sfx_volume, kDefaultSfxVolume, note, context);
    if (record->music_volume < 0 || record->music_volume > kMaxVolume)
        ReplaceField("music volume", &record->music_volume, kDefaultMusicVolume, note, context);
    if (!KnownMixingRate(record->mixing_rate))
        ReplaceField("mixing rate", &record->mixing_rate, kDefaultMixingRate, note, context);
}

void TakeSettingsFileRecord(SettingsFileRecord* record) {
    MendSettingsFileRecord(
        record, [](const char* line, void*) { f_log_msg("Settings file: %s", line); }, nullptr);
    memcpy(input_records, record->input_records, sizeof input_records);
    control_bindings = record->control_bindings;
    sfx_volume = record->sfx_volume;
    music_volume = record->music_volume;
    // The file's word holds the flag; both outputs open the same way here.
    use_directsound = static_cast<int16_t>(record->use_directsound);
    mixing_options = static_cast<uint32_t>(record->mixing_options);
    mixing_rate = static_cast<uint32_t>(record->mixing_rate);
    saved_music_volume = music_volume;
}

bool SettingsFileTagMatches(const char tag[4]) {
    char own[4];
    VersionTag(own);
    return memcmp(tag, own, 4) == 0;
}

void LoadSettings() {
    DefaultSettings();
    if (FileObject* file = f_fobj_create(FilePathOf(kSettingsFiles, kSettingsFileName).c_str())) {
        FileObjectCloser closer{file};
        SettingsFileRecord record;
        fileSoftErrorsOn(file);
        // A file of another version is read no further; a short one gives
        // the defaults whole, never a mix of file values and defaults.
        const bool read = fileRead(file, record.tag, sizeof record.tag) && SettingsFileTagMatches(record.tag) &&
                          fileRead(file, &record.input_records, sizeof record - sizeof record.tag);
        fileSoftErrorsOff(file);
        if (read) TakeSettingsFileRecord(&record);
    }
    for (const OptionSwitch& s : kOptionSwitches)
        *s.value = static_cast<uint8_t>(ReadRegistryInt(nullptr, s.name, s.default_value));
}

void SaveSettings() {
    SettingsFileRecord record;
    VersionTag(record.tag);
    memcpy(record.input_records, input_records, sizeof record.input_records);
    record.control_bindings = control_bindings;
    record.sfx_volume = sfx_volume;
    // The player's own volume, not one a death's fade has lowered for now.
    record.music_volume = saved_music_volume;
    record.use_directsound = use_directsound;
    record.mixing_options = static_cast<int32_t>(mixing_options);
    record.mixing_rate = static_cast<int32_t>(mixing_rate);
    if (FileObject* file = f_fobj_create_1(FilePathOf(kSettingsFiles, kSettingsFileName, true).c_str())) {
        fileSoftErrorsOn(file);
        fileWrite(file, &record, sizeof record);
        const bool failed = fileSoftErrorsOff(file) != 0;
        // A close that fails loses what the system still buffered.
        const bool closed = f_fobj_destroy(file);
        if (failed || !closed) f_log_msg("Warning: Could not save config!");
    } else {
        f_log_msg("Warning: Could not save config!");
    }
    for (const OptionSwitch& s : kOptionSwitches) WriteRegistryInt(nullptr, s.name, *s.value);
}
