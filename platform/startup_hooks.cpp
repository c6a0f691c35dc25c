// Stand-ins for the start-up steps whose own code is not in the program yet.
#include <cstdio>
#include <cstring>

#include "host/host.h"
#include "platform/platform.h"
#include "platform/startup_hooks.h"


