// Downloads until the file transfer exists: every download fails.
#include "net/net.h"

bool ClientDownloadFile(const char*) {
    net_failure_reason = 6;
    return false;
}
