// Services of other subsystems that the animation library, the resource
// reset and the level and tileset readers call, pointed at here; tests and
// tools put their own in.
#include "game/game_state.h"
#include "game/level_install.h"
#include "net/console.h"
#include "net/net_actions.h"
#include "platform/platform.h"
#include "platform/sound/sound.h"
#include "platform/startup_hooks.h"
#include "render/render.h"
#include "resources/resources.h"

AnimSampleHooks anim_sample_hooks = {LoadSampleFromMemory, FreeSample};

GameResourceResetHooks game_resource_reset_hooks = {
    FreeSectionCache,    // the tile section cache
    DiscardTile16Copies, // the renderer's 16-bit tile copies
    FreeBlurCache,       // blurred frames
    ClearParticles,      // the particle pool
    ConsoleClear,        // the message console
    ClearTeamScores,     // the capture-the-flag team scores
    ClearClientActionFlushTime, // the client's time of its last action flush
    ClearCaptionImage,   // SetCaptionImage with none
    SetWindowTitle,
    ForgetLevelObjects, // the object array and the event map
};

LevelInstallHooks level_install_hooks = {InstallLevel, InstallTileset};
