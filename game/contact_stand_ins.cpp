// Stand-ins for what the contact rules call in topics not built yet: the
// touch rules of the objects with their own handling and the network game's
// score and kill notices.
#include "game/contacts.h"

int32_t PlayerTouchesOwnHandlingObject(int, int, int32_t) { return kTouchNothing; }
void ServerSendScore(int) {}
void ConsoleAddKillMessage(int, int) {}
