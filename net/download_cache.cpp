// The download cache: a folder of files from servers under a total bound,
// the least recently used removed first. A file's modification time is its
// last use: writing it, or finding it there with the server's CRC, sets it.
#include "net/download_cache.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

const char kDownloadCacheKey[] = "Game";
const char kDownloadCacheValue[] = "DownloadCacheMB";
int64_t download_cache_bound_override = 0;

namespace {

constexpr int64_t kMegabyte = 1 << 20;
constexpr size_t kMostDigits = 7;  // up to 9,999,999 MB

} // namespace

const char* DownloadCacheFolder() {
    // Asked again each time: tests move the player's folders between runs.
    static std::string folder;
    folder = FolderOf(kCacheFiles);
    return folder.c_str();
}

void DownloadCachePath(const char* name, char* out, size_t size) {
    std::snprintf(out, size, "%s/%s", DownloadCacheFolder(), name);
}

int64_t DownloadCacheBound() {
    if (download_cache_bound_override > 0) return download_cache_bound_override;
    // A number as the store keeps numbers, or (easier to type) a text of digits.
    int64_t mb = ReadRegistryInt(kDownloadCacheKey, kDownloadCacheValue, 0);
    if (mb <= 0) {
        const char* text = ReadRegistryString(kDownloadCacheKey, kDownloadCacheValue);
        const size_t digits = text ? std::strspn(text, "0123456789") : 0;
        if (digits > 0 && digits <= kMostDigits && text[digits] == 0) mb = std::strtoll(text, nullptr, 10);
    }
    return (mb > 0 ? mb : kDownloadCacheDefaultMb) * kMegabyte;
}

int64_t DownloadCacheSize() {
    std::vector<PlainFolderFile> files;
    fileListPlain(DownloadCacheFolder(), &files);
    int64_t total = 0;
    for (const PlainFolderFile& f : files) total += static_cast<int64_t>(f.size);
    return total;
}

bool DownloadCacheMakeRoom(const char* name, int64_t size) {
    const int64_t bound = DownloadCacheBound();
    if (size < 0 || size > bound) return false;
    std::vector<PlainFolderFile> files;
    fileListPlain(DownloadCacheFolder(), &files);
    // The file about to be written replaces its old copy.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const PlainFolderFile& f) { return name && strcasecmp(f.name, name) == 0; }),
                files.end());
    int64_t total = size;
    for (const PlainFolderFile& f : files) total += static_cast<int64_t>(f.size);
    std::sort(files.begin(), files.end(), [](const PlainFolderFile& a, const PlainFolderFile& b) {
        return a.modified != b.modified ? a.modified < b.modified : std::strcmp(a.name, b.name) < 0;
    });
    for (const PlainFolderFile& f : files) {
        if (total <= bound) break;
        if (!fileDeletePlain(DownloadCacheFolder(), f.name)) continue;
        f_log_msg("Download cache: removed %s (%llu bytes), the least recently used", f.name,
                  static_cast<unsigned long long>(f.size));
        total -= static_cast<int64_t>(f.size);
    }
    return total <= bound;
}

void DownloadCacheTouch(const char* name) { fileTouchPlain(DownloadCacheFolder(), name); }

void DownloadCacheDelete(const char* name) {
    if (fileDeletePlain(DownloadCacheFolder(), name)) f_log_msg("Download cache: removed %s", name);
}
