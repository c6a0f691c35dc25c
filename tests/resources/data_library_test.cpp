/*
 * Writes small library files into a work folder and reads them back through the resource
 * functions, checking bytes, sizes, return codes and the exact fatal messages. Valid libraries
 * come from the library writer; malformed ones are either a valid one with bytes changed or are
 * put together by hand with a matching CRC, to get past that check to the later ones. The library
 * opens on the first request and stays open, so a test that replaces the file must close it before
 * asking again. The last test needs no library and runs outside the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/platform.h"
#include "resources/resources.h"
#include "tests/support/fatal_catcher.h"
#include "tests/support/work_folder.h"
#include "tools/writer.h"

namespace {

// The messages are compared whole, so a change of wording, spacing or punctuation here must match
// the program's text.
const std::string kReinstall =
    "\n\nMake sure Pell Hobblefoot 2 has been installed correctly and retry. If the problem persists, please "
    "reinstall Pell Hobblefoot 2.";
// Must stay below kReinstall: both are built at start-up in the order they stand, and this one
// copies the other.
const std::string kCorrupt =
    "The library file 'Data.w7d' is incomplete, corrupt or of an unknown version." + kReinstall;

// Repeatable noise from a linear congruential generator, whose 32-bit overflow simply wraps. Bits
// 16 to 23 are used because the lowest bits of such a generator repeat after a few steps. The
// result hardly compresses, unlike the constant fills used elsewhere.
Bytes Pattern(size_t size, uint32_t seed) {
    Bytes b(size);
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245 + 12345;
        b[i] = static_cast<uint8_t>(seed >> 16);
    }
    return b;
}

// A library put together from a raw directory and data area, with a correct
// size and CRC, for damage the writer would never make.
Bytes AssembleLibrary(const Bytes& raw_directory, const Bytes& data, uint32_t dir_size_field) {
    Bytes packed = ZlibCompress(raw_directory);
    ByteWriter w;
    w.Append(kDataLibrarySignature, 8);
    w.U32(kDataLibraryVersion);
    // The header is 28 bytes: signature at 0, version at 8, whole file size at 12, CRC at 16,
    // packed directory size at 20 and unpacked size at 24.
    w.U32(static_cast<uint32_t>(28 + packed.size() + data.size()));
    // Holds the place of the CRC, which can be worked out only once the body is in place.
    w.U32(0);
    w.U32(static_cast<uint32_t>(packed.size()));
    // Taken from the caller as it is, so a test can state a size the directory does not have.
    w.U32(dir_size_field);
    w.Append(packed);
    w.Append(data);
    Bytes file = w.Take();
    // The CRC covers everything after the header and none of the header's own fields, so a wrong
    // directory size leaves it valid.
    uint32_t crc = Crc32(file.data() + 28, file.size() - 28);
    memcpy(file.data() + 16, &crc, 4);
    return file;
}

Bytes RawEntry(const char* name, uint32_t offset, uint32_t packed_size, uint32_t size) {
    // Zeroed first, so the name is padded with zeros and keeps its terminator even when strncpy
    // fills all it may.
    LibraryDirEntry e{};
    strncpy(e.name, name, sizeof e.name - 1);
    e.offset = offset;
    e.packed_size = packed_size;
    e.size = size;
    // The entry goes out as it lies in memory, 52 bytes, which is the unit of the directory sizes
    // in the tests below.
    const auto* p = reinterpret_cast<const uint8_t*>(&e);
    return Bytes(p, p + sizeof e);
}

// Gives each test a memory pool and a folder of its own. No library exists until a test writes
// one.
class DataLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { CreateMemoryPool(); }
    void TearDown() override {
        // The library is closed while the pool still exists, and before the work folder member is
        // destroyed.
        CloseDataLibrary();
        DestroyMemoryPool();
    }

    // Builds and writes a valid library and keeps its bytes in library_ for tests that damage
    // them. A failed ASSERT leaves only this helper, so the calling test runs on.
    void WriteLibrary(const std::vector<LibraryResource>& resources, const std::vector<LibraryAlias>& aliases = {}) {
        std::string error;
        ASSERT_TRUE(BuildDataLibrary(resources, aliases, &library_, &error)) << error;
        folder_.Write(kDataLibraryName, library_);
    }

    FatalCatcher catcher_;
    ScopedWorkFolder folder_{"data_library"};
    Bytes library_;
};

TEST_F(DataLibraryTest, ResourcesReadBackByteExactly) {
    std::vector<LibraryResource> resources = {
        {"Std.Palette", Pattern(1024, 1)},
        {"Empty", {}},
        {"Picture.Title", Bytes(70000, 7)},
        {"Menu.ColorLUT", Pattern(32768, 2)},
    };
    WriteLibrary(resources);
    for (const LibraryResource& r : resources) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(LibraryResourceSize(r.name.c_str()), r.data.size());
        // Four extra bytes are offered as capacity too, so a load that fills the whole buffer
        // instead of the resource's size shows up. They also give the empty resource a real
        // buffer.
        Bytes into(r.data.size() + 4, 0xEE);
        ASSERT_TRUE(LoadLibraryResource(r.name.c_str(), into.data(), static_cast<uint32_t>(into.size())));
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), into.begin()));
        EXPECT_EQ(into.back(), 0xEE) << "wrote past the resource";
        auto* block = static_cast<uint8_t*>(LoadLibraryResourceAlloc(r.name.c_str(), 10));
        // This holds for the empty resource as well: its block has no content but is not null.
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(std::equal(r.data.begin(), r.data.end(), block));
    }
    // Frees all the blocks of the loop at once by the tag 10 they were allocated with.
    memPoolFree(10);
}

TEST_F(DataLibraryTest, NamesIgnoreCaseAndTheFirstEqualEntryWins) {
    // All three names are equal when case is ignored. The first entry holds 1s and the second 2s,
    // so the bytes tell which one answered.
    WriteLibrary({{"Order.Colors", Bytes(66, 1)}, {"ORDER.COLORS", Bytes(66, 2)}}, {{"order.colors", "Order.Colors"}});
    uint8_t into[66] = {};
    ASSERT_TRUE(LoadLibraryResource("oRDER.cOLORS", into, sizeof into));
    EXPECT_EQ(into[0], 1);
    EXPECT_EQ(into[65], 1);
}

TEST_F(DataLibraryTest, CapacityMustHoldTheWholeResource) {
    WriteLibrary({{"Shield.Plasma", Pattern(16384, 3)}});
    Bytes into(16384, 0);
    EXPECT_TRUE(LoadLibraryResource("Shield.Plasma", into.data(), 16384));
    Bytes untouched(16384, 0x5A);
    // One byte too few returns false instead of ending the program, and nothing may be written
    // before the size is compared.
    EXPECT_FALSE(LoadLibraryResource("Shield.Plasma", untouched.data(), 16383));
    EXPECT_EQ(untouched, Bytes(16384, 0x5A));
}

TEST_F(DataLibraryTest, MissingLibraryAndUnknownNamesEndTheProgram) {
    EXPECT_EQ(FatalOf([] { LibraryResourceSize("Std.Palette"); }),
              "Could not find the library file 'Data.w7d'." + kReinstall);
    // No close is needed here: the failed open above must not be remembered, and the next request
    // has to find the new file.
    WriteLibrary({{"Std.Palette", Bytes(1024, 0)}});
    EXPECT_EQ(FatalOf([] { LoadLibraryResourceAlloc("Balls.Dump", 14); }), "Can't find library resource 'Balls.Dump'");
}

// Asking whether a name is there is never fatal for the name, whatever its
// case; a missing library still is.
TEST_F(DataLibraryTest, HasResourceAnswersWithoutTheFatalPath) {
    EXPECT_EQ(FatalOf([] { LibraryHasResource("Std.Palette"); }),
              "Could not find the library file 'Data.w7d'." + kReinstall);
    WriteLibrary({{"Picture.Credits.GERMAN", Bytes(12, 1)}});
    // The expectations run inside the lambda, and the outer "" proves that none of the three
    // questions, the null name included, ended the program.
    EXPECT_EQ(FatalOf([] {
                  EXPECT_TRUE(LibraryHasResource("picture.credits.german"));
                  EXPECT_FALSE(LibraryHasResource("Picture.Credits.DUTCH"));
                  EXPECT_FALSE(LibraryHasResource(nullptr));
              }),
              "");
}

// Every field the open checks, and every byte the CRC covers, fails the first
// request, whichever operation makes it.
TEST_F(DataLibraryTest, DamageFailsTheFirstRequest) {
    WriteLibrary({{"Menu.Palette", Pattern(1024, 4)}, {"Tiles.Order", Pattern(5000, 5)}});
    // Each case damages a fresh copy, so that no two damages add up.
    const Bytes good = library_;
    // The offsets follow the 28-byte header: 7 is the last signature byte, 9 the second version
    // byte, 12 the low byte of the file size, 19 the top byte of the CRC and 30 lies in the packed
    // directory. Adding or dropping a byte contradicts the stored file size.
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"last byte", [](Bytes& b) { b.back() ^= 1; }},
        {"a directory byte", [](Bytes& b) { b[30] ^= 0x40; }},
        {"a resource byte", [](Bytes& b) { b[b.size() / 2] ^= 0x80; }},
        {"signature", [](Bytes& b) { b[0] = 'Q'; }},
        {"signature tail", [](Bytes& b) { b[7] = 0xBF; }},
        {"version", [](Bytes& b) { b[9] = 2; }},
        {"size field", [](Bytes& b) { b[12] += 1; }},
        {"crc field", [](Bytes& b) { b[19] ^= 1; }},
        {"cut short", [](Bytes& b) { b.pop_back(); }},
        {"one byte more", [](Bytes& b) { b.push_back(0); }},
        {"shorter than the header", [](Bytes& b) { b.resize(20); }},
        {"empty", [](Bytes& b) { b.clear(); }},
    };
    const std::function<void()> requests[] = {
        [] { LibraryResourceSize("Menu.Palette"); },
        [] {
            uint8_t p[1024];
            LoadLibraryResource("Menu.Palette", p, sizeof p);
        },
        [] { LoadLibraryResourceAlloc("Tiles.Order", 13); },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bad = good;
        c.damage(bad);
        folder_.Write(kDataLibraryName, bad);
        // Without this the library opened for the case before could still answer, and the new file
        // would not be looked at.
        CloseDataLibrary();
        // The requests take turns: twelve cases over three kinds give each kind four damages.
        EXPECT_EQ(FatalOf(requests[n++ % 3]), kCorrupt);
    }
    memPoolFree(13);
}

// The directory sizes lie outside the CRC and the streams inside it can still be
// wrong; the reader's own checks catch both.
TEST_F(DataLibraryTest, DirectoryAndStreamsAreCheckedBeyondTheCrc) {
    Bytes data = ZlibCompress(Pattern(300, 6));
    // The offset counts from the start of the data area, not of the file, so 0 is the first
    // stream.
    Bytes dir = RawEntry("Good", 0, static_cast<uint32_t>(data.size()), 300);
    // One entry is 52 bytes, so 104 and 51 misstate the directory. Offset 0xFFFFFFF0 plus 40 wraps
    // to 24 in 32 bits and would seem to lie inside. Deflate expands at most about 1032 times, so
    // 10 bytes can't yield 0x7FFFFFFF. These fail as a corrupt library, while a bad stream is
    // noticed only when it is inflated and is reported by resource name.
    struct Case {
        const char* what;
        Bytes file;
        std::string message;
    } cases[] = {
        {"directory size doubled", AssembleLibrary(dir, data, 104), kCorrupt},
        {"directory size huge", AssembleLibrary(dir, data, 0xFFFFFFF0u), kCorrupt},
        {"directory size short", AssembleLibrary(dir, data, 51), kCorrupt},
        {"entry past the end", AssembleLibrary(RawEntry("Good", 1, static_cast<uint32_t>(data.size()), 300), data, 52),
         kCorrupt},
        {"entry offset wraps", AssembleLibrary(RawEntry("Good", 0xFFFFFFF0u, 40, 300), data, 52), kCorrupt},
        {"entry size beyond any stream", AssembleLibrary(RawEntry("Good", 0, 10, 0x7FFFFFFF), data, 52), kCorrupt},
        {"entry size larger than its stream inflates to",
         AssembleLibrary(RawEntry("Good", 0, static_cast<uint32_t>(data.size()), 301), data, 52),
         "The library resource 'Good' in 'Data.w7d' is damaged." + kReinstall},
        {"stream that does not inflate", AssembleLibrary(dir, Bytes(data.size(), 0x33), 52),
         "The library resource 'Good' in 'Data.w7d' is damaged." + kReinstall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder_.Write(kDataLibraryName, c.file);
        CloseDataLibrary();
        EXPECT_EQ(FatalOf([] {
                      // Larger than the 300 or 301 bytes stated for the stream cases, so a lack of
                      // room is not what fails them.
                      uint8_t into[400];
                      LoadLibraryResource("Good", into, sizeof into);
                  }),
                  c.message);
    }
}

TEST_F(DataLibraryTest, DirectoryRemainderIsIgnored) {
    Bytes data = ZlibCompress(Pattern(40, 8));
    Bytes dir = RawEntry("One", 0, static_cast<uint32_t>(data.size()), 40);
    // 52 + 30 = 82 bytes hold one whole entry; the 30 left over must not be read as a second.
    dir.resize(dir.size() + 30, 'x');
    folder_.Write(kDataLibraryName, AssembleLibrary(dir, data, static_cast<uint32_t>(dir.size())));
    EXPECT_EQ(LibraryResourceSize("One"), 40u);
}

TEST_F(DataLibraryTest, ReadZlibBlockCodes) {
    Bytes plain = Pattern(1000, 9);
    Bytes packed = ZlibCompress(plain);
    // 0x21 can't begin a zlib stream, whose first byte has 8 in its low four bits.
    Bytes garbage(64, 0x21);
    ByteWriter w;
    w.Append(packed);
    w.Append(garbage);
    folder_.Write("blocks.bin", w.Data());
    FileObject* f = f_fobj_create("blocks.bin");
    ASSERT_NE(f, nullptr);
    const uint32_t packed_size = static_cast<uint32_t>(packed.size());
    // The file is the packed stream plus 64 bytes, so reading 65 from packed_size goes one past
    // the end. A destination of 999 is filled completely before the error is returned, hence 999
    // produced.
    struct Case {
        const char* what;
        uint32_t at, destination, packed;
        int code;
        uint32_t produced;
    } cases[] = {
        {"whole stream", 0, 1000, packed_size, kReadOk, 1000},
        {"room to spare", 0, 1200, packed_size, kReadOk, 1000},
        {"destination too small", 0, 999, packed_size, kReadZlibError, 999},
        {"stream cut short", 0, 1000, packed_size - 5, kReadDataError, 0},
        {"not a stream", packed_size, 1000, 64, kReadDataError, 0},
        {"past the end of the file", packed_size, 1000, 65, kReadFailed, 0},
        {"absurd length", 0, 1000, 0xFFFFFFFFu, kReadFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes into(1200, 0);
        // An odd starting value, so that an expected 0 has to be written by the call.
        uint32_t produced = 12345;
        // Each case sets its own start, as the read before it may have moved the position.
        f_fobj_seek(f, c.at);
        EXPECT_EQ(ReadZlibBlock(f, into.data(), c.destination, c.packed, &produced), c.code);
        // After a data error the produced count is left open, so the 0 in those rows is not
        // checked.
        if (c.code != kReadDataError) {
            EXPECT_EQ(produced, c.produced);
        }
        if (c.code == kReadOk) {
            EXPECT_TRUE(std::equal(plain.begin(), plain.end(), into.begin()));
        }
    }
    f_fobj_destroy(f);
}

TEST_F(DataLibraryTest, FileSpanCrcLeavesThePositionAlone) {
    Bytes bytes = Pattern(40000, 10);
    folder_.Write("span.bin", bytes);
    FileObject* f = f_fobj_create("span.bin");
    ASSERT_NE(f, nullptr);
    // The span starts at the current position, so 100 shows that the CRC does not simply begin at
    // the file's start.
    f_fobj_seek(f, 100);
    EXPECT_EQ(FileSpanCrc(f, 0), 0u);
    EXPECT_EQ(fileTell(f), 100u);
    // One full 32 KB step and a 1-byte one.
    EXPECT_EQ(FileSpanCrc(f, 32769), Crc32(bytes.data() + 100, 32769));
    EXPECT_EQ(fileTell(f), 100u);
    f_fobj_destroy(f);
}

TEST(SetCwd, TheProgramFolderBecomesTheWorkingFolder) {
    auto before = std::filesystem::current_path();
    char exe[4096];
    size_t n = HostGetModuleFileName(exe, sizeof exe);
    ASSERT_GT(n, 0u);
    // Moves away first, so that the result can't be right just because the tests were started in
    // the program's folder.
    std::filesystem::current_path(::testing::TempDir());
    f_set_cwd();
    auto now = std::filesystem::current_path();
    // The old folder is put back before the comparison, so later tests run where they expect to,
    // whatever the outcome.
    std::filesystem::current_path(before);
    EXPECT_EQ(now, std::filesystem::path(exe).parent_path());
}

} // namespace
