// objsim: object scenarios run headless (see tools/objsim/objsim.h).
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "tools/objsim/objsim.h"

// Hands arguments and streams to RunObjSim; a fatal error flushes stdout ahead of its message and
// exits with 1.
int main(int argc, char** argv) {
    SetFatalHook([](const char* message) {
        fflush(stdout);
        fprintf(stderr, "objsim: %s\n", message);
        std::exit(1);
    });
    return RunObjSim(argc, argv, stdout, stderr);
}
