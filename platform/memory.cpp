// Memory: system blocks from the C heap, the one memory pool (a best-fit list
// of blocks with 16-byte headers) and the sixteen numbered pools carved from it.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/host.h"
#include "platform/dialogs.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/platform_dialogs.h"
#include "platform/startup.h"

namespace {

// --- System blocks ---------------------------------------------------------------

// Every system block carries its size in front so that a resize can zero the
// bytes it adds, as the zero-initialising heap calls do.
struct SystemBlockHeader {
    uint32_t size;
    uint32_t magic;
    uint64_t unused;
};
static_assert(sizeof(SystemBlockHeader) == 16);
constexpr uint32_t kSystemBlockMagic = 0x4B4C4253; // "SBLK"

uint32_t Low32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void* AllocateSystemBlock(uint32_t size) {
    auto* header =
        static_cast<SystemBlockHeader*>(std::calloc(1, size_t{size} + sizeof(SystemBlockHeader)));
    if (!header) return nullptr;
    header->size = size;
    header->magic = kSystemBlockMagic;
    return header + 1;
}

// Null for a pointer that did not come from f_malloc or ResizeSystemBlock.
SystemBlockHeader* SystemHeaderOf(void* block) {
    auto* header = static_cast<SystemBlockHeader*>(block) - 1;
    return header->magic == kSystemBlockMagic ? header : nullptr;
}

// --- The memory pool ---------------------------------------------------------------

// Links are offsets from the pool start so that the header stays 16 bytes on
// every machine.
constexpr uint32_t kNoBlock = 0xFFFFFFFF;
constexpr uint32_t kHeaderSize = 16;
constexpr uint8_t kTagFree = 0;
constexpr uint8_t kTagDefault = 1;
constexpr uint8_t kTagEnd = 127;
constexpr uint8_t kTagPoolChunk = 0x80;
// A remainder must hold a header and at least one 8-byte unit to become a block.
constexpr uint32_t kSplitAbove = 23;

struct MemBlock {
    uint32_t next;     // kNoBlock only for the end block
    uint32_t previous; // kNoBlock for the first block
    uint32_t size;     // used: the size asked for; free: the whole capacity
    uint8_t tag;
    uint8_t unused[3];
};
static_assert(sizeof(MemBlock) == 16);

struct PoolState {
    void* base = nullptr;
    uint8_t* start = nullptr;
    uint32_t end_block = 0; // offset of the end block's header
    uint32_t end = 0;       // offset of the bound the dump checks against
    uint32_t net_size = 0;
};

// Recursive so that the numbered pools can free chunks while walking the list.
std::recursive_mutex pool_mutex;
PoolState pool;
std::atomic<bool> dump_running{false};

// --- Numbered pools -----------------------------------------------------------------

constexpr int kPoolCount = 16;
constexpr int kMaxChunks = 32;
constexpr uint32_t kChunkGranule = 131072;
// A chunk with less room than this left is dropped from its pool's list.
constexpr int32_t kChunkKeepMinimum = 32;

struct MemPool {
    int32_t chunk_count;
    int32_t free_bytes[kMaxChunks];
    int32_t chunk_size[kMaxChunks];
    uint8_t* chunk_address[kMaxChunks];
};

MemPool pools[kPoolCount];
int32_t last_chunk = 0;
int32_t last_offset = 0;
int32_t last_reserve[kPoolCount];

MemBlock& Block(uint32_t offset) { return *reinterpret_cast<MemBlock*>(pool.start + offset); }
uint8_t* Payload(uint32_t offset) { return pool.start + offset + kHeaderSize; }
// Real addresses for the dump; a link read from a broken list is only printed, never followed.
uint32_t Address(uint32_t offset) {
    return offset == kNoBlock ? 0 : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pool.start) + offset);
}

// Sizes are placed in 8-byte units; 64 bits so that a size near 4 GB cannot wrap to 0.
uint64_t RoundUp8(uint32_t size) { return (uint64_t{size} + 7) & ~uint64_t{7}; }

// The header offset of a payload handed out by the pool, or kNoBlock when the
// pointer is not one (then nothing may be written through it).
uint32_t HeaderOf(const void* payload) {
    if (!pool.start) return kNoBlock;
    uintptr_t p = reinterpret_cast<uintptr_t>(payload);
    uintptr_t first = reinterpret_cast<uintptr_t>(pool.start) + kHeaderSize;
    uintptr_t last = reinterpret_cast<uintptr_t>(pool.start) + pool.end_block;
    if (p < first || p > last || (p - first) % 8 != 0) return kNoBlock;
    return static_cast<uint32_t>(p - first);
}

// Smallest free block that holds rounded bytes; on equal sizes the first wins.
uint32_t BestFit(uint64_t rounded) {
    uint32_t best = kNoBlock;
    for (uint32_t at = 0; at != kNoBlock; at = Block(at).next) {
        const MemBlock& b = Block(at);
        if (b.tag == kTagFree && b.size >= rounded && (best == kNoBlock || b.size < Block(best).size))
            best = at;
    }
    return best;
}

// Cuts the room behind the first rounded payload bytes of a block into a free
// block of its own, when it is big enough for one, up to the header limit.
void SplitBefore(uint32_t at, uint64_t rounded, uint32_t limit) {
    uint32_t cut = at + kHeaderSize + static_cast<uint32_t>(rounded);
    if (limit - cut <= kSplitAbove) return;
    MemBlock& rest = Block(cut);
    rest.next = limit;
    rest.previous = at;
    rest.size = limit - cut - kHeaderSize;
    rest.tag = kTagFree;
    std::memset(rest.unused, 0, sizeof rest.unused);
    Block(limit).previous = cut;
    Block(at).next = cut;
}

// Returns the block to the free list, merging with free neighbours; gives the
// header of the merged block.
uint32_t FreeBlock(uint32_t at) {
    MemBlock* b = &Block(at);
    b->tag = kTagFree;
    b->size = b->next - at - kHeaderSize;
    if (b->previous != kNoBlock && Block(b->previous).tag == kTagFree) {
        uint32_t prev = b->previous;
        Block(prev).next = b->next;
        Block(b->next).previous = prev;
        Block(prev).size = b->next - prev - kHeaderSize;
        at = prev;
        b = &Block(at);
    }
    // The end block is never free, so the merge stops there.
    uint32_t next = b->next;
    if (Block(next).tag == kTagFree && Block(next).next != kNoBlock) {
        b->next = Block(next).next;
        Block(b->next).previous = at;
        b->size = b->next - at - kHeaderSize;
    }
    return at;
}

void LayOutPool(void* base, uint32_t size) {
    pool.base = base;
    pool.start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t{15});
    pool.end_block = size - 2 * kHeaderSize;
    pool.end = size - kHeaderSize;
    pool.net_size = size - kHeaderSize;

    MemBlock& first = Block(0);
    first = MemBlock{pool.end_block, kNoBlock, pool.end_block - kHeaderSize, kTagFree, {}};
    Block(pool.end_block) = MemBlock{kNoBlock, 0, 0, kTagEnd, {}};

    std::memset(pools, 0, sizeof pools);
    std::memset(last_reserve, 0, sizeof last_reserve);
    last_chunk = 0;
    last_offset = 0;
}

// --- Numbered pool helpers ---------------------------------------------------------------

bool ValidPool(int n, const char* who) {
    if (n >= 0 && n < kPoolCount) return true;
    f_log_msg_and_exit("%s Oblivia Error: memory pool %d does not exist", who, n);
    return false;
}

void DropChunk(MemPool& p, int index) {
    for (int i = index; i + 1 < p.chunk_count; ++i) {
        p.free_bytes[i] = p.free_bytes[i + 1];
        p.chunk_size[i] = p.chunk_size[i + 1];
        p.chunk_address[i] = p.chunk_address[i + 1];
    }
    --p.chunk_count;
}

void* memPoolFindSpace(int n, uint32_t size) {
    MemPool& p = pools[n];
    uint64_t rounded = RoundUp8(size);
    for (int i = 0; i < p.chunk_count; ++i) {
        if (p.free_bytes[i] >= 0 && static_cast<uint64_t>(p.free_bytes[i]) >= rounded) {
            int32_t used = p.chunk_size[i] - p.free_bytes[i];
            p.free_bytes[i] -= static_cast<int32_t>(rounded);
            last_chunk = i;
            last_offset = used;
            return p.chunk_address[i] + used;
        }
    }
    if (p.chunk_count >= kMaxChunks) {
        f_log_msg_and_exit("memPool() Oblivia Error: too many blocks in pool %d", n);
        return nullptr;
    }
    uint64_t chunk = (rounded + kChunkGranule - 1) / kChunkGranule * kChunkGranule;
    if (chunk > memTotalSize() || chunk > INT32_MAX) {
        f_log_msg_and_exit("memAlloc() Oblivia Error: Out of memory");
        return nullptr;
    }
    auto* address = static_cast<uint8_t*>(memAlloc(static_cast<uint8_t>(kTagPoolChunk + n),
                                                   static_cast<uint32_t>(chunk)));
    if (!address) return nullptr;
    int i = p.chunk_count++;
    p.chunk_size[i] = static_cast<int32_t>(chunk);
    p.free_bytes[i] = static_cast<int32_t>(chunk - rounded);
    p.chunk_address[i] = address;
    last_chunk = i;
    last_offset = 0;
    return address;
}

} // namespace

// --- System blocks ---------------------------------------------------------------------

void* f_malloc(uint32_t size) {
    if (void* block = AllocateSystemBlock(size)) return block;

    uint32_t kilobytes = size / 1024 + (size % 1024 != 0);
    f_log_msg("WIN: Could not allocate %u KB memory block, negotiating with user", kilobytes);
    // The dialog's Retry tries the allocation again until it succeeds or the user cancels.
    OutOfMemoryRequest request = {size, AllocateSystemBlock};
    void* block = reinterpret_cast<void*>(RunModalDialogParam(143, f_DialogFunc, reinterpret_cast<intptr_t>(&request)));
    if (block) {
        f_log_msg("WIN: Memory block succesfully allocated");
        return block;
    }
    f_log_msg("WIN: Oblivia Error: Out of memory, user canceled memory request");
    f_do_exit();
    return nullptr;
}

void* ResizeSystemBlock(void* block, uint32_t size) {
    if (!block) {
        void* fresh = AllocateSystemBlock(size);
        if (!fresh)
            f_log_msg_and_exit("Could not resize memory block %08X to %u Kb (%u bytes)\nError code %d", 0u,
                               (size + 512) / 1024, size, errno);
        return fresh;
    }
    SystemBlockHeader* header = SystemHeaderOf(block);
    if (!header) {
        f_log_msg_and_exit("Could not resize memory block %08X: not a system block", Low32(block));
        return nullptr;
    }
    uint32_t old_size = header->size;
    auto* moved =
        static_cast<SystemBlockHeader*>(std::realloc(header, size_t{size} + sizeof(SystemBlockHeader)));
    if (!moved) {
        f_log_msg_and_exit("Could not resize memory block %08X to %u Kb (%u bytes)\nError code %d", Low32(block),
                           (size + 512) / 1024, size, errno);
        return nullptr;
    }
    moved->size = size;
    if (size > old_size) std::memset(reinterpret_cast<uint8_t*>(moved + 1) + old_size, 0, size - old_size);
    return moved + 1;
}

void f_free(void* block) {
    if (!block) return;
    SystemBlockHeader* header = SystemHeaderOf(block);
    if (!header) {
        f_log_msg("WIN: Oblivia Error: %08X is not a system block, not freed", Low32(block));
        return;
    }
    header->magic = 0;
    std::free(header);
}

// --- The memory pool -------------------------------------------------------------------

void CreateMemoryPool() { CreateMemoryPoolSized(app_info.memory_pool_size); }

void CreateMemoryPoolSized(uint32_t size) {
    std::unique_lock lock(pool_mutex);
    if (pool.start) return;
    // Headers and the end block sit on 16-byte steps; the pool must hold both
    // headers and a little room.
    uint32_t usable = size & ~uint32_t{15};
    void* base = usable >= 4 * kHeaderSize ? f_malloc(usable) : nullptr;
    if (!base) {
        lock.unlock();
        f_log_msg_and_exit("Cannot allocate %u.%u MB memory pool", size >> 20, (size / 104858) % 10);
        return;
    }
    LayOutPool(base, usable);
}

void DestroyMemoryPool() {
    std::lock_guard lock(pool_mutex);
    if (!pool.start) return;
    f_free(pool.base);
    pool = PoolState{};
    std::memset(pools, 0, sizeof pools);
}

bool memPoolExists() {
    std::lock_guard lock(pool_mutex);
    return pool.start != nullptr;
}

void* memAlloc(uint8_t tag, uint32_t size) {
    // Tag 0 marks a free block; a used block carrying it would be handed out twice.
    if (tag == kTagFree) tag = kTagDefault;
    std::unique_lock lock(pool_mutex);
    uint64_t rounded = RoundUp8(size);
    uint32_t at = pool.start ? BestFit(rounded) : kNoBlock;
    if (at == kNoBlock) {
        lock.unlock();
        f_log_msg_and_exit("memAlloc() Oblivia Error: Out of memory");
        return nullptr;
    }
    MemBlock& b = Block(at);
    b.size = size;
    b.tag = tag;
    std::memset(Payload(at), 0, size);
    SplitBefore(at, rounded, b.next);
    return Payload(at);
}

void* f_memAlloc_1(uint32_t size) { return memAlloc(kTagDefault, size); }

void memFree(void* payload) {
    if (!payload) return;
    std::unique_lock lock(pool_mutex);
    uint32_t at = HeaderOf(payload);
    if (at == kNoBlock) {
        lock.unlock();
        f_log_msg("MEM: Oblivia Error: %08X is not a memory pool block, not freed", Low32(payload));
        return;
    }
    FreeBlock(at);
}

void* memReAlloc(void* payload, uint32_t new_size) {
    if (!payload) {
        f_log_msg_and_exit("memReAlloc() can't resize NULL memory block");
        return nullptr;
    }
    std::unique_lock lock(pool_mutex);
    uint32_t old_at = HeaderOf(payload);
    if (old_at == kNoBlock) {
        lock.unlock();
        f_log_msg_and_exit("memReAlloc() Oblivia Error: %08X is not a memory pool block", Low32(payload));
        return nullptr;
    }
    uint32_t old_size = Block(old_at).size;
    if (new_size == old_size) return payload;

    FreeBlock(old_at);
    uint64_t rounded = RoundUp8(new_size);
    uint32_t at = BestFit(rounded);
    if (at == kNoBlock) {
        lock.unlock();
        f_log_msg_and_exit("Oblivia Error: Out of memory");
        return nullptr;
    }
    // The contents go first: the new block may start below the old payload, and
    // the headers written next may lie inside it.
    uint8_t* moved = Payload(at);
    uint32_t kept = old_size < new_size ? old_size : new_size;
    if (moved != payload) std::memmove(moved, payload, kept);
    if (new_size > old_size) std::memset(moved + old_size, 0, new_size - old_size);

    MemBlock& b = Block(at);
    b.size = new_size;
    b.tag = kTagDefault;
    SplitBefore(at, rounded, b.next);
    return moved;
}

uint32_t memResize(void* payload, uint32_t new_size, uint32_t /*minimum*/) {
    std::unique_lock lock(pool_mutex);
    uint32_t at = HeaderOf(payload);
    if (at == kNoBlock) {
        lock.unlock();
        f_log_msg_and_exit("memResize() Oblivia Error: %08X is not a memory pool block", Low32(payload));
        return 0;
    }
    MemBlock& b = Block(at);
    // Only shrinking is done in place; a larger size leaves the block as it is.
    if (new_size >= b.size) return b.size;

    uint32_t used = b.next;
    while (Block(used).tag == kTagFree) used = Block(used).next;
    b.size = new_size;
    SplitBefore(at, RoundUp8(new_size), used);
    return new_size;
}

uint32_t memTotalSize() {
    std::lock_guard lock(pool_mutex);
    return pool.net_size;
}

uint32_t memTotalFree() {
    std::lock_guard lock(pool_mutex);
    if (!pool.start) return 0;
    uint32_t total = 0;
    for (uint32_t at = 0; at != kNoBlock; at = Block(at).next)
        if (Block(at).tag == kTagFree) total += Block(at).size;
    return total;
}

uint32_t memLargestFree() {
    std::lock_guard lock(pool_mutex);
    if (!pool.start) return 0;
    uint32_t largest = 0;
    for (uint32_t at = 0; at != kNoBlock; at = Block(at).next)
        if (Block(at).tag == kTagFree && Block(at).size > largest) largest = Block(at).size;
    return largest;
}

void MemDump() {
    if (dump_running.exchange(true)) return;
    {
        std::lock_guard lock(pool_mutex);
        if (pool.start) {
            f_log_msg("MEM: Pools dump");
            f_log_msg("%s", "");
            for (int n = 0; n < kPoolCount; ++n) {
                const MemPool& p = pools[n];
                if (p.chunk_count == 0) continue;
                f_log_msg("MEM: -- Pool %2u ---- %2u Blocks ------------", static_cast<unsigned>(n),
                          static_cast<unsigned>(p.chunk_count));
                for (int i = 0; i < p.chunk_count; ++i)
                    f_log_msg("MEM: Block %2u @ %08Xh, Size %6u, Free space %6u", static_cast<unsigned>(i),
                              Low32(p.chunk_address[i]), static_cast<unsigned>(p.chunk_size[i]),
                              static_cast<unsigned>(p.free_bytes[i]));
                f_log_msg("%s", "");
            }

            f_log_msg("MEM: Memory Linked-List Dump");
            f_log_msg("%s", "");
            // Every link is checked before it is followed, so a broken list
            // never leads the walk outside the pool.
            uint32_t before = kNoBlock;
            uint32_t at = 0;
            while (true) {
                const MemBlock& b = Block(at);
                f_log_msg("MEM: Block %08X Size %8u Flags %02X Previous %08X Next %08X", Address(at), b.size,
                          b.tag, Address(b.previous), Address(b.next));
                uint64_t payload_end = uint64_t{at} + kHeaderSize + b.size;
                bool broken = b.previous != before || payload_end > pool.end;
                if (!broken && b.next != kNoBlock)
                    broken = b.next % 8 != 0 || b.next < payload_end || b.next > pool.end_block;
                if (broken) {
                    f_log_msg("MEM: Block corrupted, stopping memory dump");
                    break;
                }
                if (b.next == kNoBlock) break;
                before = at;
                at = b.next;
            }
        }
    }
    dump_running = false;
}

// --- Numbered pools --------------------------------------------------------------------------

void* memPoolAlloc(int n, uint32_t size) {
    if (!ValidPool(n, "memPoolAlloc()")) return nullptr;
    void* space = memPoolFindSpace(n, size);
    if (space && pools[n].free_bytes[last_chunk] < kChunkKeepMinimum) DropChunk(pools[n], last_chunk);
    return space;
}

void* memPoolReserve(int n, uint32_t size) {
    if (!ValidPool(n, "memPoolReserve()")) return nullptr;
    void* space = memPoolFindSpace(n, size);
    if (!space) return nullptr;
    MemPool& p = pools[n];
    last_reserve[n] = last_chunk;
    p.free_bytes[last_chunk] = p.chunk_size[last_chunk] - last_offset;
    return space;
}

void memPoolCommit(int n, uint32_t used) {
    if (!ValidPool(n, "memPoolCommit()")) return;
    MemPool& p = pools[n];
    int k = last_reserve[n];
    // A reservation is only good until the pool's next operation.
    if (k < 0 || k >= p.chunk_count) return;
    uint64_t rounded = RoundUp8(used);
    if (rounded > static_cast<uint64_t>(p.free_bytes[k] < 0 ? 0 : p.free_bytes[k])) {
        f_log_msg_and_exit("memPoolCommit() Oblivia Error: %u bytes are more than pool %d has reserved", used, n);
        return;
    }
    p.free_bytes[k] -= static_cast<int32_t>(rounded);
    if (p.free_bytes[k] < kChunkKeepMinimum) DropChunk(p, k);
}

int32_t memPoolTrim(int n) {
    if (!ValidPool(n, "memPoolTrim()")) return 0;
    MemPool& p = pools[n];
    int32_t former = p.chunk_count;
    for (int i = 0; i < p.chunk_count; ++i) {
        uint32_t used = static_cast<uint32_t>(p.chunk_size[i] - p.free_bytes[i]);
        memResize(p.chunk_address[i], used, used);
    }
    p.chunk_count = 0;
    return former;
}

void memPoolFree(int n) {
    if (!ValidPool(n, "memPoolFree()")) return;
    {
        // Held over the whole walk: the sound kit may allocate from its own
        // thread, and the walk reads links that an allocation rewrites.
        std::lock_guard lock(pool_mutex);
        if (pool.start) {
            uint8_t tag = static_cast<uint8_t>(kTagPoolChunk + n);
            for (uint32_t at = 0; at != kNoBlock;) {
                // Go on from the merged free block, whose next is the first block it did not absorb.
                if (Block(at).tag == tag) at = FreeBlock(at);
                at = Block(at).next;
            }
        }
    }
    pools[n].chunk_count = 0;
}
