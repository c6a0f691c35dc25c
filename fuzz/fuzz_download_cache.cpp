// A server's stream drives the client's level changes and downloads, which
// must keep the download cache within its bound. Input: byte 0 puts up to
// three older files of 1,000 bytes into the cache (bits 0-1); the rest is the
// server's stream after the login. Each level change the client reads starts
// a level as the play sequence does (the CRC checks, the cache, the download;
// the readers themselves stand in), with a bound of 4,096 bytes and a short
// time-out on a clock that moves by itself. After each start and at the end
// the cache holds regular files only, within the bound, and nothing was
// written beside it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "frontend/play_sequence.h"
#include "frontend/screens.h"
#include "fuzz/scratch_folder.h"
#include "fuzz/stream_fuzz.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "host/host.h"
#include "net/download_cache.h"
#include "net/net_game.h"
#include "render/render.h"
#include "resources/resources.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kBound = 4096;
constexpr int kOldFileSize = 1000;

bool started = false;
int listener = -1;
uint32_t clock_ms = 1;

void Start() {
    SetSpyLineSink([](const char*) {});
    if (chdir(fuzz_scratch::MakeFolder("pell2_fuzz_download_cache").c_str()) != 0) abort();
    HostSetTimeSource([] { return clock_ms += 1; });
    CreateMemoryPool();
    stream_fuzz::StartLoopback();
    MultiplayerConnection = 2;
    uint16_t port = 0;
    listener = stream_fuzz::Listen(&port);
    if (listener < 0) abort();
    server_address = NetIpAddress(0x7F000001, port);
    download_cache_bound_override = kBound;
    client_wait_limits = {200, 200, 200};
    PlaySequenceCalls calls = DefaultPlaySequenceCalls();
    calls.show_loading_screen = [](int32_t) {};
    calls.end_loading_screen = [] {};
    calls.reset_game_resources = [] {};
    calls.reset_sounds_for_level = [] {};
    calls.load_level_texts = [](const char*) {};
    // Whatever the file holds, the level names a tileset, which is looked up in turn.
    calls.load_level = [](const char*) {
        std::strcpy(level_info.tileset, "Tiles");
        return 0;
    };
    calls.load_tileset = [](char*) { return 0; };
    play_sequence_calls = calls;
    started = true;
}

// The cache within its bound and of regular files only; nothing else in the folder.
void Check() {
    for (const auto& e : fs::directory_iterator(".")) {
        if (e.path().filename() != "cache") abort();
    }
    if (!fs::exists(fs::symlink_status("cache"))) return;
    if (!fs::is_directory(fs::symlink_status("cache"))) abort();
    int64_t total = 0;
    for (const auto& e : fs::directory_iterator("cache")) {
        if (!fs::is_regular_file(fs::symlink_status(e.path()))) abort();
        total += static_cast<int64_t>(fs::file_size(e.path()));
    }
    if (total > kBound || total != DownloadCacheSize()) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) Start();
    if (size == 0) return 0;
    std::error_code error;
    fs::remove_all("cache", error);
    const int old_files = data[0] & 3;
    if (old_files > 0) fs::create_directory("cache");
    for (int i = 0; i < old_files; ++i) {
        const std::string name = "cache/OLD" + std::to_string(i) + ".W7L";
        fuzz_scratch::WriteWholeFile(name, reinterpret_cast<const uint8_t*>(std::string(kOldFileSize, 'o').data()),
                                     kOldFileSize);
    }

    std::memset(players, 0, sizeof players);
    local_player_count = 1;
    players[0].local = 1;
    is_client = 1;
    is_server = 0;
    level_exit_code = 0;
    std::memset(level_info_received, 0, sizeof level_info_received);
    if (NetProviderInit() != 0 || Client_ConnectToServer() != 0) abort();
    const int s = stream_fuzz::Accept(listener);
    if (s < 0) abort();
    stream_fuzz::Send(s, data + 1, size - 1);
    // All of it queued on the client's side first, so the run does not hang on the socket thread's timing.
    for (int i = 0; i < 2000 && netGetQueueInfo(local_client.stream).bytes < static_cast<int32_t>(size - 1); ++i)
        f_msg_cb_handler1();
    for (int i = 0; i < static_cast<int>(size / 64) + 8 && local_client.stream; ++i) {
        f_msg_cb_handler1();
        level_exit_code = 0;
        ClientReadStream();
        stream_fuzz::Drain(s);
        if (level_exit_code == 6) {
            StartLevel();
            Check();
        }
    }
    Check();
    ClientDisconnect();
    NetDeInitialize();
    HostNet().close(s);
    std::memset(level_state.current_level_file, 0, sizeof level_state.current_level_file);
    return 0;
}
