// The list server (pell2-listserver): game servers register on one port and
// browsers read the list on the other. One thread serves every connection
// from an event set, so an idle socket costs a descriptor and a few hundred
// bytes, never a place another needs. It speaks the game's own records and
// adds only what a community needs to run it in front of many servers:
//   - a connection that has not sent a whole registration record within
//     request_ms is closed; so is an answer the browser has not taken by then;
//   - registrations and unfinished connections per address are capped, and
//     so are browses per address per second;
//   - a registration lives lifetime_ms after the last bytes its server sent
//     (the game server repeats its player count as a sign of life);
//   - a browser gets at most answer_servers servers and then the end of the
//     stream: those with free places and players first, the rest in turn;
//   - a refused or closed registration is told why in one line of text.
// It runs on the socket table in use (the machine's sockets, or the loopback
// network of the tests), so tests run it in-process.
#pragma once
#include <cstdint>
#include <vector>

#include "net/net_records.h"
#include "net/net_socket.h"

struct ListServerLimits {
    // Registrations held for one address. Every registration is listed with
    // its sender's address and the game port, so the servers behind one
    // address look like one server to a browser anyway; 16 lets a LAN party
    // behind one address keep its servers (and their re-registrations)
    // listed, while no single address can fill the list.
    int32_t registrations_per_address = 16;
    // Connections of one address that have not yet sent a whole record.
    int32_t unfinished_per_address = 16;
    // Browses one address may make in one second; more are closed unanswered.
    // A player browses once per visit of the join screen; 20 covers a LAN
    // party opening it together behind one address.
    int32_t browses_per_address_per_second = 20;
    // Time for a whole registration record, and for a browser to take its answer.
    uint32_t request_ms = 5000;
    // How long a registration lives after its server's last bytes. The game
    // server repeats its player count every kListServerRefreshMs (15 s): three
    // refreshes may be lost before a live server drops out, and a dead one is
    // gone within 45 s (plus the sweep's second).
    uint32_t lifetime_ms = 45000;
    // All registrations together: 100,000 keeps a runaway from eating the machine.
    int32_t most_registrations = 100000;
    // Servers in one answer: the browser takes at most 128 from a list server.
    int32_t answer_servers = 128;
    // Of those, at most this many come from the servers with players and
    // free places; the rest are taken in turn from all others, so that every
    // registered server is seen by some browse.
    int32_t answer_busy_servers = 96;
};

struct ListServerOptions {
    uint16_t register_port = 10054;
    uint16_t browse_port = 10053;
    uint32_t address = 0; // the address to listen on (0: all)
    ListServerLimits limits;
    // Print a line per registration, refusal and expiry (not per browse).
    bool verbose = true;
};

struct ListServerStats {
    int32_t registrations;      // held now
    int32_t connections;        // open now, listeners left out
    uint32_t registered;        // records accepted since the start
    uint32_t browses_answered;
    uint32_t browses_refused;   // over an address's browse rate
    uint32_t registrations_refused;
    uint32_t expired;           // registrations that gave no sign of life in time
    uint32_t timed_out;         // connections that sent no whole record, or took no answer, in time
    uint32_t dropped;           // registrations whose bytes broke the protocol
};

struct ListServerEntry {
    NetAddress peer;
    ListServerRecord record;
};

// Printed lines, one per call.
using ListServerToolPrint = void (*)(const char* line);

// Listens on both ports; false when one cannot be opened (the socket
// layer's last error says why).
bool ListServerToolStart(ListServerToolPrint print, const ListServerOptions& options = {});
// Serves whatever is ready, waiting up to timeout_ms for something to be.
void ListServerToolPoll(int timeout_ms = 0);
void ListServerToolStop();
bool ListServerToolRunning();
// The clock the limits run on (null: the game's millisecond clock), for tests.
void ListServerToolSetClock(uint32_t (*now_ms)());
ListServerStats ListServerToolStats();
// The registrations held now, in list order.
std::vector<ListServerEntry> ListServerToolEntries();
// The reason line sent to a refused or closed registration starts with this.
constexpr char kListServerReasonPrefix[] = "list server: ";
