/*
 * Defines the shared drawing state, which starts unlocked at 8 bits, where pixel_shift is 8 >> 4 =
 * 0.
 */
#include "platform/display/render_target.h"

RenderTarget render_target = {};
int32_t bits_per_pixel = 8;
int32_t pixel_shift = 0;
