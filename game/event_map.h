// The event map: reading and writing tile events, finding tiles by event,
// spawning the objects of the events in the players' reach, start places.
#pragma once
#include <cstdint>

// The type byte of a tile's event; 0 outside the map.
uint32_t GetEventType(int column, int row);
// The parameter field starting at bit 12 + offset, |width| bits wide: signed
// for a negative width. 0 outside the map.
int32_t GetEventParam(int column, int row, int offset, int width);
// Nothing happens outside the map.
void SetEventWord(int column, int row, uint32_t word);
// Sets the type byte and clears the spawned flag, keeping the other bits.
void SetEventType(int column, int row, uint32_t type);

struct EventTilePosition {
    int32_t x, y; // 16.16: 8 px into the tile's column, 4 px below its top
};
constexpr int kMaxFoundEventTiles = 256;
// Where the last hit of FindEventTiles lies.
extern int32_t last_found_event_x;
extern int32_t last_found_event_y;
// Fills out (kMaxFoundEventTiles entries) with the tiles of the type whose
// 8-bit parameter is parameter, row by row; returns how many.
int FindEventTiles(uint32_t type, uint32_t parameter, EventTilePosition* out);

// Spawns the objects of every eligible event in range of the player (the whole
// level in network games and the competitive modes).
void ActivateEventsAroundPlayer(int player);
// Per tick: spawns the objects of the events that come into the player's window.
void ActivateEventsAsPlayerMoves(int player);
// A random start position (multiplayer, respawn); fatal when the level has none.
void PlaceAtRandomStart(int player);
// The start position of the player's hero, with a fallback and a warning.
void PlaceAtCharacterStart(int player);
