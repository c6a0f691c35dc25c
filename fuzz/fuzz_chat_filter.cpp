// "FILTER.LST" is outside input: any bytes must load without a fault, every
// word must be upper-case letters only and not empty, and filtering a text
// (here the input's own last bytes) must end and may only turn characters
// into '-', never change its length.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/level_format_fuzz.h"
#include "net/console.h"

namespace {

using namespace level_fuzz;

bool Setup() {
    SetupScratch("pell2_chat_filter");
    return true;
}

void WriteInput(const uint8_t* data, size_t size) {
    FILE* f = fopen(InFolder("FILTER.LST").c_str(), "wb");
    REQUIRE(f);
    REQUIRE(fwrite(data, 1, size, f) == size);
    fclose(f);
}

void CheckFiltered(const char* text) {
    char copy[300];
    strncpy(copy, text, sizeof copy - 1);
    copy[sizeof copy - 1] = 0;
    const size_t length = strlen(copy);
    const bool masked = ApplyChatFilter(copy);
    REQUIRE(strlen(copy) == length);
    bool changed = false;
    for (size_t i = 0; i < length; ++i) {
        if (copy[i] == text[i]) continue;
        REQUIRE(copy[i] == '-');
        changed = true;
    }
    REQUIRE(!changed || masked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = Setup();
    (void)ready;
    WriteInput(data, size);
    // The list is read from the working folder; libFuzzer needs its own back
    // afterwards, since it names corpus folders by relative paths.
    char previous[4096];
    REQUIRE(getcwd(previous, sizeof previous));
    REQUIRE(chdir(folder.c_str()) == 0);
    LoadChatFilter();
    REQUIRE(chdir(previous) == 0);
    const char* w = ChatFilterWords();
    for (int32_t i = 0; i < ChatFilterWordCount(); ++i) {
        const size_t n = strlen(w);
        REQUIRE(n > 0 && n <= 249);
        for (size_t i = 0; i < n; ++i) REQUIRE(w[i] >= 'A' && w[i] <= 'Z');
        w += n + 1;
    }
    char text[64] = {};
    const size_t n = size < 63 ? size : 63;
    memcpy(text, data + size - n, n);
    CheckFiltered(text);
    CheckFiltered(" you d a r n thing, darn it!");
    return 0;
}
