// The one check for file names that come from a server: only a plain name of
// the transfer's characters passes, so "cache/<name>" never leaves the folder.
#include <gtest/gtest.h>

#include <string>

#include "net/net.h"

namespace {

TEST(CheckServerFileName, TakesOnlyPlainLevelAndTilesetNames) {
    const std::string longest(27, 'A');
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {
        {"DEMO1.W7L", true},
        {"jungle.w7t", true},
        {"Mixed.W7t", true},
        {"My Level_2-b~", true}, // no extension: LoadLevel and LoadTileset put theirs on
        {"a", true},
        {longest + ".w7l", true}, // 31 characters
        {longest + "A.w7l", false}, // 32 characters
        {std::string(200, 'x'), false},
        {"", false},
        // Separators of either kind and a drive colon.
        {"cache/DEMO1.W7L", false},
        {"cache\\DEMO1.W7L", false},
        {"C:DEMO1.W7L", false},
        {"/etc/passwd", false},
        // Leaving the folder and hidden names.
        {"..", false},
        {"..\\x.w7l", false},
        {"a..w7l", false},
        {"x..", false},
        {".hidden.w7l", false},
        {".w7l", false},
        // Other extensions, or none after the last full stop.
        {"run.exe", false},
        {"a.w7l.exe", false},
        {"DEMO1.W7M", false},
        {"name.", false},
        {"a.w7", false},
        {"a.w7lx", false},
        {"a.w7l ", false},
        // Characters outside the transfer's set.
        {"caf\xe9.w7l", false},
        {"tab\t.w7l", false},
        {"star*.w7l", false},
        {"new\nline", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CheckServerFileName(c.name.c_str()), c.accepted);
    }
    EXPECT_FALSE(CheckServerFileName(nullptr));
}

} // namespace
