// The byte forms of the network game: the datagram checksum and header,
// stream packets, datagrams, net action records and list-server records.
// Every decoder takes untrusted bytes: it checks each length before it reads
// and returns a reason instead of reading out of range. Names and texts come
// back as views with their lengths; nothing relies on a NUL from the peer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "game/action_ids.h"
#include "net/net_records.h"

// --- Little-endian fields ----------------------------------------------------------------

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
    PutU16(p, v);
    PutU16(p + 2, v >> 16);
}

// Bytes inside a packet, by position and length.
struct NetBytes {
    const uint8_t* data;
    uint32_t length;
};
inline bool SameBytes(NetBytes a, NetBytes b) {
    return a.length == b.length && (a.length == 0 || std::memcmp(a.data, b.data, a.length) == 0);
}

// Decoders return nullptr for good bytes, else one of these or another short reason.
extern const char kBadChecksum[];  // "bad checksum"
extern const char kCutShort[];     // the bytes end before the record does; a stream reader waits for more

// --- Datagram header, checksum and sequence numbers -------------------------------------

constexpr uint16_t PACKET_CHECKSUM_SEED = 0x0101;
constexpr int32_t DATAGRAM_HEADER_SIZE = 4;
constexpr int32_t DATAGRAM_MAX_SIZE = 512;  // a received record holds no more

// Adler-style sum with modulus 251 over 8-bit halves; the game passes seed 0x0101.
// A null pointer gives 1, a length of 0 the seed.
uint16_t PacketChecksum(uint16_t seed, const uint8_t* data, int32_t length);
// Writes the checksum of bytes 2..length-1 into bytes 0..1 (low byte first).
void StampDatagramChecksum(uint8_t* datagram, int32_t length);
// Writes *next_sequence into byte 3, advances it (wrapping at 256) and stamps the checksum.
void StampDatagram(uint8_t* datagram, int32_t length, uint8_t* next_sequence);
// True for a datagram of at least 4 bytes whose checksum matches.
bool VerifyDatagramChecksum(const uint8_t* datagram, int32_t length);

// The sequenced datagrams (the game's states and actions: types 1, 2, 7 and
// 8) end with one byte more where it fits: the high byte of the sender's
// 16-bit count of its datagrams to that peer, whose low byte is byte 3. After
// an outage of seconds the 8 bits alone cannot tell how often they wrapped.
// It lies exactly one byte past the type's fields, which a reader that knows
// only the fields leaves unread; a datagram without it is counted by its 8 bits.
bool SequencedDatagram(uint8_t type);
// True, with *high, when the datagram's last byte is that high byte.
bool DatagramSequenceHigh(const uint8_t* bytes, int32_t length, uint8_t* high);

// What one received sequence number says after the last one.
struct SequenceCount {
    int32_t lost;
    int32_t out_of_order;
};
// The receiver then keeps received as its last number.
SequenceCount CountSequence(uint8_t last, uint8_t received);

// --- Peer text ---------------------------------------------------------------------------

// Copies text into out (out_size bytes, NUL included), cut to fit, with every
// byte outside 32..126 (a NUL too) replaced by '?'.
void SanitizePeerText(NetBytes text, char* out, size_t out_size);
// A player name leaves room for a two-digit suffix and the NUL in Player::name.
constexpr size_t PLAYER_NAME_SIZE = 24;
constexpr size_t PLAYER_NAME_MAX = PLAYER_NAME_SIZE - 3;
void SanitizePlayerName(NetBytes name, char out[PLAYER_NAME_SIZE]);

// --- Stream packets ------------------------------------------------------------------------

enum StreamPacketType : uint8_t {
    st_SC_DISCONNECT = 13,
    st_CS_JOINPLAYERS = 14,
    st_CS_LOGIN = 15,
    st_SC_LOGINREPLY = 16,
    st_SC_JOINPLAYERS = 17,
    st_SC_PLAYERINFO = 18,
    st_SC_STARTPLAYING = 19,
    st_SC_FILEDATA = 20,
    st_CS_FILEREQUEST = 21,
    st_SC_LEVELCHANGE = 22,
    st_SC_SCORE = 23,
    st_SC_GAMESYNC = 24,
    st_SC_SERVERCLOSING = 25,
    st_CS_STATEREQUEST = 26,
    st_CHAT = 27,
};
// "st_SC_DISCONNECT" .. "st_CHAT", or nullptr for another type.
const char* StreamPacketName(int type);

constexpr int32_t STREAM_PACKET_MAX = 255;  // the length byte counts the whole packet
constexpr int32_t MAX_LOCAL_PLAYERS = 4;
constexpr int32_t FILE_CHUNK_DATA = 124;

// One player inside packets 14, 17 and 18.
struct PlayerDescriptor {
    uint8_t player;          // as sent; readers refuse numbers above 31
    uint8_t character;       // code 0..3: 1 set 85, 2 set 46, 3 set 8, 0 any other (read as 54)
    uint8_t team;            // 0..15
    uint8_t fur_colours[4];
    NetBytes name;           // without its NUL
};
// The shortest descriptor is 7 bytes, so no packet holds more than this many.
constexpr int32_t MAX_DESCRIPTORS = (STREAM_PACKET_MAX - 3) / 7;

// Writes the descriptor and returns its length (7 + name), or 0 when it needs
// more than room bytes or the name holds a NUL.
int32_t EncodePlayerDescriptor(const PlayerDescriptor& d, uint8_t* out, int32_t room);
// Reads the descriptor at bytes; its name must end with a NUL before available.
const char* DecodePlayerDescriptor(const uint8_t* bytes, int32_t available, PlayerDescriptor* out, int32_t* length);

struct DisconnectPacket {   // 13
    uint8_t reason;
    uint8_t client;          // 255 when the connection never became a client
    uint8_t tag[4];
};
struct PlayerListPacket {   // 14, 17, 18
    uint8_t client;          // 17: the joining client
    uint8_t count;
    uint8_t clients[MAX_DESCRIPTORS];  // 18: each player's client number
    PlayerDescriptor players[MAX_DESCRIPTORS];
};
struct LoginPacket {        // 15
    uint16_t datagram_port;
    uint8_t tag[4];
    uint8_t local_players;
};
struct LoginReplyPacket {   // 16
    uint8_t client;
    uint8_t player_count;    // as many as the login asked for
    uint8_t players[MAX_LOCAL_PLAYERS];
    NetBytes level_file;
    uint32_t level_crc;
    uint32_t tileset_crc;
    uint8_t game_mode;
    uint8_t score_limit;
};
struct FileDataPacket {     // 20
    uint16_t chunk;          // 0 the header, else a data chunk
    uint16_t chunk_count;    // header: data chunks to follow
    NetBytes name;           // header
    NetBytes data;           // data chunk
};
struct LevelChangePacket {  // 22
    uint32_t level_crc;
    uint32_t tileset_crc;
    NetBytes level_file;
};
struct ScorePacket {        // 23
    uint8_t player;
    uint32_t game_ticks;
    uint32_t kills;
    uint32_t treasure;
    uint32_t team_scores[2];
};
struct GameSyncPacket {     // 24
    uint8_t n;               // the batch holds n + 1 objects
    uint16_t first_slot;
    NetBytes bitmap;         // n / 8 + 1 bytes, bit i for slot first + i
};
struct ChatPacket {         // 27
    uint8_t sender;          // bits 0-5 client number, bits 6-7 chat mode
    NetBytes text;
};

struct StreamPacket {
    uint8_t type;
    union {
        DisconnectPacket disconnect;
        PlayerListPacket players;
        LoginPacket login;
        LoginReplyPacket login_reply;
        FileDataPacket file_data;
        NetBytes file_request;     // 21: the requested name
        LevelChangePacket level_change;
        ScorePacket score;
        GameSyncPacket game_sync;
        ChatPacket chat;
    };
};

// Writes the packet, length byte first; returns its length (2..255), or 0
// when its fields cannot make one (too long, a count beyond its arrays).
int32_t EncodeStreamPacket(const StreamPacket& packet, uint8_t out[STREAM_PACKET_MAX]);
// Reads the packet at the start of bytes (its first byte is its length).
// login_players is the number of players the login asked for, which a login
// reply does not carry; 0 takes the first of 1..4 that fits the reply.
const char* DecodeStreamPacket(const uint8_t* bytes, int32_t available, StreamPacket* out, int32_t login_players = 0);
bool SameStreamPacket(const StreamPacket& a, const StreamPacket& b);

// --- Net action records --------------------------------------------------------------------

// The ids (NetActionId) are the game's, which writes the records as it plays.
// The low 6 bits of a record's first byte are its action; the top two carry nothing.
constexpr uint8_t NET_ACTION_ID_MASK = 0x3F;
// Record sizes, id byte included, for every value of the low 6 bits (0 past actMOMENT).
inline constexpr uint8_t net_action_size[64] = {
    0,  // actNONE
    4,  // actOBJECTCOLLISION
    4,  // actCOLLISION
    2,  // actADDCORPSE
    3,  // actADDSPAWN
    2,  // actRESTART
    2,  // actACKRESTART
    8,  // actADDBULLET
    13, // actUPDATEENERGY
    2,  // actCHANGECHARACTER
    3,  // actPLAYERFREEZE
    5,  // actPLAYERFREEZEEXPLODE
    5,  // actPLAYERHIT
    2,  // actPLAYERHITSHIELD
    5,  // actPLAYERKILL
    3,  // actPLAYERSTOMP
    3,  // actOBJECTADD
    3,  // actOBJECTKILL
    3,  // actOBJECTSTOMP
    3,  // actOBJECTUNFREEZE
    3,  // actOBJECTUNFREEZEKILL
    4,  // actOBJECTPICKUP
    5,  // actOBJECTPICKUPGEM
    3,  // actOBJECTEXPLODE
    4,  // actOBJECTHITEXPLODE
    5,  // actCHANGETARGET
    4,  // actTRIGGERGENERATOR
    10, // actPLAYERADDTREASUREDIAMONDS
    11, // actOBJECTADDTREASUREDIAMONDS
    4,  // actCOPTERSTATE
    5,  // actCAPTURETHEFLAG
    3,  // actTREASUREFINISH
    7,  // actDIAMONDUPDATE
    2,  // actMOMENT: the sequence number of the sender's last player state (client to server)
};
// The largest record of the table: every slot that holds a record is at
// least this long (a static_assert beside each).
constexpr int32_t NET_ACTION_RECORD_MAX = [] {
    int32_t most = 0;
    for (const uint8_t size : net_action_size) most = size > most ? size : most;
    return most;
}();
// "actNONE" .. "actMOMENT", "actLAST".
extern const char* const net_action_name[actLAST + 1];

// One payload field: bits shift.. of the little-endian value of width bytes at offset.
struct NetActionField {
    const char* name;
    uint8_t offset;
    uint8_t width;
    uint8_t shift;
    uint8_t bits;
    uint8_t is_signed;
};
constexpr int32_t NET_ACTION_MAX_FIELDS = 8;
struct NetActionLayout {
    const NetActionField* fields;
    int32_t count;  // 0 for actions whose payload nothing reads or writes
};
extern const NetActionLayout net_action_layouts[actLAST];

// A record as its fields, in the order of its layout.
struct NetActionValues {
    uint8_t id;
    int32_t values[NET_ACTION_MAX_FIELDS];
};
// Reads the record at bytes: id 1..32, all of it inside available.
const char* DecodeNetAction(const uint8_t* bytes, int32_t available, NetActionValues* out);
// Writes the record (values cut to their fields) and returns its size, or 0 for an unknown id.
int32_t EncodeNetAction(const NetActionValues& action, uint8_t* out);
bool SameNetAction(const NetActionValues& a, const NetActionValues& b);

// --- Datagrams --------------------------------------------------------------------------------

enum DatagramType : uint8_t {
    dg_CS_PLAYERSTATE = 1,
    dg_SC_GAMESTATE = 2,
    dg_PING = 3,
    dg_PINGREPLY = 4,
    dg_STATUSREQUEST = 5,
    dg_STATUSREPLY = 6,
    dg_SC_ACTIONS = 7,
    dg_CS_ACTIONS = 8,
    dg_SC_IGNORED = 9,
    dg_PASSWORD = 10,
    dg_PASSWORDREPLY = 11,
};
// "dg_CS_PLAYERSTATE" .. "dg_PASSWORDREPLY", or nullptr for another type.
const char* DatagramName(int type);

constexpr int32_t ACTION_DATAGRAM_MAX = 250;  // what the game's own action datagrams stay within
constexpr int32_t MAX_GAME_STATE_ENTRIES = (DATAGRAM_MAX_SIZE - 6) / 11;
constexpr int32_t MAX_DATAGRAM_ACTIONS = (DATAGRAM_MAX_SIZE - DATAGRAM_HEADER_SIZE) / 2;
constexpr uint8_t AWAY_SIGN = 0xCC;
constexpr int32_t PASSWORD_MAX = 14;

struct PlayerStateDatagram {   // 1
    uint8_t mask;               // bits 0..3: the client's players that follow, in bit order
    uint8_t tick;
    NetPlayerEntry entries[MAX_LOCAL_PLAYERS];
};
struct GameStateEntry {
    uint8_t player;             // 0..31
    uint8_t energy;             // 0..7
    NetPlayerEntry entry;
};
struct GameStateDatagram {     // 2
    uint8_t tick;
    uint8_t away;               // 1: the away sign leads the entries (and counts as one)
    uint8_t count;              // entries without the away sign
    GameStateEntry entries[MAX_GAME_STATE_ENTRIES];
};
struct PingDatagram {          // 3 (byte 3 the browser's list index)
    uint32_t send_time;
    uint8_t tag_length;         // how much of the tag the ping holds
    uint8_t tag[4];
};
struct PingReplyDatagram {     // 4 (byte 3 the index)
    uint32_t time;
    uint8_t flags;              // 80h | game mode | 20h password | 40h other version
};
struct StatusReplyDatagram {   // 6
    uint32_t uptime;            // s
    uint8_t tag[4];
    uint8_t clients;
    uint8_t players;
    uint8_t game_mode;
    uint8_t max_players;
    NetBytes name;
};
struct ActionDatagram {        // 7, 8 (net/action_channel.h gives the header)
    uint16_t ack;               // the next record the sender expects
    uint8_t held_gap;           // the block it holds beyond a gap: ack + gap .. (0: none)
    uint8_t held_count;         // and its length
    uint16_t first;             // the number of the first record
    uint8_t level;              // the sender's count of level changes
    uint8_t declared;           // the records the header announces
    int32_t count;              // records as the type's reader takes them (at most declared)
    uint16_t offsets[MAX_DATAGRAM_ACTIONS];
    int32_t stop_offset;        // where reading stopped short of the end (or of the high byte), else the length
    const char* stop_reason;    // why, or nullptr
};

struct Datagram {
    uint16_t checksum;
    uint8_t type;
    uint8_t sequence;           // byte 3: the sequence number, or the type's own value
    bool has_sequence_high;     // a sequenced datagram that ends with the number's high byte
    uint8_t sequence_high;
    const uint8_t* bytes;       // the datagram decoded, for the action records
    union {
        PlayerStateDatagram player_state;
        GameStateDatagram game_state;
        PingDatagram ping;
        PingReplyDatagram ping_reply;
        StatusReplyDatagram status_reply;
        ActionDatagram actions;
        NetBytes password;      // 10: byte 3 is its length
    };
};

// Checks the checksum (kBadChecksum), then the type's layout.
const char* DecodeDatagram(const uint8_t* bytes, int32_t length, Datagram* out);
// Writes the datagram with its checksum; returns its length, or 0 when the
// fields cannot make one. Action records are copied from out of `bytes`.
int32_t EncodeDatagram(const Datagram& datagram, uint8_t out[DATAGRAM_MAX_SIZE]);
bool SameDatagram(const Datagram& a, const Datagram& b);

// How a reader walks an action datagram: the server reads a client's (type 8)
// and the client reads the server's (type 7).
enum class ActionReader { server, client };
// True where the reader takes the record at offset: an id in its range, not
// one the client stops at, and a record that ends inside the datagram.
// Otherwise stop_reason (optional) says why reading stops there; it is
// nullptr when offset has reached the end.
bool ActionReadable(const uint8_t* datagram, int32_t length, int32_t offset, ActionReader reader,
                    const char** stop_reason);

// --- List-server records -------------------------------------------------------------------

constexpr int32_t LIST_REPLY_MIN = 7;
constexpr int32_t LIST_REPLY_NAME_MAX = 46;  // names are taken from records of 8..46 bytes

// Checks the 42 bytes of a registration record; name is its text up to the first NUL.
const char* DecodeListServerRecord(const uint8_t* bytes, int32_t available, ListServerRecord* out, NetBytes* name);
// The player-count update: 0, then the number of players in use.
void EncodePlayerCountUpdate(uint8_t players, uint8_t out[2]);
const char* DecodePlayerCountUpdate(const uint8_t* bytes, int32_t available, uint8_t* players);

// One record of a list server's reply stream.
struct ListServerReply {
    uint8_t length;
    uint8_t address_bytes[4];   // as sent; "LIST" marks a record the browser skips
    uint32_t address;           // most significant byte = first number of the dotted text
    uint16_t port;
    NetBytes name;              // empty unless the length is 8..46
};
inline bool IsListMarker(const ListServerReply& r) { return std::memcmp(r.address_bytes, "LIST", 4) == 0; }
// kCutShort while the record's bytes have not all arrived; a length below 7 is malformed.
const char* DecodeListServerReply(const uint8_t* bytes, int32_t available, ListServerReply* out);
// Returns the record's length, or 0 for a length below 7 or a name over 39 bytes.
int32_t EncodeListServerReply(uint32_t address, uint16_t port, NetBytes name, uint8_t* out);
