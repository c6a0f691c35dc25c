// The pell2-sim command table and its dispatch.
#include <cstring>

#include "tools/sim/sim.h"

const SimCommand sim_commands[] = {
    {"template", "<type> [--difficulty d]",
     "builds the object type table as the game starts it and prints the template of one type (0..255): its "
     "non-zero fields, the behaviour by name and animations as SET+offset",
     SimTemplateCommand},
    {"setup", "<level.w7l> [--mode m] [--net server|client] [--players n] [--difficulty d] [--anims <file>] "
              "[--dump-events]",
     "loads a level and its tileset, sets its objects up, places the players and activates the events around "
     "them as a level start does; prints the log, the live object count, the players' positions and, with "
     "--dump-events, every non-zero event word",
     SimSetupCommand},
    {"run", "<level.w7l> [--data <dir>] [--ticks N] [--players n] [--mode m] [--net server|client] "
            "[--set name=v,...] [--watch fields] [--input <file or line>] [--play-sound t:id:dx:dy] [--trace-sound] "
            "[--trace-anim pN] [--trace-net] [--trace-fire] [--stall N@P] [--hash] "
            "[--record] [--play <macro.W7M>] [--hash-at T] [--hash-gameplay] [--size WxH] [--draw frame|record] "
            "[--shot N out.pcx]",
     "starts a level as setup does and runs the game loop, one tick per pass of a stepped clock (--stall N@P: "
     "pass P reads N ticks after pass P - 1), until tick N (7000 without --ticks); reads Data.w7d, Anims.w7a and "
     "the language file from the data folder (the program's own by default); --set changes player fields "
     "(p0.lives, p0.ammo[7]), level state fields and shared globals before the loop, --watch prints fields after "
     "every tick, --play-sound asks for sound id at tick t, dx and dy pixels from the first local player, "
     "--trace-sound prints the sound layer's calls, --trace-anim pN a line whenever player N's animation, frame "
     "index or lock changes, --trace-net each queued net action as "
     "'queued <hex bytes>', --trace-fire every shot as it is fired as 'fire type=T dir=D speed_x=.. speed_y=.. "
     "accel_x=.. accel_y=.. anim=SET+n lifetime=L', --hash the SHA-256 of the game state at the end, --hash-at T "
     "the same after tick T, --hash-gameplay leaves the HUD's own counters out of it; --record saves the input "
     "macro of the run as the level's name with .W7M in the folder pell2-sim was started in, --play replays one "
     "as the attract sequence does (its level, found beside it, unless one is named); players 0 and 1 read "
     "keyboard sets 1 and 2, players 2 and 3 joysticks 1 and 2, by the default bindings; the players are reset "
     "for a new game and the level or round of the mode before --set; --input lines \"from-to player keys\" "
     "(keys L R U D fire jump run change, joined by spaces or '+'; in one argument apart by ';', or a file of "
     "lines with # comments) hold down, from tick from to tick to, the keys the player's keyboard set binds to "
     "those actions, as key presses and releases that the game's input reader reads and a --record macro keeps "
     "(only players 0 and 1, on the keyboard sets; during --play a held Space, Enter or letter ends the playback "
     "as a key press does); --draw frame draws the "
     "views into a WxH frame (--size, 640x480 by default), --draw record also prints each text call as "
     "text \"...\" x=.. y=.. font=FONT+n, --shot N writes tick N's frame as a PCX picture",
     SimRunCommand},
};
const size_t sim_command_count = sizeof sim_commands / sizeof sim_commands[0];

static void PrintUsage(FILE* to) {
    fprintf(to, "usage: pell2-sim <command> [arguments]\n\n");
    for (size_t i = 0; i < sim_command_count; ++i)
        fprintf(to, "  %s %s\n      %s\n", sim_commands[i].name, sim_commands[i].usage, sim_commands[i].summary);
}

int RunPell2Sim(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 2) {
        PrintUsage(err);
        return 2;
    }
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        PrintUsage(out);
        return 0;
    }
    for (size_t i = 0; i < sim_command_count; ++i)
        if (strcmp(argv[1], sim_commands[i].name) == 0) return sim_commands[i].run(Args(argv + 2, argv + argc), out, err);
    fprintf(err, "pell2-sim: unknown command '%s'\n\n", argv[1]);
    PrintUsage(err);
    return 2;
}
