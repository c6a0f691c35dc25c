// pell2-sim: the game's level code run headless (see tools/sim/sim.h).
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "tools/sim/sim.h"

int main(int argc, char** argv) {
    // A fatal error has been logged (and printed) already; end without the dialog.
    SetFatalHook([](const char* message) {
        fflush(stdout);
        fprintf(stderr, "pell2-sim: %s\n", message);
        std::exit(1);
    });
    return RunPell2Sim(argc, argv, stdout, stderr);
}
