// Which vector instructions the pixel loops may use on this processor.
#include "host/host_vector.h"

namespace {

HostVectorLevel Detect() {
// The vector paths are built where the compiler may use SSE2 everywhere (every x86-64).
#if defined(__SSE2__)
    // Asked before any other start-up code may have had the processor read.
    // The run-time library also checks that the system saves the wide registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return HostVectorLevel::kAvx2;
    if (__builtin_cpu_supports("sse2")) return HostVectorLevel::kSse2;
#endif
    return HostVectorLevel::kPlain;
}

const HostVectorLevel available = Detect();
HostVectorLevel in_use = available;

} // namespace

HostVectorLevel HostVectorLevelAvailable() { return available; }

HostVectorLevel HostPixelVectorLevel() { return in_use; }

HostVectorLevel HostSetPixelVectorLevel(HostVectorLevel level) {
    in_use = level > available ? available : level;
    return in_use;
}
