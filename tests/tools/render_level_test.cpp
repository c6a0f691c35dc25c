#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tests/support/level_files.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

int RunW7Tool(int argc, const char* const* argv, FILE* out, FILE* err);

namespace {

// Layer 7 a still backdrop of tile 1, layer 5 a repeating band of tile 6
// scrolling at half speed, layer 3 a floor of tiles 2-4 and pillars of tile 5.
const char kLevel[] =
    "title View test\n"
    "tileset view.w7t\n"
    "layer 7 12 8 flags 3\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "row 1 1 1 1 1 1 1 1 1 1 1 1\n"
    "layer 5 6 4 flags 1 speed 0.5 0.5\n"
    "row . . . . . .\n"
    "row 6 . 6 . . 6\n"
    "row 6 6 6 6 6 6\n"
    "row . . . . . .\n"
    "layer 3 24 10 speed 1 1\n"
    "row . . . . . . . . . . . . . . . . . . . . . . . .\n"
    "row . . . . . . . . . . . . . . . . . . . . . . . .\n"
    "row . . . 5 . . . . . . 5 . . . . . . . 5 . . . . .\n"
    "row . . . 5 . . . . . . 5 . . . . . . . 5 . . . . .\n"
    "row . . . 5 . . . . . . 5 . . . . . . . 5 . . . . .\n"
    "row 2 3 4 2 3 4 2 3 4 2 3 4 2 3 4 2 3 4 2 3 4 2 3 4\n"
    "row 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2 2\n";

TEST(RenderLevelCommand, DrawsTheLayersOfAToolMadeLevel) {
    ScopedWorkFolder folder("render_level");
    folder.Write("view.w7t", BuildTileset(SmallTileset()));
    folder.Write("view.w7l", BuildLevel(ParsedLevel(kLevel)));
    const char* argv[] = {"w7tool", "render-level", "view.w7l", "--cam", "40,20", "--size", "320x200", "view.pcx"};
    ASSERT_EQ(RunW7Tool(8, argv, stdout, stderr), 0);
    Bytes file;
    std::string error;
    ASSERT_TRUE(ReadFileBytes("view.pcx", &file, &error)) << error;
    Image8 picture;
    ASSERT_TRUE(ReadPcx8(file, &picture, &error)) << error;
    ASSERT_EQ(picture.width, 320u);
    ASSERT_EQ(picture.height, 200u);
    if (const char* keep = getenv("PELL2_KEEP_VIEW")) WriteFileBytes(keep, file, &error);
    // The backdrop shows where nothing nearer stands; the floor sits on top of it.
    EXPECT_EQ(picture.pixels[5 * 320 + 5], 11);
    // Floor row 5 of layer 3 starts at view row 160 - 20 = 140.
    EXPECT_NE(picture.pixels[150 * 320 + 100], 11);

    const char* bad[] = {"w7tool", "render-level", "view.w7l", "--size", "2000x10", "x.pcx"};
    EXPECT_EQ(RunW7Tool(6, bad, stdout, stderr), 2);
}

} // namespace
