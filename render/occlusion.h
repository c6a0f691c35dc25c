// The occlusion pass: which tile rows of the layers a view can see.
#pragma once
#include <cstdint>

// Set by tests: every layer_vis mask all ones, nothing skipped.
extern uint8_t occlusion_forced_off;

// Works out layer_vis for the view set by DrawTileLayers; a view and tiles
// as they were at the last pass keep its output.
void OcclusionPass();
// The next pass runs whatever it finds (a new level or tileset).
void ForgetOcclusion();
// How many of the nearest layers the last pass kept as they were (8: all).
extern uint8_t occlusion_layers_kept;
