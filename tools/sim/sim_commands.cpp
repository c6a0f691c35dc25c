// The pell2-sim command table, its help and its dispatch.
#include <cstring>

#include "tools/sim/sim.h"

namespace {

// Routes a command line to a command's function and prints the help, both from one table.
// RunPell2Sim looks its first argument up in sim_commands and hands the rest to that row's
// function. PrintCommandHelp and PrintSimCommandUsage take their texts from the same rows, so one
// row makes a command known to all of them. Help that was asked for goes to out with exit code 0;
// the list shown after a mistake goes to err with 2.
const SimOption kSetupOptions[] = {
    {"--mode m", "single, coop, battle, race, treasure or ctf (single by default)"},
    {"--net server|client", "sets the level up as a network server or client does"},
    {"--players n", "players on this machine, 1 to 32 (1 by default)"},
    {"--difficulty d", "0 easy, 1 medium, 2 hard (1 by default)"},
    {"--anims <file>", "the animation library (Anims.w7a beside the program, else in the working folder)"},
    {"--dump-events", "prints every non-zero event word"},
};

// These rows are only printed and take no part in parsing, so a new option of the command needs
// its line here as well.
const SimOption kRunOptions[] = {
    {"--data <dir>",
     "reads Data.w7d, Anims.w7a and the language file from dir (the program's own folder by default), which "
     "becomes the working folder"},
    {"--ticks N", "runs until tick N (7000 by default)"},
    {"--players, --mode, --net", "as for setup"},
    {"--stall N@P", "pass P of the stepped clock reads N ticks after pass P - 1"},
    {"--set name=v,...",
     "changes player fields (p0.lives, p0.ammo[7]), level state fields and shared globals before the loop, "
     "after the players are reset for a new game and the level or round of the mode"},
    {"--watch fields", "prints the fields after every tick"},
    {"--input <file or line>",
     "lines \"from-to player keys\" (keys L R U D fire jump run change, joined by spaces or '+'; in one "
     "argument apart by ';', or a file of lines with # comments) hold down, from tick from to tick to, the keys "
     "the player's keyboard set binds to those actions, as key presses and releases that the game's input "
     "reader reads and a --record macro keeps; only players 0 and 1, on the keyboard sets; during --play a held "
     "Space, Enter or letter ends the playback as a key press does"},
    {"--play-sound t:id:dx:dy", "asks for sound id at tick t, dx and dy pixels from the first local player"},
    {"--trace-sound", "prints the sound layer's calls"},
    {"--trace-anim pN", "prints a line whenever player N's animation, frame index or lock changes"},
    {"--trace-net", "prints each queued net action as 'queued <hex bytes>'"},
    {"--trace-fire",
     "prints every shot as it is fired as 'fire type=T dir=D speed_x=.. speed_y=.. accel_x=.. accel_y=.. "
     "anim=SET+n lifetime=L'"},
    {"--hash", "prints the SHA-256 of the game state at the end"},
    {"--hash-at T", "the same after tick T"},
    {"--hash-gameplay", "leaves the HUD's own counters out of the hash"},
    {"--record",
     "saves the input macro of the run as the level's name with .W7M in the folder pell2-sim was started in"},
    {"--play <macro.W7M>",
     "replays a macro as the attract sequence does: its level, found beside it unless one is named, its mode, "
     "players and difficulty"},
    {"--draw frame|record",
     "draws the views into a frame; record also prints each text call as text \"...\" x=.. y=.. font=FONT+n"},
    {"--size WxH", "the frame of --draw (640x480 by default)"},
    {"--shot N <out.pcx>", "writes tick N's frame as a PCX picture"},
};

constexpr int kWidth = 100;

// Prints text from the column the line has reached, broken at spaces before
// kWidth, continued lines starting at column indent.
void PrintWrapped(FILE* to, const char* text, int column, int indent) {
    // The caller must pass the column the line has really reached, at most kWidth, since the room
    // is counted from it: at column 27, 73 characters are left. Each pass prints one line with its
    // newline, so an empty text prints nothing, not even a line end.
    while (*text) {
        const int room = kWidth - column;
        int n = static_cast<int>(strlen(text));
        if (n > room) {
            // The search starts at text[room], one past the last character that fits: a space
            // there lets the line fill the room exactly.
            int cut = room;
            while (cut > 0 && text[cut] != ' ') --cut;
            if (cut == 0) // one word longer than the line: to its end
                while (text[cut] && text[cut] != ' ') ++cut;
            n = cut;
        }
        fprintf(to, "%.*s\n", n, text);
        // The spaces at the break are dropped so that they do not add to the indent, and the
        // indent is written only when more text follows, so the last line leaves no stray blanks.
        text += n;
        while (*text == ' ') ++text;
        if (*text) fprintf(to, "%*s", indent, "");
        column = indent;
    }
}

void PrintCommandList(FILE* to) {
    fprintf(to, "usage: pell2-sim <command> [arguments]; pell2-sim help <command> describes one\n");
    for (size_t i = 0; i < sim_command_count; ++i) {
        const SimCommand& c = sim_commands[i];
        // The widths pad but do not cut: a name over 8 characters or a synopsis over 24 pushes the
        // rest of its line to the right.
        fprintf(to, "  %-8s %-24s %s\n", c.name, c.synopsis, c.summary);
    }
}

const SimCommand* FindCommand(const char* name) {
    for (size_t i = 0; i < sim_command_count; ++i)
        if (strcmp(name, sim_commands[i].name) == 0) return &sim_commands[i];
    return nullptr;
}

void PrintCommandHelp(const SimCommand& c, FILE* to) {
    // fprintf returns the number of characters written, which is the column where the usage
    // starts. For setup that is 23, and continued lines are indented to the same place.
    const int lead = fprintf(to, "usage: pell2-sim %s ", c.name);
    PrintWrapped(to, c.usage, lead, lead);
    fprintf(to, "\n");
    PrintWrapped(to, c.details, 0, 0);
    if (c.option_count) fprintf(to, "\n");
    for (size_t i = 0; i < c.option_count; ++i) {
        // Two spaces, the name padded to 24 and one space make 27, the column of the texts. A name
        // of 25 characters gives 28 and so moves its text to a new line.
        const int width = fprintf(to, "  %-24s ", c.options[i].name);
        // An option longer than its column starts its text on the next line.
        if (width > 27) fprintf(to, "\n%27s", "");
        PrintWrapped(to, c.options[i].text, 27, 27);
    }
}

} // namespace

// The values follow the member order of SimCommand. A command without options gives a null pointer
// and a count of 0, which also drops the blank line before the option list. The extern declaration
// in sim.h is what makes these const arrays visible to other sources.
const SimCommand sim_commands[] = {
    {"template", "<type> [--difficulty d]", "<type 0..255> [--difficulty 0..2]",
     "prints an object type's template",
     "Builds the object type table as the game starts it and prints the template of one type: its non-zero "
     "fields, the behaviour by name and animations as SET+offset; --difficulty is the level's (1 by default).",
     nullptr, 0, SimTemplateCommand},
    {"setup", "<level.w7l> [options]",
     "<level.w7l> [--mode m] [--net server|client] [--players n] [--difficulty d] [--anims <file>] "
     "[--dump-events]",
     "sets a level's objects up, prints the starts",
     "Loads a level and its tileset, sets its objects up, places the players and activates the events around "
     "them as a level start does; prints the log, the live object count and the players' positions.",
     kSetupOptions, sizeof kSetupOptions / sizeof kSetupOptions[0], SimSetupCommand},
    {"run", "<level.w7l> [options]",
     "<level.w7l> [--data <dir>] [--ticks N] [--players n] [--mode m] [--net server|client] [--stall N@P] "
     "[--set name=v,...] [--watch fields] [--input <file or line>] [--play-sound t:id:dx:dy] [--trace-sound] "
     "[--trace-anim pN] [--trace-net] [--trace-fire] [--hash] [--hash-at T] [--hash-gameplay] [--record] "
     "[--play <macro.W7M>] [--draw frame|record] [--size WxH] [--shot N <out.pcx>]",
     "plays a level through the game loop",
     "Starts a level as setup does and runs the game loop, one tick per pass of a stepped clock. Players 0 and "
     "1 read keyboard sets 1 and 2, players 2 and 3 joysticks 1 and 2, by the default bindings.",
     kRunOptions, sizeof kRunOptions / sizeof kRunOptions[0], SimRunCommand},
};
const size_t sim_command_count = sizeof sim_commands / sizeof sim_commands[0];

void PrintSimCommandUsage(const char* name, FILE* to) {
    const SimCommand* c = FindCommand(name);
    // An unknown name prints nothing, so a command must pass its name exactly as its row has it.
    if (!c) return;
    fprintf(to, "usage: pell2-sim %s %s; pell2-sim help %s describes them\n", c->name, c->synopsis, c->name);
}

int RunPell2Sim(int argc, const char* const* argv, FILE* out, FILE* err) {
    if (argc < 2) {
        PrintCommandList(err);
        return 2;
    }
    // This is tested before the table, so a row named help could not be reached.
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        if (argc < 3) {
            PrintCommandList(out);
            return 0;
        }
        if (const SimCommand* c = FindCommand(argv[2])) {
            PrintCommandHelp(*c, out);
            return 0;
        }
        fprintf(err, "pell2-sim help: unknown command '%s'\n\n", argv[2]);
        PrintCommandList(err);
        return 2;
    }
    // The command sees only what follows its own name, an empty list when argc is 2, and its
    // return value becomes the exit code unchanged.
    if (const SimCommand* c = FindCommand(argv[1])) return c->run(Args(argv + 2, argv + argc), out, err);
    fprintf(err, "pell2-sim: unknown command '%s'\n\n", argv[1]);
    PrintCommandList(err);
    return 2;
}
