// The system's memory figures, from /proc/meminfo.
#include <cstdio>
#include <cstring>

#include "host/host.h"

// Zeroes the caller's figures first, so they stay zero on a false return, then picks five lines by
// name in whatever order they come and turns kB into bytes.
bool HostGetMemoryStatus(HostMemoryStatus* status) {
    *status = HostMemoryStatus{};
    FILE* f = fopen("/proc/meminfo", "r");
    if (!f) return false;
    unsigned long long total = 0, free_kb = 0, available = 0, swap_total = 0, swap_free = 0;
    bool have_available = false;
    char line[256];
    while (fgets(line, sizeof line, f)) {
        unsigned long long kb = 0;
        char name[64];
        if (sscanf(line, "%63[^:]: %llu", name, &kb) != 2) continue;
        if (strcmp(name, "MemTotal") == 0) total = kb;
        else if (strcmp(name, "MemFree") == 0) free_kb = kb;
        else if (strcmp(name, "MemAvailable") == 0) available = kb, have_available = true;
        else if (strcmp(name, "SwapTotal") == 0) swap_total = kb;
        else if (strcmp(name, "SwapFree") == 0) swap_free = kb;
    }
    fclose(f);
    if (!total) return false;
    // The flag, not a zero test, decides this, so a reported 0 stands.
    if (!have_available) available = free_kb;
    // Keeps the unsigned subtraction for the load from wrapping.
    if (available > total) available = total;
    status->total_physical = total * 1024;
    status->available_physical = available * 1024;
    status->total_swap = swap_total * 1024;
    status->available_swap = swap_free * 1024;
    // Rounds down: total 8000 with 3000 available gives 62.
    status->load = static_cast<uint32_t>((total - available) * 100 / total);
    return true;
}
