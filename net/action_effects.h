// What every net action does on receipt (the handler tables of
// net/net_actions.h), and the effects the senders share with the receivers.
#pragma once
#include <cstdint>

// Puts the game's handlers back into server_action_handlers and
// client_action_handlers (they are there from the start; tests that replace
// them call this afterwards).
void InstallNetActionHandlers();

// ApplyClientActions calls it before the first record of each datagram from
// the client: the client's shot budget for this datagram is the game ticks
// since its previous one plus one, per player.
void BeginClientActionDatagram(int32_t client);
// Forgets every client's previous datagram (a new network game).
void ResetClientActionBudgets();

// The gems a treasure hunter drops, as actPLAYERADDTREASUREDIAMONDS carries
// them: the random generator seeded with seed, up to count gems of type 63
// thrown from the whole-pixel position (x_px, y_px) with the direction
// factors, their network ids counting up from first_id. The server runs it
// right after queueing the action, so every machine throws the same gems.
// A player outside 0..31 drops nothing.
void DropTreasureGemsFromAction(int32_t player, uint32_t seed, uint32_t first_id, int32_t count, int32_t x_px,
                                int32_t y_px, int32_t x_factor, int32_t y_factor);
