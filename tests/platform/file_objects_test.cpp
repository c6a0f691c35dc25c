/*
 * Exercises the file-object calls on real files: creating and closing, reading and writing,
 * seeking, the stream-style calls, name checks and pattern searches. The fixture gives each test a
 * ten-byte file in which every digit equals its own offset, so positions and bytes can be checked
 * against each other. A failed read or write normally ends in a fatal error, whose text is caught
 * and compared. Between fileSoftErrorsOn and fileSoftErrorsOff it sets a flag in the object
 * instead, and that flag blocks later reads until it is collected.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace {

// Writes a file through a write-mode object, as the game would.
void WriteFile(const fs::path& path, const std::string& bytes) {
    // ASSERT_NE leaves only this helper, so a test that calls it runs on even when the create
    // fails.
    FileObject* f = f_fobj_create_1(path.c_str());
    ASSERT_NE(f, nullptr) << path;
    EXPECT_TRUE(fileWrite(f, bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_TRUE(f_fobj_destroy(f));
}

class FileObjects : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = FreshFolder("file_objects");
        path_ = (dir_ / "ten.bin").string();
        // Written anew before each test, so a test may truncate the file without spoiling the
        // others.
        WriteFile(path_, "0123456789");
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(FileObjects, RecordAndModes) {
    FileObject* r = f_fobj_create(path_.c_str());
    ASSERT_NE(r, nullptr);
    // Compared as four bytes, so the signature needs no terminator.
    EXPECT_EQ(memcmp(r->signature, "FHND", 4), 0);
    // Mode 0 is reading and 1 is writing; the create call chosen decides it.
    EXPECT_EQ(r->mode, 0);
    EXPECT_STREQ(r->path, path_.c_str());
    EXPECT_TRUE(f_fobj_destroy(r));

    // Create for writing truncates; create for reading needs an existing file.
    FileObject* w = f_fobj_create_1(path_.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->mode, 1);
    // The ten bytes from SetUp are gone once the object exists, before anything is written.
    EXPECT_EQ(f_fobj_get_size(w), 0u);
    f_fobj_destroy(w);
    EXPECT_EQ(f_fobj_create((dir_ / "missing").c_str()), nullptr);
    // Linux lets a folder be opened for reading and fails only at the read, so a successful open
    // alone does not prove there is a file.
    EXPECT_EQ(f_fobj_create(dir_.c_str()), nullptr);
    EXPECT_EQ(f_fobj_create_1((dir_ / "no" / "folder").c_str()), nullptr);

    // A path longer than the record holds is cut, not overrun.
    std::string long_name = (dir_ / std::string(200, 'n')).string() + "/" + std::string(200, 'm');
    // Each part is 200 letters, within the usual 255-byte limit for one name, while the whole path
    // passes 260. The folder has to be made first because creating a file does not create its
    // parents, as the "no/folder" check shows.
    fs::create_directories(dir_ / std::string(200, 'n'));
    FileObject* l = f_fobj_create_1(long_name.c_str());
    ASSERT_NE(l, nullptr);
    // 260 characters plus the terminator: the path field needs at least 261 bytes.
    EXPECT_EQ(strlen(l->path), 260u);
    EXPECT_EQ(std::string(l->path), long_name.substr(0, 260));
    f_fobj_destroy(l);
}

// Each case runs on a fresh read-mode object over "0123456789".
struct ReadCase {
    const char* what;
    std::function<uint32_t(FileObject*)> op;
    // Boolean results are widened to 0 or 1 and signed ones are cast, so -1 stands in the table as
    // 0xFFFFFFFF.
    uint32_t result;
    // Read back with fileTell after op, which also shows that a failed call left the position
    // alone.
    uint32_t position_after;
};

TEST_F(FileObjects, OperationsOnAReadObject) {
    char buf[16] = {};
    const ReadCase cases[] = {
        {"read 4", [&](FileObject* f) { return uint32_t{fileRead(f, buf, 4)}; }, 1, 4},
        {"read 0 is true", [&](FileObject* f) { return uint32_t{fileRead(f, buf, 0)}; }, 1, 0},
        {"write on a read object", [&](FileObject* f) { return uint32_t{fileWrite(f, "x", 1)}; }, 0, 0},
        {"tell", [&](FileObject* f) { return fileTell(f); }, 0, 0},
        {"seek", [&](FileObject* f) { return f_fobj_seek(f, 8); }, 8, 8},
        {"seek from the end", [&](FileObject* f) { return f_fobj_seek_end(f, -3); }, 7, 7},
        {"seek relative",
         [&](FileObject* f) {
             f_fobj_seek(f, 5);
             return fileSeekRelative(f, -2);
         },
         3, 3},
        {"seek before the start fails in place",
         [&](FileObject* f) {
             // From 5, a distance of -6 would land on -1, before the first byte.
             f_fobj_seek(f, 5);
             return fileSeekRelative(f, -6);
         },
         0xFFFFFFFFu, 5},
        // Seek distances are signed 32-bit words.
        {"seek to 2 GB fails", [&](FileObject* f) { return f_fobj_seek(f, 0x80000000u); }, 0xFFFFFFFFu, 0},
        {"size keeps the position",
         [&](FileObject* f) {
             // Starts at 6, not 0 or 10, so a size call that ended at either end of the file would
             // be noticed.
             f_fobj_seek(f, 6);
             return f_fobj_get_size(f);
         },
         10, 6},
        {"stream read of items",
         [&](FileObject* f) { return fileStreamRead(buf, 3, 2, f); }, 2, 6},
        {"stream seek from the end",
         [&](FileObject* f) { return static_cast<uint32_t>(fileStreamSeek(f, -4, 2)); }, 0, 6},
        {"stream seek relative",
         [&](FileObject* f) {
             // The last argument follows fseek: 0 counts from the start, 1 from the current
             // position, 2 from the end. Here 2 + 3 gives position 5, while the call itself
             // returns 0 for success.
             fileStreamSeek(f, 2, 0);
             return static_cast<uint32_t>(fileStreamSeek(f, 3, 1));
         },
         0, 5},
        {"stream seek failure", [&](FileObject* f) { return static_cast<uint32_t>(fileStreamSeek(f, -1, 0)); },
         0xFFFFFFFFu, 0},
        {"stream tell",
         [&](FileObject* f) {
             f_fobj_seek(f, 9);
             return fileStreamTell(f);
         },
         9, 9},
    };
    for (const ReadCase& c : cases) {
        FileObject* f = f_fobj_create(path_.c_str());
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(c.op(f), c.result) << c.what;
        EXPECT_EQ(fileTell(f), c.position_after) << c.what;
        // Holds for the failing cases too: a write on a read object and an impossible seek are
        // only return values, neither fatal nor flagged.
        EXPECT_EQ(f->error, 0) << c.what;
        f_fobj_destroy(f);
    }
    FileObject* f = f_fobj_create(path_.c_str());
    // The table compares results and positions only; this compares the bytes. Four bytes from
    // offset 3 are "3456".
    f_fobj_seek(f, 3);
    ASSERT_TRUE(fileRead(f, buf, 4));
    EXPECT_EQ(std::string(buf, 4), "3456");
    f_fobj_destroy(f);
}

TEST_F(FileObjects, NullObjectIsHarmless) {
    char buf[4];
    EXPECT_FALSE(fileRead(nullptr, buf, 1));
    EXPECT_FALSE(fileWrite(nullptr, buf, 1));
    fileSoftErrorsOn(nullptr);
    EXPECT_EQ(fileSoftErrorsOff(nullptr), 0);
    f_fobj_flush(nullptr);
    EXPECT_FALSE(f_fobj_destroy(nullptr));
    EXPECT_EQ(fileTell(nullptr), 0u);
    // A null object gives 0 here, not the 0xFFFFFFFF of a failed seek, so the result alone does
    // not tell it from a seek to the start.
    EXPECT_EQ(f_fobj_seek(nullptr, 1), 0u);
    EXPECT_EQ(f_fobj_seek_end(nullptr, 0), 0u);
    EXPECT_EQ(fileSeekRelative(nullptr, 1), 0u);
    EXPECT_EQ(f_fobj_get_size(nullptr), 0u);
    EXPECT_EQ(fileStreamRead(buf, 1, 1, nullptr), 0u);
    // 0 means success for this call, so null has to answer -1, unlike the seeks above.
    EXPECT_EQ(fileStreamSeek(nullptr, 0, 0), -1);
    EXPECT_EQ(fileStreamTell(nullptr), 0u);
    EXPECT_EQ(f_fobj_create(nullptr), nullptr);
    EXPECT_EQ(fileFindFirst(nullptr), nullptr);
    EXPECT_FALSE(fileExists(nullptr));
}

TEST_F(FileObjects, SoftErrorsCollectAFailure) {
    FileObject* f = f_fobj_create(path_.c_str());
    char buf[16];
    fileSoftErrorsOn(f);
    EXPECT_TRUE(fileRead(f, buf, 8));
    EXPECT_FALSE(fileRead(f, buf, 8)); // only two bytes left
    EXPECT_EQ(f->error, 1);
    // Once failed, every later read fails at once, even one of no bytes.
    f_fobj_seek(f, 0);
    // Position 0 has bytes to read again, so the refusal comes from the flag and not from the end
    // of the file.
    EXPECT_FALSE(fileRead(f, buf, 1));
    EXPECT_FALSE(fileRead(f, buf, 0));
    EXPECT_EQ(fileStreamRead(buf, 1, 1, f), 0u);
    // Switching soft mode off returns the flag and clears it, hence 1, then 0, and then a read
    // that works.
    EXPECT_EQ(fileSoftErrorsOff(f), 1);
    EXPECT_EQ(fileSoftErrorsOff(f), 0);
    EXPECT_TRUE(fileRead(f, buf, 1));

    // A stream read reports its failure as 0 items.
    fileSoftErrorsOn(f);
    // Two bytes are left at offset 8, so the single four-byte item cannot be completed.
    f_fobj_seek(f, 8);
    EXPECT_EQ(fileStreamRead(buf, 4, 1, f), 0u);
    EXPECT_EQ(fileSoftErrorsOff(f), 1);
    // So does an item count whose byte count does not fit in 32 bits; nothing is read.
    fileSoftErrorsOn(f);
    f_fobj_seek(f, 0);
    // 0x10000 * 0x10000 is 2^32, which wraps to 0 in 32 bits. Passed on as a read of 0 bytes it
    // would count as a success.
    EXPECT_EQ(fileStreamRead(buf, 0x10000, 0x10000, f), 0u);
    EXPECT_EQ(fileTell(f), 0u);
    EXPECT_EQ(fileSoftErrorsOff(f), 1);
    f_fobj_destroy(f);
}

TEST_F(FileObjects, FailuresOutsideSoftModeAreFatal) {
    struct Case {
        const char* what;
        std::function<void()> op;
        std::string message;
    };
    FileObject* r = f_fobj_create(path_.c_str());
    // Linux's /dev/full opens for writing but answers writes with "no space left". Where it cannot
    // be opened the pointer is null and the write cases are left out.
    FileObject* full = f_fobj_create_1("/dev/full");
    ASSERT_NE(r, nullptr);
    char buf[32];
    // The expected text names fileRead for the stream call as well, so the message does not tell
    // which of the two was called.
    std::vector<Case> cases = {
        {"read past the end", [&] { fileRead(r, buf, 11); },
         "Fatal Error in fileRead on file \"" + path_ + "\", error: Input past end of file"},
        {"oversized stream read", [&] { fileStreamRead(buf, 0x10000, 0x10000, r); },
         "Fatal Error in fileRead on file \"" + path_ + "\", error: Input past end of file"},
    };
    if (full) {
        // The error has to appear in fileWrite itself. Three bytes resting in a buffer would
        // report it only at a flush or at closing.
        cases.push_back({"write to a full device", [&] { fileWrite(full, "abc", 3); },
                         "Fatal Error in fileWrite on file \"/dev/full\", error: No space left on device"});
    }
    for (const Case& c : cases) {
        // r is shared by the cases, and a failed read may have moved it. From 0, eleven bytes pass
        // the end by exactly one.
        f_fobj_seek(r, 0);
        EXPECT_EQ(CatchFatal(c.op), c.message) << c.what;
    }
    // Soft mode turns the same write into a flag.
    if (full) {
        fileSoftErrorsOn(full);
        EXPECT_EQ(fileStreamWrite("abc", 1, 3, full), 0u);
        EXPECT_EQ(fileSoftErrorsOff(full), 1);
        f_fobj_destroy(full);
    }
    f_fobj_destroy(r);
}

TEST_F(FileObjects, StreamWriteAndRead) {
    fs::path p = dir_ / "stream.bin";
    FileObject* w = f_fobj_create_1(p.c_str());
    // Three items of two bytes: the result counts items, the position below counts bytes.
    EXPECT_EQ(fileStreamWrite("abcdef", 2, 3, w), 3u);
    EXPECT_EQ(fileStreamWrite("", 0, 3, w), 0u);
    EXPECT_EQ(fileStreamTell(w), 6u);
    // Closed before the file is read back, so bytes still held by the object would have been
    // written out.
    f_fobj_destroy(w);
    EXPECT_EQ(ReadWholeFile(p), "abcdef");
}

TEST_F(FileObjects, ExistsAndMakeFolder) {
    fs::create_directories(dir_ / "Sub");
    struct Case {
        std::string path;
        bool exists;
    } cases[] = {
        {path_, true},
        {(dir_ / "TEN.BIN").string(), true},
        {dir_.string() + "\\Ten.Bin", true},
        {(dir_ / "Sub").string(), false}, // a folder is not a file
        {(dir_ / "none").string(), false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(fileExists(c.path.c_str()), c.exists) << c.path;

    EXPECT_TRUE(f_mkdir((dir_ / "New").c_str()));
    EXPECT_TRUE(fs::is_directory(dir_ / "New"));
    EXPECT_FALSE(f_mkdir((dir_ / "new").c_str())); // exists, in another case
    // Only the last folder of a path is made; "a" is missing, so "b" fails.
    EXPECT_FALSE(f_mkdir((dir_ / "a" / "b").c_str()));
}

TEST_F(FileObjects, FindFiles) {
    fs::path d = dir_ / "Find";
    // This folder's name fits "*.w7l" yet is in no expected list: a search returns files only.
    fs::create_directories(d / "Sub.w7l");
    fs::create_directories(d / "Only" / "Dir1");
    // Written directly: the game's own create would find "Alpha.W7L" for "alpha.w7l".
    for (const char* name : {"beta.w7l", "Alpha.W7L", "gamma.txt", "noext", "alpha.w7l", "x.w7lx"})
        std::ofstream(d / name) << "";
    struct Case {
        std::string pattern;
        // Compared in order, so the search has to return sorted names; the file system itself
        // promises no order.
        std::vector<std::string> names;
    } cases[] = {
        {(d / "*.w7l").string(), {"Alpha.W7L", "alpha.w7l", "beta.w7l"}},
        {(d / "*.*").string(), {"Alpha.W7L", "alpha.w7l", "beta.w7l", "gamma.txt", "noext", "x.w7lx"}},
        {(d / "*").string(), {"Alpha.W7L", "alpha.w7l", "beta.w7l", "gamma.txt", "noext", "x.w7lx"}},
        {(d / "?ETA.*").string(), {"beta.w7l"}},
        {(d / "*a*.w?l*").string(), {"Alpha.W7L", "alpha.w7l", "beta.w7l"}},
        {(d / "NOEXT").string(), {"noext"}},
        // The folder part is found in any case and with either separator.
        {dir_.string() + "\\FIND\\G*", {"gamma.txt"}},
        {(d / "*.none").string(), {}},
        {(d / "Only" / "*.*").string(), {}}, // nothing but a folder
        {(d / "missing" / "*.*").string(), {}},
        {(d / "").string(), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        // fileFindNext takes no handle, so there is one current search for all callers. push_back
        // copies each name into a string before the next call.
        for (const char* n = fileFindFirst(c.pattern.c_str()); n; n = fileFindNext()) got.push_back(n);
        EXPECT_EQ(got, c.names) << c.pattern;
        // A finished search stays finished.
        EXPECT_EQ(fileFindNext(), nullptr) << c.pattern;
    }
    // A new search abandons the old one.
    ASSERT_NE(fileFindFirst((d / "*.w7l").c_str()), nullptr);
    // The first search still had two of its three names to give; the null after "gamma.txt" shows
    // they were dropped.
    EXPECT_STREQ(fileFindFirst((d / "g*").c_str()), "gamma.txt");
    EXPECT_EQ(fileFindNext(), nullptr);
}

} // namespace
