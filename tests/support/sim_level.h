// What the pell2-sim tests run on: the demo data set the build writes beside
// the game, and a flat level written by our own writers.
#pragma once
#include <filesystem>
#include <string>

#include "tests/support/level_files.h"
#include "tests/support/work_folder.h"

// The demo data set the build writes beside the game.
inline std::string DemoData() { return std::filesystem::path(PELL2_EXE).parent_path().string(); }

// A floor two tiles deep under 20 columns, with Pell's start in column 5 of
// the start row (the row right above the floor by default); more lines add to
// the description.
inline void WriteFlatLevel(const ScopedWorkFolder& folder, const std::string& name = "flat.w7l", int start_row = 7,
                           const std::string& more = "") {
    folder.Write("flat.w7t", BuildTileset(SmallTileset()));
    std::string text = "title Flat\ntileset flat.w7t\nlayer 3 20 10\n";
    for (int row = 0; row < 8; ++row) text += "row .\n";
    for (int row = 0; row < 2; ++row) text += "row 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n";
    text += "event 5 " + std::to_string(start_row) + " 29\n" + more;
    folder.Write(name, BuildLevel(ParsedLevel(text)));
}
