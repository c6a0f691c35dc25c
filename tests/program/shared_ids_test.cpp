// Every id the game shares has one definition, and the code says its name:
// object types (game/object_types.h), animation sets and the player's forms
// (resources/anim_sets.h), light kinds and shot bits (game/records.h), the
// clock's multipliers (platform/clock.h). A file-local copy of one of those
// numbers goes stale the day the list changes, so the sources are searched
// for the shapes such copies take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = PELL2_SOURCE_DIR;

// The folders whose code uses the shared ids; host/ is the operating
// system's side and numbers its own things.
const char* const kFolders[] = {"platform", "resources", "render", "game",    "objects", "net",
                                "frontend", "program",   "tools",  "bench",   "fuzz"};

struct Rule {
    const char* what;
    const char* pattern;
    std::set<std::string> defined_in; // files allowed to hold the pattern
    const char* copy;                 // a line the rule must catch
    const char* fine;                 // a line it must let pass
};

const Rule kRules[] = {
    {"an object type as a file-local number (name it object_type::...)",
     R"(\bk(?!Sound)\w*Type\s*=\s*[0-9])",
     {},
     "constexpr int kTurtleType = 117;",
     "constexpr int kTurtleType = object_type::TURTLE;"},
    {"an animation set or a form as a file-local number (name it anim_set::... or kForm...)",
     R"(\bk\w*(Set|Form)\s*=\s*[0-9])",
     {},
     "constexpr int kMenuFontSet = 61;",
     "constexpr int kBindingSets = 6;"},
    {"an animation set by its number (name it anim_set::...)",
     R"(\b(Load|Ensure)AnimationSet\(\s*[0-9]|anim_set_first\[\s*[0-9])",
     {},
     "    EnsureAnimationSet(61, 0);",
     "    EnsureAnimationSet(anim_set::MENUFONT, 0);"},
    {"a form by its number (name it kFormBird, kFormFrog, kFormPell or kFormRusk)",
     R"(\bform\s*(==|!=|=)\s*[1-9]|SetPlayerMorph\([^,]+,\s*[1-9])",
     {},
     "    if (p.form == 85) return;",
     "    players[0].form = 0;"},
    {"a light kind by its number (name it LIGHT_...)",
     R"(light_type\s*(==|!=|=)\s*[0-9]|\{LIGHT_TYPE,\s*[0-9])",
     {},
     "    o.light_type = 5;",
     "    o.light_type = LIGHT_BLAST;"},
    {"a shot's aux7 bits by number (name them SHOT_FIRE, SHOT_SHORT_RANGE, SHOT_POWERED)",
     R"(\{AUX7,\s*[0-9]|\bk\w*(ShortRange|FireShot)\s*=|aux7\s*&\s*[0-9])",
     {},
     "constexpr int32_t kShortRange = 4;",
     "    return (shot.aux7 & SHOT_SHORT_RANGE) != 0;"},
    {"a shot bit or light kind defined outside game/records.h",
     R"(\b(SHOT_(FIRE|SHORT_RANGE|POWERED)|LIGHT_(NONE|SMALL_GLOW|GLOW|LAMP|FIRE|BLAST|BEAM|SPARKLE|FLASH|BRIGHT_FLASH))\s*=\s*[0-9])",
     {"game/records.h"},
     "constexpr int32_t SHOT_FIRE = 2;",
     "    f.aux7 = SHOT_FIRE;"},
    {"the game clock's multiplier written out (use TickMultiplier)",
     R"(0x0*F5C28F6|0x0*11EB851F)",
     {"platform/clock.cpp"},
     "    const uint64_t m = (config & 2) ? 0x0F5C28F6u : 0x11EB851Fu;",
     "    const uint64_t m = TickMultiplier();"},
    {"the tick rate written out (use kGameTicksPerSecond)",
     R"(\bk\w*Ticks?PerSecond\s*=\s*70\b)",
     {"platform/game_units.h"},
     "constexpr int32_t kTicksPerSecond = 70;",
     "constexpr int32_t kSndTicksPerSecond = 50;"},
};

struct Found {
    std::string file;
    int line;
    std::string text;
};

std::vector<Found> Search(const Rule& rule) {
    const std::regex re(rule.pattern);
    std::vector<Found> found;
    for (const char* folder : kFolders) {
        if (!fs::is_directory(kSourceRoot / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string file = fs::relative(entry.path(), kSourceRoot).generic_string();
            if (rule.defined_in.count(file)) continue;
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                const auto code_end = line.find("//");
                const std::string code = code_end == std::string::npos ? line : line.substr(0, code_end);
                if (std::regex_search(code, re)) found.push_back({file, number, line});
            }
        }
    }
    return found;
}

TEST(SharedIds, EachRuleTellsACopyFromAName) {
    for (const Rule& rule : kRules) {
        const std::regex re(rule.pattern);
        EXPECT_TRUE(std::regex_search(std::string(rule.copy), re)) << rule.what << ": misses " << rule.copy;
        EXPECT_FALSE(std::regex_search(std::string(rule.fine), re)) << rule.what << ": catches " << rule.fine;
    }
}

TEST(SharedIds, NoFileKeepsItsOwnCopy) {
    for (const Rule& rule : kRules) {
        for (const Found& f : Search(rule)) ADD_FAILURE() << f.file << ":" << f.line << ": " << rule.what << "\n" << f.text;
    }
}

} // namespace
