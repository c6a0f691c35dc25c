// The game's option bytes kept in its settings file.
#pragma once
#include <cstdint>

// The game's option bytes that the "&Video" menu toggles.
extern uint8_t textured_background_option;
extern uint8_t mmx_support_option;
extern uint8_t ambient_lighting_option;
extern uint8_t low_detail_option;
