// Stand-ins for what the contact rules call in topics not built yet: the
// network game's score notice.
#include "game/contacts.h"

void ServerSendScore(int) {}
