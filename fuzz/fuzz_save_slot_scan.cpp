// The load/save screen lists every slot file it finds: any bytes in a slot
// either list as a save (thumbnail values and a header whose texts end
// inside their fields) or as an empty slot with the no-thumbnail sign, and
// w7tool save-info's reading of the same bytes agrees.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/save_games.h"
#include "frontend/save_menu.h"
#include "fuzz/scratch_folder.h"
#include "platform/platform.h"
#include "tools/writer.h"

namespace {

constexpr size_t kWritten = kThumbnailSize + sizeof(SaveMenuHeader);

bool PrepareFolder() { return chdir(fuzz_scratch::MakeFolder("pell2_fuzz_save_slot_scan").c_str()) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool prepared = PrepareFolder();
    if (!prepared) abort();
    if (size > (1u << 20)) return 0;
    fuzz_scratch::WriteWholeFile("SAVEGAME.004", data, size);
    // The screen buffer and a copy of its untouched state are made once; only
    // the part the reader may write is filled again per input.
    static std::vector<uint8_t> screen(kSaveScreenBufferSize, 0xEE);
    static const std::vector<uint8_t> untouched(kSaveScreenBufferSize, 0xEE);
    memset(screen.data(), 0xEE, kWritten);
    save_preview_buffer = screen.data();
    const bool listed = ReadSaveThumbnail("SAVEGAME.004");
    save_preview_buffer = nullptr;
    // Nothing past the thumbnail and the header is touched.
    if (memcmp(screen.data() + kWritten, untouched.data() + kWritten, screen.size() - kWritten) != 0) abort();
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
        for (size_t i = 4; i < kWritten; ++i)
            if (screen[i] != 0) abort();
    }
    // Made once: the record is as large as the screen buffer, and the answer
    // alone is compared.
    static const auto contents = std::make_unique<SaveFileContents>();
    std::string error;
    if (ParseSaveFile(Bytes(data, data + size), true, contents.get(), &error) != listed) abort();
    return 0;
}
