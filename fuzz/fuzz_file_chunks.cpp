// The client's chunk receiver writes what a server sends into "cache".
// Input: byte 0 picks the folder as found (bit 0 "cache" a link to the folder
// "outside", bit 1 "cache" already there) and the name asked for (bit 2);
// the rest is a sequence of packets 20 (each its length byte first, the type
// byte forced). Whatever they hold, nothing is written outside "cache", only
// the name asked for is written in it, and never more than the header announced.
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/scratch_folder.h"
#include "net/download_cache.h"
#include "net/file_transfer.h"
#include "net/net_game.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

bool started = false;

void Start() {
    SetSpyLineSink([](const char*) {});
    // Larger than the largest file a header can announce: the store is not read.
    download_cache_bound_override = 16 << 20;
    if (chdir(fuzz_scratch::MakeFolder("pell2_fuzz_chunks").c_str()) != 0) abort();
    started = true;
}

void Clear() {
    std::error_code error;
    fs::remove_all("cache", error);
    fs::remove_all("outside", error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) Start();
    if (size == 0) return 0;
    Clear();
    fs::create_directory("outside");
    if (data[0] & 1) fs::create_directory_symlink("outside", "cache");
    else if (data[0] & 2) fs::create_directory("cache");
    const char* asked = data[0] & 4 ? "Demo.w7t" : "NETTEST.W7L";

    std::memset(&local_client, 0, sizeof local_client);
    local_client.client_number = 255;
    std::strcpy(local_client.download_name, asked);
    local_client.download_active = 1;
    net_failure_reason = 0;
    uint32_t most = 0;
    size_t at = 1;
    while (at < size && net_failure_reason == 0) {
        const size_t length = data[at];
        if (length < 2 || at + length > size) break;
        std::memcpy(local_client.stream_buffer, data + at, length);
        local_client.stream_buffer[1] = st_SC_FILEDATA;
        if (length >= 6 && local_client.stream_buffer[2] == 0 && local_client.stream_buffer[3] == 0) {
            const uint32_t count = local_client.stream_buffer[4] | local_client.stream_buffer[5] << 8;
            if (count * 124u > most) most = count * 124u;
        }
        ClientReceiveFileChunk();
        at += length;
    }
    if (local_client.download_file) f_fobj_destroy(local_client.download_file);
    local_client.download_file = nullptr;

    if (!fs::is_empty("outside")) abort();
    for (const auto& e : fs::directory_iterator(".")) {
        const std::string name = e.path().filename().string();
        if (name != "cache" && name != "outside") abort();
    }
    if (fs::is_directory(fs::symlink_status("cache"))) {
        for (const auto& e : fs::directory_iterator("cache")) {
            if (strcasecmp(e.path().filename().c_str(), asked) != 0) abort();
            if (!fs::is_regular_file(fs::symlink_status(e.path())) || fs::file_size(e.path()) > most) abort();
        }
    }
    return 0;
}
