// The local player set-up: how many play at this machine, and each one's
// name, hero, fur colours and input device (plus one team in a network
// game); the registry values that keep these choices between runs and the
// loader that puts them back into the first four player records.
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/frontend.h"
#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "frontend/settings.h"
#include "game/frontend_state.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "game/player_input.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/language_formats.h"
#include "resources/resources.h"

const uint32_t player_load_colours[kSetupPlayers] = {0x28201810, 0x28201810, 0x48482028, 0x10482058};
const uint32_t player_default_colours[kSetupPlayers] = {0x28201810, 0x20281018, 0x48482028, 0x10482058};
uint32_t menu_remap_cache[kSetupPlayers] = {};

namespace {

// The MENUSOUNDS samples of typing a letter and of ending a name.
constexpr uint32_t kSoundMenuType = 295;
constexpr uint32_t kSoundMenuTypeEnter = 296;

constexpr uint16_t kKeyRelease = 0x8000;
constexpr uint16_t kKeyExtended = 0x100;
constexpr uint16_t kKeyBackspace = 8, kKeyEnter = 13, kKeyEsc = 27, kKeyF12 = 123;
constexpr uint16_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// Finish states of the overview.
constexpr int32_t kRunning = 0, kBackedOut = 1, kDone = 2;

// The sixteen values each ramp number writes into its block of the preview remap.
constexpr uint8_t kRampValues[9][16] = {
    {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
    {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79},
    {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63},
    {80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95},
    {64, 64, 65, 65, 66, 66, 67, 67, 68, 69, 71, 72, 74, 75, 77, 78},
    {15, 15, 15, 14, 14, 14, 13, 13, 12, 12, 12, 11, 11, 11, 10, 10},
    {128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143},
    {240, 240, 240, 241, 241, 241, 242, 242, 243, 243, 243, 244, 244, 244, 245, 245},
    {112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127},
};
// The palette blocks colour bytes 0 to 3 recolour.
constexpr uint8_t kRemapBlocks[4] = {16, 64, 48, 80};

int32_t DefaultCharacter(int32_t player) { return (player & 1) ? kCharacterRusk : kCharacterPell; }

void PlayerKey(int32_t player, char* key) { snprintf(key, 8, "Player%c", static_cast<char>('0' + player)); }

// A stored colour byte that is not an offered ramp takes the load default's byte.
uint32_t ColourInRange(uint32_t colour, int32_t player) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        uint8_t b = static_cast<uint8_t>(colour >> (8 * k));
        if (!IsOfferedRamp(b)) b = static_cast<uint8_t>(player_load_colours[player] >> (8 * k));
        out |= uint32_t(b) << (8 * k);
    }
    return out;
}

void PlayMenuSample(uint32_t id) {
    if (id < kSoundIdCount) PlaySample(sound_samples[id], -1, 64, 32, 0);
}

// --- Screen state -----------------------------------------------------------------------------

struct SetupScreen {
    int32_t edited = -1;
    int32_t row = 0;
    int32_t column = 0;
    int32_t team = -1;
    bool name_entry = false;
    int32_t finish = kRunning;
    // Bits of kEntryEndingKeys held down when name entry began.
    uint32_t held_at_entry = 0;
};

// The player whose panel a refused Done opened: that panel tells why until
// it closes or the fault is mended.
int32_t refused_player = -1;

// The keys that end name entry. One still held as the field opens (the Enter
// that opened the panel, kept down a moment too long) repeats its press;
// those repeats are not the player's and would end the name before a letter.
constexpr uint16_t kEntryEndingKeys[] = {kKeyEnter, kKeyExtended | kKeyEnter, kKeyDown,
                                         kKeyExtended | kKeyDown, kKeyRight, kKeyExtended | kKeyRight};

int32_t EntryEndingKeyIndex(uint16_t key) {
    for (size_t k = 0; k < sizeof kEntryEndingKeys / sizeof kEntryEndingKeys[0]; ++k)
        if (kEntryEndingKeys[k] == key) return static_cast<int32_t>(k);
    return -1;
}

// Characters typed before the name field opened (the Enter of an earlier
// menu) are not part of the name.
void StartNameEntry(SetupScreen& s) {
    if (!s.name_entry) {
        while (GetTypedChar()) {
        }
        s.held_at_entry = 0;
        for (size_t k = 0; k < sizeof kEntryEndingKeys / sizeof kEntryEndingKeys[0]; ++k)
            if (key_down[kEntryEndingKeys[k]]) s.held_at_entry |= 1u << k;
    }
    s.name_entry = true;
}

void OpenPanel(SetupScreen& s, int32_t player, int32_t row, int32_t column) {
    s.edited = player;
    s.row = row;
    s.column = column;
    s.name_entry = false;
    if (row == 0 && column == 0) StartNameEntry(s);
    TraceTestScreen("PLAYER_PANEL");
}

// The overview's cursor goes back to the player whose panel closes: the
// panel's own column could name a player who does not play here.
void ClosePanel(SetupScreen& s) {
    if (s.edited >= 0) s.column = s.edited;
    refused_player = -1;
    if (s.row != 2) s.row = 0;
    s.edited = -1;
    s.name_entry = false;
}

size_t NameLength(int32_t player) { return strnlen(players[player].name, kPlayerNameLength + 1); }

// One key of name entry (0 for none); false once name entry has ended.
bool HandleNameKey(SetupScreen& s, uint16_t key) {
    char* name = players[s.edited].name;
    const size_t length = NameLength(s.edited);
    if (key == kKeyEsc || quit_requested) {
        ClosePanel(s);
    } else if (key == kKeyBackspace) {
        if (length > 0) {
            PlayMenuSample(kSoundMenuType);
            name[length - 1] = 0;
        }
    } else if (key == kKeyDown) {
        s.row = s.row + 1 > 1 ? 0 : s.row + 1;
        s.name_entry = false;
    } else if (key == kKeyUp) {
        // Up leaves the name for the row above it, wrapping to the last as
        // Up does everywhere else in the panel (Down goes to the hero).
        s.row = 2;
        s.name_entry = false;
    } else if (key == kKeyRight) {
        ++s.column;
        s.name_entry = false;
    } else if (key == kKeyEnter) {
        PlayMenuSample(kSoundMenuTypeEnter);
        ++s.row;
        s.name_entry = false;
    } else {
        const uint8_t c = GetTypedChar();
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // A name never begins with a space, nor has one as its second letter.
        const bool space = c == ' ' && length >= 2;
        if ((alnum || space) && length < kPlayerNameLength) {
            name[length] = static_cast<char>(c);
            name[length + 1] = 0;
            PlayMenuSample(kSoundMenuType);
        }
    }
    return s.name_entry;
}

// The next key pressed, 0 when none is queued. Releases are passed over, so
// that keys typed faster than the frames come stay in step with their
// characters; so are the repeats of a key held since the field opened.
uint16_t NextNameKey(SetupScreen& s) {
    uint16_t event;
    for (;;) {
        event = GetKeyEvent();
        const int32_t k = EntryEndingKeyIndex(static_cast<uint16_t>(event & ~kKeyRelease));
        const uint32_t bit = k >= 0 ? 1u << k : 0;
        if (event & kKeyRelease) {
            s.held_at_entry &= ~bit;
            continue;
        }
        if (event == 0 || !(s.held_at_entry & bit)) break;
    }
    switch (event) {
    case kKeyExtended | kKeyDown: return kKeyDown;
    case kKeyExtended | kKeyUp: return kKeyUp;
    case kKeyExtended | kKeyLeft: return kKeyLeft;
    case kKeyExtended | kKeyRight: return kKeyRight;
    case kKeyExtended | kKeyEnter: return kKeyEnter;
    default: return event;
    }
}

void NameEntryInput(SetupScreen& s) {
    menu_vertical = menu_horizontal = menu_select = 0;
    PollMenuJoystick(0);
    uint16_t key = 0;
    if (menu_vertical < 0) key = kKeyUp;
    else if (menu_vertical > 0) key = kKeyDown;
    else if (menu_horizontal < 0) key = kKeyLeft;
    else if (menu_horizontal > 0) key = kKeyRight;
    else if (menu_select > 0) key = kKeyEnter;
    // Then every queued key, up to the first pass without one. Keys left once
    // name entry has ended stay queued for the panel's own input.
    bool entering = HandleNameKey(s, key);
    while (entering) {
        key = NextNameKey(s);
        if (key == kKeyF12) {
            screenshot_request = 1;
            key = NextNameKey(s);
        }
        entering = HandleNameKey(s, key);
        if (key == 0) break;
    }
}

int32_t Wrap(int32_t value, int32_t last) {
    if (value > last) return 0;
    if (value < 0) return last;
    return value;
}

void OverviewMoves(SetupScreen& s) {
    if (menu_vertical) {
        if (MultiplayerConnection == 0) s.row = s.row == 0 ? 2 : 0;
        else s.row = Wrap(s.row + menu_vertical, 2);
    }
    if (menu_horizontal) {
        s.column = Wrap(s.column + menu_horizontal, local_player_count - 1);
        s.row = 0;
    }
}

void PanelMoves(SetupScreen& s) {
    if (menu_vertical) {
        s.row = Wrap(s.row + menu_vertical, 2);
        if (s.row == 1 && s.column >= 1) s.column = 1;
    }
    if (menu_horizontal) s.column = Wrap(s.column + menu_horizontal, s.row == 0 ? 5 : 2);
    if (s.row == 0 && s.column == 0) StartNameEntry(s);
}

void PanelSelect(SetupScreen& s) {
    const int32_t p = s.edited;
    if (s.row == 2) {
        ClosePanel(s);
    } else if (s.row == 1 && s.column == 0) {
        players[p].character = players[p].character == kCharacterPell ? kCharacterRusk : kCharacterPell;
        SetPlayerColour(p, SwitchHeroColour(PlayerColour(p)));
    } else if (s.row == 1 && s.column == 1) {
        int32_t& device = input_records[p].device;
        device = device >= 0 && device < kInputDevices - 1 ? device + 1 : 0;
    } else if (s.row == 0 && s.column == 5) {
        SetPlayerColour(p, player_default_colours[p]);
    } else if (s.row == 0 && s.column >= 1 && s.column <= 4) {
        players[p].fur_colours[s.column - 1] = NextColourRamp(players[p].fur_colours[s.column - 1]);
    }
}

void OverviewSelect(SetupScreen& s) {
    if (s.row == 0) OpenPanel(s, s.column, 0, 0);
    else if (s.row == 1) s.team = s.team >= 1 ? -1 : s.team + 1;
    else if (s.row == 2) s.finish = kDone;
}

// Done: every local player takes the team; the first faulty one's panel opens at the fault.
void DoneCheck(SetupScreen& s) {
    for (int32_t i = 0; i < local_player_count; ++i) {
        players[i].team = is_server && s.team == -1 ? 0 : s.team;
        const SetupFault fault = PlayerSetupFault(i);
        if (fault == kSetupOk) continue;
        s.finish = kRunning;
        if (fault == kSetupNoName) OpenPanel(s, i, 0, 0);
        else OpenPanel(s, i, 1, 1);
        refused_player = i;
        return;
    }
}

// The count choice; false when it was left with Esc.
bool ChooseCount() {
    level_exit_code = 0;
    StartMenuTextEffect(0);
    BuildTextBlendTable();
    TraceTestScreen("PLAYER_COUNT");
    for (;;) {
        f_msg_cb_handler1();
        DrawPlayerSetupScreen(1, -1, 0, 0, -1);
        PollMenuInput(0, 1);
        if (menu_vertical) local_player_count = Wrap(local_player_count - 1 + menu_vertical, kSetupPlayers - 1) + 1;
        if (menu_select < 0) {
            level_exit_code = 1;
            EndMenuTextEffect();
            return false;
        }
        // A game on one machine needs two players.
        if (menu_select > 0 && (MultiplayerConnection != 0 || local_player_count >= 2)) break;
    }
    EndMenuTextEffect();
    return true;
}

// The overview and the panels; the chosen team, or kBackedOut in finish.
SetupScreen RunOverview() {
    SetupScreen s;
    refused_player = -1;
    if (FirstFaultyPlayer() < 0) s.row = 2;
    game_player_count = local_player_count;
    StartMenuTextEffect(0);
    TraceTestScreen("PLAYER_OVERVIEW");
    while (s.finish == kRunning) {
        f_msg_cb_handler1();
        DrawPlayerSetupScreen(2, s.edited, s.column, s.row, s.team);
        if (s.name_entry && s.edited >= 0) {
            NameEntryInput(s);
            continue;
        }
        s.name_entry = false;
        PollMenuInput(0, 1);
        GetTypedChar();
        if (s.edited < 0) OverviewMoves(s);
        else PanelMoves(s);
        if (menu_select < 0) {
            if (s.edited < 0) {
                level_exit_code = 1;
                s.finish = kBackedOut;
            } else {
                ClosePanel(s);
            }
        } else if (menu_select > 0) {
            if (s.edited >= 0) {
                PanelSelect(s);
            } else {
                OverviewSelect(s);
            }
        }
        if (s.finish == kDone) DoneCheck(s);
    }
    EndMenuTextEffect();
    return s;
}

void SaveSetup(int32_t team) {
    SaveSettings();
    for (int32_t i = 0; i < local_player_count; ++i) {
        char key[8];
        PlayerKey(i, key);
        players[i].name[kPlayerNameLength] = 0;
        WriteRegistryString(key, "Name", players[i].name);
        players[i].form = players[i].character;
        WriteRegistryInt(key, "Char", players[i].character);
        WriteRegistryInt(key, "Color", static_cast<int32_t>(PlayerColour(i)));
    }
    WriteRegistryInt("Game", "LocalPlayers", local_player_count);
    WriteRegistryInt("Game", "Team", team);
}

} // namespace

// --- Colours and checks -----------------------------------------------------------------------

uint32_t PlayerColour(int32_t player) {
    const uint8_t* b = players[player].fur_colours;
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void SetPlayerColour(int32_t player, uint32_t colour) {
    for (int k = 0; k < 4; ++k) players[player].fur_colours[k] = static_cast<uint8_t>(colour >> (8 * k));
}

int32_t ColourRampNumber(uint8_t b) {
    const int32_t r = (b >> 3) - 2;
    return r <= 4 ? r : (b >> 3) - 3;
}

bool IsOfferedRamp(uint8_t b) { return (b & 7) == 0 && b >= 16 && b <= 88 && b != 56; }

uint8_t NextColourRamp(uint8_t b) {
    const int32_t v = ((b >> 3) - 1) % 10;
    return static_cast<uint8_t>(v == 5 ? 64 : (v + 2) * 8);
}

uint32_t SwitchHeroColour(uint32_t colour) {
    return (colour & 0x00FF00FFu) << 8 | (colour & 0xFF00FF00u) >> 8;
}

SetupFault PlayerSetupFault(int32_t i) {
    if (players[i].name[0] == 0) return kSetupNoName;
    const int32_t device = input_records[i].device;
    for (int32_t j = 0; j < local_player_count && j < kInputRecords; ++j)
        if (j != i && input_records[j].device == device) return kSetupDevice;
    if (device >= 2 && (device >= kInputDevices || !DetectJoystick(static_cast<uint32_t>(device - 2))))
        return kSetupDevice;
    if (device < 0) return kSetupDevice;
    return kSetupOk;
}

int32_t FirstFaultyPlayer() {
    for (int32_t i = 0; i < local_player_count && i < kSetupPlayers; ++i)
        if (PlayerSetupFault(i) != kSetupOk) return i;
    return -1;
}

void BuildMenuColourRemap(int32_t p) {
    if (p < 0 || p >= kSetupPlayers) return;
    const uint32_t key = WrapAdd(PlayerColour(p), static_cast<uint32_t>(players[p].character));
    if (key == menu_remap_cache[p]) return;
    menu_remap_cache[p] = key;
    uint8_t* row = player_remap[p];
    for (int i = 0; i < 256; ++i) row[i] = static_cast<uint8_t>(i);
    for (int k = 0; k < 4; ++k) {
        const int32_t r = ColourRampNumber(players[p].fur_colours[k]);
        if (r < 0 || r > 8) {
            if (k == 3) return;
            continue;
        }
        memcpy(row + kRemapBlocks[k], kRampValues[r], 16);
    }
}

// --- Loading and the screen -------------------------------------------------------------------

void LoadPlayerSettings(int32_t default_names) {
    for (int32_t n = 0; n < kSetupPlayers; ++n) {
        if (default_names) snprintf(players[n].name, sizeof players[n].name, "Player %i", n + 1);
        else players[n].name[0] = 0;
    }
    const int32_t default_count = MultiplayerConnection == 0 ? 2 : 1;
    local_player_count = default_count;
    if (safe_mode) {
        for (int32_t n = 0; n < kSetupPlayers; ++n) {
            players[n].character = players[n].form = DefaultCharacter(n);
            players[n].team = -1;
            SetPlayerColour(n, player_load_colours[n]);
        }
        return;
    }
    const int32_t count = ReadRegistryInt("Game", "LocalPlayers", default_count);
    local_player_count = count < 1 ? 1 : count > kSetupPlayers ? kSetupPlayers : count;
    int32_t team = ReadRegistryInt("Game", "Team", -1);
    if (team < -1 || team > 1) team = -1;
    for (int32_t n = 0; n < kSetupPlayers; ++n) {
        char key[8];
        PlayerKey(n, key);
        if (const char* name = ReadRegistryString(key, "Name")) {
            memset(players[n].name, 0, kStoredNameBytes);
            memcpy(players[n].name, name, strnlen(name, kPlayerNameLength));
        }
        int32_t character = ReadRegistryInt(key, "Char", DefaultCharacter(n));
        if (character != kCharacterPell && character != kCharacterRusk) character = DefaultCharacter(n);
        players[n].character = players[n].form = character;
        const int32_t colour = ReadRegistryInt(key, "Color", static_cast<int32_t>(player_load_colours[n]));
        SetPlayerColour(n, ColourInRange(static_cast<uint32_t>(colour), n));
        players[n].team = team;
    }
}

void PlayerSetupMenu() {
    menu_light_count = 1;
    particles[0].x = 32 << 16;
    particles[0].y = 16 << 16;
    particles[0].type = 0;
    particles[0].size = 2;
    bool overview = level_exit_code == 1;
    if (overview) {
        level_exit_code = 0;
    } else {
        memset(menu_remap_cache, 0, sizeof menu_remap_cache);
        LoadPlayerSettings(0);
        game_player_count = local_player_count;
        for (int32_t n = 0; n < kSetupPlayers; ++n)
            if (players[n].character != kCharacterPell && players[n].character != kCharacterRusk)
                players[n].character = DefaultCharacter(n);
    }
    for (;;) {
        if (!overview && !ChooseCount()) return;
        overview = false;
        const SetupScreen s = RunOverview();
        if (s.finish == kBackedOut) continue;
        SaveSetup(s.team);
        menu_light_count = 1;
        return;
    }
}

// --- Drawing ----------------------------------------------------------------------------------

namespace {

const char* Text(uint32_t index) {
    const char* t = index < kLanguageTextCount ? language_strings[index] : nullptr;
    return t ? t : "";
}

// The global frame of frame k of animation a of a set; -1 when it is not loaded.
int32_t SetFrame(int set, uint32_t a, uint32_t k) {
    const uint32_t first = anim_set_first[set];
    if (!first || first + a >= kAnimRecordSlots) return -1;
    const AnimRecord& r = anim_records[first + a];
    if (!r.frames || k >= r.frame_count || r.frames[k] == 0 || r.frames[k] >= kFrameSlots) return -1;
    return r.frames[k];
}

// A scratch that holds the frame unpacked (with the row and column the smooth scaler reads past it).
uint8_t* Scratch(int32_t frame) {
    static std::vector<uint8_t> scratch;
    const uint8_t* image = frame_table[frame].image;
    if (!image) return nullptr;
    const size_t need = size_t(SpriteImageWidth(image) + 1) * size_t(SpriteImageHeight(image) + 1);
    if (scratch.size() < need) scratch.resize(need);
    return scratch.data();
}

void SetLight(int n, int32_t x, int32_t y, uint8_t kind, uint8_t size) {
    particles[n].x = WrapMul(x, 65536);
    particles[n].y = WrapMul(y, 65536);
    particles[n].type = kind;
    particles[n].size = size;
}

struct Fonts {
    int32_t text, small;
};

void DrawSelectable(bool selected, bool greyed, int32_t x, int32_t y, int32_t phase, int32_t amplitude,
                    const char* text, int32_t font) {
    if (!*text) return;
    if (greyed) DrawTextColourMapped(x, y, text, font);
    else if (selected) DrawWaveText(x, y, phase, amplitude, text, font);
    else DrawText(x, y, text, font);
}

void DrawCountChoice(const Fonts& f, int32_t W, int32_t H) {
    menu_light_count = 2;
    const bool network = MultiplayerConnection != 0;
    DrawMenuTitle(Text(network ? 285 : 247));
    DrawText(kTextRightAligned, H / 16, Text(network ? 248 : 249), f.text);
    char line[80];
    const FormatArg count[1] = {local_player_count};
    FormatLanguageText(line, sizeof line, 27, count, 1);
    DrawText(kTextCentred, H / 4, line, f.text);
    if (!text_blend_table) return;
    const uint32_t ms = f_ms_since_start();
    auto draw_digit = [&](int32_t d, int32_t base, int32_t parameter) {
        const int32_t frame = SetFrame(anim_set::MENUFONT, static_cast<uint32_t>(f.text - static_cast<int32_t>(anim_set_first[anim_set::MENUFONT])),
                                       static_cast<uint32_t>(16 + d));
        const int32_t w = sine_table[(ms / 4 + uint32_t(d - 1) * 256) & 1023] / 512;
        const int32_t s = H * (base + w) / 512;
        const int32_t cy = W / 3 + (d - 1) * H / 12;
        if (frame < 0) return cy;
        const uint8_t* image = frame_table[frame].image;
        const int32_t width = SpriteImageWidth(image) * s / 256, height = SpriteImageHeight(image) * s / 256;
        DrawScaledLetter(image, W / 2 - width / 2, cy - height / 2, s, parameter);
        return cy;
    };
    for (int32_t d = 1; d <= 4; ++d)
        if (d != local_player_count) draw_digit(d, 512, 0x10000);
    const int32_t cy = draw_digit(local_player_count, 1024, static_cast<int32_t>(16 * (RandomDraw() & 7)));
    SetLight(1, W / 2, cy, 2, 4);
}

void DrawOverviewOrPanel(const Fonts& f, int32_t W, int32_t H, int32_t edited, int32_t column, int32_t row,
                         int32_t team) {
    menu_light_count = 3;
    const bool network = MultiplayerConnection != 0;
    const uint32_t ms = f_ms_since_start(), t = timer_ticks_prev;
    const int32_t n = local_player_count;
    char line[80];
    if (edited < 0) {
        DrawMenuTitle(Text(row == 0 ? 21 : 23));
        DrawText(kTextRightAligned, H / 16, Text(network ? 250 : 251), f.text);
    } else {
        DrawMenuTitle(Text(row == 0 && column == 0 ? 20 : row == 1 && column == 0 ? 50 : 21));
        const FormatArg number[1] = {edited + 1};
        FormatLanguageText(line, sizeof line, 252, number, 1);
        DrawText(kTextRightAligned, H / 16, line, f.text);
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t x = W / 2 - (n - 1) * W / 8 + i * W / 4;
        snprintf(line, sizeof line, "#%i", i + 1);
        const bool current = edited < 0 ? i == column : i == edited;
        if (current) DrawText(kTextCentred + x - W / 2, H / 5, line, f.text);
        else DrawTextColourMapped(kTextCentred + x - W / 2, H / 5, line, f.text);
        BuildMenuColourRemap(i);
        const int32_t portrait = SetFrame(anim_set::MENU, 0, players[i].character == kCharacterRusk ? 1 : 0);
        if (portrait >= 0) DrawScaledPictureRemapped(x, 6 * H / 16, portrait, Scratch(portrait), 128, i);
        snprintf(line, sizeof line, "#%.*s", static_cast<int>(kPlayerNameLength), players[i].name);
        DrawText(kTextCentred + x - W / 2, 6 * H / 16 + H / 8, players[i].name[0] ? line : "#.......", f.text);
        if (current) SetLight(2, x, 6 * H / 16, 3, edited < 0 ? 16 : 12);
    }
    if (edited < 0) {
        int32_t y = 10 * H / 16 + (network ? 0 : H / 8);
        const FormatArg number[1] = {column + 1};
        FormatLanguageText(line, sizeof line, 253, number, 1);
        DrawSelectable(row == 0, false, kTextCentred, y, static_cast<int32_t>(ms / 2), 0x4000, line, f.text);
        if (row == 0) SetLight(1, W / 2, y, 2, 0);
        if (network) {
            y += H / 8;
            char word[40] = "";
            if (team == -1) {
                snprintf(word, sizeof word, "%s", Text(255));
            } else {
                const char* source = Text(295 + static_cast<uint32_t>(team));
                size_t k = 0;
                while (source[k] && source[k] != ' ' && k + 1 < sizeof word) {
                    word[k] = source[k];
                    ++k;
                }
                word[k] = 0;
            }
            snprintf(line, sizeof line, "#Team: %s", word[0] == '#' ? word + 1 : word);
            DrawSelectable(row == 1, false, kTextCentred, y, static_cast<int32_t>(ms / 2), 0x4000, line, f.text);
            if (row == 1) SetLight(1, W / 2, y, 2, 0);
        }
        y += H / 8;
        DrawSelectable(row == 2, FirstFaultyPlayer() >= 0, kTextCentred, y, static_cast<int32_t>(ms / 2), 0x4000,
                       Text(19), f.text);
        if (row == 2) SetLight(1, W / 2, y, 2, 0);
        return;
    }
    const Player& p = players[edited];
    const bool naming = row == 0 && column == 0;
    DrawText(W / 64, 11 * H / 16 - H / 16, Text(24), f.text);
    if (p.name[0]) snprintf(line, sizeof line, "#%.*s%s", static_cast<int>(kPlayerNameLength), p.name,
                            naming && (ms & 128) ? "_" : "");
    else snprintf(line, sizeof line, "#.........%s", naming && (ms & 128) ? "_" : "");
    DrawSelectable(naming, false, 3 * W / 16, 11 * H / 16, static_cast<int32_t>(ms / 2), 0x4000, line, f.text);
    if (naming) SetLight(1, 3 * W / 16, 11 * H / 16, 2, 0);
    DrawText(W / 64, 13 * H / 16 - H / 16, Text(25), f.text);
    const int32_t big = p.character == kCharacterRusk ? SetFrame(anim_set::MENU, 8, 3) : SetFrame(anim_set::MENU, 7, 0);
    if (big >= 0) DrawScaledPicture(W / 4, 13 * H / 16, big, Scratch(big), 64);
    if (row == 1 && column == 0) SetLight(1, W / 4, 13 * H / 16, 2, 0);
    DrawText(W / 2, 11 * H / 16 - H / 16, Text(254), f.text);
    const int32_t x0 = 9 * W / 16 + W / 64;
    for (int k = 0; k < 4; ++k) {
        const int32_t r = ColourRampNumber(p.fur_colours[k]);
        const int32_t swatch = r >= 0 ? SetFrame(anim_set::MENU, 1, static_cast<uint32_t>(r)) : -1;
        if (swatch >= 0) DrawScaledPicture(x0 + k * W / 32, 11 * H / 16, swatch, Scratch(swatch), 128);
        if (row == 0 && column == k + 1) SetLight(1, x0 + k * W / 32, 11 * H / 16, 1, 0);
    }
    DrawSelectable(row == 0 && column == 5, false, x0 + 4 * W / 32, 11 * H / 16, static_cast<int32_t>(ms / 2), 0x4000,
                   Text(255), f.small);
    if (row == 0 && column == 5) SetLight(1, x0 + 6 * W / 32, 11 * H / 16, 2, 0);
    DrawText(W / 2, 13 * H / 16 - H / 16, Text(256), f.text);
    const int32_t device = input_records[edited].device;
    const char* device_text = device >= 0 && device < kInputDevices ? Text(81 + static_cast<uint32_t>(device)) : "";
    bool shared = false;
    for (int32_t j = 0; j < n && j < kInputRecords; ++j)
        if (j != edited && input_records[j].device == device) shared = true;
    if (shared) {
        if (t % 32 <= 11) device_text = "";
    } else if (device >= 2 && (device >= kInputDevices || !DetectJoystick(static_cast<uint32_t>(device - 2)))) {
        if (t % 64 < 32) device_text = Text(242);
    }
    DrawSelectable(row == 1 && column == 1, false, 9 * W / 16, 13 * H / 16, static_cast<int32_t>(t * 16), 0x8000,
                   device_text, f.text);
    if (row == 1 && column == 1) SetLight(1, 9 * W / 16 + H / 8, 13 * H / 16, 2, 0);
    DrawSelectable(row == 2, false, kTextCentred, H - 16 - H / 32, static_cast<int32_t>(t * 16), 0x8000, Text(43),
                   f.text);
    if (row == 2) SetLight(1, W / 2, H - 16 - H / 32, 2, 0);
}

// Why the last Done was refused, under the names of the panel it opened,
// for as long as the fault is there: the empty name, the other player on
// the same device, or the joystick that is not found.
constexpr int32_t kNeedsANameText = 22;
constexpr int32_t kRefusalNoteY16 = 9; // sixteenths of the screen's height
constexpr int32_t kNoJoystickText = 70;
constexpr int32_t kSameControlsText = 71;
void DrawRefusalNote(const Fonts& f, int32_t H, int32_t edited) {
    if (edited < 0 || edited != refused_player) return;
    const SetupFault fault = PlayerSetupFault(edited);
    if (fault == kSetupOk) return;
    char line[160];
    if (fault == kSetupNoName) {
        const FormatArg number[1] = {edited + 1};
        FormatLanguageText(line, sizeof line, kNeedsANameText, number, 1);
    } else {
        int32_t other = -1;
        for (int32_t j = 0; j < local_player_count && j < kInputRecords && other < 0; ++j)
            if (j != edited && input_records[j].device == input_records[edited].device) other = j;
        if (other < 0) {
            snprintf(line, sizeof line, "%s", Text(kNoJoystickText));
        } else {
            const FormatArg number[1] = {other + 1};
            FormatLanguageText(line, sizeof line, kSameControlsText, number, 1);
        }
    }
    // Half-way between the names and the fields' headings, in the small
    // letters and still, so that a long note (and a German one) keeps clear
    // of both on every screen.
    DrawText(kTextCentred, kRefusalNoteY16 * H / 16, line, f.small);
}

} // namespace

void DrawPlayerSetupScreen(int32_t mode, int32_t edited, int32_t column, int32_t row, int32_t team) {
    BeginMenuFrame();
    DrawMenuBackground();
    BeginTextRecording();
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const int32_t first = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]);
    // Without the menu font the screen shows its background only.
    const Fonts f{first + (W <= 400 ? 1 : 0), first + 1};
    if (first) {
        if (mode == 1) DrawCountChoice(f, W, H);
        else if (edited < kSetupPlayers) DrawOverviewOrPanel(f, W, H, edited, column, row, team);
    }
    PlayMenuTextEffect();
    // Past the transition: the note comes and goes within the page, and the
    // transition's letters are matched by their order in the frame.
    if (first && mode == 2) DrawRefusalNote(f, H, edited);
    EndMenuFrame(1);
}
