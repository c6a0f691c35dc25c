// The textured background's row fade profile and the 16.16 product.
#pragma once
#include <cstdint>

// Rows of the tallest view the fade profile serves.
constexpr int kMaxViewHeight = 1200;
// Per view row, 0 (middle, most faded) .. 63 (top and bottom, clear).
extern int32_t background_row_fade[kMaxViewHeight];
extern int32_t background_row_fade_height;
// The pixel height of the view being drawn.
extern int32_t view_height;

// Rebuilds background_row_fade when view_height has changed since the last build.
void BuildBackgroundRowFade();
// The 16.16 product: bits 16..47 of the 64-bit product.
int32_t MultiplyFixed(int32_t a, int32_t b);
