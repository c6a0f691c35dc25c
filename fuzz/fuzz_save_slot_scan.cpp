// The load/save screen lists every slot file it finds: any bytes in a slot
// either list as a save (thumbnail values and a header whose texts end
// inside their fields) or as an empty slot with the no-thumbnail sign, and
// w7tool save-info's reading of the same bytes agrees.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/save_games.h"
#include "frontend/save_menu.h"
#include "platform/platform.h"
#include "tools/writer.h"

namespace {

void PrepareFolder() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pell2_fuzz_save_slot_scan_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = (PrepareFolder(), true);
    (void)prepared;
    if (size > (1u << 20)) return 0;
    std::string error;
    if (!WriteFileBytes("SAVEGAME.004", Bytes(data, data + size), &error)) abort();
    static std::vector<uint8_t> screen(kSaveScreenBufferSize, 0xEE);
    std::fill(screen.begin(), screen.end(), 0xEE);
    save_preview_buffer = screen.data();
    const bool listed = ReadSaveThumbnail("SAVEGAME.004");
    save_preview_buffer = nullptr;
    // Nothing past the thumbnail and the header is touched.
    for (size_t i = kThumbnailSize + sizeof(SaveMenuHeader); i < screen.size(); ++i)
        if (screen[i] != 0xEE) abort();
    SaveMenuHeader h;
    memcpy(&h, screen.data() + kThumbnailSize, sizeof h);
    if (listed) {
        for (uint32_t i = 0; i < kThumbnailSize; ++i)
            if (screen[i] > 15) abort();
        if (!memchr(h.save_name, 0, 32) || !memchr(h.level_file, 0, 32) || !memchr(h.level_title, 0, 32)) abort();
        if (h.player_count < 1 || h.player_count > 4) abort();
    } else {
        uint32_t first;
        memcpy(&first, screen.data(), 4);
        if (first != kNoThumbnailSign) abort();
        for (size_t i = 4; i < kThumbnailSize + sizeof(SaveMenuHeader); ++i)
            if (screen[i] != 0) abort();
    }
    auto contents = std::make_unique<SaveFileContents>();
    if (ParseSaveFile(Bytes(data, data + size), true, contents.get(), &error) != listed) abort();
    return 0;
}
