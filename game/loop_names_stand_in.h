// Names the game loop and the sound channels bring; until they land the
// movement code finds them here.
#pragma once
#include <cstdint>

int32_t PlaySoundAt(int32_t x, int32_t y, int32_t sound, int32_t volume, int32_t frequency);
void QueueActionForClients(const uint8_t* action, int32_t skipped_client);
void QueueActionForServer(const uint8_t* action);
extern int32_t is_server;
extern int32_t pending_save_load;
extern int32_t return_snapshot_active;
extern char return_level_name[64];
