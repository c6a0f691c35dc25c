// The pell2-sim command table and its dispatch.
#include <cstring>

#include "tools/sim/sim.h"

const SimCommand sim_commands[] = {
    {"template", "<type> [--difficulty d]",
     "builds the object type table as the game starts it and prints the template of one type (0..255): its "
     "non-zero fields, the behaviour by name and animations as SET+offset",
     SimTemplateCommand},
    {"setup", "<level.w7l> [--mode m] [--net server|client] [--players n] [--difficulty d] [--anims <file>] "
              "[--dump-events]",
     "loads a level and its tileset, sets its objects up, places the players and activates the events around "
     "them as a level start does; prints the log, the live object count, the players' positions and, with "
     "--dump-events, every non-zero event word",
     SimSetupCommand},
};
const size_t sim_command_count = sizeof sim_commands / sizeof sim_commands[0];

static void PrintUsage(FILE* to) {
    fprintf(to, "usage: pell2-sim <command> [arguments]\n\n");
    for (size_t i = 0; i < sim_command_count; ++i)
        fprintf(to, "  %s %s\n      %s\n", sim_commands[i].name, sim_commands[i].usage, sim_commands[i].summary);
}

int RunPell2Sim(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 2) {
        PrintUsage(err);
        return 2;
    }
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        PrintUsage(out);
        return 0;
    }
    for (size_t i = 0; i < sim_command_count; ++i)
        if (strcmp(argv[1], sim_commands[i].name) == 0) return sim_commands[i].run(Args(argv + 2, argv + argc), out, err);
    fprintf(err, "pell2-sim: unknown command '%s'\n\n", argv[1]);
    PrintUsage(err);
    return 2;
}
