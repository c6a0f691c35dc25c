// The download cache: the folder a client keeps the levels and tilesets it
// downloaded from servers in. Its files together stay under a bound; the
// least recently used go first, and a file larger than the bound is never
// written.
#pragma once
#include <cstddef>
#include <cstdint>

// The folder downloads go to and are looked up in ("cache" in a build folder,
// the player's cache folder when installed). Every use of the cache
// asks this one function.
const char* DownloadCacheFolder();
// The game path of name inside the cache folder.
void DownloadCachePath(const char* name, char* out, size_t size);

// The bound is the store's value "DownloadCacheMB" of the key "Game", in MB
// (1 MB = 1,048,576 bytes), a number or a text of digits; without it, or at 0,
// 64 MB.
extern const char kDownloadCacheKey[];
extern const char kDownloadCacheValue[];
constexpr int32_t kDownloadCacheDefaultMb = 64;
// The bound in bytes.
int64_t DownloadCacheBound();
// A bound in bytes that replaces the store's (tests and fuzz runs); 0: the store's.
extern int64_t download_cache_bound_override;

// The bytes of the regular files in the cache now.
int64_t DownloadCacheSize();
// Room for a file of size bytes to be written under name (the old file of
// that name counts as gone): false, and nothing removed, when size is above
// the bound; else the least recently used files are removed until the total
// with it stays within the bound (false when they cannot be).
bool DownloadCacheMakeRoom(const char* name, int64_t size);
// The file was used now: it goes last.
void DownloadCacheTouch(const char* name);
// Removes the file (a failed or damaged download).
void DownloadCacheDelete(const char* name);
