// Stand-ins for steps whose topics are not built yet; each topic replaces its
// own procedure here when it lands.
#include "game/game.h"

void CheckShotContacts(int) {}
void CheckObjectPlayerContact(int) {}
