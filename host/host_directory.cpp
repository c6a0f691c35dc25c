// The working folder.
#include <unistd.h>

#include "host/host.h"

bool HostSetCurrentDirectory(const char* path) { return path && *path && chdir(path) == 0; }
