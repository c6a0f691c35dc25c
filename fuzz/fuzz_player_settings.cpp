// The stored player settings are outside input (the user may edit the
// settings store): whatever values a store holds, LoadPlayerSettings leaves
// every record in range and every name ended inside its field. Input: one
// byte choosing the connection and the default-name mode, then the store's text.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "fuzz/scratch_folder.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "platform/platform.h"
#include "platform/settings_store.h"
#include "render/render.h"

namespace {
std::string store_file;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::filesystem::path dir = fuzz_scratch::MakeFolder("pell2_fuzz_player_settings");
    std::filesystem::create_directories(dir / "pell2");
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    store_file = (dir / "pell2" / "user.reg").string();
    registry_enabled = 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxStoreFile) return 0;
    const char* root = "HKEY_CURRENT_USER";
    SettingsStore store;
    ParseSettingsStore(root, reinterpret_cast<const char*>(data + 1), size - 1, &store);
    // Keys that exist are opened without writing the store back.
    for (const char* key : {"Game", "Player0", "Player1", "Player2", "Player3"}) {
        const std::string path = std::string("Software\\Vorn Blastware\\Pell Hobblefoot 2\\1.23\\") + key;
        if (!FindStoreKey(store, path)) AddStoreKey(store, path);
    }
    const std::string text = FormatSettingsStore(root, store);
    fuzz_scratch::WriteWholeFile(store_file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    CloseSettingsKey();
    MultiplayerConnection = data[0] & 1;
    // Names full of bytes first, so a name the loader leaves open would show.
    for (int32_t n = 0; n < kSetupPlayers; ++n) memset(players[n].name, 'X', sizeof players[n].name);
    LoadPlayerSettings((data[0] >> 1) & 1);
    if (local_player_count < 1 || local_player_count > kSetupPlayers) abort();
    for (int32_t n = 0; n < kSetupPlayers; ++n) {
        const Player& p = players[n];
        if (p.character != kCharacterPell && p.character != kCharacterRusk) abort();
        if (p.form != p.character) abort();
        if (p.team < -1 || p.team > 1) abort();
        for (uint8_t b : p.fur_colours)
            if (!IsOfferedRamp(b)) abort();
        if (strnlen(p.name, sizeof p.name) > kPlayerNameLength) abort();
    }
    return 0;
}
