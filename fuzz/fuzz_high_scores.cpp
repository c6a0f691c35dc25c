// "HiScores.w7h" is outside input. Input: the file's bytes. A file that is
// taken must give twenty names that end inside their 12 bytes, and the table
// must survive an insertion and writing back.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontend/high_scores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HighScoreRecord table[kHighScoreCount];
    FillDefaultHighScores(table);
    // The file's bytes in a block of exactly their size, so a read past them is seen.
    uint8_t* block = static_cast<uint8_t*>(malloc(size ? size : 1));
    if (size) memcpy(block, data, size);
    const bool taken = ReadHighScoreBytes(block, size, table);
    free(block);
    for (const HighScoreRecord& r : table)
        if (strnlen(r.name, sizeof r.name) >= sizeof r.name) abort();
    uint8_t written[kHighScoreFileSize];
    WriteHighScoreBytes(table, written);
    // A taken file keeps every score; written back it is the same but for cut names.
    for (int32_t k = 0; taken && k < kHighScoreCount; ++k)
        if (memcmp(written + 4 + 16 * k + 12, data + 4 + 16 * k + 12, 4) != 0) abort();
    const uint32_t score = size >= 4 ? uint32_t(data[0]) << 8 | data[size - 1] : 0;
    const int32_t place = HighScorePlace(table, score);
    if (place >= 0) {
        InsertHighScore(table, place, score);
        if (table[place].score != score || table[place].name[0] != 0) abort();
        char* name = table[place].name;
        for (size_t i = 0; i < size && i < 64; ++i) EditHighScoreName(name, data[i] == 8 ? 8 : 0, data[i]);
        if (strlen(name) > size_t(kHighScoreNameLimit)) abort();
    }
    return 0;
}
