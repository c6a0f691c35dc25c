// Plain PCM "WAVE" samples, the sound kit's own sample form besides the game's.
#include "tools/writer.h"

// Writes a 16-byte format chunk and one data chunk. Three 8-bit values give data size 3, a zero
// pad byte after them and a RIFF size of 4 + 8 + 16 + 8 + 3 + 1 = 40.
Bytes BuildWaveSample(const std::vector<int16_t>& values, uint32_t rate, uint16_t channels, uint16_t bits) {
    uint32_t data_size = static_cast<uint32_t>(values.size()) * (bits / 8u);
    ByteWriter w;
    w.Append("RIFF", 4);
    w.U32(4 + 8 + 16 + 8 + data_size + (data_size & 1));
    w.Append("WAVE", 4);
    w.Append("fmt ", 4);
    w.U32(16);
    w.U16(1); // PCM
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * channels * (bits / 8u));
    w.U16(static_cast<uint16_t>(channels * (bits / 8u)));
    w.U16(bits);
    w.Append("data", 4);
    w.U32(data_size);
    for (int16_t v : values) {
        if (bits == 8) w.U8(static_cast<uint8_t>(v + 128));
        else w.U16(static_cast<uint16_t>(v));
    }
    // Chunks start on even offsets, so odd data gets a pad byte that data_size leaves out and the
    // RIFF size counts.
    if (data_size & 1) w.U8(0);
    return w.Take();
}
