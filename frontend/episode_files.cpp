// Episode files and the episode list: reading, the sort, the completion
// flags and the rule that says which episode may be played.
#include <cstdio>
#include <cstring>

#include "frontend/episodes.h"
#include "frontend/screens.h"
#include "platform/platform.h"
#include "resources/resources.h"

Episode* episode_list[kMaxEpisodes] = {};
int32_t episode_count = 0;

namespace {

constexpr int kEpisodePool = 5;

// Reads one picture: its 32-bit packed length, then a zlib stream of exactly
// width x height pixels at most. Null when it does not decompress.
uint8_t* ReadEpisodePicture(FileObject* f, uint32_t width, uint32_t height) {
    const uint32_t size = width * height; // both checked against 640 x 480
    auto* pixels = static_cast<uint8_t*>(memPoolAlloc(kEpisodePool, size));
    if (!pixels) return nullptr;
    memset(pixels, 0, size);
    uint32_t packed = 0;
    if (!fileRead(f, &packed, 4) || f->error) return nullptr;
    uint32_t produced = 0;
    const int result = ReadZlibBlock(f, pixels, size, packed, &produced);
    // The block reader ends soft errors; the rest of a damaged file must not end the program.
    fileSoftErrorsOn(f);
    if (result != kReadOk) return nullptr;
    return pixels;
}

bool PictureSizeFits(uint32_t width, uint32_t height) {
    return width >= 1 && height >= 1 && width <= kEpisodePictureMaxWidth && height <= kEpisodePictureMaxHeight;
}

} // namespace

int32_t ReadEpisodeFile(const char* path) {
    FileObject* f = f_fobj_create(path);
    if (!f) return -1;
    FileObjectCloser closer{f};
    // A damaged or short file is left out of the list; it never ends the program.
    fileSoftErrorsOn(f);
    uint32_t header_size = 0;
    if (!fileRead(f, &header_size, 4) || header_size != kEpisodeHeaderSize) return -2;
    if (episode_count >= kMaxEpisodes) {
        f_log_msg("Episode %s left out: the list holds %d episodes", path, kMaxEpisodes);
        return -2;
    }
    EpisodeFileHeader header;
    if (!fileRead(f, &header, sizeof header)) return -2;
    if (!PictureSizeFits(header.width1, header.height1) || !PictureSizeFits(header.width2, header.height2)) return -2;
    auto* episode = static_cast<Episode*>(memPoolAlloc(kEpisodePool, sizeof(Episode)));
    if (!episode) return -2;
    memset(episode, 0, sizeof *episode);
    episode->position = header.position;
    episode->playable = header.playable;
    episode->completed = header.completed;
    // A name without its terminator ends at the field's last byte.
    memcpy(episode->first_level, header.first_level, sizeof episode->first_level);
    episode->first_level[sizeof episode->first_level - 1] = 0;
    episode->width1 = header.width1;
    episode->height1 = header.height1;
    episode->width2 = header.width2;
    episode->height2 = header.height2;
    episode_list[episode_count] = episode;
    episode->picture1 = ReadEpisodePicture(f, header.width1, header.height1);
    if (episode->picture1) episode->picture2 = ReadEpisodePicture(f, header.width2, header.height2);
    if (episode->picture2) episode->picture3 = ReadEpisodePicture(f, header.width2, header.height2);
    if (!episode->picture3) {
        episode->playable = 0;
        episode_list[episode_count] = nullptr;
        return -2;
    }
    return 0;
}

void FreeEpisodeList() {
    memPoolFree(kEpisodePool);
    for (Episode*& e : episode_list) e = nullptr;
    episode_count = 0;
}

void SortEpisodeList() {
    // Neighbours swap only when the later one is strictly smaller: equal
    // positions keep the order the files were found in.
    for (int32_t pass = 0; pass + 1 < episode_count; ++pass)
        for (int32_t i = 0; i + 1 < episode_count - pass; ++i)
            if (episode_list[i + 1]->position < episode_list[i]->position) {
                Episode* t = episode_list[i];
                episode_list[i] = episode_list[i + 1];
                episode_list[i + 1] = t;
            }
}

void LoadEpisodeList() {
    FreeEpisodeList();
    for (const char* name = fileFindFirst("*.W7E"); name; name = fileFindNext()) {
        // The search's name lives only until the next search call.
        char path[300];
        snprintf(path, sizeof path, "%s", name);
        if (ReadEpisodeFile(path) == 0) ++episode_count;
    }
    if (episode_count == 0) {
        f_log_msg_and_fatal_r("No Episodes could be found.");
        return;
    }
    SortEpisodeList();
    for (int32_t i = 0; i < episode_count; ++i) {
        char value[16];
        snprintf(value, sizeof value, "%u", static_cast<unsigned>(i));
        episode_list[i]->completed = ReadRegistryInt("System", value, 0);
    }
}

bool EpisodeCanBeChosen(int32_t k) {
    if (k < 0 || k >= episode_count || !episode_list[k]) return false;
    const Episode& e = *episode_list[k];
    if (strstr(e.first_level, "SHARE") || strstr(e.first_level, "HOME")) return true;
    if (!e.playable) return false;
    if (e.completed || k == 0) return true;
    const Episode& before = *episode_list[k - 1];
    return before.completed && before.playable;
}

// Five lower-case letters, as the episode screen takes them.
const char kEpisodeUnlockWord[6] = "hoppy";

bool TypeUnlockLetter(char* word, uint8_t c) {
    const size_t length = strlen(word);
    if (c >= 'a' && c <= 'z') {
        if (length < 5) {
            word[length] = static_cast<char>(c);
            word[length + 1] = 0;
        }
    } else if (c == 8) {
        if (length > 0) word[length - 1] = 0;
    }
    return strcmp(word, kEpisodeUnlockWord) == 0;
}
