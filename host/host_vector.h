// Which vector instructions the pixel loops may use on this processor.
#pragma once
#include <cstdint>

// The widest vector instructions that the pixel loops (the presenter's
// conversion, the lighting, the tile copies) use: chosen once at start from
// what the processor offers. Every loop has a plain path that gives the same
// bytes; tests lower the level to compare the two.
enum class HostVectorLevel : uint8_t { kPlain = 0, kSse2 = 1, kAvx2 = 2 };
// What the processor offers.
HostVectorLevel HostVectorLevelAvailable();
// What the loops use now (at start: the best available).
HostVectorLevel HostPixelVectorLevel();
// Sets the level in use, at most the available one; returns the one set.
HostVectorLevel HostSetPixelVectorLevel(HostVectorLevel level);
