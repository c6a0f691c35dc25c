// w7tool hiscore-info, settings-info, macro-info and shortcut-info: the files
// the game writes or is handed, read with the game's own checks and printed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frontend/frontend.h"
#include "frontend/high_scores.h"
#include "frontend/settings.h"
#include "frontend/setup_menu.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/input_macros.h"
#include "game/player_input.h"
#include "net/net_socket.h"
#include "tools/demo/texts_table.h"
#include "tools/writer.h"

namespace {

// The file's bytes, or false after the error line.
bool ReadInput(const char* command, const Args& args, Bytes* bytes, FILE* err) {
    // False covers both a wrong argument count and an unreadable file. The callers look at the
    // count again to return 2 for the first and 1 for the second.
    if (args.size() != 1) {
        fprintf(err, "usage: w7tool %s <file>\n", command);
        return false;
    }
    std::string error;
    if (!ReadFileBytes(args[0], bytes, &error)) {
        fprintf(err, "w7tool %s: %s\n", command, error.c_str());
        return false;
    }
    return true;
}

// Four bytes as text, with anything but printable ASCII as \xHH.
std::string TagText(const uint8_t* tag, size_t size) {
    std::string text;
    // Stops early for a file under four bytes; an empty one gives empty text without touching the
    // pointer.
    for (size_t i = 0; i < 4 && i < size; ++i) {
        char escaped[8];
        // Quotes and backslashes are escaped too, since callers print the text between quotes. The
        // bytes 32 33 00 22 (hex) come out as 23\x00\x22.
        if (tag[i] >= 0x20 && tag[i] < 0x7F && tag[i] != '"' && tag[i] != '\\') text += static_cast<char>(tag[i]);
        else snprintf(escaped, sizeof escaped, "\\x%02X", tag[i]), text += escaped;
    }
    return text;
}

// A name field of the game (Windows-1252, up to the first NUL) for the terminal.
std::string NameText(const char* name, size_t size) {
    // The size test comes first, so a field filled to its last byte without a NUL is not read past
    // its end.
    size_t n = 0;
    while (n < size && name[n]) ++n;
    return Windows1252ToUtf8(std::string(name, n));
}

// Serves two callers: the device number of an input record, and the index of a binding set as the
// heading of its key list.
const char* DeviceName(int32_t device) {
    static const char* const kNames[] = {"keyboard set 1", "keyboard set 2", "joystick 1",
                                         "joystick 2",     "joystick 3",     "joystick 4"};
    return device >= 0 && device < 6 ? kNames[device] : "unknown";
}

// A key as the controls screen names it in English (the words of the demo
// data set's language file), its code beside it.
std::string KeyText(int32_t code) {
    // Looks up in two steps: the code's position in key_name_codes, then the text whose index is
    // kFirstKeyNameText plus that position. If either step finds nothing, the code is reported as
    // unnamed.
    for (int i = 0; i < kKeyNameCount; ++i) {
        if (key_name_codes[i] != code) continue;
        for (size_t t = 0; t < kDemoTextCount; ++t)
            if (kDemoTexts[t].index == kFirstKeyNameText + i)
                return std::string(kDemoTexts[t].text[0]) + " (key " + std::to_string(code) + ")";
    }
    return "key " + std::to_string(code) + " (unnamed: the controls screen leaves it out)";
}

// Splits a binding code by range: 0 is unbound, 1 to 1023 a key, 1025 to 1028 a stick direction,
// and above 2048 a set of buttons. What falls between, such as 1024 or 2048, and negative codes
// are printed as unknown.
std::string BindingText(int32_t code) {
    static const char* const kStick[] = {"stick left", "stick right", "stick up", "stick down"};
    if (code == 0) return "-";
    if (code >= 1 && code <= 1023) return KeyText(code);
    if (code >= 1025 && code <= 1028) return kStick[code - 1025];
    if (code > 2048) {
        std::string text = "buttons";
        // Bit 0 of the rest is button 1. For code 2053 the mask is 5, bits 0 and 2, which gives
        // "buttons 1+3".
        const uint32_t mask = static_cast<uint32_t>(code) - 2048;
        for (int b = 0; b < 31; ++b)
            if (mask >> b & 1) {
                // The text still equals "buttons" only before the first number, so that one gets a
                // space and later ones a plus.
                text += text == "buttons" ? ' ' : '+';
                text += std::to_string(b + 1);
            }
        return text;
    }
    return "unknown " + std::to_string(code);
}

// The array takes its length from kGameModeCount, so a mode added there needs a name here, or its
// entry is a null pointer.
const char* ModeName(int32_t mode) {
    static const char* const kNames[kGameModeCount] = {"single player", "co-op",         "battle",
                                                       "race",          "treasure hunt", "capture the flag"};
    return mode >= 0 && mode < kGameModeCount ? kNames[mode] : "unknown";
}

const char* DifficultyName(int32_t difficulty) {
    static const char* const kNames[] = {"easy", "medium", "hard"};
    return difficulty >= 0 && difficulty < 3 ? kNames[difficulty] : "other";
}

// The names carry their own leading space, so the caller can print them straight after the number
// and an unlisted character adds nothing.
const char* CharacterName(int32_t character) {
    switch (character) {
    case 54: return " (Pell)";
    case 85: return " (Rusk)";
    default: return "";
    }
}

} // namespace

// Prints the table only if ReadHighScoreBytes accepts the file; otherwise the error shows the size
// and tag found beside those wanted.
int HiScoreInfoCommand(const Args& args, FILE* out, FILE* err) {
    Bytes bytes;
    if (!ReadInput("hiscore-info", args, &bytes, err)) return args.size() != 1 ? 2 : 1;
    HighScoreRecord table[kHighScoreCount];
    if (!ReadHighScoreBytes(bytes.data(), bytes.size(), table)) {
        fprintf(err,
                "w7tool hiscore-info: %s: not a high-score file of this version (%zu bytes, tag \"%s\"; the game "
                "wants %u bytes with the tag \"23  \" and shows its built-in table instead)\n",
                args[0].c_str(), bytes.size(), TagText(bytes.data(), bytes.size()).c_str(), kHighScoreFileSize);
        return 1;
    }
    fprintf(out, "file: %zu bytes, tag \"23  \"\n", bytes.size());
    for (int32_t i = 0; i < kHighScoreCount; ++i) {
        std::string name = NameText(table[i].name, sizeof table[i].name);
        // Padded by characters, not bytes, so the scores line up.
        size_t characters = 0;
        // Counts every byte except UTF-8 continuation bytes (binary 10xxxxxx): a letter stored as
        // C3 A9 counts once.
        for (char c : name) characters += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
        // The test also keeps the unsigned subtraction from wrapping round for names over 11
        // characters.
        if (characters < 11) name.append(11 - characters, ' ');
        fprintf(out, "%2d. %s %u\n", i + 1, name.c_str(), table[i].score);
    }
    return 0;
}

// Prints the values as the file holds them, then lists those the game would replace. The file
// itself is not changed.
int SettingsInfoCommand(const Args& args, FILE* out, FILE* err) {
    Bytes bytes;
    if (!ReadInput("settings-info", args, &bytes, err)) return args.size() != 1 ? 2 : 1;
    SettingsFileRecord record;
    // The length is tested first, so the tag comparison does not run on a file shorter than the
    // tag.
    if (bytes.size() < sizeof record.tag || !SettingsFileTagMatches(reinterpret_cast<const char*>(bytes.data()))) {
        fprintf(err, "w7tool settings-info: %s: the tag \"%s\" is not this version's \"23  \"; the game uses its defaults\n",
                args[0].c_str(), TagText(bytes.data(), bytes.size()).c_str());
        return 1;
    }
    // Only a short file is refused; bytes beyond the record are ignored.
    if (bytes.size() < sizeof record) {
        fprintf(err, "w7tool settings-info: %s: %zu bytes, short of %zu; the game uses its defaults\n",
                args[0].c_str(), bytes.size(), sizeof record);
        return 1;
    }
    memcpy(&record, bytes.data(), sizeof record);
    fprintf(out, "file: %zu bytes, tag \"23  \"\n", bytes.size());
    for (int i = 0; i < kInputRecords; ++i) {
        const InputRecord& r = record.input_records[i];
        fprintf(out, "player %d: device %d (%s), keyboard set %d, joystick %d\n", i + 1, r.device,
                DeviceName(r.device), r.keyboard_set, r.joystick);
    }
    static const char* const kActions[kControlActions] = {"up",     "down", "left", "right",
                                                          "fire",   "weapon", "jump", "run"};
    for (int set = 0; set < kBindingSets; ++set) {
        fprintf(out, "%s:", DeviceName(set));
        for (int a = 0; a < kControlActions; ++a) {
            // Each action owns two neighbouring codes: jump, action 6, has codes 12 and 13. The
            // first is printed even when unbound, as "-", the second only when set.
            const int32_t* codes = &record.control_bindings.codes[set][2 * a];
            fprintf(out, "%s %s %s", a ? "," : "", kActions[a], BindingText(codes[0]).c_str());
            if (codes[1]) fprintf(out, " or %s", BindingText(codes[1]).c_str());
        }
        fprintf(out, "\n");
    }
    fprintf(out, "sound effects volume: %d\n", record.sfx_volume);
    fprintf(out, "music volume: %d\n", record.music_volume);
    fprintf(out, "output: %d (%s)\n", record.use_directsound,
            record.use_directsound ? "DirectSound" : "Windows Multimedia");
    fprintf(out, "mixing options: %d\n", record.mixing_options);
    fprintf(out, "mixing rate: %d\n", record.mixing_rate);
    // Must follow the printing above, since it is handed the record to mend, and the lines above
    // should show the file's own values. The callback captures nothing, so the output stream
    // travels through the void pointer.
    MendSettingsFileRecord(
        &record, [](const char* line, void* to) { fprintf(static_cast<FILE*>(to), "the game replaces: %s\n", line); },
        out);
    return 0;
}

int MacroInfoCommand(const Args& args, FILE* out, FILE* err) {
    Bytes bytes;
    if (!ReadInput("macro-info", args, &bytes, err)) return args.size() != 1 ? 2 : 1;
    auto m = std::make_unique<MacroContents>();
    // The parser returns null when the file is good and otherwise the reason, which goes into the
    // error line.
    if (const char* fault = ParseMacroBytes(bytes.data(), bytes.size(), m.get())) {
        fprintf(err, "w7tool macro-info: %s: the game does not play it: %s\n", args[0].c_str(), fault);
        return 1;
    }
    fprintf(out, "file: %zu bytes, tag \"%s\"\n", bytes.size(), TagText(bytes.data(), bytes.size()).c_str());
    fprintf(out, "level: \"%s\"\n", NameText(m->level, sizeof m->level).c_str());
    fprintf(out, "difficulty: %d (%s)\n", m->difficulty, DifficultyName(m->difficulty));
    fprintf(out, "game mode: %d (%s)\n", m->game_mode, ModeName(m->game_mode));
    fprintf(out, "players: %d\n", m->player_count);
    for (int k = 0; k < m->player_count; ++k)
        fprintf(out, "player %d: character %d%s\n", k + 1, m->characters[k], CharacterName(m->characters[k]));
    const uint32_t n = static_cast<uint32_t>(m->player_count);
    // A tick takes one word from each player, so 605 words for two players print as 302 ticks and
    // 1 word more.
    fprintf(out, "words: %u (%u ticks", m->word_count, m->word_count / n);
    if (const uint32_t more = m->word_count % n) fprintf(out, " and %u word%s more", more, more == 1 ? "" : "s");
    fprintf(out, ")\n");
    return 0;
}

// Applies the size limit and address parser, then prints the server from the parsed address rather
// than from the file's text, so the user sees what was understood.
int ShortcutInfoCommand(const Args& args, FILE* out, FILE* err) {
    Bytes bytes;
    if (!ReadInput("shortcut-info", args, &bytes, err)) return args.size() != 1 ? 2 : 1;
    // Refusing a size equal to the limit keeps at least one zero byte at the end of the buffer
    // below, which ends the text.
    if (bytes.size() >= kServerShortcutLimit) {
        fprintf(err, "w7tool shortcut-info: %s: %zu bytes; the game ignores a shortcut of %u bytes or more\n",
                args[0].c_str(), bytes.size(), kServerShortcutLimit);
        return 1;
    }
    // Read as the game reads it: into a zeroed buffer, up to the first NUL.
    // An empty file has no bytes to copy (and memcpy must not see its null data).
    char text[kServerShortcutLimit] = {};
    if (!bytes.empty()) memcpy(text, bytes.data(), bytes.size());
    NetAddress address;
    if (!ParseServerAddressText(text, &address)) {
        fprintf(err, "w7tool shortcut-info: %s: syntax error \"%s\" (the game wants a.b.c.d or a.b.c.d:port)\n",
                args[0].c_str(), Windows1252ToUtf8(text).c_str());
        return 1;
    }
    fprintf(out, "file: %zu bytes\n", bytes.size());
    fprintf(out, "server: %s\n", netAddressToText(&address, true));
    return 0;
}
