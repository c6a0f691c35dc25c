// The registry settings store: one open settings key at a time, text and
// 4-byte binary values, and the platform's own "System" values.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/log.h"
#include "platform/main_window.h"
#include "platform/platform_dialogs.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/startup.h"
#include "platform/startup_hooks.h"

uint32_t free_scale = 0;
uint8_t music_active = 1;
int32_t music_volume = 80;
// The settings file's default until the settings give the player's own choice.
int32_t saved_music_volume = 64;
uint8_t sfx_active = 1;
int32_t sfx_volume = 128;
uint32_t mixing_rate = 22050;
uint32_t mixing_options = 3;
SnapPreset snap_presets[kMaxSnapPresets];
uint32_t snap_preset_count = 0;

namespace {

enum Root { kUserRoot = 0, kMachineRoot = 1 };
const char* const kRootNames[2] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
const char* const kStoreFiles[2] = {"user.reg", "machine.reg"};
const char kMachinePrefix[] = "HKEY_LOCAL_MACHINE:";
constexpr size_t kMachinePrefixLength = sizeof kMachinePrefix - 1; // 19

// Error numbers of the open call, as the game's registry calls report them.
constexpr int32_t kErrorBadPathName = 161;

// One store file as read into memory. A file that exists but cannot be read
// is never replaced, so nothing in it is lost to a later write.
struct LoadedStore {
    bool loaded = false;
    bool usable = true;
    bool dirty = false;
    std::string folder;
    SettingsStore store;
};
LoadedStore stores[2];
int write_batch = 0; // while above 0, changes are written when the batch ends

struct OpenKey {
    bool open = false;
    Root root = kUserRoot;
    std::string name; // the sub-key name as given
    std::string path; // the key path it led to
} open_key;

char string_buffer[256];

LoadedStore& StoreOf(Root root) {
    LoadedStore& s = stores[root];
    std::string folder = HostSettingsFolder();
    if (s.loaded && s.folder == folder) return s;
    s = LoadedStore{};
    s.loaded = true;
    s.folder = folder;
    std::string bytes;
    const char* file = kStoreFiles[root];
    switch (HostReadSettingsFile(file, kMaxStoreFile, &bytes)) {
    case kStoreOk: {
        StoreReadReport report = ParseSettingsStore(kRootNames[root], bytes.data(), bytes.size(), &s.store);
        if (report.bad_lines)
            f_log_msg("WIN: Settings store %s: %u unreadable lines ignored (first: line %u)", file,
                      report.bad_lines, report.first_bad_line);
        break;
    }
    case kStoreMissing:
        break;
    case kStoreTooLarge:
        f_log_msg("WIN: Settings store %s is larger than %u bytes, not used", file,
                  static_cast<unsigned>(kMaxStoreFile));
        s.usable = false;
        break;
    default:
        f_log_msg("WIN: Settings store %s could not be read, not used", file);
        s.usable = false;
        break;
    }
    return s;
}

void WriteStore(Root root) {
    LoadedStore& s = stores[root];
    if (!s.loaded || !s.usable) return;
    std::string text = FormatSettingsStore(kRootNames[root], s.store);
    // A failed write stays pending and is tried again by the next change or flush.
    s.dirty = !HostWriteSettingsFile(kStoreFiles[root], text.data(), text.size());
}

void Changed(Root root) {
    stores[root].dirty = true;
    if (write_batch == 0) WriteStore(root);
}

bool StartsWithMachinePrefix(const char* name) {
    for (size_t i = 0; i < kMachinePrefixLength; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c != kMachinePrefix[i]) return false;
    }
    return true;
}

std::string ProductKeyPath() {
    return std::string("Software\\") + app_info.maker + "\\" + app_info.registry_product + "\\" +
           app_info.registry_version;
}

// Root and key path of a sub-key name; false for a name no key can have.
bool ResolveSubKey(const char* name, Root* root, std::string* path) {
    *root = kUserRoot;
    if (StartsWithMachinePrefix(name)) {
        *root = kMachineRoot;
        name += kMachinePrefixLength;
    }
    std::string raw = name[0] == '\\' ? std::string(name + 1) : ProductKeyPath() + "\\" + name;
    return NormaliseKeyPath(raw, path);
}

// The open key's record in its store, created again if something removed it.
SettingsKey& OpenKeyRecord() {
    return AddStoreKey(StoreOf(open_key.root).store, open_key.path);
}

const SettingsValue* ReadableValue(const char* sub_key, const char* name) {
    if (!registry_enabled || OpenSettingsKey(sub_key) != 0) return nullptr;
    SettingsKey* key = FindStoreKey(StoreOf(open_key.root).store, open_key.path);
    return key ? FindStoreValue(*key, name ? name : "") : nullptr;
}

void WriteValue(const char* sub_key, const char* name, uint32_t type, std::string data) {
    std::string value_name = name ? name : "";
    if (!IsValidValueName(value_name) || data.size() > kMaxValueData) return;
    if (OpenSettingsKey(sub_key) != 0) return;
    SetStoreValue(OpenKeyRecord(), value_name, type, std::move(data));
    Changed(open_key.root);
}

std::string Bytes32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

uint32_t Word32(const unsigned char* b) {
    return b[0] | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

void CloseOpenKey() {
    open_key.open = false;
    open_key.path.clear();
}

// "Window Position": eleven little-endian words, the last holding the valid byte.
constexpr uint32_t kPlacementBytes = 44;

void PlacementToBytes(const WindowPlacement& p, unsigned char* out) {
    const int32_t words[10] = {p.x,        p.y,       p.width,     p.height,     p.maximised,
                               p.spy_left, p.spy_top, p.spy_right, p.spy_bottom, p.spy_state};
    for (int i = 0; i < 10; ++i) memcpy(out + 4 * i, Bytes32(static_cast<uint32_t>(words[i])).data(), 4);
    memset(out + 40, 0, 4);
    out[40] = p.valid;
}

void PlacementFromBytes(const unsigned char* in, WindowPlacement* p) {
    int32_t* words[10] = {&p->x,        &p->y,       &p->width,     &p->height,     &p->maximised,
                          &p->spy_left, &p->spy_top, &p->spy_right, &p->spy_bottom, &p->spy_state};
    for (int i = 0; i < 10; ++i) *words[i] = static_cast<int32_t>(Word32(in + 4 * i));
    p->valid = in[40];
}

} // namespace

int32_t OpenSettingsKey(const char* sub_key) {
    const char* name = sub_key ? sub_key : "";
    if (open_key.open && open_key.name == name) return 0;
    open_key.name = name;
    CloseOpenKey();
    Root root;
    std::string path;
    if (!ResolveSubKey(name, &root, &path)) return kErrorBadPathName;
    LoadedStore& s = StoreOf(root);
    if (!FindStoreKey(s.store, path)) {
        AddStoreKey(s.store, path);
        Changed(root);
    }
    open_key.open = true;
    open_key.root = root;
    open_key.path = path;
    return 0;
}

const char* ReadRegistryString(const char* sub_key, const char* name) {
    const SettingsValue* v = ReadableValue(sub_key, name);
    if (!v || v->type != kRegSz || v->data.size() >= sizeof string_buffer) return nullptr;
    // A hand-made text may lack its zero byte; the buffer always ends in one.
    memcpy(string_buffer, v->data.data(), v->data.size());
    string_buffer[v->data.size()] = 0;
    return string_buffer;
}

int32_t ReadRegistryInt(const char* sub_key, const char* name, int32_t default_value) {
    const SettingsValue* v = ReadableValue(sub_key, name);
    if (!v || v->type != kRegBinary || v->data.size() != 4) return default_value;
    return static_cast<int32_t>(Word32(reinterpret_cast<const unsigned char*>(v->data.data())));
}

bool ReadRegistryBinary(const char* sub_key, const char* name, void* buffer, uint32_t size) {
    const SettingsValue* v = ReadableValue(sub_key, name);
    if (!v || v->type != kRegBinary || v->data.size() != size) return false;
    memcpy(buffer, v->data.data(), size);
    return true;
}

void WriteRegistryString(const char* sub_key, const char* name, const char* text) {
    if (!text) return;
    WriteValue(sub_key, name, kRegSz, std::string(text, strlen(text) + 1));
}

void WriteRegistryInt(const char* sub_key, const char* name, int32_t value) {
    WriteValue(sub_key, name, kRegBinary, Bytes32(static_cast<uint32_t>(value)));
}

void WriteRegistryBinary(const char* sub_key, const char* name, const void* data, uint32_t size) {
    if (!data && size) return;
    WriteValue(sub_key, name, kRegBinary, std::string(static_cast<const char*>(data), size));
}

bool DeleteRegistryValue(const char* sub_key, const char* name) {
    if (name) {
        if (OpenSettingsKey(sub_key) != 0) return false;
        SettingsKey* key = FindStoreKey(StoreOf(open_key.root).store, open_key.path);
        if (!key) return false;
        for (size_t i = 0; i < key->values.size(); ++i) {
            if (SameName(key->values[i].name, name)) {
                key->values.erase(key->values.begin() + static_cast<ptrdiff_t>(i));
                Changed(open_key.root);
                return true;
            }
        }
        return false;
    }
    Root root;
    std::string path;
    if (!ResolveSubKey(sub_key ? sub_key : "", &root, &path)) return false;
    LoadedStore& s = StoreOf(root);
    // A key with keys below it stays, so one call never takes more than its own values.
    if (StoreKeyHasSubKeys(s.store, path)) return false;
    for (size_t i = 0; i < s.store.keys.size(); ++i) {
        if (!SameName(s.store.keys[i].path, path)) continue;
        s.store.keys.erase(s.store.keys.begin() + static_cast<ptrdiff_t>(i));
        // The open key may be the one that went; the next call opens (creates) it anew.
        if (open_key.open && open_key.root == root && SameName(open_key.path, path)) {
            CloseOpenKey();
            open_key.name.clear();
        }
        Changed(root);
        return true;
    }
    return false;
}

void FlushRegistry() {
    if (!open_key.open || write_batch) return;
    if (stores[open_key.root].dirty) WriteStore(open_key.root);
}

void CloseSettingsKey() {
    CloseOpenKey();
    open_key.name.clear();
    write_batch = 0;
    for (int root = 0; root < 2; ++root) {
        if (stores[root].dirty) WriteStore(static_cast<Root>(root));
        stores[root] = LoadedStore{};
    }
}

void LoadSystemSettings() {
    settings_loaded = 1;
    // Whether anything was ever stored does not depend on "-noreg".
    if (!StoreKeyExists(StoreOf(kUserRoot).store, ProductKeyPath())) {
        f_log_msg("WIN: First time startup, using defaults");
        if (spy_setting == -1) spy_setting = 0;
        if (use_directsound == -1) use_directsound = 1;
        return;
    }

    const char* system = "System";
    if (video_request == 0) video_request = static_cast<uint8_t>(ReadRegistryInt(system, "Last VideoMode", 0));
    free_scale = static_cast<uint32_t>(ReadRegistryInt(system, "Free Scale", 0));
    music_active = static_cast<uint8_t>(ReadRegistryInt(system, "Music Active", 1));
    music_volume = saved_music_volume = ReadRegistryInt(system, "Music Volume", 80);
    sfx_active = static_cast<uint8_t>(ReadRegistryInt(system, "Sound FX Active", 1));
    sfx_volume = ReadRegistryInt(system, "Sound FX Volume", 128);
    mixing_rate = static_cast<uint32_t>(ReadRegistryInt(system, "Sound Mixing Rate", 22050));
    uint32_t options = static_cast<uint32_t>(ReadRegistryInt(system, "Sound Mixing Options", 0x8001));
    if (spy_setting == -1) spy_setting = static_cast<int16_t>(ReadRegistryInt(system, "Spy", 0));
    unsigned char placement[kPlacementBytes];
    if (ReadRegistryBinary(system, "Window Position", placement, kPlacementBytes))
        PlacementFromBytes(placement, &window_placement);

    uint8_t scale_byte = static_cast<uint8_t>(free_scale);
    bool scale_bad = free_scale != 0 ? scale_byte != 1 : false;
    if (scale_bad || music_active > 1 || mixing_rate % 11025 != 0) {
        ShowRegistryErrorDialog();
        sfx_active = 1;
        spy_setting = 0;
        music_active = 1;
        use_directsound = 1;
        // The box says the defaults are back, so the checked values are put
        // back too; otherwise they would be written again and the box would
        // return on every start.
        free_scale = 0;
        mixing_rate = 22050;
        return;
    }

    // How the picture is scaled; a switch given on the command line wins,
    // and a value out of range is taken as the default.
    if (scale_mode_setting == kSettingUnset)
        scale_mode_setting = static_cast<uint8_t>(ReadRegistryInt(system, "Scale Mode", kSettingUnset));
    if (scale_filter_setting == kSettingUnset)
        scale_filter_setting = static_cast<uint8_t>(ReadRegistryInt(system, "Scale Filter", kSettingUnset));
    if (old_aspect_setting == kSettingUnset)
        old_aspect_setting = static_cast<uint8_t>(ReadRegistryInt(system, "Scale 4:3", kSettingUnset));

    // The table holds 32 presets, and a count is only used with data of its size.
    snap_preset_count = 0;
    uint32_t count = static_cast<uint32_t>(ReadRegistryInt(system, "Window Snap Presets", 0));
    if (count != 0 && count <= kMaxSnapPresets) {
        unsigned char data[kMaxSnapPresets * 8];
        if (ReadRegistryBinary(system, "Window Snap Data", data, count * 8)) {
            for (uint32_t i = 0; i < count; ++i) {
                snap_presets[i].key = Word32(data + 8 * i);
                snap_presets[i].multiples = Word32(data + 8 * i + 4);
            }
            snap_preset_count = count;
        }
    }

    mixing_options = options & 0xFF;
    if (use_directsound == -1) use_directsound = static_cast<int16_t>(options >> 31);
}

void SaveSystemSettings() {
    f_log_msg("WIN: Writing registry");
    ++write_batch;
    const char* system = "System";
    int kind = GetDisplayKind();
    if (kind == 4 || kind == 5)
        WriteRegistryInt(system, "Last VideoMode", static_cast<int32_t>(ActiveModeRequestBytes()));
    WriteRegistryInt(system, "Free Scale", static_cast<int32_t>(free_scale));
    WriteRegistryInt(system, "Music Active", music_active);
    WriteRegistryInt(system, "Music Volume", saved_music_volume);
    WriteRegistryInt(system, "Sound FX Active", sfx_active);
    WriteRegistryInt(system, "Sound FX Volume", sfx_volume);
    uint32_t options = (mixing_options & 0xFF) | (static_cast<uint32_t>(use_directsound) & 1) << 31;
    WriteRegistryInt(system, "Sound Mixing Options", static_cast<int32_t>(options));
    WriteRegistryInt(system, "Sound Mixing Rate", static_cast<int32_t>(mixing_rate));
    WriteRegistryInt(system, "Spy", spy_setting);
    if (scale_mode_setting != kSettingUnset) WriteRegistryInt(system, "Scale Mode", scale_mode_setting);
    if (scale_filter_setting != kSettingUnset) WriteRegistryInt(system, "Scale Filter", scale_filter_setting);
    if (old_aspect_setting != kSettingUnset) WriteRegistryInt(system, "Scale 4:3", old_aspect_setting);
    uint32_t count = snap_preset_count <= kMaxSnapPresets ? snap_preset_count : kMaxSnapPresets;
    WriteRegistryInt(system, "Window Snap Presets", static_cast<int32_t>(count));
    unsigned char data[kMaxSnapPresets * 8];
    for (uint32_t i = 0; i < count; ++i) {
        memcpy(data + 8 * i, Bytes32(snap_presets[i].key).data(), 4);
        memcpy(data + 8 * i + 4, Bytes32(snap_presets[i].multiples).data(), 4);
    }
    WriteRegistryBinary(system, "Window Snap Data", data, count * 8);
    if (window_placement.valid) {
        unsigned char placement[kPlacementBytes];
        PlacementToBytes(window_placement, placement);
        WriteRegistryBinary(system, "Window Position", placement, kPlacementBytes);
    }
    // The machine-wide product key is where the server lists go.
    std::string machine_path = ProductKeyPath();
    LoadedStore& machine = StoreOf(kMachineRoot);
    if (!FindStoreKey(machine.store, machine_path)) {
        AddStoreKey(machine.store, machine_path);
        machine.dirty = true;
    }
    --write_batch;
    for (int root = 0; root < 2; ++root)
        if (stores[root].dirty) WriteStore(static_cast<Root>(root));
}
