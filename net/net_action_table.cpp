// The net action records: name and payload fields of every action (their
// sizes are in net/net_wire.h, where slots take their length from them), and
// the codec over them.
#include <cstring>

#include "net/net_wire.h"

// Describes each action's payload as a list of bit fields and uses those lists to turn record
// bytes into NetActionValues and back. The names, the layouts and net_action_size are all indexed
// by the action id, so a new id needs its entry at the same position in each. DecodeNetAction and
// EncodeNetAction walk a layout in the same order, so values[i] belongs to the i-th field listed
// and reordering a list changes what callers find there. ActionReadable decodes nothing: it
// decides whether the record at an offset may be read by a given side.
const char* const net_action_name[actLAST + 1] = {
    "actNONE", "actOBJECTCOLLISION", "actCOLLISION", "actADDCORPSE", "actADDSPAWN", "actRESTART",
    "actACKRESTART", "actADDBULLET", "actUPDATEENERGY", "actCHANGECHARACTER", "actPLAYERFREEZE",
    "actPLAYERFREEZEEXPLODE", "actPLAYERHIT", "actPLAYERHITSHIELD", "actPLAYERKILL", "actPLAYERSTOMP",
    "actOBJECTADD", "actOBJECTKILL", "actOBJECTSTOMP", "actOBJECTUNFREEZE", "actOBJECTUNFREEZEKILL",
    "actOBJECTPICKUP", "actOBJECTPICKUPGEM", "actOBJECTEXPLODE", "actOBJECTHITEXPLODE", "actCHANGETARGET",
    "actTRIGGERGENERATOR", "actPLAYERADDTREASUREDIAMONDS", "actOBJECTADDTREASUREDIAMONDS", "actCOPTERSTATE",
    "actCAPTURETHEFLAG", "actTREASUREFINISH", "actDIAMONDUPDATE", "actMOMENT", "actLAST",
};

namespace {

// {name, offset, width in bytes, first bit, bits, signed}
constexpr NetActionField kObject[] = {{"object", 1, 2, 0, 16, 0}};
// QueueActionForServer builds this record by hand and ApplyClientRecord reads its byte 1 directly,
// so a change here has to be made there too.
constexpr NetActionField kMoment[] = {{"state_sequence", 1, 1, 0, 8, 0}};
// Player and hit_mode share byte 3: player 3 with hit_mode 2 is 3 | 2 << 5 = 0x43. Bit 7 belongs
// to no field and is encoded as 0.
constexpr NetActionField kObjectCollision[] = {
    {"object", 1, 2, 0, 16, 0}, {"player", 3, 1, 0, 5, 0}, {"hit_mode", 3, 1, 5, 2, 0}};
// The first two fields share one 16-bit word: id_number 5 and player 2 give 5 | 2 << 10 = 0x0805,
// sent as the bytes 05 08.
constexpr NetActionField kAddBullet[] = {
    {"id_number", 1, 2, 0, 10, 0}, {"player", 1, 2, 10, 5, 0}, {"weapon", 3, 1, 0, 5, 0},
    {"facing_right", 3, 1, 5, 1, 0}, {"fire_mode_8", 3, 1, 6, 1, 0}, {"powered", 3, 1, 7, 1, 0},
    {"x", 4, 2, 0, 16, 0}, {"y", 6, 2, 0, 16, 0}};
constexpr NetActionField kChangeCharacter[] = {{"player", 1, 1, 0, 5, 0}, {"character", 1, 1, 5, 2, 0}};
constexpr NetActionField kPlayerFreeze[] = {{"player", 1, 1, 0, 8, 0}, {"freeze", 2, 1, 0, 8, 0}};
constexpr NetActionField kPlayerFreezeExplode[] = {
    {"shot", 1, 2, 0, 16, 0}, {"player", 3, 1, 0, 8, 0}, {"freeze", 4, 1, 0, 8, 0}};
// Energy has three bits, so 0 to 7 survive encoding; 9 would arrive as 1.
constexpr NetActionField kPlayerHit[] = {
    {"attacker", 1, 2, 0, 16, 0}, {"victim", 3, 1, 0, 5, 0}, {"energy", 3, 1, 5, 3, 0},
    {"attacker_explodes", 4, 1, 0, 1, 0}, {"unfreeze", 4, 1, 1, 1, 0}};
constexpr NetActionField kPlayerHitShield[] = {{"player", 1, 1, 0, 5, 0}};
constexpr NetActionField kPlayerKill[] = {
    {"victim", 1, 1, 0, 8, 0}, {"victim_kills", 2, 1, 0, 8, 1}, {"killer", 3, 1, 0, 8, 0},
    {"killer_kills", 4, 1, 0, 8, 1}};
constexpr NetActionField kPlayerStomp[] = {
    {"victim", 1, 1, 0, 5, 0}, {"energy", 1, 1, 5, 3, 0}, {"stomper", 2, 1, 0, 8, 0}};
constexpr NetActionField kObjectPlayer[] = {{"object", 1, 2, 0, 16, 0}, {"player", 3, 1, 0, 8, 0}};
constexpr NetActionField kObjectPickupGem[] = {
    {"object", 1, 2, 0, 16, 0}, {"player", 3, 1, 0, 8, 0}, {"treasure", 4, 1, 0, 8, 0}};
constexpr NetActionField kChangeTarget[] = {{"object", 1, 2, 0, 16, 0}, {"target", 3, 2, 0, 16, 0}};
constexpr NetActionField kTriggerGenerator[] = {{"generator", 1, 2, 0, 16, 0}, {"trigger_bits", 3, 1, 0, 8, 0}};
// Four fields share one 32-bit word, leaving bit 31 unused. The factors are signed nibbles from -8
// to 7: byte 0xF1 holds x_factor 1 and y_factor -1.
constexpr NetActionField kPlayerAddTreasure[] = {
    {"player", 1, 4, 0, 5, 0}, {"seed", 1, 4, 5, 11, 0}, {"first_id", 1, 4, 16, 10, 0},
    {"count", 1, 4, 26, 5, 0}, {"x", 5, 2, 0, 16, 0}, {"y", 7, 2, 0, 16, 0},
    {"x_factor", 9, 1, 0, 4, 1}, {"y_factor", 9, 1, 4, 4, 1}};
constexpr NetActionField kObjectAddTreasure[] = {
    {"crate", 1, 2, 0, 16, 0}, {"player", 3, 2, 0, 5, 0}, {"seed", 3, 2, 5, 11, 0},
    {"first_id", 5, 2, 0, 10, 0}, {"count", 5, 2, 10, 5, 0}, {"x", 7, 2, 0, 16, 0}, {"y", 9, 2, 0, 16, 0}};
constexpr NetActionField kCopterState[] = {
    {"object", 1, 2, 0, 16, 0}, {"player", 3, 1, 0, 5, 0}, {"state", 3, 1, 5, 2, 0}, {"held", 3, 1, 7, 1, 0}};
constexpr NetActionField kCaptureTheFlag[] = {
    {"flag1", 1, 1, 0, 8, 0}, {"flag2", 2, 1, 0, 8, 0}, {"team0_score", 3, 1, 0, 8, 1},
    {"team1_score", 4, 1, 0, 8, 1}};
constexpr NetActionField kTreasureFinish[] = {{"player", 1, 1, 0, 5, 0}, {"treasure", 2, 1, 0, 8, 0}};
constexpr NetActionField kDiamondUpdate[] = {{"gem", 1, 2, 0, 16, 0}, {"x", 3, 2, 0, 16, 0}, {"y", 5, 2, 0, 16, 0}};

// Takes the count from the array's type, so it follows when a field is added. The layout keeps a
// pointer to the array, which must therefore outlive it.
template <size_t N>
constexpr NetActionLayout Fields(const NetActionField (&f)[N]) {
    return {f, static_cast<int32_t>(N)};
}
constexpr NetActionLayout kNone = {nullptr, 0};

// Assembles the bytes lowest first, whatever the host's byte order or the record's alignment. It
// checks no bounds; the callers answer for the record's size.
uint32_t FieldWord(const uint8_t* record, const NetActionField& f) {
    uint32_t word = 0;
    for (int i = f.width - 1; i >= 0; --i) word = word << 8 | record[f.offset + i];
    return word;
}

// Shifting a 32-bit value by 32 is undefined, hence the separate case. Five bits give 31.
uint32_t FieldMask(const NetActionField& f) { return f.bits >= 32 ? ~0u : (1u << f.bits) - 1; }

} // namespace

// Actions whose payload nothing reads or writes have sizes but no fields.
const NetActionLayout net_action_layouts[actLAST] = {
    kNone, Fields(kObjectCollision), kNone, kNone, kNone, kNone, kNone, Fields(kAddBullet), kNone,
    Fields(kChangeCharacter), Fields(kPlayerFreeze), Fields(kPlayerFreezeExplode), Fields(kPlayerHit), Fields(kPlayerHitShield),
    Fields(kPlayerKill), Fields(kPlayerStomp), kNone, Fields(kObject), Fields(kObject), Fields(kObject), Fields(kObject),
    Fields(kObjectPlayer), Fields(kObjectPickupGem), Fields(kObject), Fields(kObjectPlayer), Fields(kChangeTarget),
    Fields(kTriggerGenerator), Fields(kPlayerAddTreasure), Fields(kObjectAddTreasure), Fields(kCopterState),
    Fields(kCaptureTheFlag), Fields(kTreasureFinish), Fields(kDiamondUpdate), Fields(kMoment),
};

// Returns null on success, otherwise the reason. With no byte available, out is left untouched;
// after a later failure it holds the id and zero values. An action without fields succeeds with
// its id alone.
const char* DecodeNetAction(const uint8_t* bytes, int32_t available, NetActionValues* out) {
    if (available < 1) return kCutShort;
    std::memset(out, 0, sizeof *out);
    out->id = bytes[0] & NET_ACTION_ID_MASK;
    if (out->id == actNONE || out->id >= actLAST) return "unknown action";
    // This one check covers all the field reads below, so every field has to end within its
    // action's net_action_size.
    if (available < net_action_size[out->id]) return kCutShort;
    const NetActionLayout& layout = net_action_layouts[out->id];
    for (int32_t i = 0; i < layout.count; ++i) {
        const NetActionField& f = layout.fields[i];
        uint32_t v = FieldWord(bytes, f) >> f.shift & FieldMask(f);
        // Extends the sign: a four-bit 0xF has bit 3 set, so the upper bits are filled and the
        // value becomes -1.
        if (f.is_signed && (v >> (f.bits - 1) & 1)) v |= ~FieldMask(f);
        out->values[i] = static_cast<int32_t>(v);
    }
    return nullptr;
}

// Out needs room for net_action_size[id] bytes. An id outside the table returns 0 and writes
// nothing.
int32_t EncodeNetAction(const NetActionValues& action, uint8_t* out) {
    uint8_t id = action.id & NET_ACTION_ID_MASK;
    if (id == actNONE || id >= actLAST) return 0;
    int32_t size = net_action_size[id];
    // The loop ORs fields into what is already there, so stale bytes would corrupt them; bits
    // without a field also go out as 0.
    std::memset(out, 0, size);
    out[0] = id;
    const NetActionLayout& layout = net_action_layouts[id];
    for (int32_t i = 0; i < layout.count; ++i) {
        const NetActionField& f = layout.fields[i];
        // Reading the word back keeps neighbours already written in the same bytes. The mask cuts
        // a value too wide for its field, so it can't spill into the next.
        uint32_t word = FieldWord(out, f) | (static_cast<uint32_t>(action.values[i]) & FieldMask(f)) << f.shift;
        for (int b = 0; b < f.width; ++b) out[f.offset + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    return size;
}

// Compares only the values the layout uses, so leftovers beyond them don't matter. Values are
// compared uncut: 3 and 35 differ here, though a five-bit field encodes both as 3.
bool SameNetAction(const NetActionValues& a, const NetActionValues& b) {
    if ((a.id & NET_ACTION_ID_MASK) != (b.id & NET_ACTION_ID_MASK)) return false;
    uint8_t id = a.id & NET_ACTION_ID_MASK;
    int32_t count = id < actLAST ? net_action_layouts[id].count : 0;
    for (int32_t i = 0; i < count; ++i)
        if (a.values[i] != b.values[i]) return false;
    return true;
}

// When it returns false, a null reason means the datagram simply ended, while a text means a
// record stopped the reading. Callers may pass a null stop_reason.
bool ActionReadable(const uint8_t* datagram, int32_t length, int32_t offset, ActionReader reader,
                    const char** stop_reason) {
    const char* why = nullptr;
    if (offset >= length) {
        why = nullptr;
    } else {
        uint8_t id = datagram[offset] & NET_ACTION_ID_MASK;
        // The server skips the actions it does not handle and reads on; the
        // client stops at them. Only a client sends a moment.
        bool client = reader == ActionReader::client;
        int last = client ? actDIAMONDUPDATE : actTREASUREFINISH;
        // Comes before the size lookup, so net_action_size is indexed only with ids that passed. A
        // moment lies above the server's last id and needs its own exception.
        if ((id < actOBJECTCOLLISION || id > last) && (client || id != actMOMENT)) {
            // For the server this includes actDIAMONDUPDATE, which lies between its last id and
            // actMOMENT.
            why = "action out of range";
        } else if (client && ((id >= actCOLLISION && id <= actACKRESTART) || id == actUPDATEENERGY ||
                              id == actOBJECTADD)) {
            // The range test relies on the order of the ids: one inserted between actCOLLISION and
            // actACKRESTART would stop the client as well.
            why = "action the client stops at";
        } else if (offset + net_action_size[id] > length) {
            // A record may end exactly at the datagram's end: offset 10 and size 4 pass with
            // length 14 but not with 13.
            why = "action cut short";
        } else {
            if (stop_reason) *stop_reason = nullptr;
            return true;
        }
    }
    if (stop_reason) *stop_reason = why;
    return false;
}
