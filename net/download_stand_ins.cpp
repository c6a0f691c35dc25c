// The file transfer until it exists: every download fails and no upload runs.
#include "net/net.h"
#include "net/net_game.h"

bool ClientDownloadFile(const char*) {
    net_failure_reason = 6;
    return false;
}

void Server_Upload(int32_t) {}
