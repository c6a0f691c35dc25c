// What the game needs of the net actions until they exist: a player's shot
// and a seeking shot's target are not reported to other machines yet.
#include "game/game.h"
#include "platform/platform.h"

void QueueChangeTargetAction(int, int32_t) {}
void QueueAddBulletAction(int32_t, int32_t, int32_t, int32_t) {}
