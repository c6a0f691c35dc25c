// Input macros: recorded games, played back word by word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Word index = player + game_player_count x game_ticks.
constexpr uint32_t kMacroWords = 16800;
// Recorded words from this index on carry a cleared macro bit.
constexpr uint32_t kMacroLastMarkedWord = 16792;
constexpr int32_t kMacroMaxPlayers = 32;
extern uint16_t macro_buffer[kMacroWords];
extern uint32_t macro_word_count;
// A bare file name (of the working folder or the folder of recorded macros).
extern char macro_file_name[64];
constexpr int kMacroListEntries = 16;
extern char macro_file_list[kMacroListEntries][16];
extern int32_t macro_file_count;

// The player's input word becomes the macro's word at index, or the macro
// bit is cleared when the macro has no word there.
void PlayInputWord(int player, uint32_t index);
// Stores the player's input word at index while the buffer has room.
void RecordInputWord(int player, uint32_t index);
// Reads macro_file_name and sets the game up as it was recorded; false when
// the file cannot be opened or is not a sound macro. The name is looked for
// in the folder of recorded macros, then in the working folder.
bool LoadMacro();
// The same from folder alone ("": the working folder).
bool LoadMacroFrom(const std::string& folder);
// A macro file: a tag ("23  " when written), the level name (32 bytes),
// difficulty, game mode, player count, a character per player, the word
// count and the words (little-endian, player + player count x tick).
constexpr uint32_t kMacroFileMostBytes = 4 + 32 + 12 + 4 * kMacroMaxPlayers + 4 + 2 * kMacroWords;
struct MacroContents {
    char level[32]; // always ends in a NUL
    int32_t difficulty;
    int32_t game_mode;
    int32_t player_count;
    int32_t characters[kMacroMaxPlayers];
    uint32_t word_count;
    uint16_t words[kMacroWords];
};
// Checks a macro file's bytes as the game loads them: nullptr and the
// contents in out, or what is wrong with them (out then holds nothing usable).
const char* ParseMacroBytes(const uint8_t* data, size_t size, MacroContents* out);
// Lists the "*.W7M" files of the working folder, then those of the folder of
// recorded macros not listed yet, into macro_file_list.
void ListMacroFiles();
// macro_file_name for recording a level: the level's name in upper case,
// ".W7L" turned into ".W7M" or ".W7M" appended. False (and an empty name)
// when the level name is not a bare file name.
bool NameMacroAfterLevel(const char* level);
