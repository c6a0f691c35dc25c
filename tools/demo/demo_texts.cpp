// The demo data set's language files: ENGLISH.W7S to ITALIAN.W7S, each with the
// game's 328 texts and the level texts of the demo levels.
#include <string>
#include <vector>

#include "resources/resources.h"
#include "tools/demo/demo_data.h"
#include "tools/demo/texts_table.h"
#include "tools/writer.h"

namespace {

constexpr char kGameLineBreak = '@';

// The table's UTF-8 as the game's bytes; the English text stands in for a
// language that has none of its own.
bool GameText(const char* const (&texts)[kLanguageCount], int language, std::string* out, std::string* error) {
    const char* utf8 = texts[language] ? texts[language] : texts[0];
    if (!Utf8ToWindows1252(utf8, out, error)) return false;
    for (char& c : *out)
        if (c == '\n') c = kGameLineBreak;
    return true;
}

// "Demo1.w7l" -> "DEMO1", the name the game looks the level's texts up by.
std::string LevelEntryName(const std::string& file) {
    std::string name = file.substr(0, file.rfind('.'));
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return name;
}

bool Describe(int language, LanguageDescription* out, std::string* error) {
    out->texts.assign(kLanguageTextCount, std::string());
    std::vector<bool> filled(kLanguageTextCount, false);
    for (size_t i = 0; i < kDemoTextCount; ++i) {
        const DemoText& row = kDemoTexts[i];
        if (row.index >= kLanguageTextCount || filled[row.index]) {
            *error = "text " + std::to_string(row.index) + " is out of range or given twice";
            return false;
        }
        filled[row.index] = true;
        if (!GameText(row.text, language, &out->texts[row.index], error)) {
            *error = "text " + std::to_string(row.index) + ": " + *error;
            return false;
        }
    }
    for (uint32_t i = 0; i < kLanguageTextCount; ++i)
        if (!filled[i]) {
            *error = "text " + std::to_string(i) + " is missing";
            return false;
        }

    out->levels.clear();
    constexpr int kEpisodeLevelCount = sizeof kDemoEpisodeLevels / sizeof kDemoEpisodeLevels[0];
    for (int level = 0; level < kDemoLevelCount + kEpisodeLevelCount; ++level) {
        const char* file =
            level < kDemoLevelCount ? kDemoLevelFiles[level] : kDemoEpisodeLevels[level - kDemoLevelCount];
        LanguageLevel entry{LevelEntryName(file), {}};
        // The game reads a level's records up to the one of the last slot listed,
        // so the table gives them in slot order.
        for (size_t i = 0; i < kDemoLevelTextCount; ++i) {
            const DemoLevelText& t = kDemoLevelTexts[i];
            if (t.level != level) continue;
            LevelTextRecord record{t.slot, {}};
            const char* utf8 = t.text[language] ? t.text[language] : t.text[0];
            if (!Utf8ToWindows1252(utf8, &record.text, error)) {
                *error = entry.name + " slot " + std::to_string(t.slot) + ": " + *error;
                return false;
            }
            record.text = SignText(record.text);
            entry.records.push_back(record);
        }
        out->levels.push_back(entry);
    }
    return true;
}

} // namespace

bool WriteDemoTexts(const std::string& folder, std::string* error) {
    for (int language = 0; language < kLanguageCount; ++language) {
        const std::string file = std::string(language_names[language]) + ".W7S";
        LanguageDescription description;
        Bytes bytes;
        if (!Describe(language, &description, error) || !BuildLanguageFile(description, &bytes, error) ||
            !WriteFileBytes(folder + "/" + file, bytes, error)) {
            *error = file + ": " + *error;
            return false;
        }
    }
    return true;
}
