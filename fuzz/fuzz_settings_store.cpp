// The settings store file is outside input (the user may edit it): any bytes
// must read without a fault, and what the game writes back must read the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings_store.h"

static bool SameStore(const SettingsStore& a, const SettingsStore& b) {
    if (a.keys.size() != b.keys.size()) return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const SettingsKey& x = a.keys[k];
        const SettingsKey& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size()) return false;
        for (size_t v = 0; v < x.values.size(); ++v) {
            const SettingsValue& p = x.values[v];
            const SettingsValue& q = y.values[v];
            if (p.name != q.name || p.type != q.type || p.data != q.data) return false;
        }
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxStoreFile) return 0;
    const char* root = "HKEY_CURRENT_USER";
    SettingsStore first;
    ParseSettingsStore(root, reinterpret_cast<const char*>(data), size, &first);
    std::string text = FormatSettingsStore(root, first);
    SettingsStore second;
    StoreReadReport report = ParseSettingsStore(root, text.data(), text.size(), &second);
    if (report.bad_lines != 0 || !SameStore(first, second)) abort();
    return 0;
}
