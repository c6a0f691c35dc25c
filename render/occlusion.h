// The occlusion pass: which tile rows of the layers a view can see.
#pragma once
#include <cstdint>

// Set by tests: every layer_vis mask all ones, nothing skipped.
extern uint8_t occlusion_forced_off;

void OcclusionPass();
