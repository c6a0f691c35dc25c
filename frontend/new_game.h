// The new-game flow's screens and the local player set-up: what they draw,
// the colour and validity rules they share, and the seams their tests use.
// The screens themselves (NewGameMenu, PlayerSetupMenu, LoadPlayerSettings,
// PrepareCommandLineNetGame) are declared in frontend/screens.h.
#pragma once
#include <cstdint>

#include "net/net.h"

// --- New-game flow --------------------------------------------------------------------------

// One frame of new-game screen 1 to 6 with the highlighted value; start_ms
// is when the screen was entered.
void DrawNewGameScreen(int32_t value, int32_t screen, uint32_t start_ms);

// Screen 2 asks this whether a provider (1 IP, 0 IPX) can be chosen; it is
// netProviderAvailable unless a test puts its own answer in.
using ProviderCheck = bool (*)(int32_t provider);
extern ProviderCheck new_game_provider_check;

// The screens the flow runs between its own; tests put fakes in.
struct NewGameCalls {
    void (*player_setup)();
    void (*host_settings)();
    void (*join_game)();
    void (*custom_level)();
};
extern NewGameCalls new_game_calls;

// Screen 2's moves: the connection value after an up (-1) or down (+1) move
// from value with the providers available as given.
int32_t StepConnection(int32_t value, int32_t vertical, bool ip, bool ipx);

// Screen 6's standard level of a multiplayer mode (2 to 5); null for others.
const char* StandardLevelOfMode(int32_t mode);

// What the host settings keep (frontend/host_settings.cpp) is the network
// game's: net_provider, net_private_game and net_server_name in net/net.h.

// --- Local player set-up ----------------------------------------------------------------------

constexpr int32_t kCharacterPell = 54;
constexpr int32_t kCharacterRusk = 85;
// Typed names hold at most this many characters.
constexpr uint32_t kPlayerNameLength = 12;
// A stored name is taken into this many bytes of the record.
constexpr uint32_t kStoredNameBytes = 14;
constexpr int32_t kSetupPlayers = 4;
constexpr int32_t kInputDevices = 6;

// The colour a player gets when nothing is stored, and the one the set-up
// screen's default choice gives (player 1 has its byte pairs exchanged).
extern const uint32_t player_load_colours[kSetupPlayers];
extern const uint32_t player_default_colours[kSetupPlayers];

// The colour value plus the chosen character at each local player's last
// preview remap build; 0 forces a rebuild.
extern uint32_t menu_remap_cache[kSetupPlayers];

// Draws one frame of the set-up: mode 1 the count choice, mode 2 the overview
// (edited -1) or a player's panel.
void DrawPlayerSetupScreen(int32_t mode, int32_t edited, int32_t column, int32_t row, int32_t team);
// Builds the preview remap of local player p in player_remap[p] when its cache is stale.
void BuildMenuColourRemap(int32_t p);

// A player's four fur colour bytes as one value (byte 0 the low byte) and back.
uint32_t PlayerColour(int32_t player);
void SetPlayerColour(int32_t player, uint32_t colour);
// The ramp number (0 to 8 for the offered ramps) of a colour byte.
int32_t ColourRampNumber(uint8_t b);
// True for the first index of one of the nine offered ramps.
bool IsOfferedRamp(uint8_t b);
// The next offered ramp after a colour byte.
uint8_t NextColourRamp(uint8_t b);
// The colour after a hero switch: bytes 0 and 1, and 2 and 3, exchanged.
uint32_t SwitchHeroColour(uint32_t colour);

// What keeps a local player's set-up from being accepted.
enum SetupFault { kSetupOk, kSetupNoName, kSetupDevice };
// Player i among local_player_count: an empty name, or a device another local
// player uses or a joystick that is not there.
SetupFault PlayerSetupFault(int32_t i);
// The first local player whose set-up is faulty, or -1.
int32_t FirstFaultyPlayer();
