// The routines the per-tick player driver calls in other topics, as entries
// that tests point at recorders; each entry is the named procedure.
#pragma once
#include <cstdint>

struct PlayerDriverCalls {
    void (*move_player)(int player);
    void (*update_player_state)(int player);
    void (*update_bird_player_state)(int player);
    void (*update_frog_player_state)(int player);
    void (*fire_from_gun_spot)(int player, int32_t net_id);
};
extern PlayerDriverCalls player_driver_calls;
PlayerDriverCalls DefaultPlayerDriverCalls();
