// The ban list and the chat filter are not kept yet: nobody is banned and
// chat goes out as typed.
#include "net/net.h"

void LoadBanList() {}
void LoadChatFilter() {}
