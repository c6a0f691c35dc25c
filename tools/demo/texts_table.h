// The words of the demo data set's language files, kept as UTF-8 in source.
// Languages in the game's order: English, German, Dutch, Spanish, French,
// Italian. A null text means "as in English" (key names, letters, numbers).
// '\n' is the game's line break, written as '@' into the files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct DemoText {
    uint16_t index; // into the game's 328 texts
    const char* text[6];
};
extern const DemoText kDemoTexts[];
extern const size_t kDemoTextCount;

// A text of a demo level's text slot (0..15), by level (its index in
// kDemoLevelFiles, then the episode levels' in kDemoEpisodeLevels after
// them): signs, and the texts that bosses show.
struct DemoLevelText {
    uint8_t level;
    uint8_t slot;
    const char* text[6];
};
extern const DemoLevelText kDemoLevelTexts[];
extern const size_t kDemoLevelTextCount;

// A sign in the game's bytes as the game shows it: an empty first line (the
// HUD's row), then the table's lines ('\n') joined by the game's line break
// '@', a line too wide for a 160-pixel view in the small in-level font
// broken at its last space that fits, and the spaces narrow no-break ones.
std::string SignText(const std::string& game_bytes);
