// The film writer (".w7v"): frames coded against the previous frame into the
// four zlib streams, one chunk group per frame.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tools/writer.h"

// The uncompressed bytes of each stream for one chunk group (0 operations,
// 1 u16 source columns, 2 source row bytes biased by 127, 3 pixels and palettes).
using FilmStreams = std::array<Bytes, 4>;

// Packs ready-made stream bytes: each stream is one zlib stream across the
// groups, flushed at every group so each group inflates whole. file_name
// gives the name CRC (its base name in upper case).
Bytes BuildFilmFromStreams(uint32_t width, uint32_t height, uint16_t ms_per_frame, uint32_t frame_count,
                           const std::vector<FilmStreams>& groups, const std::string& file_name);
// Codes 8-bit frames of one size; a frame carries a palette when it is the
// first or its palette differs from the previous frame's.
bool BuildFilm(const std::vector<Image8>& frames, uint16_t ms_per_frame, const std::string& file_name, Bytes* out,
               std::string* error);

int FilmEncodeCommand(const Args& args, FILE* out, FILE* err);
