// The w7tool sub-command table: one row per file format command.
#include <cstring>

#include "tools/episode_writer.h"
#include "tools/film_writer.h"
#include "tools/writer.h"

// Turns the first word of the command line into a function call, and the same table into the help
// text. RunW7Tool compares that word with the rows from the top and passes the remaining words and
// both streams to the function of the matching row, whose result becomes the tool's own.
// PrintUsage prints the name, arguments and summary of the rows, so a new row is callable and
// documented at once. The fields are positional: name, arguments, summary, function. Neighbouring
// string pieces join without a separator, so a piece needs its own space at the seam and a comma
// only after the whole field.
const W7ToolCommand w7tool_commands[] = {
    {"lib-pack", "<folder> <library> [--alias NEW=OLD]...",
     "data library from the files of a folder (sorted by name); an alias adds a second entry for a resource",
     LibPackCommand},
    {"lib-list", "<library>", "checks a data library and lists each resource's name and size", LibListCommand},
    {"lang-pack", "<description> <language file>",
     "language file from a UTF-8 description: 'text <words>', 'level <NAME>', 'record <slot> <words>' lines; "
     "\\n is the game's line break, \\\\ a backslash, \\xHH any byte",
     LangPackCommand},
    {"anim-pack", "<description> <library>",
     "animation library of the 109 sets from a description: 'set <NAME>', 'anim [<value>]', "
     "'frame <picture> [hot X Y] [a X Y] [b X Y] [mask] [translucent] [transparent N|opaque]', 'sample <file.wav>'",
     AnimPackCommand},
    {"anim-show", "<library> <set> <anim> <frame> [--mode <mode>[:<parameter>]] [--mirror] [--depth 8|16] "
                  "[--palette <file>] [--size <W>x<H>] [--at <x> <y>] [--background <index>] <out.pcx>",
     "draws one frame with a blitter mode (plain, offset, translucent, solid, tinted, mapped, shadow, ramp, "
     "additive, remap) into a picture",
     AnimShowCommand},
    {"tables", "<palette> [--555] [<table>[:<row>]]...",
     "builds the colour tables from a palette (1024 bytes RGBx or 768 bytes RGB) and prints the chosen rows "
     "(every table's usual row when none is named)",
     TablesCommand},
    {"level-pack", "<description> <level file>",
     "level file from a text description: names, light, texts, tile types, animated tiles, 'layer' lines with "
     "their 'row' lines, 'event' lines (see tools/writer.h)",
     LevelPackCommand},
    {"tileset-pack", "<picture.bmp> <tileset file> [--mask <mask.bmp>] [--tiles <count>] [--title <text>]",
     "tileset file from an 8-bit BMP cut into 32 x 32 tiles; solid pixels from the mask picture (any index but 0), "
     "else from the picture",
     TilesetPackCommand},
    {"level-info", "<level file>",
     "reads a level as the game does and prints its header, layers and expanded animated-tile sequences",
     LevelInfoCommand},
    {"music-pack", "<description> <music.w7b or module.am>",
     "music from a text description: module settings, 'order', 'instrument' with 'envelope' and 'sample' lines "
     "(WAVE files or generated waves), 'pattern' with 'row' lines (see tools/writer.h); a .w7b name wraps it",
     MusicPackCommand},
    {"render-level", "<level> --cam x,y --size WxH <out.pcx>",
     "one view of a level (its tileset beside it) drawn by the game's layer drawing, camera at pixel x,y",
     RenderLevelCommand},
    {"film-encode", "<frames folder> --ms N <out.w7v>",
     "film from the 8-bit BMP or PCX pictures of a folder (in name order, one size), N ms per frame",
     FilmEncodeCommand},
    {"save-info", "<file>",
     "checks a save game as the game loads it and prints its header fields, the inflated size of each block and "
     "the objects by behaviour name",
     SaveInfoCommand},
    {"hiscore-info", "<HiScores.w7h>",
     "checks a high-score table as the game reads it and prints its twenty names and scores", HiScoreInfoCommand},
    {"settings-info", "<PELL2.CFG>",
     "checks a settings file as the game reads it and prints each player's device, the six binding sets and the "
     "sound values, then each value the game would replace by its default",
     SettingsInfoCommand},
    {"macro-info", "<file.W7M>",
     "checks an input macro (a -RECORD recording) as the game loads it and prints its level, difficulty, mode, "
     "players and length",
     MacroInfoCommand},
    {"shortcut-info", "<file.w7i>", "reads a server shortcut as -W7I does and prints the server address it names",
     ShortcutInfoCommand},
    {"episode-pack", "<picture1> <picture2> <picture3> <out.w7e> --level <name> [--position N] [--locked] "
                     "[--name <text>]",
     "episode file from three 8-bit BMP or PCX pictures (the large one, then the list entry highlighted and not, "
     "those two of one size; each at most 640 x 480)",
     EpisodePackCommand},
    {"episode-info", "<episode file>", "prints an episode's header and whether the game reads it",
     EpisodeInfoCommand},
    {"icon", "<size> <out.png>", "the program's icon (the desktop's hicolor sizes: 16 to 512) as an RGBA PNG picture",
     IconCommand},
    {"folders", "",
     "where the game beside this program reads its data and keeps settings, save games, high scores, macros, "
     "screenshots, downloads and its log",
     FoldersCommand},
    {"demo", "<folder>",
     "the demo data set: data library, animation library, tileset, the demo and mode levels, tunes, films and "
     "language files",
     DemoCommand},
};
// Follows the table by itself when a row is added. The division has to stand where the whole array
// is visible, since a declaration without a bound has no size.
const size_t w7tool_command_count = sizeof w7tool_commands / sizeof w7tool_commands[0];

// The caller picks the stream: requested help goes to the output stream, while a missing or
// unknown command sends the same text to the error stream.
static void PrintUsage(FILE* to) {
    fprintf(to, "usage: w7tool <command> [arguments]\n\n");
    for (const W7ToolCommand& c : w7tool_commands)
        fprintf(to, "  %s %s\n      %s\n", c.name, c.usage, c.summary);
}

// Returns 0 after printing help, 2 when the command is missing or unknown, and otherwise whatever
// the command returns; lib-pack and lib-list keep to the same scheme, with 2 for wrong arguments
// and 1 for work that failed.
int RunW7Tool(int argc, const char* const* argv, FILE* out, FILE* err) {
    // argc counts the program's own name, so 1 means no command was given and argv[1] must not be
    // compared below.
    if (argc < 2) {
        PrintUsage(err);
        return 2;
    }
    // Tested ahead of the table, so a row named help could never be reached. Only the first word
    // counts: in 'lib-list --help' the second word goes to the command as an ordinary argument.
    if (strcmp(argv[1], "help") == 0 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        PrintUsage(out);
        return 0;
    }
    // The match is exact, including case. For 'w7tool lib-list a.lib' argc is 3 and Args gets the
    // one word between argv + 2 and argv + 3; with a command alone both ends are equal and Args is
    // empty.
    for (const W7ToolCommand& c : w7tool_commands)
        if (strcmp(argv[1], c.name) == 0) return c.run(Args(argv + 2, argv + argc), out, err);
    fprintf(err, "w7tool: unknown command '%s'\n\n", argv[1]);
    PrintUsage(err);
    return 2;
}
