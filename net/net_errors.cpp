// The socket layer's error table and its one last error.
#include <cstdio>

#include "net/net_internal.h"
#include "platform/platform.h"

// Searched in this order; the first 31 rows stand for system errors.
const NetErrorRow net_error_table[] = {
    {0, 0, false, "No error"},
    {3, 10093, false, "WSAStartup() not called"},
    {5, 10047, false, "Address family not supported"},
    {7, 10035, false, "Call would block socket"},
    {6, 10036, false, "Blocking call is in progress"},
    {13, 11001, false, "Host not found"},
    {14, 11002, false, "Try again"},
    {15, 11003, false, "Unrecoverable error"},
    {16, 11004, false, "No data found"},
    {8, 10024, false, "No more socket descriptors"},
    {9, 10055, false, "No more buffer space"},
    {10, 10043, false, "Protocol not supported"},
    {11, 10041, false, "Illegal protocol for socket"},
    {12, 10044, false, "Socket not supported with this address family"},
    {17, 10048, false, "Address in use"},
    {18, 10056, false, "Socket is already connected"},
    {19, 10049, false, "Address not available"},
    {20, 10061, false, "Connection refused"},
    {21, 10051, false, "Network is unreachable"},
    {2, 10060, false, "Time out"},
    {25, 10013, false, "Access to address denied"},
    {26, 10004, false, "Network call canceled"},
    {30, 10040, false, "Datagram size too large"},
    {33, 10065, false, "Host unreachable"},
    {34, 10038, false, "Not a socket"},
    {4, 10050, true, "Network down"},
    {27, 10052, true, "Network has reset connection"},
    {28, 10057, true, "Socket not connected"},
    {29, 10058, true, "Socket has been shut down"},
    {31, 10053, true, "Connection was aborted due to timeout or failure."},
    {32, 10054, true, "Connection reset by remote host"},
    {22, -1, false, "Illegal NET_HANDLE"},
    {23, -1, false, "NET_HANDLE has closed"},
    {24, -1, false, "Illegal host name"},
};
const size_t net_error_table_size = sizeof net_error_table / sizeof net_error_table[0];

namespace {
// Splits the table: rows before this index are matched by system error, rows from it on by own
// code. A system row added to the table must go before the split and raise this count.
constexpr size_t kSystemRows = 31;
uint32_t last_code = 0;
const char* last_text = nullptr;
// Holds the longest case, "Unknown Error 4294967295", which takes 25 bytes with its terminator.
char unknown_text[32];
} // namespace

// Turns a system error into the table's code and text; 10054, for example, gives code 32 and marks
// the handle closed. An error of 0 matches the first row and records "No error".
void NetRecordSystemError(NET_HANDLE* handle, int error) {
    for (size_t i = 0; i < kSystemRows; ++i) {
        const NetErrorRow& row = net_error_table[i];
        if (row.system_error != error) continue;
        last_code = row.code;
        last_text = row.text;
        if (row.closes && handle) {
            // Taken here, so a caller already holding this non-recursive mutex would deadlock.
            std::lock_guard<std::mutex> lock(net_socket_mutex);
            // Only the flag changes; the socket itself is not closed here.
            handle->closed = 1;
        }
        return;
    }
    last_code = kNetErrorUnknown;
    snprintf(unknown_text, sizeof unknown_text, "Unknown Error %u", static_cast<unsigned>(error));
    last_text = unknown_text;
}

// Looks only at the rows past the system ones, so a code found only among those, such as 2, is
// kept but leaves the text null.
void NetRecordOwnError(uint32_t code) {
    last_code = code;
    last_text = nullptr;
    for (size_t i = kSystemRows; i < net_error_table_size; ++i)
        if (net_error_table[i].code == code) last_text = net_error_table[i].text;
}

void NetFailLogged(const char* operation, uint32_t code) {
    NetRecordOwnError(code);
    // Reads the text without consuming it, so netGetLastError can still return it afterwards.
    f_log_msg("NET: %s failed: %s", operation, last_text ? last_text : "");
}

// Hands out each recorded text once: a second call returns null until another error is recorded.
// The text of an unknown error lies in a shared buffer that the next unknown error overwrites.
const char* netGetLastError() {
    const char* text = last_text;
    last_text = nullptr;
    return text;
}

// Unlike the text, the code survives being read and stays until the next error is recorded.
uint32_t netGetLastErrorCode() { return last_code; }
