/*
 * Runs the tool's tables command on grey palettes and compares parts of the printed tables with
 * values worked out by hand. Because entry i is grey i, an expected colour follows directly from
 * its index. The second test feeds the command bad files and bad table choices and checks the exit
 * code and the message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/work_folder.h"
#include "tests/support/run_tool.h"
#include "tools/writer.h"

namespace {

ToolRun Tables(std::vector<std::string> args) {
    args.insert(args.begin(), "tables");
    return RunTool(args);
}

// Entry i is grey i.
Bytes GreyRamp(int stride) {
    // A stride of 3 gives a file of 768 bytes and a stride of 4 one of 1024, whose fourth bytes
    // are zero.
    Bytes b;
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < stride; ++c) b.push_back(static_cast<uint8_t>(c < 3 ? i : 0));
    return b;
}

TEST(TablesCommand, PrintsChosenRows) {
    ScopedWorkFolder folder("tables_command");
    folder.Write("grey.pal", GreyRamp(3));
    folder.Write("grey.rgbx", GreyRamp(4));

    ToolRun run = Tables({"grey.pal", "palette16", "texture_fade_table:31"});
    ASSERT_EQ(0, run.code) << run.err;
    // Greys 4 and 16 in 565 are 0x0020 and 0x1082; entries 15 and 255 are forced white.
    EXPECT_NE(std::string::npos, run.out.find("palette16:\n     0: 0000 0000 0000 0000 0020"));
    // Entry 14 is 0x0861: red and blue are 14 >> 3 = 1, green is 14 >> 2 = 3, placed at bits 11, 0
    // and 5.
    EXPECT_NE(std::string::npos, run.out.find("0861 FFFF\n    16: 1082"));
    // The palette's last row runs straight into this header, so the tables come out in the order
    // they were named.
    EXPECT_NE(std::string::npos, run.out.find(" FFFF\ntexture_fade_table[31]:\n"));
    EXPECT_NE(std::string::npos, run.out.find("    48: 31 31 32 33"));

    run = Tables({"grey.rgbx", "--555", "palette16"});
    ASSERT_EQ(0, run.code) << run.err;
    // In 555 grey 16 is 2 in all three parts: 2 << 10 | 2 << 5 | 2 = 0x0842.
    EXPECT_NE(std::string::npos, run.out.find("    16: 0842"));

    // With no table named, the command must print all of the headers listed here.
    run = Tables({"grey.pal"});
    ASSERT_EQ(0, run.code) << run.err;
    for (const char* header : {"game_palette:", "colour_lut[16]:", "brightness_table[64]:", "blend_table[16]:",
                               "brightness16_table[32]:", "fade_wide_table[32]:", "light_wide_b[32]:"})
        EXPECT_NE(std::string::npos, run.out.find(header)) << header;
}

TEST(TablesCommand, RefusesBadInput) {
    ScopedWorkFolder folder("tables_command_bad");
    folder.Write("grey.pal", GreyRamp(3));
    folder.Write("short.pal", Bytes(700, 1));
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* message;
    } cases[] = {
        {{}, 2, "usage"},
        {{"short.pal"}, 1, "1024 or 768 bytes, not 700"},
        {{"missing.pal"}, 1, "missing.pal"},
        {{"grey.pal", "nonsense"}, 2, "unknown table 'nonsense'"},
        {{"grey.pal", "shade_table:16"}, 2, "rows 0..15"},
        {{"grey.pal", "shade_table:"}, 2, "rows 0..15"},
        {{"grey.pal", "shade_table:-1"}, 2, "rows 0..15"},
    };
    for (const Case& c : cases) {
        ToolRun run = Tables(c.args);
        EXPECT_EQ(c.code, run.code) << c.message;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err;
    }
}

} // namespace
