// The game's calls into the tiers above it, the network game and the front
// end, as the program has them; tests point entries at recorders and put
// these back.
#include "program/game_calls.h"

#include "frontend/overlay_menus.h"
#include "frontend/save_games.h"
#include "frontend/screens.h"
#include "frontend/setup_menu.h"
#include "game/chat_commands.h"
#include "game/contacts.h"
#include "game/event_map.h"
#include "game/game_loop.h"
#include "game/game_services.h"
#include "game/local_views.h"
#include "game/network_game.h"
#include "game/records.h"
#include "game/views.h"
#include "game/weapons.h"
#include "net/action_effects.h"
#include "net/console.h"
#include "net/net.h"
#include "net/net_actions.h"
#include "net/net_game.h"
#include "objects/shots.h"
#include "platform/platform.h"
#include "render/render.h"

// Fills the tables of function pointers through which the game and object code call the network
// game, the front end and the renderer. Four tables are built by a Default function that returns a
// fresh copy, so code that has replaced entries restores them by assigning its result again; the
// others are filled in place and have no such function. Entries are matched to members by
// position, so their order must follow the struct's declaration.
GameLoopCalls DefaultGameLoopCalls() {
    return {
        f_lock_surfaces,
        f_unlock_surfaces,
        f_do_blit_flip,
        PrepareInputAssignments,
        ResetPlayerMessages,
        ProcessPlayerInput,
        ApplyPlayerInput,
        UpdatePlayer,
        ActivateEventsAsPlayerMoves,
        f_ingame_upd_char_anim,
        f_ingame_draw,
        DrawSplitDividers,
        DrawConfirmPrompt,
        SaveMacro,
        [] { HandleConfirmPromptInput(); },
        [] { HandlePauseMenuInput(); },
        DrawPauseMenu,
        WriteSavePreview,
        SaveLoadMenu,
        SetupMenu,
        ShowHelpScreen,
        ShowContinueScreen,
        Server_Do,
        Client_Do,
        ServerSendLevelChange,
        [](uint8_t* packet, uint32_t length) { return NetSendPrivateSecurePacket(client_stream, packet, length); },
        ServerGameModeTick,
        RecordRemotePlayerPositions,
        DrawNetStatistics,
        DrawConsole,
        f_wait_for_tick,
        f_woken_for_network,
    };
}

// Set by a function call at static initialisation, so initialisers in other files cannot count on
// it being filled.
GameLoopCalls game_loop_calls = DefaultGameLoopCalls();

// LayoutViewports also stands in video_mode_hooks, a separate table, so replacing it here does not
// change the renderer's call.
PlayerInputCalls DefaultPlayerInputCalls() {
    return {OpenPauseMenu,   SendChatMessage, DropClient,           AddPlayerToBanList,
            LogPacketStats,  SetVideoMode,    ReportVideoModeFailure, LayoutViewports};
}
PlayerInputCalls player_input_calls = DefaultPlayerInputCalls();

// The second entry is null: the program supplies no function for it.
WeaponCalls DefaultWeaponCalls() { return {QueueAddBulletAction, nullptr}; }
WeaponCalls weapon_calls = DefaultWeaponCalls();

ShotServiceCalls DefaultShotServiceCalls() { return {BlastPlayers, BlastPlayersAndObjects, QueueChangeTargetAction}; }
ShotServiceCalls shot_service_calls = DefaultShotServiceCalls();

// A lone pointer with no Default function; to undo a replacement, assign RemotePlayerFresh again.
bool (*remote_player_fresh)(const Player& p) = RemotePlayerFresh;

NetStartScreens net_start_screens = {ShowLoadingScreen, EndLoadingScreen};

GameServiceCalls game_service_calls = {
    MakeNetObjectId,
    SaveReturnSnapshot,
};

// The lambda at the end reads own_client when called, so it gives the current value, not the one
// at start-up.
NetworkGameCalls network_game_calls = {
    QueueActionForClients,
    QueueActionForServer,
    ReserveActionForClient,
    DropTreasureGemsFromAction,
    ServerSawDeath,
    ServerSendScore,
    ConsoleAddKillMessage,
    ConsoleAddLine,
    [] { return own_client; },
};
