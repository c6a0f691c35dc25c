// Packing for the targets that put the fuzzer's bytes behind zlib themselves,
// so that mutations reach what the game inflates.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzz_pack {

// One deflate state for the whole run, at the fastest level with a small hash
// table: a state made per input (about 270 KB, much of it cleared) cost more
// than everything else the input did.
inline z_stream& Packer() {
    static z_stream z = [] {
        z_stream made{};
        if (deflateInit2(&made, 1, Z_DEFLATED, 15, 1, Z_DEFAULT_STRATEGY) != Z_OK) abort();
        return made;
    }();
    return z;
}

// Appends the zlib stream of size bytes at data to out; returns its length.
// The stream is made in a buffer kept for the run, so only its own bytes are
// copied, not a cleared worst case.
inline size_t AppendPacked(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    static std::vector<uint8_t> packed;
    z_stream& z = Packer();
    if (deflateReset(&z) != Z_OK) abort();
    const size_t bound = deflateBound(&z, static_cast<uLong>(size));
    if (packed.size() < bound) packed.resize(bound);
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) abort();
    out->insert(out->end(), packed.begin(), packed.begin() + static_cast<ptrdiff_t>(z.total_out));
    return z.total_out;
}

} // namespace fuzz_pack
