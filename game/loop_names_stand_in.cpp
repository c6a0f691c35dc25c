// Until the game loop and the sound channels land: no sound, no network.
#include "game/loop_names_stand_in.h"

int32_t PlaySoundAt(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
void QueueActionForClients(const uint8_t*, int32_t) {}
void QueueActionForServer(const uint8_t*) {}
int32_t is_server = 0;
int32_t pending_save_load = 0;
int32_t return_snapshot_active = 0;
char return_level_name[64] = {};
