// Episode files (.w7e): the writer the demo data and the tests use, and the
// w7tool commands episode-pack and episode-info.
#pragma once
#include <cstdint>
#include <string>

#include "tools/writer.h"

struct EpisodeSource {
    int32_t position = 0;
    int32_t playable = 1;
    std::string first_level; // at most 31 bytes
    std::string name;        // kept in the header's unread bytes, at most 127 bytes
    // Picture 1 (large), and pictures 2 and 3 (the list entry, highlighted
    // and not) of one size; 8-bit palette indices, top row first.
    uint32_t width1 = 0, height1 = 0;
    Bytes picture1;
    uint32_t width2 = 0, height2 = 0;
    Bytes picture2, picture3;
};

// Checks the sizes (1..640 x 1..480, pixels to match) and the names.
bool BuildEpisodeFile(const EpisodeSource& source, Bytes* out, std::string* error);

int EpisodePackCommand(const Args& args, FILE* out, FILE* err);
int EpisodeInfoCommand(const Args& args, FILE* out, FILE* err);
