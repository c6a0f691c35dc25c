// The source folders stand in tiers (tests/include_tiers.txt): a file may
// include headers of its own tier and of the tiers below it, never of one
// above. The list's "allow" lines name the upward includes still waiting to be
// turned round; one that no longer occurs must leave the list, so it only shrinks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = PELL2_SOURCE_DIR;

struct Tiers {
    std::map<std::string, int> tier_of;          // folder -> tier, 0 the lowest
    std::vector<std::string> folders;            // in the list's order
    std::set<std::pair<std::string, std::string>> allowed; // (file, included header)
    std::vector<std::string> errors;
};

Tiers ReadTiers(const fs::path& file) {
    Tiers tiers;
    std::ifstream in(file);
    if (!in) tiers.errors.push_back("cannot read " + file.string());
    int tier = 0;
    int line_number = 0;
    for (std::string line; std::getline(in, line);) {
        ++line_number;
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') continue;
        if (keyword == "tier") {
            for (std::string folder; words >> folder;) {
                if (!tiers.tier_of.emplace(folder, tier).second) {
                    tiers.errors.push_back("include_tiers.txt:" + std::to_string(line_number) + ": " + folder + " listed twice");
                }
                tiers.folders.push_back(folder);
            }
            ++tier;
        } else if (keyword == "allow") {
            std::string from, to;
            if (words >> from >> to) tiers.allowed.emplace(from, to);
            else tiers.errors.push_back("include_tiers.txt:" + std::to_string(line_number) + ": allow <file> <header>");
        } else {
            tiers.errors.push_back("include_tiers.txt:" + std::to_string(line_number) + ": unknown line");
        }
    }
    return tiers;
}

struct Include {
    std::string file;   // relative to the source root
    int line;
    std::string header; // folder/..., as written
};

// Every #include "folder/..." of a source folder's files.
std::vector<Include> IncludesOf(const std::string& folder) {
    static const std::regex kInclude(R"(^\s*#\s*include\s+"([a-z_0-9]+)/([^"]+)\")");
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        int line_number = 0;
        for (std::string line; std::getline(in, line);) {
            ++line_number;
            std::smatch m;
            if (line.find("include") != std::string::npos && std::regex_search(line, m, kInclude)) {
                found.push_back({fs::relative(entry.path(), kRoot).generic_string(), line_number, m[1].str() + "/" + m[2].str()});
            }
        }
    }
    return found;
}

TEST(IncludeTiers, NoIncludeGoesUp) {
    Tiers tiers = ReadTiers(kRoot / "tests" / "include_tiers.txt");
    ASSERT_TRUE(tiers.errors.empty()) << tiers.errors.front();
    ASSERT_FALSE(tiers.folders.empty());
    std::set<std::pair<std::string, std::string>> used;
    int upward = 0;
    for (const std::string& folder : tiers.folders) {
        for (const Include& inc : IncludesOf(folder)) {
            const std::string to = inc.header.substr(0, inc.header.find('/'));
            const auto to_tier = tiers.tier_of.find(to);
            if (to_tier == tiers.tier_of.end()) {
                // tests/, bench/ and fuzz/ stand above every tier; the folders
                // below never include them.
                if (fs::is_directory(kRoot / to)) {
                    ADD_FAILURE() << inc.file << ":" << inc.line << ": includes " << inc.header << ", of " << to
                                  << "/, which is in no tier of tests/include_tiers.txt";
                }
                continue;
            }
            if (to_tier->second <= tiers.tier_of[folder]) continue;
            ++upward;
            if (tiers.allowed.count({inc.file, inc.header})) {
                used.emplace(inc.file, inc.header);
                continue;
            }
            ADD_FAILURE() << inc.file << ":" << inc.line << ": includes " << inc.header << ", a tier above " << folder
                          << "/ (tests/include_tiers.txt): declare a hook in " << folder
                          << "/ and set it from above instead";
        }
    }
    for (const auto& [file, header] : tiers.allowed) {
        EXPECT_TRUE(used.count({file, header}))
            << "allow " << file << " " << header << " is no longer needed: take it off tests/include_tiers.txt";
    }
    RecordProperty("UpwardIncludes", upward);
}

// The Layout section of docs/architecture.md names the folders bottom to top,
// one a line, in the order of the list.
TEST(IncludeTiers, DocumentedLayoutFollowsTheList) {
    Tiers tiers = ReadTiers(kRoot / "tests" / "include_tiers.txt");
    ASSERT_TRUE(tiers.errors.empty()) << tiers.errors.front();
    std::ifstream page(kRoot / "docs" / "architecture.md");
    ASSERT_TRUE(page);
    static const std::regex kFolderLine(R"(^- `([a-z_0-9]+)/`)");
    std::vector<std::string> listed;
    bool in_layout = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind("## ", 0) == 0) in_layout = line == "## Layout";
        std::smatch m;
        if (in_layout && std::regex_search(line, m, kFolderLine)) listed.push_back(m[1].str());
    }
    EXPECT_EQ(listed, tiers.folders);
}

} // namespace
