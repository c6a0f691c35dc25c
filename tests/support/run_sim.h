// Runs pell2-sim in-process and collects what it printed.
#pragma once
#include <string>
#include <vector>

#include "tests/support/menu_table_guard.h"
#include "tests/support/run_tool.h"
#include "tools/sim/sim.h"

// args are the program's arguments without the program name.
inline ToolRun RunSim(std::vector<std::string> args) {
    args.insert(args.begin(), "pell2-sim");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    // A run starts the game, which installs its menu update callback: left
    // behind, it would grey the menu table whenever a later test opens a window.
    const MenuTableGuard menu_guard;
    int code = RunPell2Sim(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, DrainToolOutput(out), DrainToolOutput(err)};
}
