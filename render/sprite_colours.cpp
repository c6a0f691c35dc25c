// The 16-bit colours of sprite images, kept from frame to frame: a 16-bit
// blit then copies or blends colours instead of looking each pixel up in the
// palette. Images live in memory the game frees and fills again (level pools,
// menu pools, scratch buffers), so a kept image is compared with the bytes at
// its address on every use, and the palette with the one it was made with.
#include "render/sprite_colours.h"

#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/colour_tables16.h"
#include "render/shield_effects.h"
#include "resources/sprite_image.h"

namespace {

// Eight ways in each of 256 sets, chosen by the image's address.
constexpr uint32_t kKeptSets = 256, kKeptWays = 8;
// All kept bytes together (three per image byte); past it the images not
// drawn in the last kRecentUses blits are forgotten, and if that is not
// enough, all of them.
constexpr size_t kMostKeptBytes = size_t{16} << 20;
constexpr uint32_t kKeptRecentUses = 4096;
// Larger images are drawn as before.
constexpr uint32_t kLargestKeptImage = 1u << 18;
// Found changed this often, an image is drawn as before: it is a scratch image.
constexpr uint32_t kKeptChangesAllowed = 2;

// Room on both sides of a kept copy for the comparison's whole blocks.
constexpr uint32_t kKeptPad = 64;

struct KeptImage {
    const uint8_t* image = nullptr;
    uint32_t size = 0;     // bytes of the image, header included
    uint32_t table = 0;    // the number of the colour table the colours were made with
    uint32_t changes = 0;  // times the bytes at image were found changed
    uint32_t used = 0;     // clock of the last use
    std::unique_ptr<uint8_t[]> bytes;     // the image as it was, kPad bytes in, kPad spare after
    std::unique_ptr<uint16_t[]> colours;  // the table's colour of each of its bytes
};

KeptImage kept[kKeptSets][kKeptWays];
size_t kept_bytes = 0;
uint32_t kept_use_clock = 0;
bool keeping_colours = true;

// The colour tables kept colours were made with, each known by a number given
// once: a table whose colours change gets a new one. Number 0 matches nothing.
constexpr int kKeptTables = 64;
uint16_t table_colours[kKeptTables][256];
// Apart from the colours, so that looking for a table reads a few lines.
uint64_t table_sums[kKeptTables];
uint32_t table_number[kKeptTables];
uint32_t table_used[kKeptTables];
uint32_t table_numbers = 0;

// Two running sums of the table's words, the second of the first, so order counts.
uint64_t KeptTableSum(const uint16_t* table) {
#if defined(__SSE2__)
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
    for (int i = 0; i < 256; i += 8) {
        a = _mm_add_epi32(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + i)));
        b = _mm_add_epi32(b, a);
    }
    uint32_t lanes[8];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), b);
    uint64_t sum = 0;
    for (uint32_t lane : lanes) sum = sum * 0x9E3779B97F4A7C15ull + lane;
    return sum;
#else
    uint64_t a = 0, b = 0;
    for (int i = 0; i < 256; ++i) a += table[i], b += a;
    return a * 0x9E3779B97F4A7C15ull + b;
#endif
}

// The number of a table with these colours, kept from now on if new.
uint32_t KeptTableNumber(const uint16_t* colours) {
    const uint64_t sum = KeptTableSum(colours);
    int oldest = 0;
    for (int t = 0; t < kKeptTables; ++t) {
        if (table_number[t] != 0 && table_sums[t] == sum &&
            memcmp(table_colours[t], colours, sizeof table_colours[t]) == 0) {
            table_used[t] = kept_use_clock;
            return table_number[t];
        }
        if (table_used[t] < table_used[oldest]) oldest = t;
    }
    memcpy(table_colours[oldest], colours, sizeof table_colours[oldest]);
    table_sums[oldest] = sum;
    table_used[oldest] = kept_use_clock;
    if (++table_numbers == 0) ++table_numbers;
    table_number[oldest] = table_numbers;
    return table_numbers;
}

void ForgetKeptImages() {
    for (auto& set : kept)
        for (KeptImage& k : set) k = KeptImage{};
    kept_bytes = 0;
}

void ReleaseKept(KeptImage& k) {
    kept_bytes -= size_t{k.size} * 3;
    k = KeptImage{};
}

// The clock wraps: an entry's age is how far the clock has gone since its use.
void ForgetKeptImagesUsedBefore(uint32_t clock) {
    for (auto& set : kept)
        for (KeptImage& k : set)
            if (k.image && kept_use_clock - k.used > kept_use_clock - clock) ReleaseKept(k);
}

// Whether the size bytes at image are those of copy. The image is read in
// order, in aligned blocks of 64, stopping at the first that differs: a block
// is read only when every byte before it matched, and a well-formed image that
// matches a kept one up to some byte holds that byte too (its codes say where
// it ends), so each block read holds a byte of the image and, aligned, lies in
// that byte's page. The sanitizer would see the block's other bytes.
__attribute__((no_sanitize_address)) bool SameImageBytes(const uint8_t* copy, const uint8_t* image, uint32_t size) {
#if defined(__SSE2__)
    const auto lead = static_cast<int64_t>(reinterpret_cast<uintptr_t>(image) & 63);
    for (int64_t at = -lead; at < size; at += 64) {
        // Loaded here, not in a helper, so that the sanitizer leaves them be.
        const auto* block = reinterpret_cast<const __m128i*>(image + at);
        const auto* kept_block = reinterpret_cast<const __m128i*>(copy + at);
        __m128i same[4];
        for (int i = 0; i < 4; ++i) same[i] = _mm_cmpeq_epi8(_mm_load_si128(block + i), _mm_loadu_si128(kept_block + i));
        if (at >= 0 && at + 64 <= size) {
            const __m128i all = _mm_and_si128(_mm_and_si128(same[0], same[1]), _mm_and_si128(same[2], same[3]));
            if (_mm_movemask_epi8(all) != 0xFFFF) return false;
            continue;
        }
        // The first and last blocks: one bit a byte, set where the two agree.
        uint64_t agree = 0;
        for (int i = 0; i < 4; ++i) agree |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(same[i]))} << (16 * i);
        uint64_t differ = ~agree;
        if (at < 0) differ &= ~uint64_t{0} << -at;
        if (at + 64 > size) differ &= ~uint64_t{0} >> (at + 64 - size);
        if (differ) return false;
    }
    return true;
#else
    for (uint32_t i = 0; i < size; ++i)
        if (copy[i] != image[i]) return false;
    return true;
#endif
}

// The bytes and colours of image into k, which it may already hold.
const uint16_t* MakeKept(KeptImage& k, const uint8_t* image, const uint16_t* table, uint32_t number, uint32_t changes) {
    const uint32_t size = SpriteImageSize(image, kLargestKeptImage);
    if (size != k.size || !k.bytes) {
        ReleaseKept(k);
        if (size == 0) {
            // Not kept, but remembered, so its rows are not walked on every blit.
            k.image = image;
            k.changes = kKeptChangesAllowed;
            k.used = kept_use_clock;
            return nullptr;
        }
        if (kept_bytes + size_t{size} * 3 > kMostKeptBytes) ForgetKeptImagesUsedBefore(kept_use_clock - kKeptRecentUses);
        if (kept_bytes + size_t{size} * 3 > kMostKeptBytes) ForgetKeptImages();
        k.bytes.reset(new uint8_t[size + 2 * kKeptPad]());
        k.colours.reset(new uint16_t[size]);
        k.size = size;
        kept_bytes += size_t{size} * 3;
    }
    k.image = image;
    k.changes = changes;
    k.used = kept_use_clock;
    k.table = number;
    memcpy(k.bytes.get() + kKeptPad, image, size);
    for (uint32_t i = 0; i < size; ++i) k.colours[i] = table[image[i]];
    return k.colours.get();
}

} // namespace

const uint16_t* SpriteImageColours16(const uint8_t* image, const uint16_t* table) {
    if (!keeping_colours || !image) return nullptr;
    ++kept_use_clock;
    const uint32_t number = KeptTableNumber(table);
    const auto address = reinterpret_cast<uintptr_t>(image);
    KeptImage* set = kept[(address * 0x9E3779B97F4A7C15ull) >> 56];
    KeptImage* oldest = &set[0];
    for (uint32_t w = 0; w < kKeptWays; ++w) {
        KeptImage& k = set[w];
        if (k.image != image || (k.table != number && k.bytes)) {
            if (k.used < oldest->used) oldest = &k;
            continue;
        }
        if (k.changes >= kKeptChangesAllowed && !k.bytes) {
            k.used = kept_use_clock;
            return nullptr;
        }
        if (SameImageBytes(k.bytes.get() + kKeptPad, image, k.size)) {
            k.used = kept_use_clock;
            return k.colours.get();
        }
        if (k.changes + 1 >= kKeptChangesAllowed) {
            ReleaseKept(k);
            k.image = image;
            k.changes = kKeptChangesAllowed;
            k.used = kept_use_clock;
            return nullptr;
        }
        return MakeKept(k, image, table, number, k.changes + 1);
    }
    return MakeKept(*oldest, image, table, number, 0);
}

bool SpriteColourHalvesFollow() {
    static uint16_t palette_copy[256];
    static uint32_t halves_copy[256];
    static uint32_t half_mask_copy = 0;
    static bool checked = false, follow = false;
    if (checked && half_mask_copy == half_mask && memcmp(palette_copy, palette16, sizeof palette_copy) == 0 &&
        memcmp(halves_copy, palette16_half, sizeof halves_copy) == 0)
        return follow;
    memcpy(palette_copy, palette16, sizeof palette_copy);
    memcpy(halves_copy, palette16_half, sizeof halves_copy);
    half_mask_copy = half_mask;
    checked = true;
    follow = true;
    for (int i = 0; i < 256; ++i) follow &= palette16_half[i] == ((uint32_t{palette16[i]} >> 1) & half_mask);
    return follow;
}

void FreeSpriteImageColours() {
    ForgetKeptImages();
    for (int t = 0; t < kKeptTables; ++t) table_number[t] = table_used[t] = 0;
}

void KeepSpriteImageColours(bool on) {
    keeping_colours = on;
    if (!on) FreeSpriteImageColours();
}
