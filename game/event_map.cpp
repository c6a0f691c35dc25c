// The event map: one word per main-layer tile naming a tile event (types 1 to
// 31) or the object type its tile spawns (32 to 255), the activation of those
// events into objects as players come near, and the start positions.
#include <algorithm>

#include "game/event_map.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/object_array.h"
#include "game/object_grid.h"
#include "game/object_types.h"
#include "game/tile_events.h"
#include "platform/platform.h"
#include "resources/anim_sets.h"

// Turns the words of event_map.rows into objects, reads and edits single tiles, and picks start
// places. ActivateEventsAroundPlayer scans a whole area and records its centre tile in the player;
// ActivateEventsAsPlayerMoves then needs that record to scan just the strips that have entered
// since. Both end in ActivateEvent, where EVENT_SPAWNED in the word keeps a tile from spawning
// again until SetEventType or SetEventWord removes it. The start routines fill one shared list and
// choose from it at once, so a list lasts only until the next search.
int32_t last_found_event_x = 0;
int32_t last_found_event_y = 0;

namespace {

constexpr int32_t kTile = 0x200000; // one tile in 16.16
constexpr int kWindowRadius = 20;   // the single-player window is 41 x 41 tiles
constexpr int kMaxStarts = 2048;

// Bit 12 of a multiplayer start names the team that may start there in capture the flag.
constexpr uint32_t kStartTeamBit = 1u << EVENT_PARAM_SHIFT;

// Tests rows first, so a map that is not loaded counts as having no tiles and the accessors need
// no check of their own.
bool InMap(int column, int row) {
    return event_map.rows && column >= 0 && row >= 0 && column < event_map.width && row < event_map.height;
}

// The whole level is active in network games and the competitive modes.
bool WholeLevelActive() { return NetworkGameRunning() || game_mode > kCooperativeMode; }

void ActivateEvent(int column, int row) {
    if (!InMap(column, row)) return;
    // A reference, because the spawned flag set below has to land in the map itself.
    uint32_t& word = event_map.rows[row][column];
    const uint32_t type = word & EVENT_TYPE_MASK;
    if (type < object_type::FIRST_SPAWNING_EVENT || (word & EVENT_SPAWNED) ||
        ObjectTypeTable[type].proc == Behaviour::None)
        return;
    // 0xF0000 is 15 pixels, so the object starts near the middle of its 32-pixel tile: column 2
    // gives x = 79.
    const int slot = SpawnObject(column * kTile + 0xF0000, row * kTile + 0xF0000, static_cast<int>(type),
                                 CREATOR_EVENT_MAP);
    if (slot == 0) return; // the array is full: the event stays eligible
    word |= EVENT_SPAWNED;
    if (word & EVENT_LIGHT_FLAG) objects[slot].light_intensity = 1;
}

// Both ends are included and are cut to the map here, so callers may pass windows that hang over
// its edges.
void ActivateColumn(int column, int row_from, int row_to) {
    if (column < 0 || column >= event_map.width) return;
    for (int row = std::max(row_from, 0); row <= row_to && row < event_map.height; ++row) ActivateEvent(column, row);
}

void ActivateRow(int row, int column_from, int column_to) {
    if (row < 0 || row >= event_map.height) return;
    for (int column = std::max(column_from, 0); column <= column_to && column < event_map.width; ++column)
        ActivateEvent(column, row);
}

// A position's tile, raised to 0 when negative.
int WindowTile(int32_t v) { return std::max(v / kTile, 0); }

bool ValidPlayer(int player) { return player >= 0 && player < kMaxPlayers; }

// Positions are in 16.16 and only the first count entries are valid. At 8 bytes each, 2048 entries
// take 16 KB, a lot for a local variable.
struct StartList {
    int32_t x[kMaxStarts];
    int32_t y[kMaxStarts];
    int count;
};
StartList starts;

// Top-left corners of the tiles whose word passes the test, at most kMaxStarts.
template <class Wanted>
void ListStarts(Wanted wanted) {
    // Cleared before the map is checked, so a missing map yields an empty list and not the
    // previous one.
    starts.count = 0;
    if (!event_map.rows) return;
    for (int row = 0; row < event_map.height; ++row)
        for (int column = 0; column < event_map.width; ++column) {
            const uint32_t word = event_map.rows[row][column];
            if (word == 0 || !wanted(word)) continue;
            // The scan runs row by row from the top, so starts beyond the limit are lost from the
            // bottom of the level.
            if (starts.count == kMaxStarts) return;
            starts.x[starts.count] = column * kTile;
            starts.y[starts.count] = row * kTile;
            ++starts.count;
        }
}

void ListCharacterStarts(uint32_t type) {
    ListStarts([type](uint32_t word) { return (word & EVENT_TYPE_MASK) == type; });
}

} // namespace

uint32_t GetEventType(int column, int row) {
    return InMap(column, row) ? event_map.rows[row][column] & EVENT_TYPE_MASK : 0;
}

void PrefetchEventWord(int column, int row) {
    if (InMap(column, row)) __builtin_prefetch(&event_map.rows[row][column]);
}

// Fetches the row's pointer, which PrefetchEventWord must itself read before it can form the
// address of a word.
void PrefetchEventRow(int row) {
    if (event_map.rows && row >= 0 && row < event_map.height) __builtin_prefetch(&event_map.rows[row]);
}

int32_t GetEventParam(int column, int row, int offset, int width) {
    if (!InMap(column, row)) return 0;
    // offset counts from bit 12 and may be negative to reach the lower bits: -12 starts at bit 0.
    const int shift = EVENT_PARAM_SHIFT + offset;
    const int bits = width < 0 ? -width : width;
    // A field that starts outside the word reads as 0.
    if (shift < 0 || shift >= 32 || bits == 0) return 0;
    uint32_t field = event_map.rows[row][column] >> shift;
    // Shifting by 32 is undefined, so a full-width field skips the mask. Bits of a field that
    // would lie above bit 31 read as 0.
    if (bits < 32) field &= (1u << bits) - 1;
    // Copies the field's top bit upwards: 0xFE read with width -8 is -2, with width 8 it is 254.
    if (width < 0 && bits < 32 && (field & (1u << (bits - 1)))) return static_cast<int32_t>(field | ~((1u << bits) - 1));
    return static_cast<int32_t>(field);
}

void SetEventWord(int column, int row, uint32_t word) {
    // Replaces the spawned flag too, so a word written without it can spawn again.
    if (InMap(column, row)) event_map.rows[row][column] = word;
}

void SetEventType(int column, int row, uint32_t type) {
    if (!InMap(column, row)) return;
    uint32_t& word = event_map.rows[row][column];
    // With the flag gone the new type can spawn, but only when a later scan covers this tile.
    // Masking type keeps its higher bits out of the parameters.
    word = (word & ~(EVENT_TYPE_MASK | EVENT_SPAWNED)) | (type & EVENT_TYPE_MASK);
}

int FindEventTiles(uint32_t type, uint32_t parameter, EventTilePosition* out) {
    int found = 0;
    if (!event_map.rows) return 0;
    for (int row = 0; row < event_map.height; ++row)
        for (int column = 0; column < event_map.width; ++column) {
            const uint32_t word = event_map.rows[row][column];
            // Only 8 bits of the word are compared, so a parameter above 255 finds nothing.
            if ((word & EVENT_TYPE_MASK) != type || ((word >> EVENT_PARAM_SHIFT) & 0xFF) != parameter) continue;
            // Column 3 gives 96 + 8 = 104 pixels and row 3 gives 96 + 4 = 100. Without a hit both
            // globals keep their older values.
            last_found_event_x = (column << 21) | 0x80000;
            last_found_event_y = row * kTile + 0x40000;
            out[found] = {last_found_event_x, last_found_event_y};
            // Checked right after storing, so entry 255 is the last one written to out.
            if (++found == kMaxFoundEventTiles) return found;
        }
    return found;
}

void ActivateEventsAroundPlayer(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    if (WholeLevelActive()) {
        // The level's limits are included in the scan, and the map's width caps them;
        // ActivateColumn does the same for the rows.
        const int last_column = std::min(level_state.level_max_tile_x, event_map.width - 1);
        for (int column = 0; column <= last_column; ++column) ActivateColumn(column, 0, level_state.level_max_tile_y);
        // No window is kept here, since ActivateEventsAsPlayerMoves returns at once while the
        // whole level is active.
        p.event_window_x = 0;
        p.event_window_y = 0;
        return;
    }
    const int cx = WindowTile(p.x), cy = WindowTile(p.y);
    for (int column = cx - kWindowRadius; column <= cx + kWindowRadius; ++column)
        ActivateColumn(column, cy - kWindowRadius, cy + kWindowRadius);
    p.event_window_x = cx;
    p.event_window_y = cy;
}

void ActivateEventsAsPlayerMoves(int player) {
    if (!ValidPlayer(player) || WholeLevelActive()) return;
    Player& p = players[player];
    const int nx = WindowTile(p.x), ny = WindowTile(p.y);
    // A window far off the map (a damaged record) steps in from just outside
    // it: the steps out there bring in no tile, so the result is the same.
    int ox = std::clamp(p.event_window_x, -kWindowRadius - 2, event_map.width + kWindowRadius + 1);
    int oy = std::clamp(p.event_window_y, -kWindowRadius - 2, event_map.height + kWindowRadius + 1);

    // Each step brings in the column or row that enters the 41-tile window.
    for (; nx < ox; --ox) ActivateColumn(ox - kWindowRadius - 1, oy - kWindowRadius, oy + kWindowRadius);
    // A long jump walks through each column between the old and new place, so events on the way
    // spawn too. The rows are still those around the old height.
    for (; ox < nx; ++ox) ActivateColumn(ox + kWindowRadius + 1, oy - kWindowRadius, oy + kWindowRadius);
    for (; ny < oy; --oy) ActivateRow(oy - kWindowRadius - 1, nx - kWindowRadius, nx + kWindowRadius);
    // The row passes come last and use the new column range, which fills the corner the column
    // pass missed: from 50,50 to 51,51, column 71 covers rows 30 to 70, then row 71 covers columns
    // 31 to 71.
    for (; oy < ny; ++oy) ActivateRow(oy + kWindowRadius + 1, nx - kWindowRadius, nx + kWindowRadius);
    p.event_window_x = nx;
    p.event_window_y = ny;
}

void PlaceAtRandomStart(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    const bool team_starts = game_mode == kCaptureTheFlagMode;
    ListStarts([&](uint32_t word) {
        const uint32_t type = word & EVENT_TYPE_MASK;
        // In capture the flag a general start counts only if its team bit equals the player's
        // team; the starts of either hero are accepted whatever the team or form.
        if (type == tile_event::START_ANY && team_starts)
            return static_cast<int32_t>((word & kStartTeamBit) ? 1 : 0) == p.team;
        return type == tile_event::START_PELL || type == tile_event::START_RUSK || type == tile_event::START_ANY;
    });
    if (starts.count == 0) {
        f_log_msg_and_fatal("No Start positions found!");
        // The player's position is left as it was if the call above returns.
        return;
    }
    // Three separate variables fix the order of the draws, which a single expression would not.
    const uint32_t first = RandomDraw(), second = RandomDraw(), third = RandomDraw();
    // Player 3 with a draw of 10 and 4 starts gets (3 + 10) % 4 = 1.
    const int index = static_cast<int>((static_cast<uint32_t>(player) + (first & 0x7FFF)) % starts.count);
    // The draw adds less than half a pixel, so it changes only the fraction and the player stays
    // at the tile's corner.
    p.restart_x = p.x = starts.x[index] + static_cast<int32_t>(second & 0x7FFF);
    p.restart_y = p.y = starts.y[index] + static_cast<int32_t>(third & 0x7FFF);
}

void PlaceAtCharacterStart(int player) {
    if (!ValidPlayer(player)) return;
    Player& p = players[player];
    // Set first as the place to use when no start exists: 160 pixels across and 32 above the top
    // of the map.
    p.restart_x = p.x = 0xA00000;
    p.restart_y = p.y = static_cast<int32_t>(0xFFE00000u);
    const bool rusk = p.form == kFormRusk;
    ListCharacterStarts(rusk ? tile_event::START_RUSK : tile_event::START_PELL);
    // The fallback goes one way: other forms do not try the RUSK starts.
    if (starts.count == 0 && rusk) {
        f_log_msg("warning: no start position found for RUSK!");
        ListCharacterStarts(tile_event::START_PELL);
    }
    if (starts.count == 0) {
        f_log_msg("WARNING: No Start positions found!");
        return;
    }
    // Not random: players take the starts in map order and wrap round, so with 3 starts player 4
    // shares index 1 with player 1.
    const int index = player % starts.count;
    p.restart_x = p.x = starts.x[index];
    p.restart_y = p.y = starts.y[index];
}
