// Services of the network game that the platform layer and the renderer call.
#pragma once
#include <cstdint>

extern int32_t net_game_running;
// Counts the network ids of objects made by other objects (MakeNetObjectId).
extern int32_t net_object_id_counter;

void f_init_winsock();
void netCloseSystem();
void netRunAcceptCallbacks();
