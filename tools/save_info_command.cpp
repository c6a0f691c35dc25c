// w7tool save-info: a save game read with the game's own checks, its header
// fields, the inflated size of each block and the objects by behaviour name.
#include <cstdio>
#include <memory>

#include "frontend/save_games.h"
#include "game/behaviours.h"
#include "tools/writer.h"

// Reads the whole file into memory, has ParseSaveFile check and unpack it, and prints the result
// as one line per item. Nothing goes to the output stream until parsing has succeeded, so a
// rejected file yields only an error message. Wrong usage returns 2, a read or parse failure 1,
// success 0.
int SaveInfoCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        fprintf(err, "usage: w7tool save-info <file>\n");
        return 2;
    }
    Bytes bytes;
    std::string error;
    if (!ReadFileBytes(args[0], &bytes, &error)) {
        fprintf(err, "w7tool save-info: %s\n", error.c_str());
        return 1;
    }
    // Taken before the bytes are moved into the parser, after which their size can't be relied on.
    const size_t file_size = bytes.size();
    auto c = std::make_unique<SaveFileContents>();
    if (!ParseSaveFile(std::move(bytes), false, c.get(), &error)) {
        fprintf(err, "w7tool save-info: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    const SaveMenuHeader& h = c->header;
    const SaveGameFields& f = c->fields;
    // The tag is fixed text, not a value read back from the contents.
    fprintf(out, "file: %zu bytes, tag \"23  \"\n", file_size);
    fprintf(out, "thumbnail: %u bytes (%u packed)\n", kThumbnailSize, c->block_length[kBlockThumbnail]);
    fprintf(out, "name: \"%s\"\n", h.save_name);
    fprintf(out, "level file: \"%s\"\n", h.level_file);
    fprintf(out, "level title: \"%s\"\n", h.level_title);
    fprintf(out, "player count: %d\n", h.player_count);
    fprintf(out, "game mode: %d\n", h.game_mode);
    fprintf(out, "game ticks: %d\n", f.game_ticks);
    fprintf(out, "episode: %d\n", f.episode);
    fprintf(out, "secret level return: %d\n", f.secret_level_return);
    fprintf(out, "return level: \"%s\"\n", f.return_level);
    fprintf(out, "players: %zu bytes (%u packed)\n", c->players.size(), c->block_length[kBlockPlayers]);
    fprintf(out, "level state: %zu bytes (%u packed)\n", sizeof c->level_state, c->block_length[kBlockLevelState]);
    // The slot total and the number of records can differ, so each record carries its own slot
    // number and the printed numbers may have gaps.
    fprintf(out, "objects: %d slots, %zu live\n", c->object_count, c->objects.size());
    for (const SaveObjectRecord& o : c->objects) {
        // A code without a behaviour entry gives null; its object is still listed, with "?" for
        // the name.
        const BehaviourEntry* e = FindBehaviour(o.code);
        fprintf(out, "object %u: %08X %s\n", o.slot, o.code, e ? e->name : "?");
    }
    fprintf(out, "event map: %u bytes (%u packed)\n", c->event_map_size, c->block_length[kBlockEventMap]);
    fprintf(out, "tile groups: %u bytes (%u packed)\n", c->tile_groups_size, c->block_length[kBlockTileGroups]);
    fprintf(out, "trigger states: %u bytes (%u packed)\n", kTriggerStateSize, c->block_length[kBlockTriggers]);
    return 0;
}
