// episode_probe: the single-player screens on their own, through the game's
// start-up and shut-down, with the data set of the current folder. It runs
// one screen and prints one line of what the screen left:
//   --screen episodes    "episodes index <episode_index> level <current_level_file> code <level_exit_code>"
//   --screen custom      "custom index <..> level <..> code <..>"
//   --screen character   "character form <players[0].form> code <..>"
//   --screen difficulty  "difficulty <d> level <..> code <..>" (--form 54|85, --level NAME)
//   --screen continue    "continue code <..> session <session_active> local <players[0].local>
//                         score <players[0].score> counters <kept|changed> pool1 <kept|freed>"
//   --screen finish      "finish index <..> level <..> code <..>" (--episode N, --level NAME)
// Run it with PELL2_TEST_SCRIPT and PELL2_TEST_CLOCK=step; the rest of the
// command line goes to the game.
//
// Its MainProg stands in for the game's, so the library's is never linked in.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/episodes.h"
#include "frontend/frontend.h"
#include "frontend/game_init.h"
#include "frontend/screens.h"
#include "game/chat_commands.h"
#include "game/frontend_state.h"
#include "game/game_loop.h"
#include "game/game_state.h"
#include "platform/display/display.h"
#include "platform/platform.h"
#include "program/startup.h"
#include "render/render.h"
#include "resources/anim_sets.h"
#include "resources/resources.h"

namespace {

std::string screen = "episodes";
int32_t form = kFormPell;
int32_t episode = 0;
std::string level;

bool ParseOptions(int argc, char** argv, std::string* game_line) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (a == "--screen" && value) screen = argv[++i];
        else if (a == "--form" && value) form = atoi(argv[++i]);
        else if (a == "--episode" && value) episode = atoi(argv[++i]);
        else if (a == "--level" && value) level = argv[++i];
        else if (a.rfind("--", 0) == 0) {
            fprintf(stderr, "episode_probe: unknown option %s\n", a.c_str());
            return false;
        } else {
            if (!game_line->empty()) *game_line += ' ';
            *game_line += a;
        }
    }
    return true;
}

bool AcceptFolderAnimations() {
    std::ifstream in(kAnimLibraryName, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return AcceptAnimationLibrary(file.data(), file.size());
}

void SetLevel() {
    if (!level.empty())
        snprintf(level_state.current_level_file, sizeof level_state.current_level_file, "%s", level.c_str());
}

} // namespace

void MainProg() {
    f_msg_cb_handler1();
    SelectVideoMode(1);
    VideoModeRecord request{};
    request.width = 640;
    request.height = 480;
    request.depth = 8;
    request.kind = video_request;
    if (!SetVideoMode(&request)) {
        fprintf(stderr, "episode_probe: cannot set 640x480\n");
        return;
    }
    InitGame();
    PrepareColourMatching();
    BuildBrightnessTable();
    if (!AcceptFolderAnimations()) fprintf(stderr, "episode_probe: no %s here\n", kAnimLibraryName);
    LoadMenuTextures();
    LoadMenuPalette();
    BuildBrightnessTable();
    // What the main menu holds while its screens run.
    EnsureAnimationSet(anim_set::MENUFONT, 0);
    EnsureAnimationSet(anim_set::MENU, 0);
    players[0].form = players[0].character = form;
    SetLevel();
    if (screen == "episodes") {
        SelectEpisode();
        printf("episodes index %d level %s code %d\n", episode_index, level_state.current_level_file, level_exit_code);
    } else if (screen == "custom") {
        SelectCustomLevel();
        printf("custom index %d level %s code %d\n", episode_index, level_state.current_level_file, level_exit_code);
    } else if (screen == "character") {
        players[0].form = 0;
        SelectCharacter(0);
        printf("character form %d code %d\n", players[0].form, level_exit_code);
    } else if (screen == "difficulty") {
        SelectDifficulty();
        printf("difficulty %d level %s code %d\n", level_state.difficulty, level_state.current_level_file,
               level_exit_code);
    } else if (screen == "continue") {
        session_active = 1;
        players[0].score = 1234;
        // Player 0 plays on the first keyboard set, as in a game.
        players[0].local = 1;
        PrepareInputAssignments();
        const uint32_t anims = anims_in_use, frames = frames_in_use;
        ShowContinueScreen();
        // Pool 1 is freed in the yes case: a fresh block then comes from its start.
        printf("continue code %d session %d local %d score %d counters %s\n", level_exit_code, session_active,
               players[0].local, players[0].score, anims == anims_in_use && frames == frames_in_use ? "kept" : "changed");
    } else if (screen == "finish") {
        episode_index = episode;
        level_exit_code = 6;
        FinishEpisode();
        printf("finish index %d level %s code %d flag %d\n", episode_index, level_state.current_level_file,
               level_exit_code, ReadRegistryInt("System", std::to_string(episode).c_str(), 0));
    } else {
        fprintf(stderr, "episode_probe: no screen %s\n", screen.c_str());
    }
    fflush(stdout);
}

int main(int argc, char** argv) {
    std::string line;
    if (!ParseOptions(argc, argv, &line)) return 2;
    return WinMain(nullptr, nullptr, line.c_str(), 1);
}
