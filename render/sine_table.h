// The shared sine table.
#pragma once
#include <cstdint>

// 65536 x sin(2 pi i / 1024), truncated towards zero; cosine is entry (i + 256) & 1023.
extern const int32_t (&sine_table)[1024];
