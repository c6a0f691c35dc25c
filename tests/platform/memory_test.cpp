/*
 * Exercises a pool allocator and the numbered pools carved out of it, judging results by free byte
 * counts, block addresses and the text of the memory dump. Tests on the fixture start from a new
 * pool, and many end by comparing the free total with kFreshFree, which falls short if a block
 * leaked or failed to merge. Expected numbers follow from two rules: sizes round up to 8 bytes,
 * and a block carries a 16-byte header in front. Numbered pools take chunks of 131072 bytes and
 * hand them out piece by piece until memPoolFree. The last test covers system blocks and creates
 * no pool.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fatal_catcher.h"

namespace {

constexpr uint32_t kPoolSize = 1 << 20;
// Free bytes of an untouched pool: 1048576 - 48 = 1048528. memTotalSize already leaves out 16 of
// the 48.
constexpr uint32_t kFreshFree = kPoolSize - 48;

// SetUp builds a new pool for each test, so block addresses and byte counts don't depend on which
// tests ran before. catcher_ is a member, so it exists before SetUp and outlives TearDown.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override { CreateMemoryPoolSized(kPoolSize); }
    void TearDown() override { DestroyMemoryPool(); }
    FatalCatcher catcher_;
};

uint8_t* Alloc(uint32_t size) { return static_cast<uint8_t*>(f_memAlloc_1(size)); }

bool AllZero(const uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

// Kept at file level because the sink is a plain function without a context argument.
std::vector<std::string> captured;
void Capture(const char* line) { captured.emplace_back(line); }

// Returns a copy of the dump, so a later call, which clears captured, leaves earlier results
// intact. The sink is detached again before returning.
std::vector<std::string> DumpLines() {
    captured.clear();
    SetSpyLineSink(Capture);
    MemDump();
    SetSpyLineSink(nullptr);
    return captured;
}

int CountStarting(const std::vector<std::string>& lines, const std::string& prefix) {
    int count = 0;
    // rfind with position 0 can match at the start of the line alone, which makes it a prefix
    // test; its bool result adds 0 or 1.
    for (const auto& l : lines) count += l.rfind(prefix, 0) == 0;
    return count;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const auto& l : lines)
        if (l == line) return true;
    return false;
}

TEST(MemoryPoolLifetime, DefaultSizeAndRecreation) {
    FatalCatcher catcher;
    // The second round shows that a pool can be created again after it was destroyed.
    for (int round = 0; round < 2; ++round) {
        CreateMemoryPool();
        EXPECT_TRUE(memPoolExists());
        EXPECT_EQ(memTotalSize(), app_info.memory_pool_size - 16);
        EXPECT_EQ(memLargestFree(), app_info.memory_pool_size - 48);
        DestroyMemoryPool();
        EXPECT_FALSE(memPoolExists());
    }
}

TEST_F(MemoryTest, FreshPoolIsOneFreeBlock) {
    EXPECT_EQ(memTotalSize(), kPoolSize - 16);
    EXPECT_EQ(memTotalFree(), kFreshFree);
    EXPECT_EQ(memLargestFree(), kFreshFree);
}

TEST_F(MemoryTest, AllocationsAreZeroFilledAndPackedIn8ByteUnits) {
    uint8_t* a = Alloc(1);
    uint8_t* b = Alloc(1);
    EXPECT_EQ(a[0], 0);
    // One byte rounds up to 8, and the 16-byte header of the next block follows: 8 + 16 = 24.
    EXPECT_EQ(b - a, 24);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    EXPECT_EQ(memTotalFree(), kFreshFree - 2 * 24);

    // Reused memory comes back zeroed.
    uint8_t* c = Alloc(200);
    // Dirties the block first, so the zero check on d below can't pass just because the memory was
    // never written.
    std::memset(c, 0xAB, 200);
    memFree(c);
    uint8_t* d = Alloc(200);
    // Getting the same address back proves that the check looks at the dirtied bytes.
    EXPECT_EQ(d, c);
    EXPECT_TRUE(AllZero(d, 200));
}

TEST_F(MemoryTest, FreeingInAnyOrderRestoresOneBlock) {
    const uint32_t sizes[] = {1, 100, 4000, 17, 64};
    // The orders cover freeing beside used blocks, beside one free neighbour and between two. In
    // {1, 3, 0, 4, 2} the last block freed has free space on both sides and must join both.
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 3, 0, 4, 2}, {2, 0, 4, 1, 3}, {0, 2, 4, 1, 3}, {3, 1, 4, 2, 0},
    };
    for (const auto& order : orders) {
        uint8_t* blocks[5];
        for (int i = 0; i < 5; ++i) blocks[i] = Alloc(sizes[i]);
        for (int i : order) memFree(blocks[i]);
        // The largest block reaches this value just when all five have merged with the rest; one
        // missed merge would leave a header of 16 bytes in between.
        EXPECT_EQ(memLargestFree(), kFreshFree) << "order starting " << order[0] << order[1] << order[2];
        EXPECT_EQ(memTotalFree(), kFreshFree);
    }
    memFree(nullptr);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST_F(MemoryTest, SmallRemainderStaysInTheChosenBlock) {
    // A hole of 104 bytes between used blocks; the remainder left by the request
    // becomes a block of its own only when it exceeds 23 bytes.
    struct Case {
        uint32_t request;
        bool split;
    };
    // 80 is the first size that splits: 104 - 80 = 24 bytes are left over, enough for a 16-byte
    // header and 8 bytes of data. A request for 88 leaves 16, so the whole hole is handed out.
    const Case cases[] = {{104, false}, {97, false}, {96, false}, {88, false}, {80, true}, {72, true}};
    for (const Case& c : cases) {
        uint8_t* hole = Alloc(104);
        // Keeps the freed hole from merging with the large free block behind it.
        uint8_t* guard = Alloc(8);
        memFree(hole);
        uint32_t before = memTotalFree();
        uint8_t* p = Alloc(c.request);
        EXPECT_EQ(p, hole) << c.request;
        uint32_t rounded = (c.request + 7) & ~7u;
        // A split costs the rounded request plus the header of the new free block, so 80 lowers
        // the free total by 96. Without a split all 104 bytes go.
        uint32_t taken = c.split ? rounded + 16 : 104;
        EXPECT_EQ(before - memTotalFree(), taken) << c.request;
        memFree(p);
        memFree(guard);
        EXPECT_EQ(memTotalFree(), kFreshFree);
    }
}

TEST_F(MemoryTest, BestFitTakesSmallestHoleAndFirstOnTies) {
    // Holes of 64, 32, 48 and 32 bytes, each followed by a used guard.
    const uint32_t holes[] = {64, 32, 48, 32};
    uint8_t* hole[4];
    for (int i = 0; i < 4; ++i) {
        hole[i] = Alloc(holes[i]);
        Alloc(8);
    }
    for (uint8_t* h : hole) memFree(h);
    // 30 rounds to 32 and fits both 32-byte holes exactly; the one at the lower address wins.
    EXPECT_EQ(Alloc(30), hole[1]);
    // 40 goes to the 48-byte hole, whose 8 spare bytes are too few to split off.
    EXPECT_EQ(Alloc(40), hole[2]);
    EXPECT_EQ(Alloc(32), hole[3]);
    // The other holes are taken by now, so even one byte goes to the 64-byte hole rather than the
    // larger rest of the pool.
    EXPECT_EQ(Alloc(1), hole[0]);
}

TEST_F(MemoryTest, ExhaustionAndBadCallsAreFatal) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // The cases share one pool, so a block allocated before a call fails may stay in use for the
    // next case. The wrapping case matters because 0xFFFFFFFF + 7 overflows 32 bits to 6, which
    // would round down to a request for 0 bytes.
    const Case cases[] = {
        {"bigger than the pool", [] { Alloc(kPoolSize); }, "memAlloc() Oblivia Error: Out of memory"},
        {"just over the largest free", [] { Alloc(kFreshFree + 1); }, "memAlloc() Oblivia Error: Out of memory"},
        {"size wrapping when rounded", [] { memAlloc(5, 0xFFFFFFFF); }, "memAlloc() Oblivia Error: Out of memory"},
        {"realloc past the pool", [] { memReAlloc(Alloc(8), kPoolSize); }, "Oblivia Error: Out of memory"},
        {"realloc of null", [] { memReAlloc(nullptr, 8); }, "memReAlloc() can't resize NULL memory block"},
        {"numbered pool out of range", [] { memPoolAlloc(16, 8); },
         "memPoolAlloc() Oblivia Error: memory pool 16 does not exist"},
        {"numbered pool chunk past the pool", [] { memPoolAlloc(2, kPoolSize); },
         "memAlloc() Oblivia Error: Out of memory"},
    };
    for (const Case& c : cases) EXPECT_EQ(CatchFatal(c.call), c.message) << c.name;
    // The exact largest free block still fits.
    EXPECT_NE(Alloc(memLargestFree()), nullptr);
}

TEST_F(MemoryTest, ReAllocKeepsContentsAndZeroesGrowth) {
    struct Case {
        uint32_t old_size, new_size;
        bool hole_below; // a free block right below, so the block can move down over itself
    };
    const Case cases[] = {
        {100, 40, false}, {100, 300, false}, {64, 100, true}, {300, 200, true}, {24, 24, false}, {1, 5000, true},
    };
    for (const Case& c : cases) {
        uint8_t* below = c.hole_below ? Alloc(64) : nullptr;
        uint8_t* p = Alloc(c.old_size);
        // Blocks growth into the free space behind p, so a larger size needs room elsewhere or
        // below.
        uint8_t* guard = Alloc(8);
        // Neighbouring bytes differ, so a copy in the wrong order shows up. For 300 to 200 bytes
        // the block moves down by 64 + 16 = 80, and source and target overlap.
        for (uint32_t i = 0; i < c.old_size; ++i) p[i] = static_cast<uint8_t>(i * 7 + 1);
        // Without a hole this frees null, which leaves the pool unchanged.
        memFree(below);
        uint8_t* q = static_cast<uint8_t*>(memReAlloc(p, c.new_size));
        if (c.new_size == c.old_size) {
            EXPECT_EQ(q, p);
        }
        // The space from the hole to the end of p is 64 + 16 + old_size. With 64 that is 144, so
        // 100 fits and the block must land at below; with 1 it is 81, too little for 5000.
        if (c.hole_below && c.new_size <= 64 + 16 + c.old_size) {
            EXPECT_EQ(q, below) << c.old_size;
        }
        uint32_t kept = std::min(c.old_size, c.new_size);
        for (uint32_t i = 0; i < kept; ++i) ASSERT_EQ(q[i], static_cast<uint8_t>(i * 7 + 1)) << c.old_size << " " << i;
        if (c.new_size > c.old_size) {
            EXPECT_TRUE(AllZero(q + c.old_size, c.new_size - c.old_size));
        }
        memFree(q);
        memFree(guard);
        EXPECT_EQ(memTotalFree(), kFreshFree) << c.old_size << " -> " << c.new_size;
    }
}

TEST_F(MemoryTest, ResizeShrinksInPlaceAndAbsorbsFreeSpaceBehind) {
    uint8_t* p = Alloc(1000);
    uint8_t* q = Alloc(1000);
    memFree(q);
    // The 1000-byte free block behind p and the shrunk tail become one block.
    EXPECT_EQ(memResize(p, 100, 100), 100u);
    EXPECT_EQ(memTotalFree(), kFreshFree - 104 - 16);
    EXPECT_EQ(memLargestFree(), kFreshFree - 104 - 16);
    EXPECT_EQ(memResize(p, 100, 100), 100u);
    // Growing is not done in place.
    EXPECT_EQ(memResize(p, 500, 500), 100u);
    memFree(p);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST_F(MemoryTest, NumberedPoolBumpsWithinAChunk) {
    uint8_t* a = static_cast<uint8_t*>(memPoolAlloc(5, 10));
    uint8_t* b = static_cast<uint8_t*>(memPoolAlloc(5, 10));
    // Pieces within a chunk are rounded to 8 but have no header of their own: 10 becomes 16.
    EXPECT_EQ(b - a, 16);
    // The first small request takes a whole chunk and its header from the pool; the second costs
    // nothing more.
    EXPECT_EQ(memTotalFree(), kFreshFree - 131072 - 16);
    EXPECT_TRUE(AllZero(a, 131072));
    memPoolFree(5);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST_F(MemoryTest, FullChunkLeavesTheListAtOnce) {
    uint8_t* a = static_cast<uint8_t*>(memPoolAlloc(0, 131072));
    uint8_t* b = static_cast<uint8_t*>(memPoolAlloc(0, 8));
    // The second allocation starts a new chunk right behind the first one.
    EXPECT_EQ(b, a + 131072 + 16);
    // Counts just the second chunk, because the first was full and had already left the list.
    EXPECT_EQ(memPoolTrim(0), 1);
    memPoolFree(0);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST_F(MemoryTest, ReserveGivesTheSameSpaceUntilCommitted) {
    uint8_t* r1 = static_cast<uint8_t*>(memPoolReserve(3, 100));
    uint8_t* r2 = static_cast<uint8_t*>(memPoolReserve(3, 100));
    EXPECT_EQ(r1, r2);
    memPoolCommit(3, 50);
    // Reserving doesn't advance the position, committing does, by the rounded size: 50 becomes 56.
    EXPECT_EQ(memPoolAlloc(3, 8), r1 + 56);
    EXPECT_EQ(memPoolReserve(3, 8), r1 + 64);

    // Committing all but a few bytes drops the chunk from the list.
    memPoolReserve(3, 8);
    // After 64 used bytes this leaves 24 in the chunk, so the trim below finds nothing to do.
    memPoolCommit(3, 131072 - 64 - 24);
    EXPECT_EQ(memPoolTrim(3), 0);
    memPoolFree(3);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST_F(MemoryTest, TrimGivesBackTheUnusedTailsButKeepsChunks) {
    memPoolAlloc(1, 1000);
    memPoolAlloc(1, 131000); // does not fit the first chunk's rest
    uint32_t before = memTotalFree();
    EXPECT_EQ(memPoolTrim(1), 2);
    // The first tail lies between two chunks and pays 16 bytes for its own header; the second
    // joins the free rest and pays nothing. That gives 130072 + 72 - 16 = 130128.
    EXPECT_EQ(memTotalFree() - before, (131072 - 1000) + (131072 - 131000) - 16);
    // After the trim the pool starts over with a new chunk.
    memPoolAlloc(1, 8);
    EXPECT_EQ(memPoolTrim(1), 1);
    memPoolFree(1);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST_F(MemoryTest, PoolFreeReleasesEveryChunkOfItsPoolOnly) {
    uint8_t* plain = Alloc(300);
    memPoolAlloc(2, 131072); // dropped from the list at once, still freed by its tag
    memPoolAlloc(4, 10);
    memPoolAlloc(2, 100);
    uint8_t* plain2 = Alloc(40);
    // The open chunk of pool 2 has 104 bytes used and 130968 left, so this needs a third chunk.
    memPoolAlloc(2, 131000);
    memPoolAlloc(4, 131072);
    uint32_t pool4 = 2 * (131072 + 16);
    uint32_t plains = 304 + 16 + 40 + 16;

    // Pool 2's three chunks become three holes between used blocks; each keeps its header.
    memPoolFree(2);
    EXPECT_EQ(memTotalFree(), kFreshFree - pool4 - plains - 3 * 16);
    // Five chunks were cut in all, so the largest block is still the untouched rest behind them,
    // not one of the new holes.
    EXPECT_EQ(memLargestFree(), kFreshFree - 131072 * 5 - 5 * 16 - plains);
    // Now only the hole between the two plain blocks is apart from the rest.
    memPoolFree(4);
    EXPECT_EQ(memTotalFree(), kFreshFree - plains - 16);
    memFree(plain);
    memFree(plain2);
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST(MemoryPoolChunks, ThirtyThirdChunkIsFatal) {
    FatalCatcher catcher;
    // 32 chunks with headers take 4194816 of the 5242880 bytes, so a 33rd would still fit and the
    // failure comes from the chunk limit, not from lack of memory.
    CreateMemoryPoolSized(5 << 20);
    // Each allocation leaves 72 bytes in its chunk, too few for the next one.
    for (int i = 0; i < 32; ++i) ASSERT_NE(memPoolAlloc(7, 131000), nullptr);
    EXPECT_EQ(CatchFatal([] { memPoolAlloc(7, 131000); }), "memPool() Oblivia Error: too many blocks in pool 7");
    memPoolFree(7);
    EXPECT_EQ(memTotalFree(), (5u << 20) - 48);
    DestroyMemoryPool();
}

TEST_F(MemoryTest, DumpListsPoolsAndBlocks) {
    memPoolAlloc(3, 100);
    Alloc(10);
    auto lines = DumpLines();
    EXPECT_EQ(lines.front(), "MEM: Pools dump");
    EXPECT_EQ(CountStarting(lines, "MEM: -- Pool "), 1);
    EXPECT_TRUE(Contains(lines, "MEM: -- Pool  3 ----  1 Blocks ------------"));
    EXPECT_EQ(CountStarting(lines, "MEM: Block  0 @ "), 1);
    EXPECT_TRUE(Contains(lines, "MEM: Memory Linked-List Dump"));
    // The chunk, the plain block, the free rest and the end block.
    int list_lines = 0;
    for (const auto& l : lines) list_lines += l.find(" Flags ") != std::string::npos;
    EXPECT_EQ(list_lines, 4);
    EXPECT_FALSE(Contains(lines, "MEM: Block corrupted, stopping memory dump"));
    memPoolFree(3);
}

TEST_F(MemoryTest, DumpStopsAtACorruptBlock) {
    // Header words: next, previous, size, tag.
    struct Case {
        int word;
        uint32_t value;
    };
    const Case cases[] = {{0, 4}, {1, 8}, {2, kPoolSize}, {0, 0}};
    for (const Case& c : cases) {
        uint8_t* a = Alloc(16);
        uint8_t* b = Alloc(16);
        // The header is four 32-bit words directly in front of the data.
        uint32_t* header = reinterpret_cast<uint32_t*>(b - 16);
        uint32_t saved = header[c.word];
        // Links are offsets from the pool start; make next odd, or previous/next point at the wrong block.
        header[c.word] = c.word == 0 && c.value == 4 ? saved + 4 : c.value;
        auto lines = DumpLines();
        // Must come before the frees below, which need intact links and size.
        header[c.word] = saved;
        EXPECT_EQ(lines.back(), "MEM: Block corrupted, stopping memory dump") << c.word << " " << c.value;
        memFree(b);
        memFree(a);
    }
    EXPECT_EQ(DumpLines().back().rfind("MEM: Block ", 0), 0u);
}

TEST_F(MemoryTest, ThreadsShareThePool) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            std::vector<uint8_t*> held;
            for (int i = 0; i < 2000; ++i) {
                // Sizes run from 8 to 507. Each thread holds nine blocks at most, so four threads
                // stay far below the pool size.
                uint8_t* p = Alloc(static_cast<uint32_t>(8 + (i * 37 + t) % 500));
                // Marks the block with its thread; if two threads were given the same memory, the
                // check before the free could find another number.
                p[0] = static_cast<uint8_t>(t);
                held.push_back(p);
                if (held.size() > 8) {
                    EXPECT_EQ(held.front()[0], t);
                    memFree(held.front());
                    held.erase(held.begin());
                }
                if (i % 500 == 0) held.back() = static_cast<uint8_t*>(memReAlloc(held.back(), 900));
            }
            for (uint8_t* p : held) memFree(p);
        });
    for (auto& th : threads) th.join();
    // Valid just after the joins, when no thread holds a block any more.
    EXPECT_EQ(memTotalFree(), kFreshFree);
}

TEST(SystemBlocks, ZeroFilledAndResizedWithZeroedGrowth) {
    FatalCatcher catcher;
    auto* a = static_cast<uint8_t*>(f_malloc(1000));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(AllZero(a, 1000));
    std::memset(a, 0x5A, 1000);
    a = static_cast<uint8_t*>(ResizeSystemBlock(a, 100));
    // The 900 bytes cut off by the shrink held 0x5A, so growth must clear them even if the same
    // memory is reused.
    a = static_cast<uint8_t*>(ResizeSystemBlock(a, 5000));
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a[i], 0x5A);
    EXPECT_TRUE(AllZero(a + 100, 4900));
    f_free(a);

    // Resizing null acts as a fresh, zeroed allocation.
    auto* b = static_cast<uint8_t*>(ResizeSystemBlock(nullptr, 64));
    EXPECT_TRUE(AllZero(b, 64));
    f_free(b);
    f_free(nullptr);
    f_free(f_malloc(0));
}

} // namespace
