// Shared by the level and tileset readers only.
#pragma once
#include <cstdint>

struct FileObject;

// Cuts an extension after the last path separator ('\' or '/') and appends
// extension. False, name untouched, when the result would not fit in capacity.
bool SetNameExtension(char* name, uint32_t capacity, const char* extension);
// A read in soft-error mode: false when it failed, the program goes on.
bool ReadSoft(FileObject* file, void* buffer, uint32_t count);
// Reads and inflates one stream that must give exactly size bytes: the codes
// of ReadZlibBlock, and kReadSizeMismatch when it gives fewer.
int ReadExactStream(FileObject* file, void* destination, uint32_t size, uint32_t packed_size);
// deflate packs at most about 1032 bytes into one; a larger inflated size can
// only be damage, and would ask for absurd amounts of memory.
bool PlausibleStreamSize(uint32_t size, uint32_t packed_size);
