// The join password: the server compares a query with the hosted game's
// password and remembers, for a minute, the machines whose query passed; a
// login from such a machine takes its pass.
#include "net/net.h"
#include "net/password_admission.h"

#include <cstring>

#include "net/datagram_protocol.h"
#include "net/net_wire.h"

namespace {

// Addresses that passed the password query, each good for one login.
constexpr uint32_t kAdmissionMs = 60000;
constexpr int32_t kAdmissions = 64;

struct Admission {
    NetAddress host;
    uint32_t time;
};
// Entries 0 to admission_count - 1 are in use, in the order they were added and without gaps;
// removal closes the hole.
Admission admissions[kAdmissions];
int32_t admission_count = 0;

void RememberAdmission(const NetAddress& sender, uint32_t now) {
    const NetAddress host = NetHostOf(sender);
    // A repeated query renews its entry in place, so a host never holds two and one login uses up
    // its whole admission.
    for (int32_t i = 0; i < admission_count; ++i)
        if (NetAddressEqual(admissions[i].host, host)) {
            admissions[i].time = now;
            return;
        }
    // A full table drops entry 0, the first added; renewing an entry does not move it back in this
    // order.
    if (admission_count == kAdmissions) {
        std::memmove(admissions, admissions + 1, sizeof admissions[0] * (kAdmissions - 1));
        --admission_count;
    }
    admissions[admission_count++] = {host, now};
}

bool PasswordMatches(const NetDatagram* query) {
    if (!NetGameHasPassword()) return true;
    const int32_t length = query->data[3];
    // Byte 3 gives the text's length, and the text must end inside the datagram: length 5 needs at
    // least 9 bytes.
    if (length < 1 || length > PASSWORD_MAX || DATAGRAM_HEADER_SIZE + length > query->length) return false;
    // Equal lengths rule out a mere prefix and keep the loop inside net_password.
    if (static_cast<size_t>(length) != strnlen(net_password, kNetPasswordSize)) return false;
    for (int32_t i = 0; i < length; ++i) {
        uint8_t a = query->data[DATAGRAM_HEADER_SIZE + i];
        uint8_t b = static_cast<uint8_t>(net_password[i]);
        // Only a to z are folded, so case is ignored for ASCII letters alone.
        if (a >= 'a' && a <= 'z') a = static_cast<uint8_t>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<uint8_t>(b - 32);
        if (a != b) return false;
    }
    return true;
}

} // namespace

bool NetGameHasPassword() { return net_private_game != 0 && net_password[0] != 0; }

void AnswerPasswordQuery(const NetDatagram* query, uint32_t now) {
    const bool accepted = PasswordMatches(query);
    // Without a password every query is accepted, but no entry is stored.
    if (accepted && NetGameHasPassword()) RememberAdmission(query->sender, now);
    uint8_t reply[DATAGRAM_HEADER_SIZE];
    reply[2] = dg_PASSWORDREPLY;
    reply[3] = accepted ? 1 : 0;
    NetSendPacket(&query->sender, reply, sizeof reply, true);
}

bool TakePasswordAdmission(const NetAddress& peer, uint32_t now) {
    const NetAddress host = NetHostOf(peer);
    for (int32_t i = 0; i < admission_count; ++i) {
        if (!NetAddressEqual(admissions[i].host, host)) continue;
        // Unsigned subtraction survives the clock's wrap: time 4294967000 and now 704 give 1000
        // ms.
        const bool fresh = now - admissions[i].time <= kAdmissionMs;
        // The entry goes even when it is too old, and the login is then refused admission.
        std::memmove(admissions + i, admissions + i + 1, sizeof admissions[0] * (admission_count - i - 1));
        --admission_count;
        return fresh;
    }
    return false;
}

void ForgetPasswordAdmissions() {
    std::memset(admissions, 0, sizeof admissions);
    admission_count = 0;
}
