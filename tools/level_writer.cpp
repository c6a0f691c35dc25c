// Level file writer, its text description, and the level-pack and level-info
// sub-commands.
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "game/game_state.h"
#include "game/object_types.h"
#include "platform/platform.h"
#include "render/render.h"
#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// Takes any run of spaces and tabs as one separator. Texts that must keep their inner spaces go
// through RestOfLine instead.
std::vector<std::string> SplitWords(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // After trailing blanks nothing is left to take, and this test keeps an empty word out of
        // the list.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Everything after the first `skip` words, as written.
std::string RestOfLine(const std::string& line, size_t skip) {
    // Steps over blanks and then a word, once for each word to skip, and then over the blanks
    // before the rest. Skipping 1 word of "title Old  Mill" gives "Old  Mill" with both spaces
    // kept; with too few words the result is empty.
    size_t i = 0;
    for (size_t w = 0; w < skip; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i);
}

// Leaves the output untouched on failure, so callers that set their variables to 0 can still
// convert them before they look at the result.
bool ParseNumber(const std::string& word, int64_t low, int64_t high, int64_t* out, std::string* error) {
    char* end = nullptr;
    // Base 0 lets the prefix choose the base: 0x10 is 16, and 010 is octal and gives 8.
    long long v = strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end || v < low || v > high) {
        *error = "'" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    *out = v;
    return true;
}

// A 16.16 value written as a decimal factor.
bool ParseFixed(const std::string& word, int32_t* out, std::string* error) {
    char* end = nullptr;
    double v = strtod(word.c_str(), &end);
    // Written as a negated "less than" so that NaN, which strtod accepts and which fails every
    // comparison, is refused too. A good value is scaled by 65536 and rounded: 0.5 gives 32768 and
    // -1.25 gives -81920.
    if (word.empty() || *end || !(std::fabs(v) < 32768.0)) {
        *error = "'" + word + "' is not a factor between -32768 and 32768";
        return false;
    }
    *out = static_cast<int32_t>(std::lround(v * 65536.0));
    return true;
}

// Reads one cell of a row or one frame: "." is the empty tile 0, "12" is tile 12 and "12m" is tile
// 12 with the kMirroredTile bit set.
bool ParseTile(const std::string& word, uint16_t* out, std::string* error) {
    if (word == ".") {
        *out = 0;
        return true;
    }
    std::string number = word;
    uint16_t mirrored = 0;
    if (!number.empty() && (number.back() == 'm' || number.back() == 'M')) {
        // The suffix must go before ParseNumber sees the word, as that refuses trailing letters. A
        // lone "m" leaves an empty word, which is refused as well.
        number.pop_back();
        mirrored = kMirroredTile;
    }
    int64_t v = 0;
    if (!ParseNumber(number, 0, kTileValues - 1, &v, error)) return false;
    *out = static_cast<uint16_t>(v | mirrored);
    return true;
}

// The length is measured after the conversion, so an accented letter that takes two bytes in UTF-8
// counts as one. The limit of 31 leaves room for the closing zero in a 32-byte field.
bool ParseName(const std::string& rest, std::string* out, std::string* error) {
    if (!Utf8ToWindows1252(rest, out, error)) return false;
    if (out->size() > 31) {
        *error = "longer than 31 bytes";
        return false;
    }
    return true;
}

// Clears the whole field first, so no stale bytes reach the file, and keeps the last byte zero:
// "ABCD" in a field of 4 is cut to "ABC".
void PutText(char* field, size_t width, const std::string& text) {
    memset(field, 0, width);
    memcpy(field, text.data(), text.size() < width ? text.size() : width - 1);
}

// Tile values (rows of width) to group indexes of a shared dictionary.
class GroupDictionary {
public:
    // Group 0 is four empty tiles from the start, which lets Index answer 0 for an empty group
    // without a search.
    GroupDictionary() { values_.insert(values_.end(), 4, 0); }
    // Returns the number of an equal group, or adds a new one. The first group that is not empty
    // gets 1, and asking again for the same tiles gives 1 again. On failure it returns 0, which is
    // also a valid number, so the caller must look at the error text.
    uint16_t Index(const std::array<uint16_t, 4>& group, std::string* error) {
        if (group == std::array<uint16_t, 4>{}) return 0;
        auto found = index_.find(group);
        if (found != index_.end()) return found->second;
        // Groups lie one after another, four values each, so the size divided by 4 is the next
        // free number.
        size_t index = values_.size() / 4;
        if (index > 0xFFFF) {
            *error = "more than 65535 different groups of four tiles";
            return 0;
        }
        values_.insert(values_.end(), group.begin(), group.end());
        // Only groups added here can be found again; those made by Own must stay out of this map,
        // or Index would share them.
        index_[group] = static_cast<uint16_t>(index);
        return static_cast<uint16_t>(index);
    }
    // A group nobody else shares, for tiles that scenery rewrites in place:
    // a shared group would change at every place it shows.
    uint16_t Own(const std::array<uint16_t, 4>& group, std::string* error) {
        // No search and no entry in index_: even four empty tiles get a number of their own here,
        // where Index would return the shared 0.
        size_t index = values_.size() / 4;
        if (index > 0xFFFF) {
            *error = "more than 65535 different groups of four tiles";
            return 0;
        }
        values_.insert(values_.end(), group.begin(), group.end());
        return static_cast<uint16_t>(index);
    }
    // The groups in the order of their numbers, four values each, which BuildLevelFile writes as
    // the third stream.
    const std::vector<uint16_t>& Values() const { return values_; }

private:
    std::vector<uint16_t> values_;
    // Finds a group's number by its four tiles, for the groups that Index added.
    std::map<std::array<uint16_t, 4>, uint16_t> index_;
};

Bytes U16Bytes(const std::vector<uint16_t>& values) {
    ByteWriter w;
    for (uint16_t v : values) w.U16(v);
    return w.Take();
}

// The reverse of ParseFixed for display: 98304 gives "1.5". %g keeps six significant digits, so
// 65537 shows as "1.00002" and does not read back as the same value.
std::string FixedToText(int32_t v) {
    char text[32];
    snprintf(text, sizeof text, "%g", v / 65536.0);
    return text;
}

// Bit b of the flags belongs to names[b], so the order of the list matters: 5 gives "wrap-x
// anchor-bottom". Set bits above the fifth are not named, and if there are no others the text is
// "none".
std::string LayerFlagNames(uint32_t flags) {
    static const char* const names[] = {"wrap-x", "wrap-y", "anchor-bottom", "textured", "light-dots"};
    std::string text;
    for (int b = 0; b < 5; ++b)
        if (flags & (1u << b)) text += std::string(text.empty() ? "" : " ") + names[b];
    return text.empty() ? "none" : text;
}

// strnlen stops at the field's width, so a field filled to its last byte without a closing zero is
// not read past its end.
std::string FieldText(const char* field, size_t width) {
    return Windows1252ToUtf8(std::string(field, strnlen(field, width)));
}

} // namespace

// Packs the four streams one after another and puts the header in front. A stream's place is not
// stored: it follows from the packed sizes before it, so the order of the streams is part of the
// format.
Bytes BuildLevelFormatFile(const uint8_t signature[8], const std::string& title, uint16_t version,
                           const Bytes streams[4]) {
    LevelFileHeader h{};
    memcpy(h.notice, kDataFileNotice, kDataFileNoticeSize);
    memcpy(h.signature, signature, 8);
    PutText(h.title, sizeof h.title, title);
    h.version.set(version);
    // The body is built before the header is written, because the header holds its sizes and
    // checksum.
    ByteWriter body;
    for (int s = 0; s < 4; ++s) {
        Bytes packed = ZlibCompress(streams[s]);
        h.streams[s].packed_size.set(static_cast<uint32_t>(packed.size()));
        h.streams[s].size.set(static_cast<uint32_t>(streams[s].size()));
        body.Append(packed);
    }
    // The file size includes the header, while the CRC covers only the packed body. A change to a
    // header field therefore leaves the CRC as it is.
    h.file_size.set(static_cast<uint32_t>(sizeof h + body.Size()));
    h.crc.set(Crc32(body.Data().data(), body.Size()));
    ByteWriter file;
    file.Put(h);
    file.Append(body.Data());
    return file.Take();
}

// Layers and events may come in any order, so the events are only collected while the lines are
// read and are placed once layer 3 has its final size. The output is to be used only when this
// returns true, as a failure can leave it partly filled.
bool ParseLevelDescription(const std::string& text, LevelDescription* out, std::string* error) {
    *out = LevelDescription{};
    // The layer that row lines add to: the one named by the last layer line, or -1 before the
    // first.
    int current_layer = -1;
    std::vector<std::tuple<int64_t, int64_t, uint32_t>> events;
    size_t line_number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> w = SplitWords(line);
        // The test for no words must come first, as w[0] does not exist on a blank line.
        if (w.empty() || w[0][0] == '#') continue;

        const std::string& key = w[0];
        bool ok = true;
        int64_t a = 0, b = 0, c = 0;
        // The count includes the keyword, so need(3) asks for two values and the message says 2.
        // It stands first in each chain below, so the && keeps a short line from reading words
        // that are not there.
        auto need = [&](size_t count) {
            if (w.size() == count) return true;
            *error = key + " takes " + std::to_string(count - 1) + " values";
            return false;
        };
        if (key == "title") ok = ParseName(RestOfLine(line, 1), &out->title, error);
        else if (key == "tileset") ok = ParseName(RestOfLine(line, 1), &out->tileset, error);
        else if (key == "next") ok = ParseName(RestOfLine(line, 1), &out->next_level, error);
        else if (key == "return") ok = ParseName(RestOfLine(line, 1), &out->return_level, error);
        else if (key == "music") ok = ParseName(RestOfLine(line, 1), &out->music, error);
        else if (key == "version") {
            // If this fails, a is still 0 or in range, so the cast is harmless, and the check at
            // the end of the loop refuses the line.
            ok = need(2) && ParseNumber(w[1], 0, 0xFFFF, &a, error);
            out->version = static_cast<uint16_t>(a);
        } else if (key == "list-flag") {
            ok = need(2) && ParseNumber(w[1], -128, 127, &a, error);
            out->list_flag = static_cast<int8_t>(a);
        } else if (key == "light") {
            ok = need(3) && ParseNumber(w[1], 0, 255, &a, error) && ParseNumber(w[2], 0, 255, &b, error);
            out->min_light = static_cast<uint8_t>(a);
            out->start_light = static_cast<uint8_t>(b);
        } else if (key == "split") {
            ok = need(2) && ParseNumber(w[1], 0, 1, &a, error);
            out->split_vertical = a != 0;
        } else if (key == "fade") {
            ok = need(4) && ParseNumber(w[1], 0, 255, &a, error) && ParseNumber(w[2], 0, 255, &b, error) &&
                 ParseNumber(w[3], 0, 255, &c, error);
            out->fade_colour[0] = static_cast<uint8_t>(a);
            out->fade_colour[1] = static_cast<uint8_t>(b);
            out->fade_colour[2] = static_cast<uint8_t>(c);
        } else if (key == "text") {
            std::string converted;
            // The slot is checked before the words are converted. The words may be missing, in
            // which case the text is empty.
            ok = w.size() >= 2 && ParseNumber(w[1], 0, 15, &a, error) &&
                 Utf8ToWindows1252(RestOfLine(line, 2), &converted, error);
            if (ok) out->texts[a] = converted;
            else if (w.size() < 2) *error = "text takes a slot and words";
        } else if (key == "tile-type") {
            ok = need(3) && ParseNumber(w[1], 0, 1023, &a, error) && ParseNumber(w[2], 0, 255, &b, error);
            // Stored only when both numbers are good, so the index stays within the 1024 tile
            // numbers.
            if (ok) out->tile_types[a] = static_cast<uint8_t>(b);
        } else if (key == "first-animated") {
            // Zero is refused here because BuildLevelFile takes a first_animated_tile of 0 to mean
            // that it should choose the number itself.
            ok = need(2) && ParseNumber(w[1], 1, 1023, &a, error);
            out->first_animated_tile = static_cast<uint16_t>(a);
        } else if (key == "animated") {
            AnimatedTileDescription t;
            int64_t speed = 0, frame_wait = 0, random_wait = 0, pingpong_wait = 0, pingpong = 0;
            // The word count is tested first, so w[5] is read only when it exists. The frames
            // start at w[6] and may be absent.
            ok = w.size() >= 6 && ParseNumber(w[1], 0, 255, &speed, error) &&
                 ParseNumber(w[2], 0, 0xFFFF, &frame_wait, error) && ParseNumber(w[3], 0, 0xFFFF, &random_wait, error) &&
                 ParseNumber(w[4], 0, 0xFFFF, &pingpong_wait, error) && ParseNumber(w[5], 0, 1, &pingpong, error);
            if (!ok && w.size() < 6) *error = "animated takes speed, three waits, ping-pong and frames";
            for (size_t i = 6; ok && i < w.size(); ++i) {
                uint16_t v = 0;
                ok = ParseTile(w[i], &v, error);
                t.frames.push_back(v);
            }
            t.speed = static_cast<uint8_t>(speed);
            t.frame_wait = static_cast<uint16_t>(frame_wait);
            t.random_wait = static_cast<uint16_t>(random_wait);
            t.pingpong_wait = static_cast<uint16_t>(pingpong_wait);
            t.pingpong = pingpong != 0;
            out->animated.push_back(t);
        } else if (key == "layer") {
            ok = w.size() >= 4 && ParseNumber(w[1], 0, 7, &a, error) &&
                 ParseNumber(w[2], 0, kMaxLayerTiles, &b, error) && ParseNumber(w[3], 0, kMaxLayerTiles, &c, error);
            if (!ok && w.size() < 4) *error = "layer takes a number, a width and a height";
            // A reference must refer to something even when the line is bad, so it falls back to
            // layer 0; that layer is not changed, since the writes below depend on ok.
            LevelLayerDescription& l = out->layers[ok ? a : 0];
            if (ok) {
                current_layer = static_cast<int>(a);
                // A second line for the same layer starts it afresh and drops the rows and
                // settings read before.
                l = LevelLayerDescription{};
                l.width = static_cast<uint32_t>(b);
                l.height = static_cast<uint32_t>(c);
            }
            // Each setting moves i over its own values, and the loop's step then goes on to the
            // next word. A setting without enough values after it falls through to the error for
            // unknown settings.
            for (size_t i = 4; ok && i < w.size(); ++i) {
                int64_t flags = 0;
                if (w[i] == "tiles") l.has_tiles = true;
                else if (w[i] == "flags" && i + 1 < w.size()) {
                    ok = ParseNumber(w[++i], 0, 0xFFFFFFFF, &flags, error);
                    l.flags = static_cast<uint32_t>(flags);
                } else if (w[i] == "speed" && i + 2 < w.size()) {
                    ok = ParseFixed(w[i + 1], &l.speed_x, error) && ParseFixed(w[i + 2], &l.speed_y, error);
                    i += 2;
                } else if (w[i] == "auto" && i + 2 < w.size()) {
                    ok = ParseFixed(w[i + 1], &l.auto_x, error) && ParseFixed(w[i + 2], &l.auto_y, error);
                    i += 2;
                } else {
                    *error = "unknown layer setting '" + w[i] + "' (flags, speed, auto, tiles)";
                    ok = false;
                }
            }
        } else if (key == "row") {
            if (current_layer < 0) {
                *error = "row before any layer";
                ok = false;
            } else {
                LevelLayerDescription& l = out->layers[current_layer];
                // A row implies that the layer has tiles, so the word "tiles" on the layer line is
                // needed only for a layer without rows.
                l.has_tiles = true;
                // The keyword is one of the words, hence the minus 1. This check also keeps the
                // index into row below within the layer's width.
                if (w.size() - 1 > l.width) {
                    *error = "the row is wider than the layer";
                    ok = false;
                } else if (l.tiles.size() >= uint64_t{l.width} * l.height) {
                    *error = "more rows than the layer's height";
                    ok = false;
                }
                // A short row is filled up with empty tiles: in a layer 5 wide, "row 7 8m" gives
                // 7, mirrored 8, 0, 0, 0. Each good row therefore adds exactly one width of tiles.
                std::vector<uint16_t> row(l.width, 0);
                for (size_t i = 1; ok && i < w.size(); ++i) ok = ParseTile(w[i], &row[i - 1], error);
                if (ok) l.tiles.insert(l.tiles.end(), row.begin(), row.end());
            }
        } else if (key == "event") {
            int64_t word = 0;
            ok = need(4) && ParseNumber(w[1], 0, kMaxLayerTiles - 1, &a, error) &&
                 ParseNumber(w[2], 0, kMaxLayerTiles - 1, &b, error) &&
                 ParseNumber(w[3], 0, 0xFFFFFFFF, &word, error);
            events.emplace_back(a, b, static_cast<uint32_t>(word));
        } else {
            *error = "unknown item '" + key + "'";
            ok = false;
        }
        if (!ok) {
            *error = "line " + std::to_string(line_number) + ": " + *error;
            return false;
        }
    }
    // Rows not given are empty; the event map covers layer 3.
    for (LevelLayerDescription& l : out->layers)
        if (l.has_tiles) l.tiles.resize(uint64_t{l.width} * l.height, 0);
    const LevelLayerDescription& main = out->layers[kMainLayer];
    // Without any event lines the map stays empty, which BuildLevelFile accepts and writes as
    // zeros.
    if (!events.empty()) out->events.assign(uint64_t{main.width} * main.height, 0);
    for (auto& [x, y, word] : events) {
        // Can be checked only now, because the line for layer 3 may come after the events.
        if (x >= main.width || y >= main.height) {
            *error = "event at " + std::to_string(x) + "," + std::to_string(y) + " lies outside layer 3";
            return false;
        }
        // Row by row: in a layer 20 wide, the event at 3,2 goes to 2 * 20 + 3 = 43. If two events
        // name the same place, the later one wins.
        out->events[y * main.width + x] = word;
    }
    return true;
}

// Checks its limits itself and does not rely on the parser, so a description filled in by other
// code is held to them too. The output is set only at the end, after the last check.
bool BuildLevelFile(const LevelDescription& d, Bytes* out, std::string* error) {
    for (const std::string* name : {&d.title, &d.tileset, &d.next_level, &d.return_level, &d.music})
        if (name->size() > 31) {
            *error = "the name '" + Windows1252ToUtf8(*name) + "' is longer than 31 bytes";
            return false;
        }
    for (int i = 0; i < kLevelTextCount; ++i)
        if (d.texts[i].size() >= kLevelTextSize) {
            *error = "text " + std::to_string(i) + " is longer than 511 bytes";
            return false;
        }
    uint32_t n = static_cast<uint32_t>(d.animated.size());
    // Without a given first number, the animated tiles take the end of the range: 10 of them get
    // 1014 to 1023. The count is tested before the sum below, so an excessive count is refused
    // whatever first has become.
    uint32_t first = d.first_animated_tile ? d.first_animated_tile : 1024 - n;
    if (n > kMaxAnimatedTiles || first + n > 1024) {
        *error = "the animated tiles need tile numbers " + std::to_string(first) + " to " +
                 std::to_string(first + n - 1) + " (at most 131 tiles, numbers below 1024)";
        return false;
    }

    // Starts out zeroed, so settings not filled in below are stored as zero. The unique_ptr frees
    // it on each early return.
    auto* li = new LevelInfo{};
    std::unique_ptr<LevelInfo> owner(li);
    li->min_light = d.min_light;
    li->start_light = d.start_light;
    li->animated_count.set(static_cast<uint16_t>(n));
    li->split_vertical = d.split_vertical;
    PutText(li->title, sizeof li->title, d.title);
    PutText(li->tileset, sizeof li->tileset, d.tileset);
    PutText(li->next_level, sizeof li->next_level, d.next_level);
    PutText(li->return_level, sizeof li->return_level, d.return_level);
    PutText(li->music, sizeof li->music, d.music);
    for (int i = 0; i < kLevelTextCount; ++i) PutText(li->texts[i], kLevelTextSize, d.texts[i]);
    memcpy(li->fade_colour, d.fade_colour, 3);
    li->first_animated_tile.set(static_cast<uint16_t>(first));
    memcpy(li->tile_types, d.tile_types, 1024);
    // The second half of the table repeats the first, so entries n and n + 1024 agree; a change to
    // one half must be made in the other too.
    memcpy(li->tile_types + 1024, d.tile_types, 1024);

    // Mirrored copies are made of every tile shown mirrored, the frames of
    // animated tiles shown mirrored included.
    auto mark_mirrored = [&](uint16_t value) {
        // The low ten bits are the tile number. With first at 1014, a mirrored 1015 marks the
        // frames of animated[1], while a mirrored 20 marks only itself.
        uint32_t number = value & 0x3FF;
        if (!(value & kMirroredTile)) return;
        if (number >= first && number < first + n)
            for (uint16_t f : d.animated[number - first].frames) li->mirrored_use[f & 0x3FF] = 1;
        else li->mirrored_use[number] = 1;
    };
    for (uint32_t k = 0; k < n; ++k) {
        const AnimatedTileDescription& t = d.animated[k];
        // Must come before the frames are copied, as it keeps f within the array; it also makes
        // the count fit its byte.
        if (t.frames.size() > kMaxAnimatedFrames) {
            *error = "animated tile " + std::to_string(k) + " has more than 64 frames";
            return false;
        }
        AnimatedTile& a = li->animated[k];
        a.frame_wait.set(t.frame_wait);
        a.random_wait.set(t.random_wait);
        a.pingpong_wait.set(t.pingpong_wait);
        a.pingpong = t.pingpong;
        a.speed = t.speed;
        a.frame_count = static_cast<uint8_t>(t.frames.size());
        for (size_t f = 0; f < t.frames.size(); ++f) {
            a.frames[f].set(t.frames[f]);
            // A frame can carry the mirror mark itself, so its tile needs the mirrored copy even
            // if the animated tile is nowhere shown mirrored.
            mark_mirrored(t.frames[f]);
        }
    }

    GroupDictionary groups;
    std::vector<uint16_t> maps;
    const LevelLayerDescription& main_layer = d.layers[kMainLayer];
    // An event map of the wrong size is refused only after the layers are done. Until then this
    // flag keeps scenery_group from reading outside it.
    const bool events_fit = d.events.size() == uint64_t{main_layer.width} * main_layer.height;
    // Scenery objects (destructible and trigger scenery) write
    // their tile of the main layer while the level plays.
    auto scenery_group = [&](int layer, uint32_t x, uint32_t y) {
        if (layer != kMainLayer || !events_fit) return false;
        // One such object among the four tiles is enough, since the group is the unit that is
        // shared. The second test stops at the right edge, so the search does not run on into the
        // next row.
        for (uint32_t k = 0; k < 4 && x + k < main_layer.width; ++k) {
            // The low byte of an event word is the object type; the bits above it do not matter
            // here.
            const uint32_t type = d.events[uint64_t{y} * main_layer.width + x + k] & 0xFF;
            if ((type >= object_type::SHOT_SCENERY && type <= object_type::ATTACK_SCENERY) ||
                type == object_type::TRIGGER_SCENERY)
                return true;
        }
        return false;
    };
    for (int i = 0; i < kLayerCount; ++i) {
        const LevelLayerDescription& l = d.layers[i];
        if (l.width > kMaxLayerTiles || l.height > kMaxLayerTiles) {
            *error = "layer " + std::to_string(i) + " is larger than 1024 x 1024 tiles";
            return false;
        }
        li->layer_flags[i].set(l.flags);
        li->layer_has_tiles[i] = l.has_tiles;
        li->layer_width[i].set(l.width);
        li->layer_height[i].set(l.height);
        li->layer_x_speed[i].set(l.speed_x);
        li->layer_y_speed[i].set(l.speed_y);
        li->layer_auto_x_speed[i].set(l.auto_x);
        li->layer_auto_y_speed[i].set(l.auto_y);
        // A layer without tiles keeps its size and speeds in the settings but adds nothing to the
        // maps. A reader must skip it in the same way to find the start of the next layer's map.
        if (!l.has_tiles) continue;
        // The index below relies on this exact size. ParseLevelDescription fills missing rows to
        // reach it; other callers must do so themselves.
        if (l.tiles.size() != uint64_t{l.width} * l.height) {
            *error = "layer " + std::to_string(i) + " needs " + std::to_string(uint64_t{l.width} * l.height) +
                     " tiles";
            return false;
        }
        for (uint32_t y = 0; y < l.height; ++y) {
            // Each row starts a new group. A layer 10 wide takes three per row, at x = 0, 4 and 8,
            // and the last one holds two tiles and two zeros.
            for (uint32_t x = 0; x < l.width; x += 4) {
                std::array<uint16_t, 4> group{};
                for (uint32_t k = 0; k < 4 && x + k < l.width; ++k) {
                    uint16_t v = l.tiles[uint64_t{y} * l.width + x + k];
                    if (v >= kTileValues) {
                        *error = "layer " + std::to_string(i) + " holds the tile value " + std::to_string(v);
                        return false;
                    }
                    mark_mirrored(v);
                    group[k] = v;
                }
                // The text doubles as the failure signal, because 0 is a valid group number.
                // Anything left in it from before would look like a failure here.
                error->clear();
                // Adds one number per group, row after row and layer after layer, which is the
                // order of the maps stream.
                maps.push_back(scenery_group(i, x, y) ? groups.Own(group, error) : groups.Index(group, error));
                if (!error->empty()) return false;
            }
        }
    }

    const LevelLayerDescription& main = d.layers[kMainLayer];
    uint64_t event_count = uint64_t{main.width} * main.height;
    // An empty map is allowed and means no events; any other size must match layer 3.
    if (!d.events.empty() && d.events.size() != event_count) {
        *error = "the event map needs " + std::to_string(event_count) + " words (layer 3's tiles)";
        return false;
    }
    ByteWriter events;
    // The stream holds one word for each tile of layer 3 even when there are no events.
    for (uint64_t i = 0; i < event_count; ++i) events.U32(d.events.empty() ? 0 : d.events[i]);

    // Copies the settings as they lie in memory, so the layout of LevelInfo is the file format and
    // a change to it changes the files. The copy must come after the layer loop, which is still
    // setting mirrored_use through mark_mirrored.
    Bytes streams[4] = {Bytes(reinterpret_cast<const uint8_t*>(li), reinterpret_cast<const uint8_t*>(li + 1)),
                        events.Take(), U16Bytes(groups.Values()), U16Bytes(maps)};
    // The last byte carries the list flag as a signed value: -1 is stored as 0xFF, and level-info
    // casts it back to show -1.
    uint8_t signature[8] = {'L', 'E', 'V', 'L', 0, 0, 0, static_cast<uint8_t>(d.list_flag)};
    *out = BuildLevelFormatFile(signature, d.title, d.version, streams);
    return true;
}

int LevelPackCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 2) {
        fprintf(err, "usage: w7tool level-pack <description> <level file>\n");
        return 2;
    }
    Bytes source, file;
    LevelDescription description;
    std::string error;
    if (!ReadFileBytes(args[0], &source, &error) ||
        !ParseLevelDescription(std::string(source.begin(), source.end()), &description, &error)) {
        fprintf(err, "w7tool level-pack: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    // Nothing is written before the whole level is built, so a bad description leaves an existing
    // file as it was.
    if (!BuildLevelFile(description, &file, &error) || !WriteFileBytes(args[1], file, &error)) {
        fprintf(err, "w7tool level-pack: %s\n", error.c_str());
        return 1;
    }
    fprintf(out, "%s: level \"%s\", %zu animated tiles, %zu bytes\n", args[1].c_str(),
            Windows1252ToUtf8(description.title).c_str(), description.animated.size(), file.size());
    return 0;
}

// Reads the file twice: first as plain bytes, to show the header even if the level proves bad, and
// then through the game's reader, whose globals supply the rest.
int LevelInfoCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        fprintf(err, "usage: w7tool level-info <level file>\n");
        return 2;
    }
    Bytes bytes;
    std::string error;
    if (!ReadFileBytes(args[0], &bytes, &error)) {
        fprintf(err, "w7tool level-info: %s\n", error.c_str());
        return 1;
    }
    // Keeps the copy below from reading past the end of a short file.
    if (bytes.size() < sizeof(LevelFileHeader)) {
        fprintf(err, "w7tool level-info: %s: shorter than a level header\n", args[0].c_str());
        return 1;
    }
    LevelFileHeader h;
    memcpy(&h, bytes.data(), sizeof h);
    // The high byte of the version is printed in decimal and the low byte as two hex digits, so
    // 0x0214 shows as 2.14.
    fprintf(out, "header: \"%s\", version %u.%02x, %u bytes, CRC %08x, list flag %d\n",
            FieldText(h.title, sizeof h.title).c_str(), h.version >> 8, h.version & 0xFF, h.file_size.get(),
            h.crc.get(), static_cast<int8_t>(h.extra[3]));
    static const char* const stream_names[4] = {"settings", "events", "groups", "maps"};
    for (int s = 0; s < 4; ++s)
        fprintf(out, "stream %s: %u bytes (%u packed)\n", stream_names[s], h.streams[s].size.get(),
                h.streams[s].packed_size.get());

    // The game's own reader decides what the level holds.
    bool own_pool = !memPoolExists();
    if (own_pool) CreateMemoryPool();
    // A fixed seed makes any random choice during the read come out the same on each run.
    SeedRandom(0);
    // Stays in force if no file object can be made, so that case takes the same error path as a
    // failed read.
    int code = kReadFileNotFound;
    if (FileObject* f = f_fobj_create(args[0].c_str())) {
        code = ReadLevelFile(f, args[0].c_str(), f_fobj_get_size(f));
        f_fobj_destroy(f);
    }
    int result = 0;
    if (code != kReadOk) {
        fprintf(err, "w7tool level-info: %s: %s (%d)\n", args[0].c_str(), LevelLoadErrorText(code), code);
        result = 1;
    } else {
        // The settings as the reader left them. The sizes, scroll speeds and animation steps
        // printed below come from its other globals instead.
        const LevelInfo& li = level_info;
        fprintf(out, "title: \"%s\"\n", FieldText(li.title, sizeof li.title).c_str());
        fprintf(out, "tileset: \"%s\", next: \"%s\", return: \"%s\", music: \"%s\"\n",
                FieldText(li.tileset, sizeof li.tileset).c_str(), FieldText(li.next_level, 32).c_str(),
                FieldText(li.return_level, 32).c_str(), FieldText(li.music, 32).c_str());
        fprintf(out, "light: minimum %u, start %u; split: %s; fade colour: %u %u %u\n", li.min_light,
                li.start_light, li.split_vertical ? "side by side" : "one above the other", li.fade_colour[0],
                li.fade_colour[1], li.fade_colour[2]);
        // Slots whose first byte is zero are empty and are left out.
        for (int i = 0; i < kLevelTextCount; ++i)
            if (li.texts[i][0]) fprintf(out, "text %d: \"%s\"\n", i, FieldText(li.texts[i], kLevelTextSize).c_str());
        for (int i = 0; i < kLayerCount; ++i)
            fprintf(out, "layer %d: %u x %u tiles%s, flags %s, speed %s %s, auto %s %s\n", i, layer_width[i],
                    layer_height[i], layer_has_tiles[i] ? "" : " (no tiles)",
                    LayerFlagNames(li.layer_flags[i]).c_str(), FixedToText(layer_x_speed[i]).c_str(),
                    FixedToText(layer_y_speed[i]).c_str(), FixedToText(li.layer_auto_x_speed[i]).c_str(),
                    FixedToText(li.layer_auto_y_speed[i]).c_str());
        // Counts the tiles whose event word is not zero, not the kinds of event.
        uint32_t placed = 0;
        for (int32_t y = 0; y < event_map.height; ++y)
            for (int32_t x = 0; x < event_map.width; ++x) placed += event_map.rows[y][x] != 0;
        // The size is in bytes and a group is four 16-bit values, hence the 8. The count includes
        // the empty group 0 that level-pack puts first.
        fprintf(out, "events: %u, tile groups: %u\n", placed, tile_groups_size / 8);
        fprintf(out, "animated tiles: %u from tile %u\n", animated_tile_count, first_animated_tile);
        for (uint32_t k = 0; k < animated_tile_count; ++k) {
            const AnimatedTileSteps& s = animated_tile_steps[k];
            fprintf(out, "  tile %u: speed %u, %u steps:", first_animated_tile + k, li.animated[k].speed, s.count);
            // Shows a step in the notation that ParseTile reads: the low ten bits as the number,
            // with "m" added if it is mirrored.
            for (uint32_t i = 0; i < s.count; ++i)
                fprintf(out, " %u%s", s.steps[i] & 0x3FF, s.steps[i] & kMirroredTile ? "m" : "");
            fprintf(out, "\n");
        }
    }
    // A failed read comes through here as well and does not return early, so a pool created above
    // is destroyed in both cases.
    memPoolFree(0);
    if (own_pool) DestroyMemoryPool();
    return result;
}
