// Language file writer, its UTF-8 description and the lang-pack sub-command.
#include <cstring>

#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// The byte that ConvertWords writes for the \n escape; a real newline would end the line of the
// description.
constexpr char kGameLineBreak = '@';

// Returns -1 for anything but a hex digit, which ConvertWords uses to test both digits before it
// computes a byte.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Converts the UTF-8 words of a line and applies the escapes.
bool ConvertWords(const std::string& words, std::string* out, std::string* error) {
    out->clear();
    // Collects the plain text between two escapes, so that it is converted in one piece and no
    // multi-byte character is split. Cutting at a backslash is sound, as that byte never occurs
    // inside a longer UTF-8 sequence.
    std::string run;
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] != '\\') {
            run.push_back(words[i]);
            continue;
        }
        std::string converted;
        // The text before the escape must be converted and added first to keep the order. The
        // escape's own byte is added after it and does not pass through the conversion.
        if (!Utf8ToWindows1252(run, &converted, error)) return false;
        *out += converted;
        run.clear();
        // A backslash at the very end gives 0 here, matches no escape and ends in the error below.
        char next = i + 1 < words.size() ? words[i + 1] : 0;
        if (next == 'n') {
            out->push_back(kGameLineBreak);
            ++i;
        } else if (next == '\\') {
            out->push_back('\\');
            ++i;
        } else if (next == 'x' && i + 3 < words.size() && HexDigit(words[i + 2]) >= 0 &&
                   HexDigit(words[i + 3]) >= 0) {
            // Takes the byte as given in the game's code page: \x41 gives 4 * 16 + 1 = 65. The
            // loop's own step covers the backslash, so i moves on by the three other characters.
            out->push_back(static_cast<char>(HexDigit(words[i + 2]) * 16 + HexDigit(words[i + 3])));
            i += 3;
        } else {
            *error = "unknown escape (use \\n, \\\\ or \\xHH)";
            return false;
        }
    }
    std::string converted;
    // Converts what follows the last escape, or the whole line if it has none.
    if (!Utf8ToWindows1252(run, &converted, error)) return false;
    *out += converted;
    return true;
}

// Splits "keyword rest": rest is everything after the first space.
void SplitKeyword(const std::string& line, std::string* keyword, std::string* rest) {
    // Without a space, find returns npos and the whole line becomes the keyword, with an empty
    // rest.
    size_t space = line.find(' ');
    *keyword = line.substr(0, space);
    *rest = space == std::string::npos ? "" : line.substr(space + 1);
}

} // namespace

// Reads line by line and stops at the first bad line, with its number put before the message. The
// output is reset first, but after a failure it may hold the items read so far, so use it only
// when this returns true.
bool ParseLanguageDescription(const std::string& utf8, LanguageDescription* out, std::string* error) {
    *out = LanguageDescription{};
    size_t line_number = 0;
    for (size_t start = 0; start < utf8.size();) {
        size_t end = utf8.find('\n', start);
        // A last line without a newline runs to the end of the text; start then passes the size
        // and ends the loop.
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines and remarks are skipped, so the number in an error matches
        // the one an editor shows.
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;

        std::string keyword, rest, text;
        SplitKeyword(line, &keyword, &rest);
        bool ok = true;
        if (keyword == "text") {
            ok = ConvertWords(rest, &text, error);
            out->texts.push_back(text);
        } else if (keyword == "level") {
            ok = ConvertWords(rest, &text, error);
            // Opens a level without records; the record lines that follow go to the last level
            // opened.
            out->levels.push_back({text, {}});
        } else if (keyword == "record") {
            std::string slot;
            // Here rest is both input and output. It works because SplitKeyword sets the slot
            // first and replaces rest last, from a copy already cut out.
            SplitKeyword(rest, &slot, &rest);
            char* slot_end = nullptr;
            // slot_end must reach the end of the word, so "3x" is refused. The limit of 255 only
            // makes the value fit its byte; BuildLanguageFile applies the narrower slot limit.
            long index = strtol(slot.c_str(), &slot_end, 10);
            if (out->levels.empty()) {
                *error = "record before any level";
                ok = false;
            } else if (slot.empty() || *slot_end || index < 0 || index > 255) {
                *error = "record slot must be a number";
                ok = false;
            } else {
                ok = ConvertWords(rest, &text, error);
                out->levels.back().records.push_back({static_cast<uint8_t>(index), text});
            }
        } else {
            *error = "unknown item '" + keyword + "' (text, level or record)";
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(line_number) + ": " + *error;
            return false;
        }
    }
    return true;
}

// Builds the text block and the records apart from the file, because the counts, sizes and offsets
// go in front of the data they describe. The output is replaced only at the end, so a failure
// leaves it untouched.
bool BuildLanguageFile(const LanguageDescription& description, Bytes* out, std::string* error) {
    ByteWriter block;
    std::vector<uint32_t> offsets;
    for (const std::string& text : description.texts) {
        // Each text ends at its zero byte in the block, so a zero inside, which \x00 can produce,
        // would cut it short.
        if (text.find('\0') != std::string::npos) {
            *error = "text " + std::to_string(offsets.size()) + " holds a NUL byte";
            return false;
        }
        // Taken before the text is added, so it is where the text starts: "AB" and "C" get offsets
        // 0 and 3, the zero bytes included.
        offsets.push_back(static_cast<uint32_t>(block.Size()));
        block.Append(text.data(), text.size());
        block.U8(0);
    }

    ByteWriter records;
    std::vector<LanguageLevelEntry> entries;
    for (const LanguageLevel& level : description.levels) {
        std::string where = "level '" + Windows1252ToUtf8(level.name) + "': ";
        if (level.name.empty() || level.name.size() > 8) {
            *error = where + "the name must have 1 to 8 characters";
            return false;
        }
        if (level.records.empty()) {
            *error = where + "no records";
            return false;
        }
        // Only the start of a level's records must fit the 16-bit record_offset, so the last level
        // may run beyond that limit.
        if (records.Size() > UINT16_MAX) {
            *error = where + "the records before it pass 64 KB";
            return false;
        }
        LanguageLevelEntry entry{};
        // Only a to z are raised to capitals; other bytes, accented letters included, stay as they
        // are. The entry starts zeroed, so a shorter name is followed by zeros.
        for (size_t i = 0; i < level.name.size(); ++i)
            entry.name[i] = level.name[i] >= 'a' && level.name[i] <= 'z' ? static_cast<char>(level.name[i] - 32)
                                                                          : level.name[i];
        // The slot of the last record marks the end of the level's records, as the file stores no
        // record count. This is why an empty level is refused above and why this slot may not
        // occur earlier.
        entry.last_text = level.records.back().index;
        entry.record_offset = static_cast<uint16_t>(records.Size());
        for (size_t i = 0; i < level.records.size(); ++i) {
            const LevelTextRecord& r = level.records[i];
            if (r.index >= kLevelTextCount) {
                *error = where + "slot " + std::to_string(r.index) + " is not 0 to 15";
                return false;
            }
            // The game stops at the first record of the last slot.
            if (i + 1 < level.records.size() && r.index == entry.last_text) {
                *error = where + "slot " + std::to_string(r.index) + " must come last only";
                return false;
            }
            // The length is stored in one byte in front of the text, which has no closing zero.
            if (r.text.size() > 255) {
                *error = where + "a text is longer than 255 bytes";
                return false;
            }
            records.U8(r.index);
            records.U8(static_cast<uint8_t>(r.text.size()));
            records.Append(r.text.data(), r.text.size());
        }
        entries.push_back(entry);
    }

    ByteWriter file;
    file.U32(static_cast<uint32_t>(offsets.size()));
    file.U32(static_cast<uint32_t>(block.Size()));
    file.Append(block.Data());
    for (uint32_t offset : offsets) file.U32(offset);
    file.U32(static_cast<uint32_t>(entries.size()));
    for (const LanguageLevelEntry& e : entries) file.Put(e);
    file.U32(0);
    file.Append(records.Data());
    *out = file.Take();
    return true;
}

int LangPackCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 2) {
        fprintf(err, "usage: w7tool lang-pack <description> <language file>\n");
        return 2;
    }
    Bytes source, file;
    LanguageDescription description;
    std::string error;
    if (!ReadFileBytes(args[0], &source, &error) ||
        !ParseLanguageDescription(std::string(source.begin(), source.end()), &description, &error)) {
        fprintf(err, "w7tool lang-pack: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    // The file is written only after the whole build succeeded, so a bad description does not
    // touch an existing file.
    if (!BuildLanguageFile(description, &file, &error) || !WriteFileBytes(args[1], file, &error)) {
        fprintf(err, "w7tool lang-pack: %s\n", error.c_str());
        return 1;
    }
    // A different number of texts is only a warning: the file is already written and the command
    // still returns 0.
    if (description.texts.size() != kLanguageTextCount)
        fprintf(err, "w7tool lang-pack: warning: %zu texts; the game wants %u\n", description.texts.size(),
                kLanguageTextCount);
    fprintf(out, "%s: %zu texts, %zu levels, %zu bytes\n", args[1].c_str(), description.texts.size(),
            description.levels.size(), file.size());
    return 0;
}
