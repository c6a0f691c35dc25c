// pell2-sim setup: a level's object set-up, start placement and event
// activation, with the log, the players' positions and the event words.
#include "game/object_array.h"
#include "tools/sim/sim.h"

// Parses the arguments into level options, starts the level and prints what the start produced.
// The exit code is 2 for bad arguments, 1 when the level cannot start and 0 otherwise. The
// SimLevel must outlive the last print, because its destructor puts the game state back.
int SimSetupCommand(const Args& args, FILE* out, FILE* err) {
    SimLevelOptions options;
    bool dump_events = false;
    std::string error;
    for (size_t i = 0; i < args.size() && error.empty(); ++i) {
        bool taken = false;
        if (!ParseSimLevelOption(args, &i, &options, &taken, &error)) break;
        if (taken) continue;
        if (args[i] == "--dump-events") dump_events = true;
        else error = "unexpected argument '" + args[i] + "'";
    }
    if (error.empty() && options.level.empty()) error = "no level named";
    if (!error.empty()) {
        fprintf(err, "pell2-sim setup: %s\n", error.c_str());
        PrintSimCommandUsage("setup", err);
        return 2;
    }

    SimLevel level(out, err);
    if (!level.Start(options)) return 1;
    int live = 0;
    // Slot 0 is left out of the count.
    for (int s = 1; s < object_high_water; ++s)
        if (objects[s].proc != Behaviour::None) ++live;
    fprintf(out, "objects %d\n", live);
    PrintSimPlayers(out);
    if (dump_events) PrintSimEvents(out);
    return 0;
}
