// Data library writer and lister, and the lib-pack and lib-list sub-commands.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "resources/resources.h"
#include "tools/writer.h"

namespace {

// Packs named byte blocks into one library file and reads the directory of such a file back. The
// file is a plain header, the zlib-packed directory, then the separately packed resources end to
// end; directory offsets count from the start of that last part. BuildDataLibrary and
// ListDataLibrary work on memory and report failure as false plus a text, and the two commands add
// file access and messages. Names are Windows-1252 inside the library and UTF-8 on the command
// line. The last byte of the name field is kept for the terminating zero.
constexpr size_t kMaxNameLength = sizeof(LibraryDirEntry::name) - 1;

// Folds A to Z only, whatever the locale, so accented Windows-1252 letters of different case stay
// different.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

// Has to pass before MakeEntry, which copies the name without a length check. The length is in
// Windows-1252 bytes, and a zero inside would cut the name short for a reader of C strings.
bool CheckName(const std::string& name, std::string* error) {
    if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string::npos) {
        *error = "resource name '" + Windows1252ToUtf8(name) + "' must have 1 to 35 characters";
        return false;
    }
    return true;
}

LibraryDirEntry MakeEntry(const std::string& name, uint32_t offset, uint32_t packed_size, uint32_t size) {
    LibraryDirEntry e{};
    memcpy(e.name, name.data(), name.size());
    e.offset = offset;
    e.packed_size = packed_size;
    e.size = size;
    return e;
}

} // namespace

// Resources come first in the given order, then the aliases. *out is assigned only after the last
// check, so a failure leaves it as it was.
bool BuildDataLibrary(const std::vector<LibraryResource>& resources, const std::vector<LibraryAlias>& aliases,
                      Bytes* out, std::string* error) {
    std::vector<LibraryDirEntry> directory;
    ByteWriter data;
    for (const LibraryResource& r : resources) {
        if (!CheckName(r.name, error)) return false;
        Bytes packed = ZlibCompress(r.data);
        // The offset is taken before the packed bytes are appended: packed sizes 100 and 40 give
        // offsets 0 and 100, and the next resource starts at 140.
        directory.push_back(MakeEntry(r.name, static_cast<uint32_t>(data.Size()),
                                      static_cast<uint32_t>(packed.size()), static_cast<uint32_t>(r.data.size())));
        data.Append(packed);
    }
    for (const LibraryAlias& a : aliases) {
        if (!CheckName(a.name, error)) return false;
        // The target is found the way the game finds names: first match, any case.
        auto target = std::find_if(directory.begin(), directory.begin() + resources.size(),
                                   [&](const LibraryDirEntry& e) { return SameNameIgnoringCase(e.name, a.target); });
        // The search stops at the end of the real resources, so an alias cannot name another
        // alias.
        if (target == directory.begin() + resources.size()) {
            *error = "alias target '" + Windows1252ToUtf8(a.target) + "' is not a resource";
            return false;
        }
        // The alias shares the target's offset and sizes, so no data is stored twice. push_back
        // may move the vector and invalidate target, which is why each alias searches again.
        directory.push_back(MakeEntry(a.name, target->offset, target->packed_size, target->size));
    }

    Bytes packed_directory = ZlibCompress(directory.data(), directory.size() * sizeof(LibraryDirEntry));
    // Added in 64 bits so that a total beyond the 32-bit size field is noticed instead of
    // wrapping.
    uint64_t file_size = sizeof(DataLibraryHeader) + packed_directory.size() + uint64_t{data.Size()};
    if (file_size > UINT32_MAX) {
        *error = "the library would be larger than 4 GB";
        return false;
    }
    ByteWriter file;
    DataLibraryHeader header{};
    memcpy(header.signature, kDataLibrarySignature, sizeof header.signature);
    header.version = kDataLibraryVersion;
    header.file_size = static_cast<uint32_t>(file_size);
    header.dir_packed_size = static_cast<uint32_t>(packed_directory.size());
    header.dir_size = static_cast<uint32_t>(directory.size() * sizeof(LibraryDirEntry));
    // The header goes in with a CRC of 0, because the checksum needs the finished bytes behind it.
    file.Put(header);
    file.Append(packed_directory);
    file.Append(data.Data());
    *out = file.Take();
    // Covers everything after the header, so patching the field afterwards does not change the
    // sum. ListDataLibrary checks the same range.
    uint32_t crc = Crc32(out->data() + sizeof header, out->size() - sizeof header);
    memcpy(out->data() + offsetof(DataLibraryHeader, crc), &crc, 4);
    return true;
}

// Checks the header, then the directory, then the bounds of the entries; the resources themselves
// are not inflated. When an entry fails, those before it stay in *out.
bool ListDataLibrary(const Bytes& file, std::vector<LibraryListing>* out, std::string* error) {
    out->clear();
    DataLibraryHeader h;
    if (file.size() < sizeof h) {
        *error = "shorter than the library header";
        return false;
    }
    memcpy(&h, file.data(), sizeof h);
    if (memcmp(h.signature, kDataLibrarySignature, sizeof h.signature) != 0) {
        *error = "not a data library (wrong signature)";
        return false;
    }
    if (h.version != kDataLibraryVersion) {
        *error = "unknown library version " + std::to_string(h.version);
        return false;
    }
    if (h.file_size != file.size()) {
        *error = "size field " + std::to_string(h.file_size) + " but the file has " + std::to_string(file.size());
        return false;
    }
    if (h.crc != Crc32(file.data() + sizeof h, file.size() - sizeof h)) {
        *error = "CRC mismatch";
        return false;
    }
    uint64_t dir_end = sizeof h + uint64_t{h.dir_packed_size};
    // Deflate expands by at most about 1032 to 1, so an impossible size is refused before memory
    // is reserved for it: 100 packed bytes allow 103264.
    if (dir_end > file.size() || h.dir_size > uint64_t{h.dir_packed_size} * 1032 + 64) {
        *error = "directory sizes do not fit the file";
        return false;
    }
    // The division rounds down, so the extra entry makes room for a size that is no whole number
    // of entries: one and a half entries get space for two.
    std::vector<LibraryDirEntry> directory(h.dir_size / sizeof(LibraryDirEntry) + 1);
    // Passed in as the room available and returned as the bytes written, so a directory shorter
    // than promised is caught as well.
    uLongf produced = h.dir_size;
    if (uncompress(reinterpret_cast<Bytef*>(directory.data()), &produced, file.data() + sizeof h,
                   h.dir_packed_size) != Z_OK ||
        produced != h.dir_size) {
        *error = "directory does not inflate to its size";
        return false;
    }
    directory.resize(h.dir_size / sizeof(LibraryDirEntry));
    for (LibraryDirEntry& e : directory) {
        // A name read from a file may fill the whole field; the string made from it below needs an
        // end.
        e.name[kMaxNameLength] = 0;
        uint64_t start = dir_end + e.offset;
        if (start + e.packed_size > file.size()) {
            *error = "resource '" + Windows1252ToUtf8(e.name) + "' lies outside the file";
            return false;
        }
        // The cast loses nothing: start is within the file, whose size equals a 32-bit field.
        out->push_back({e.name, e.size, e.packed_size, static_cast<uint32_t>(start)});
    }
    return true;
}

int LibPackCommand(const Args& args, FILE* out, FILE* err) {
    std::vector<std::string> paths;
    std::vector<LibraryAlias> aliases;
    std::string error;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--alias") {
            paths.push_back(args[i]);
            continue;
        }
        // A missing value and one without '=' both end as npos. The first '=' splits, so A=B=C
        // makes the alias A for the target B=C.
        size_t eq = i + 1 < args.size() ? args[i + 1].find('=') : std::string::npos;
        if (eq == std::string::npos) {
            fprintf(err, "w7tool lib-pack: --alias wants NEW=OLD\n");
            return 2;
        }
        LibraryAlias a;
        if (!Utf8ToWindows1252(args[i + 1].substr(0, eq), &a.name, &error) ||
            !Utf8ToWindows1252(args[i + 1].substr(eq + 1), &a.target, &error)) {
            fprintf(err, "w7tool lib-pack: alias %s: %s\n", args[i + 1].c_str(), error.c_str());
            return 1;
        }
        aliases.push_back(a);
        ++i;
    }
    if (paths.size() != 2) {
        fprintf(err, "usage: w7tool lib-pack <folder> <library> [--alias NEW=OLD]...\n");
        return 2;
    }

    // Sorted names make the same folder give the same library on every machine.
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& item : std::filesystem::directory_iterator(paths[0], ec))
        if (item.is_regular_file()) files.push_back(item.path());
    // A folder that cannot be opened gives an empty loop with ec set, so the test comes after it.
    // Subfolders are skipped, not entered.
    if (ec) {
        fprintf(err, "w7tool lib-pack: cannot list '%s': %s\n", paths[0].c_str(), ec.message().c_str());
        return 1;
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    std::vector<LibraryResource> resources;
    for (const auto& path : files) {
        LibraryResource r;
        if (!Utf8ToWindows1252(path.filename().string(), &r.name, &error) ||
            !ReadFileBytes(path.string(), &r.data, &error)) {
            fprintf(err, "w7tool lib-pack: %s: %s\n", path.string().c_str(), error.c_str());
            return 1;
        }
        resources.push_back(std::move(r));
    }
    Bytes library;
    // Writing starts only after a successful build, so a bad alias leaves an existing library file
    // untouched.
    if (!BuildDataLibrary(resources, aliases, &library, &error) || !WriteFileBytes(paths[1], library, &error)) {
        fprintf(err, "w7tool lib-pack: %s\n", error.c_str());
        return 1;
    }
    fprintf(out, "%s: %zu entries, %zu bytes\n", paths[1].c_str(), resources.size() + aliases.size(),
            library.size());
    return 0;
}

int LibListCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        fprintf(err, "usage: w7tool lib-list <library>\n");
        return 2;
    }
    Bytes file;
    std::vector<LibraryListing> entries;
    std::string error;
    if (!ReadFileBytes(args[0], &file, &error) || !ListDataLibrary(file, &entries, &error)) {
        fprintf(err, "w7tool lib-list: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    // Reached only when the whole library passed, so a failed check prints no partial list. The
    // size is the unpacked one.
    for (const LibraryListing& e : entries) fprintf(out, "%s %u\n", Windows1252ToUtf8(e.name).c_str(), e.size);
    return 0;
}
