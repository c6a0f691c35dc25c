// The new-game flow: the screens the main menu's new-game item runs before
// play (how many players, how they connect, the mode, a battle's target
// count, the player set-up, host or join, the level), and the network game
// a command line configures.
#include <cstdio>
#include <cstring>
#include <functional>

#include "frontend/frontend.h"
#include "frontend/new_game.h"
#include "frontend/screens.h"
#include "game/frontend_state.h"
#include "game/game_constants.h"
#include "game/game_state.h"
#include "game/network_game.h"
#include "net/net_socket.h"
#include "platform/platform.h"
#include "platform/wrap32.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

// Asked through ProviderAvailable, which takes a null pointer here as "no provider available".
// ConnectionScreen and DrawNewGameScreen both ask it every time, so a replaced check takes effect
// at once.
ProviderCheck new_game_provider_check = netProviderAvailable;
// The screens run between this file's own. They are called without a null check, so every entry
// must be set, and each reports back through level_exit_code, which the caller reads right after
// the call.
NewGameCalls new_game_calls = {PlayerSetupMenu, HostSettingsMenu, JoinGameMenu, SelectCustomLevel};

namespace {

constexpr int kWorkPool = 9;
constexpr uint32_t kWorkBufferSize = 64 * 1024;
// The scratch the scaled pictures unpack their frames into.
constexpr uint32_t kScratchSize = 64 * 1024;
// Provider numbers as the provider check and net_provider take them. They are not the
// MultiplayerConnection values 0 to 3.
constexpr int32_t kIp = 1, kIpx = 0;

// The screens and the steps between them.
enum Step { kPlayers = 1, kConnection, kMode, kTarget, kHostOrJoin, kLevel, kSetup, kHost, kJoin, kCustom, kFinish };

// Set only while NewGameMenu runs. When it is null, ScratchFor returns null and the scaled
// pictures are left out.
uint8_t* scratch = nullptr;
// One cache per game mode, indexed by game_mode, so moving between modes does not make two
// pictures share a cache.
SmoothPictureCache* mode_pictures = nullptr;

// Never returns null: an index past the table or a missing text gives "", which DrawItem skips.
const char* Text(uint32_t index) {
    const char* t = index < kLanguageTextCount ? language_strings[index] : nullptr;
    return t ? t : "";
}

// The global frame of frame k of animation a of the menu set; -1 when it is not there.
int32_t MenuFrame(uint32_t a, uint32_t k) {
    // Zero means the menu set is not there. The slot, the frame list, k and the frame number are
    // each checked before use, and frame number 0 counts as missing too.
    const uint32_t first = anim_set_first[anim_set::MENU];
    if (!first || first + a >= kAnimRecordSlots) return -1;
    const AnimRecord& r = anim_records[first + a];
    if (!r.frames || k >= r.frame_count || r.frames[k] == 0 || r.frames[k] >= kFrameSlots) return -1;
    return r.frames[k];
}

// The scratch, when the frame fits it with the row and column the smooth scaler reads past it.
uint8_t* ScratchFor(int32_t frame) {
    const uint8_t* image = frame_table[frame].image;
    if (!scratch || !image) return nullptr;
    // The extra row and column count against the limit: a 255 by 255 picture needs 256 * 256 =
    // 65536 bytes and just fits, while 256 by 255 needs 65792 and is refused.
    const uint64_t need = uint64_t(SpriteImageWidth(image) + 1) * uint64_t(SpriteImageHeight(image) + 1);
    return need <= kScratchSize ? scratch : nullptr;
}

// Takes whole pixels and stores them as 16.16 fixed point, so x = 32 becomes 2097152.
void SetLight(int n, int32_t x, int32_t y, uint8_t kind, uint8_t size) {
    particles[n].x = WrapMul(x, 65536);
    particles[n].y = WrapMul(y, 65536);
    particles[n].type = kind;
    particles[n].size = size;
}

bool ProviderAvailable(int32_t provider) { return new_game_provider_check && new_game_provider_check(provider); }

void ClearPlayerSeats() {
    for (Player& p : players) p.local = p.active = 0;
}

// One screen's loop: the input handler applies the moves and says whether a
// confirm is taken by the screen itself (it stays). True when confirmed,
// false when backed out (level_exit_code 1).
bool RunScreen(int32_t screen, const int32_t* value, const std::function<bool(bool confirm)>& input) {
    // Indexed by screen number, 1 to 6. Entry 0 only fills the gap, and a new screen needs an
    // entry here as well as a case in DrawNewGameScreen.
    static const char* const kTraceNames[7] = {"", "NEW_GAME_1", "NEW_GAME_2", "NEW_GAME_3",
                                                "NEW_GAME_4", "NEW_GAME_5", "NEW_GAME_6"};
    StartMenuTextEffect(0);
    level_exit_code = 0;
    TraceTestScreen(kTraceNames[screen]);
    const uint32_t start = f_ms_since_start();
    bool confirmed = false;
    for (;;) {
        // The value is read through the pointer on every pass, so a change made by the input
        // handler shows in the next frame.
        DrawNewGameScreen(*value, screen, start);
        PollMenuInput(0, screen == 4 || screen == 6 ? 1 : 0);
        // Backing out is tested before the handler runs, so a move read in the same frame is
        // dropped and the value stays as last drawn.
        if (menu_select < 0) {
            level_exit_code = 1;
            break;
        }
        // The handler runs on the confirming frame too, so a move that comes with the confirm is
        // applied first and the moved-to line is the one confirmed.
        if (input(menu_select > 0)) continue;
        if (menu_select > 0) {
            confirmed = true;
            break;
        }
    }
    EndMenuTextEffect();
    return confirmed;
}

// Up and down both flip a two-line choice: from 0, up gives -1 & 1 = 1 and down gives 1 & 1 = 1.
// No move keeps the value.
int32_t Toggle(int32_t value) { return (value + menu_vertical) & 1; }

// Resets the connection, mode, player counts and seats on every entry, also when the player backs
// out to here from the connection screen, so nothing chosen further on survives. Backing out ends
// the flow with level_exit_code 1.
Step PlayersScreen() {
    MultiplayerConnection = 0;
    game_mode = kSinglePlayerMode;
    game_player_count = local_player_count = 1;
    is_server = 0;
    is_client = 1;
    ClearPlayerSeats();
    // game_mode itself serves as the highlighted line here, so after this screen it holds only 0
    // or 1. ModeScreen makes the real choice later.
    const bool confirmed = RunScreen(1, &game_mode, [](bool) {
        game_mode = Toggle(game_mode);
        return false;
    });
    if (!confirmed) return kFinish;
    if (game_mode == kSinglePlayerMode) {
        game_player_count = local_player_count = 1;
        return kFinish;
    }
    MultiplayerConnection = 0;
    return kConnection;
}

Step ConnectionScreen() {
    const bool confirmed = RunScreen(2, &MultiplayerConnection, [](bool) {
        if (menu_vertical)
            MultiplayerConnection = StepConnection(MultiplayerConnection, menu_vertical, ProviderAvailable(kIp),
                                                   ProviderAvailable(kIpx));
        return false;
    });
    if (!confirmed) return kPlayers;
    // Value 0 is play on one machine and goes on to the mode. Every other value starts out as a
    // client until HostOrJoinScreen changes is_server.
    if (MultiplayerConnection == 0) return kMode;
    is_server = 0;
    is_client = 1;
    return kHostOrJoin;
}

Step ModeScreen() {
    // game_mode may still hold the line of the players screen or another value outside this list,
    // and the highlight must start on one of the five modes.
    if (game_mode < kCooperativeMode || game_mode > kCaptureTheFlagMode) game_mode = kCooperativeMode;
    const bool confirmed = RunScreen(3, &game_mode, [](bool) {
        // Wraps at both ends, relying on the modes from kCooperativeMode to kCaptureTheFlagMode
        // being consecutive.
        if (menu_vertical < 0) game_mode = game_mode <= kCooperativeMode ? kCaptureTheFlagMode : game_mode - 1;
        else if (menu_vertical > 0) game_mode = game_mode >= kCaptureTheFlagMode ? kCooperativeMode : game_mode + 1;
        return false;
    });
    if (!confirmed) return kConnection;
    // Each confirm writes the mode's starting limit again, so a battle count changed on the target
    // screen goes back to 5 when the player returns here and confirms. Modes without a case leave
    // score_limit as it was.
    switch (game_mode) {
    case kBattleMode: level_state.score_limit = 5; return kTarget;
    case kTreasureHuntMode: level_state.score_limit = 100; break;
    case kCaptureTheFlagMode: level_state.score_limit = 10; break;
    default: break;
    }
    return kSetup;
}

Step TargetScreen() {
    int32_t line = 0;
    const bool confirmed = RunScreen(4, &line, [&line](bool confirm) {
        line = Toggle(line);
        int32_t& count = level_state.score_limit;
        // Left and right change the count whichever line is highlighted, and it wraps within 1 to
        // 100: left from 1 gives 100, right from 100 gives 1.
        if (menu_horizontal < 0) count = count <= 1 ? 100 : count - 1;
        else if (menu_horizontal > 0) count = count >= 100 ? 1 : count + 1;
        // Confirming the count only moves on to the line that goes on.
        if (confirm && line == 0) {
            line = 1;
            return true;
        }
        return false;
    });
    return confirmed ? kSetup : kMode;
}

Step HostOrJoinScreen() {
    // Used as the highlighted line, so it must be 0 or 1. It is kept when the host settings are
    // backed out of, and the host line is then still highlighted.
    is_server &= 1;
    const bool confirmed = RunScreen(5, &is_server, [](bool) {
        is_server = Toggle(is_server);
        return false;
    });
    if (!confirmed) return kConnection;
    // A host chooses its settings before the player set-up. A joining player does the set-up first
    // and picks a server afterwards, with battle as the mode until then.
    if (is_server) return kHost;
    game_mode = kBattleMode;
    return kSetup;
}

Step LevelScreen() {
    int32_t line = 0;
    const char* standard = StandardLevelOfMode(game_mode);
    // The standard level is stored before the choice is made, so taking the first line needs no
    // further step. A mode without a standard level stores an empty name.
    snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s", standard ? standard : "");
    const bool confirmed = RunScreen(6, &line, [&line](bool) {
        line = Toggle(line);
        return false;
    });
    if (!confirmed) return kMode;
    return line == 0 ? kFinish : kCustom;
}

// All paths share this one set-up screen, so the next step is worked out from the connection, mode
// and is_server. A local battle goes on to the level or back to the target count; a host finishes
// or returns to its settings. Any exit code other than 0 counts as backing out.
Step SetupStep() {
    new_game_calls.player_setup();
    const bool network = MultiplayerConnection != 0;
    if (level_exit_code == 0) {
        if (!network) return game_mode == kCooperativeMode ? kFinish : kLevel;
        return is_server ? kFinish : kJoin;
    }
    if (!network) return game_mode == kBattleMode ? kTarget : kMode;
    return is_server ? kHost : kHostOrJoin;
}

} // namespace

int32_t StepConnection(int32_t value, int32_t vertical, bool ip, bool ipx) {
    if (vertical < 0) {
        // Up from the first line wraps to the last one whose provider is there: 3 with IPX, else 2
        // with IP, else it stays at 0.
        if (value <= 0) return ipx ? 3 : ip ? 2 : 0;
        // Values 1 and 2 need IP: without it the move goes on to the one-machine item.
        const int32_t r = value - 1;
        return (r == 1 || r == 2) && !ip ? 0 : r;
    }
    if (vertical > 0) {
        // Down from 0 or 1 steps by one with IP. Without IP it jumps over 1 and 2, so 0 goes
        // straight to 3 when IPX is there and stays at 0 when it is not.
        if (value <= 1) return ip ? value + 1 : ipx ? 3 : 0;
        if (value == 2) return ipx ? 3 : 0;
        return 0;
    }
    return value;
}

const char* StandardLevelOfMode(int32_t mode) {
    switch (mode) {
    case kBattleMode: return "BATTLE1.W7L";
    case kRaceMode: return "RACE1.W7L";
    case kTreasureHuntMode: return "TREASUR1.W7L";
    case kCaptureTheFlagMode: return "CAPTURE1.W7L";
    default: return nullptr;
    }
}

// Runs the flow as a state machine: each screen returns the next step until kFinish. With resume 1
// it starts at the player set-up and relies on the mode, connection and is_server already in the
// globals. The result is left in level_exit_code, 0 when play can begin.
void NewGameMenu(int32_t resume) {
    AllocMenuWorkBuffer(kWorkBufferSize);
    scratch = static_cast<uint8_t*>(memPoolAlloc(kWorkPool, kScratchSize));
    mode_pictures =
        static_cast<SmoothPictureCache*>(memPoolAlloc(kWorkPool, kGameModeCount * sizeof(SmoothPictureCache)));
    // The keys are cleared before the first draw because the pool memory's contents are not relied
    // on. If the allocation failed, DrawModePicture draws nothing.
    if (mode_pictures)
        for (int32_t i = 0; i < kGameModeCount; ++i) mode_pictures[i].key = 0;
    Step step = resume == 1 ? kSetup : kPlayers;
    while (step != kFinish) {
        switch (step) {
        case kPlayers: step = PlayersScreen(); break;
        case kConnection: step = ConnectionScreen(); break;
        case kMode: step = ModeScreen(); break;
        case kTarget: step = TargetScreen(); break;
        case kHostOrJoin: step = HostOrJoinScreen(); break;
        case kLevel: step = LevelScreen(); break;
        case kSetup: step = SetupStep(); break;
        case kHost:
            new_game_calls.host_settings();
            step = level_exit_code == 0 ? kSetup : kHostOrJoin;
            break;
        case kJoin:
            new_game_calls.join_game();
            step = level_exit_code == 0 ? kFinish : kSetup;
            break;
        case kCustom:
            new_game_calls.custom_level();
            // Only code 1 returns to the level choice; any other code ends the flow, unlike the
            // host and join steps, where only 0 goes forward.
            step = level_exit_code == 1 ? kLevel : kFinish;
            break;
        default: step = kFinish; break;
        }
    }
    FreeMenuWorkBuffer();
    // Cleared together with the work buffer, so a later DrawNewGameScreen call skips its pictures
    // instead of using old pointers.
    scratch = nullptr;
    mode_pictures = nullptr;
    if (level_exit_code != 0) MultiplayerConnection = 0;
}

int32_t PrepareCommandLineNetGame() {
    // Saved before LoadPlayerSettings and written to both counts after it, so the number of
    // players set beforehand holds whatever the loading leaves there.
    const int32_t count = game_player_count;
    net_provider = kIp;
    MultiplayerConnection = 2;
    net_private_game = 0;
    ClearPlayerSeats();
    LoadPlayerSettings(1);
    game_player_count = local_player_count = count;
    snprintf(net_server_name, sizeof net_server_name, "unknown");
    // Safe mode ignores the stored name and keeps "unknown". Otherwise at most 31 characters of it
    // are taken, plus the terminator.
    if (!safe_mode) {
        const char* stored = ReadRegistryString("Game", "NetServerName");
        // An empty stored name would leave the server without one.
        if (stored && *stored) snprintf(net_server_name, 32, "%s", stored);
    }
    return 1;
}

// --- Drawing ----------------------------------------------------------------------------------

namespace {

void DrawItem(const char* text, bool selected, bool greyed, int32_t x, int32_t y, int32_t amplitude, int32_t font) {
    if (!*text) return;
    // Greyed is tested before selected, so an unavailable line never waves, even when highlighted.
    if (greyed) DrawTextColourMapped(x, y, text, font);
    else if (selected) DrawWaveText(x, y, static_cast<int32_t>(timer_ticks_prev * 16u), amplitude, text, font);
    else DrawText(x, y, text, font);
}

void DrawModePicture(int32_t W, int32_t H) {
    if (game_mode < 0 || game_mode >= kGameModeCount || !mode_pictures) return;
    const int32_t frame = MenuFrame(6, static_cast<uint32_t>(game_mode));
    if (frame < 0) return;
    uint8_t* buffer = ScratchFor(frame);
    if (!buffer) return;
    DrawSmoothScaledPicture(11 * W / 16, 10 * H / 16, frame, buffer, 256, &mode_pictures[game_mode]);
}

// One small animated head per point of the target count, later points larger.
void DrawPileOfHeads(int32_t W, int32_t H) {
    const int32_t n = level_state.score_limit;
    if (n < 1 || n > 100) return;
    const uint32_t ticks = timer_ticks_prev;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = n - i, row = i / 8;
        // A head changes frame every 4 ticks. Each next head runs 64 ticks ahead, which is 16
        // frames or 6 within the cycle of 10, so neighbours do not move in step.
        const uint32_t k = ((ticks + 64u * uint32_t(i)) / 4) % 10;
        const int32_t frame = MenuFrame((row + i) % 2 == 0 ? 9 : 10, k);
        if (frame < 0) continue;
        uint8_t* buffer = ScratchFor(frame);
        if (!buffer) continue;
        // The spacing grows with the row: at W = 640 the first row uses 32 pixels and the fifth
        // 40.
        const int32_t s = W * (row + 16) / 320;
        // Columns count down with the heads left until seven remain, then follow i, so each full
        // row still fills all eight places. With n = 10 the first row takes 2, 1, 0, 3, 4, 5, 6, 7
        // and the second 0, 1.
        const int32_t column = (r > 7 ? r : i) % 8;
        const int32_t x = column * s + W / 2 - (s / 2) * 8;
        // Rows move closer as the count grows. For n = 20 and H = 480 the step is 160 / 3 = 53,
        // which puts the three rows at 254, 307 and 360.
        const int32_t y = n < 8 ? 3 * H / 4 : 3 * H / 4 + (row - 1 - n / 16) * ((H / 3) / (n / 8 + 1));
        // The last head, r = 1, gets the full 64, and the first of 100 gets 64 - 50 = 14.
        DrawScaledPicture(x, y, frame, buffer, 64 - r / 2);
    }
}

} // namespace

void DrawNewGameScreen(int32_t value, int32_t screen, uint32_t) {
    BeginMenuFrame();
    DrawMenuBackground();
    BeginTextRecording();
    const int32_t W = render_target.wSrc, H = render_target.hSrc;
    const int32_t first = static_cast<int32_t>(anim_set_first[anim_set::MENUFONT]);
    // Targets up to 400 pixels wide use the animation after the first of the font set.
    const int32_t font = first + (W <= 400 ? 1 : 0);
    // Light 0 stays near the top left corner, and light 1 is moved to the highlighted line by each
    // screen below.
    menu_light_count = 2;
    SetLight(0, 32, 16, 0, 2);
    const int32_t small = 0x4000, large = 0x8000;
    auto light = [](int32_t x, int32_t y) { SetLight(1, x, y, 2, 0); };
    // Without the menu font the screen shows its background only.
    if (first) switch (screen) {
    case 1: {
        DrawMenuTitle(Text(28));
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t y = H / 2 + k * H / 6;
            DrawItem(Text(k == 0 ? 29 : 30), k == value, false, W / 32, y, small, font);
            if (k == value) light(W / 8, y);
        }
        DrawModePicture(W, H);
        break;
    }
    case 2: {
        DrawMenuTitle(Text(31));
        static const uint32_t kTexts[4] = {32, 33, 245, 34};
        const bool ip = ProviderAvailable(kIp), ipx = ProviderAvailable(kIpx);
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t y = 4 * H / 10 + k * H / 7;
            // Must agree with StepConnection, which steps over the same lines: 1 and 2 without IP,
            // 3 without IPX.
            const bool greyed = (k == 1 || k == 2) ? !ip : k == 3 ? !ipx : false;
            DrawItem(Text(kTexts[k]), k == value, greyed, kTextCentred, y, small, font);
            if (k == value) light(W / 2, y);
        }
        break;
    }
    case 3: {
        DrawMenuTitle(Text(36));
        static const uint32_t kTexts[5] = {37, 38, 39, 40, 291};
        // Runs from 1 because value is the game mode itself, while the text table starts at 0.
        for (int32_t k = 1; k <= 5; ++k) {
            const int32_t y = 4 * H / 10 + (k - 1) * H / 8;
            DrawItem(Text(kTexts[k - 1]), k == value, false, W / 32, y, small, font);
            if (k == value) light(W / 8, y);
        }
        DrawModePicture(W, H);
        break;
    }
    case 4: {
        DrawMenuTitle(Text(41));
        char count[16];
        snprintf(count, sizeof count, "#%i", level_state.score_limit);
        // The caption and the count form one line of the choice, so both wave together and the
        // light sits at the count. The number is read from level_state, since value is only the
        // highlighted line.
        DrawItem(Text(42), value == 0, false, kTextCentred, 3 * H / 8, small, font);
        DrawItem(count, value == 0, false, kTextCentred, 5 * H / 8, small, font);
        DrawItem(Text(43), value == 1, false, kTextCentred, 7 * H / 8, small, font);
        light(W / 2, value == 0 ? 5 * H / 8 : 7 * H / 8);
        DrawPileOfHeads(W, H);
        break;
    }
    case 5: {
        DrawMenuTitle(Text(280));
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t y = H / 2 + k * H / 5;
            // Each choice is two rows of text, H / 20 apart, highlighted as one.
            DrawItem(Text(k == 0 ? 281 : 283), k == value, false, kTextCentred, y, large, font);
            DrawItem(Text(k == 0 ? 282 : 284), k == value, false, kTextCentred, y + H / 20, large, font);
            if (k == value) light(W / 2, y);
        }
        break;
    }
    case 6: {
        DrawMenuTitle("#Select Level");
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t y = H / 2 + k * H / 5;
            DrawItem(k == 0 ? "#Standard Level" : "#Custom Level", k == value, false, W / 8, y, large, font);
            if (k == value) light(W / 2, y);
        }
        break;
    }
    default: break;
    }
    PlayMenuTextEffect();
    EndMenuFrame(1);
}
