// pell2-sim: the game's level code run headless, printing plain lines that a
// test or a person can diff. The commands live in the core so that tests run
// them in-process; tools/pell2_sim.cpp is the program's thin main.
#pragma once
#include <cstdio>
#include <string>

#include "tools/writer.h"

// An option of a command and what it does, for the command's help.
struct SimOption {
    const char* name;
    const char* text;
};

struct SimCommand {
    const char* name;
    const char* synopsis; // the arguments after the name, short, for the command list
    const char* usage;    // the same in full
    const char* summary;  // a few words for the command list
    const char* details;  // what `pell2-sim help <name>` says before the options
    const SimOption* options;
    size_t option_count;
    int (*run)(const Args& args, FILE* out, FILE* err);
};
// One row per command; a new command adds its row here and its own file.
extern const SimCommand sim_commands[];
extern const size_t sim_command_count;

// "usage: pell2-sim <name> <synopsis>" and where the help is, for a command's errors.
void PrintSimCommandUsage(const char* name, FILE* to);

// argv[0] is the program; returns the exit code.
int RunPell2Sim(int argc, const char* const* argv, FILE* out, FILE* err);

int SimTemplateCommand(const Args& args, FILE* out, FILE* err);
int SimSetupCommand(const Args& args, FILE* out, FILE* err);
int SimRunCommand(const Args& args, FILE* out, FILE* err);

// --- A level started as the play sequence starts it ----------------------------------------

enum class SimNet { None, Server, Client };

struct SimLevelOptions {
    std::string level;   // the level file; its tileset is looked for beside it
    std::string anims;   // the animation library; empty: Anims.w7a beside the program, else in the working folder
    int mode = 0;        // game_mode
    SimNet net = SimNet::None;
    int players = 1;     // players on this machine, 1..32
    int difficulty = 1;  // 0 easy, 1 medium, 2 hard
};

// Takes the option at args[*i] (and its value, advancing *i) when it is one of
// the level options, or the level file when none is set yet. False with a
// message in *error for a bad value; *taken tells whether the argument was used.
bool ParseSimLevelOption(const Args& args, size_t* i, SimLevelOptions* o, bool* taken, std::string* error);

// The game state of one level for a command: a memory pool when none exists,
// the log handed to `out` as "log: <line>", the animation library accepted,
// the level and its tileset loaded, the objects set up, the players placed and
// the events around them activated. Everything is put back when it goes,
// also when a fatal error unwinds through it.
class SimLevel {
public:
    SimLevel(FILE* out, FILE* err);
    ~SimLevel();
    SimLevel(const SimLevel&) = delete;
    SimLevel& operator=(const SimLevel&) = delete;

    // False (with a message on err) when a file cannot be found or read.
    bool Start(const SimLevelOptions& options);

private:
    FILE* err_;
    bool own_pool_ = false;
    bool started_ = false;
    const char* saved_library_name_;
    uint8_t saved_sound_enabled_;
    std::string library_path_;
};

// Prints every active player's position as "player <n> x=0x<x> y=0x<y>".
void PrintSimPlayers(FILE* out);
// Prints every non-zero event word as "event <column> <row> 0x<word>".
void PrintSimEvents(FILE* out);
