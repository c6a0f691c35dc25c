// Music writers: the "MUSE" wrapper, the kit's "AM  " modules, "AI  "
// instrument banks and "AS  " samples, and w7tool music-pack, which builds a
// module from a small text description with generated or WAVE samples.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "tools/writer.h"

namespace {

// Turns a plain text description of a tune into a module image and, for one file extension, into a
// compressed wrapper around it. MusicPackCommand drives the path: the parser fills a ModuleSource
// line by line, with samples generated or read from WAVE files, then the builders turn that
// structure into nested RIFF forms. Each builder returns finished bytes, so inner forms are
// complete before the outer one writes its length. The parser checks most value ranges and the
// builders largely rely on that. Failures travel back as false plus a message, and no state is
// kept between calls.
constexpr uint32_t kSampleRecordSize = 64;
// The bank byte, the program byte and the 320 parameter bytes that BuildAiBank writes add up to
// this figure. Changing the layout there means changing it here too.
constexpr uint32_t kInstrumentRecordSize = 322;
// An extension is cut or zero-filled to exactly this length, so the sample data after it starts at
// a fixed distance from the record.
constexpr size_t kExtensionSize = 158;

// Format flags and flags 2 of a sample record (host/sound_kit.h).
constexpr uint16_t kDelta = 0x01, kUnsigned = 0x02, kBits16 = 0x04, kLooped = 0x08, kPingPong = 0x10,
                   kWordDelta = 0x20, kStereo = 0x40;

// A RIFF form of the given type around its chunks.
Bytes Form(const char* type, const Bytes& chunks) {
    // The length field counts the four type bytes and the chunks, but not the RIFF tag or the
    // field itself: 10 bytes of chunks give a length of 14 in a form of 18 bytes.
    ByteWriter w;
    w.Append("RIFF", 4);
    w.U32(static_cast<uint32_t>(4 + chunks.size()));
    w.Append(type, 4);
    w.Append(chunks);
    return w.Take();
}

// The length written is that of the data alone; the pad byte that keeps the next chunk on an even
// offset is not counted. Five bytes of data store length 5 and take up 14 bytes with the head.
void Chunk(ByteWriter& w, const char* id, const Bytes& data) {
    w.Append(id, 4);
    w.U32(static_cast<uint32_t>(data.size()));
    w.Append(data);
    if (data.size() & 1) w.U8(0);
}

// The stored items: planar channel order as the kit keeps it, coded, then
// put back in the interleaved order the file has.
Bytes StoredData(const AsSampleSource& s) {
    // Counts single values, not frames, so a stereo sample has two for each frame.
    size_t n = s.values.size();
    // The kit de-interleaves first and decodes after, so the coding runs over
    // the left channel and then the right one.
    std::vector<int32_t> planar(n);
    size_t half = s.stereo ? n / 2 : 0;
    for (size_t i = 0; i < n; ++i) {
        // Even positions go to the left half and odd ones to the right: L0 R0 L1 R1 has half = 2
        // and becomes L0 L1 R0 R1. With an odd count the last value has no partner, matches 2 *
        // half and stays at the end.
        size_t at = !s.stereo || i == 2 * half ? i : (i % 2 ? half + i / 2 : i / 2);
        planar[at] = s.values[i];
    }
    Bytes bytes;
    for (int32_t v : planar) {
        // Unsigned storage moves the zero line to the middle of the range, so the lowest value,
        // -32768 or -128, is stored as 0. Sixteen-bit items go out low byte first.
        if (s.bits16) {
            uint16_t u = static_cast<uint16_t>(v + (s.unsigned_data ? 0x8000 : 0));
            bytes.push_back(static_cast<uint8_t>(u));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        } else {
            bytes.push_back(static_cast<uint8_t>(v + (s.unsigned_data ? 0x80 : 0)));
        }
    }
    // Each item is replaced by its difference from the one before. The run does not restart at the
    // right channel, so the first right item is stored relative to the last left one. Sixteen-bit
    // data without word_delta is coded byte by byte, low and high bytes in one run.
    if (s.delta) {
        if (s.bits16 && s.word_delta) {
            uint16_t last = 0;
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                uint16_t u = static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
                // The difference wraps modulo 65536, and a decoder's wrapping sum undoes it: 5
                // followed by 3 stores 5 and then 65534.
                uint16_t d = static_cast<uint16_t>(u - last);
                last = u;
                bytes[i] = static_cast<uint8_t>(d);
                bytes[i + 1] = static_cast<uint8_t>(d >> 8);
            }
        } else {
            uint8_t last = 0;
            for (uint8_t& b : bytes) {
                uint8_t d = static_cast<uint8_t>(b - last);
                // The uncoded byte has to be remembered before b is overwritten, because the next
                // difference is taken against the original value and not against the coded one.
                last = b;
                b = d;
            }
        }
    }
    size_t g = s.bits16 ? 2 : 1;
    Bytes stored(bytes.size());
    for (size_t i = 0; i < n; ++i) {
        // The inverse of the mapping above, moving whole items of g bytes so that both halves of a
        // 16-bit item stay together. With half = 2, coded item 2, the first right one, goes back
        // to position 1.
        size_t at = !s.stereo || i == 2 * half ? i : (i < half ? 2 * i : 2 * (i - half) + 1);
        memcpy(&stored[at * g], &bytes[i * g], g);
    }
    return stored;
}

} // namespace

// Produces a form with a single SAMP chunk: the record length, the record, the optional extension
// and then the coded data. The format bits must describe exactly what StoredData did to the
// values, since both read the same fields of the source. The word-delta bit is set only together
// with the delta bit.
Bytes BuildAsSample(const AsSampleSource& s) {
    uint16_t format = static_cast<uint16_t>((s.bits16 ? kBits16 : 0) | (s.stereo ? kStereo : 0) |
                                            (s.looped ? kLooped : 0) | (s.ping_pong ? kPingPong : 0) |
                                            (s.delta ? kDelta : 0) | (s.delta && s.word_delta ? kWordDelta : 0) |
                                            (s.unsigned_data ? kUnsigned : 0));
    ByteWriter data;
    // This length does not count itself. The record is 34 parameter bytes, two 16-bit fields, two
    // single bytes and six 32-bit fields: 34 + 4 + 2 + 24 = 64.
    data.U32(kSampleRecordSize);
    uint8_t params[34] = {};
    params[0] = static_cast<uint8_t>(s.pan);
    params[1] = static_cast<uint8_t>(static_cast<uint16_t>(s.pan) >> 8);
    params[2] = static_cast<uint8_t>(s.relative_note);
    params[3] = static_cast<uint8_t>(s.fine_tune);
    data.Append(params, sizeof params);
    data.U16(s.default_volume);
    data.U16(format);
    data.U8(0); // flags 2
    data.U8(0);
    // This is the number of values over both channels, while the loop points that SampleLine sets
    // are counted in frames.
    data.U32(static_cast<uint32_t>(s.values.size()));
    data.U32(s.loop_start);
    data.U32(s.loop_end);
    data.U32(s.rate);
    data.U32(s.extension.empty() ? 0 : 1);
    data.U32(0); // where the data pointer goes in memory
    if (!s.extension.empty()) {
        Bytes extension = s.extension;
        extension.resize(kExtensionSize);
        data.Append(extension);
    }
    data.Append(StoredData(s));
    ByteWriter chunks;
    Chunk(chunks, "SAMP", data.Data());
    return Form("AS  ", chunks.Data());
}

namespace {

// The top byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
// 24 would not fit in a signed int. The lower three bytes always fit.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Walks the chunks from offset 12, skips those it does not know and returns at the first data
// chunk, which must come after the format. Only the values, the width, the stereo flag and the
// rate are set; the other fields of the sample keep what the caller had.
bool ReadWave(const Bytes& wav, AsSampleSource* out, std::string* error) {
    if (wav.size() < 12 || memcmp(wav.data(), "RIFF", 4) != 0 || memcmp(wav.data() + 8, "WAVE", 4) != 0) {
        *error = "not a WAVE file";
        return false;
    }
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t size = Le32(&wav[at + 4]);
        const uint8_t* d = &wav[at + 8];
        // Compared with the bytes that remain instead of adding size to the offset, so a huge
        // length cannot wrap the sum. The loop condition keeps the subtraction from going below
        // zero.
        if (size > wav.size() - at - 8) {
            *error = "a WAVE chunk runs past the end of the file";
            return false;
        }
        if (memcmp(&wav[at], "fmt ", 4) == 0) {
            // Format tag 1 is plain PCM. The fields read below reach up to byte 15, hence the
            // minimum of 16.
            if (size < 16 || Le16(d) != 1) {
                *error = "only PCM WAVE files can be stored";
                return false;
            }
            channels = Le16(d + 2);
            rate = Le32(d + 4);
            bits = Le16(d + 14);
            if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0) {
                *error = "WAVE files of 8 or 16 bits and one or two channels only";
                return false;
            }
        } else if (memcmp(&wav[at], "data", 4) == 0) {
            // The channel count doubles as the sign that a format chunk was accepted, since an
            // accepted one leaves it at 1 or 2.
            if (!channels) {
                *error = "the WAVE data comes before its format";
                return false;
            }
            size_t g = bits / 8u;
            // Rounds down to whole frames: 10 bytes of 16-bit stereo give 10 / 4 * 2 = 4 values,
            // and the odd two bytes are dropped.
            size_t items = size / (g * channels) * channels;
            out->values.resize(items);
            // Eight-bit WAVE data is unsigned with its middle at 128, so 128 is taken off to get
            // -128..127. Sixteen-bit data is signed already.
            for (size_t i = 0; i < items; ++i)
                out->values[i] = g == 2 ? static_cast<int16_t>(Le16(d + 2 * i)) : static_cast<int16_t>(d[i] - 128);
            out->bits16 = bits == 16;
            out->stereo = channels == 2;
            out->rate = rate;
            return true;
        }
        // Steps over the pad byte as well: a chunk with length 5 moves the offset by 14.
        at += 8 + size + (size & 1);
    }
    *error = "the WAVE file has no data";
    return false;
}

} // namespace

// On failure the error is set and the output bytes are left untouched.
bool EncodeAsSampleFromWave(const Bytes& wav, Bytes* out, std::string* error) {
    AsSampleSource sample;
    if (!ReadWave(wav, &sample, error)) return false;
    *out = BuildAsSample(sample);
    return true;
}

// Writes one INST chunk per instrument: the record length, the record, then the instrument's
// samples in order. The note slots are indexes into that order, so the samples must not be
// rearranged here.
Bytes BuildAiBank(const std::vector<InstrumentSource>& instruments) {
    ByteWriter chunks;
    for (const InstrumentSource& inst : instruments) {
        ByteWriter data;
        data.U32(kInstrumentRecordSize);
        data.U8(inst.bank);
        data.U8(inst.program);
        uint8_t params[320] = {};
        // One byte for each of the 96 notes, with note n at index n - 1.
        memcpy(params, inst.note_slots, 96);
        if (!inst.envelope.empty()) {
            // Twelve points of four bytes fill offsets 102 to 149, right up to the fade-out at
            // 150. Further points are left out so that they cannot run into it.
            size_t count = std::min<size_t>(inst.envelope.size(), 12);
            // Bit 0 says there is an envelope, bit 1 a sustain point and bit 2 a loop, which needs
            // both its ends. A negative index means not set; it is stored as 0 below, so only
            // these bits tell it from a real point 0.
            params[96] = static_cast<uint8_t>(1 | (inst.sustain >= 0 ? 2 : 0) |
                                              (inst.loop_start >= 0 && inst.loop_end >= 0 ? 4 : 0));
            params[97] = static_cast<uint8_t>(count);
            params[98] = static_cast<uint8_t>(std::max(inst.sustain, 0));
            params[99] = static_cast<uint8_t>(std::max(inst.loop_start, 0));
            params[100] = static_cast<uint8_t>(std::max(inst.loop_end, 0));
            for (size_t i = 0; i < count; ++i) {
                uint8_t* p = params + 102 + 4 * i;
                p[0] = static_cast<uint8_t>(inst.envelope[i].tick);
                p[1] = static_cast<uint8_t>(inst.envelope[i].tick >> 8);
                p[2] = static_cast<uint8_t>(inst.envelope[i].level);
                p[3] = static_cast<uint8_t>(inst.envelope[i].level >> 8);
            }
        }
        params[150] = static_cast<uint8_t>(inst.fade_out);
        params[151] = static_cast<uint8_t>(inst.fade_out >> 8);
        params[318] = static_cast<uint8_t>(inst.samples.size());
        params[319] = static_cast<uint8_t>(inst.samples.size() >> 8);
        data.Append(params, sizeof params);
        // The samples follow the record inside the chunk, one whole form each.
        for (const AsSampleSource& s : inst.samples) data.Append(BuildAsSample(s));
        Chunk(chunks, "INST", data.Data());
    }
    return Form("AI  ", chunks.Data());
}

// Each row is a list of cells closed by a zero byte. All rows up to pattern.rows get that byte,
// even those with no cells, so a reader can count them; cells in rows beyond the count are
// ignored.
Bytes EncodePattern(const PatternSource& pattern) {
    ByteWriter w;
    w.U16(pattern.rows);
    for (uint32_t row = 0; row < pattern.rows; ++row) {
        if (row < pattern.cells.size()) {
            for (const NoteEntry& e : pattern.cells[row]) {
                // The bits announce which fields follow. Note 49 at volume 64 on channel 0,
                // without instrument or effect, has 1 | 4 = 5 and is written as the bytes 5, 0,
                // 49, 64.
                uint8_t what = static_cast<uint8_t>((e.note ? 1 : 0) | (e.instrument >= 0 ? 2 : 0) |
                                                    (e.volume >= 0 ? 4 : 0) | (e.effect >= 0 ? 8 : 0));
                // An empty cell must not be written, because its zero would read as the end of the
                // row.
                if (!what) continue;
                w.U8(what);
                w.U8(e.channel);
                if (what & 1) w.U8(e.note);
                if (what & 2) w.U8(static_cast<uint8_t>(e.instrument));
                if (what & 4) w.U8(static_cast<uint8_t>(e.volume));
                if (what & 8) {
                    w.U8(static_cast<uint8_t>(e.effect));
                    w.U8(e.param);
                }
            }
        }
        w.U8(0);
    }
    return w.Take();
}

// Checks the counts that the file's byte-sized fields and loops depend on, and writes to the
// output only once everything is built. The other ranges, such as speed and tempo, are taken as
// they come.
bool BuildAmModule(const ModuleSource& m, Bytes* out, std::string* error) {
    if (m.channels == 0 || m.channels > 64) {
        *error = "a module has 1 to 64 channels";
        return false;
    }
    if (m.orders.empty() || m.orders.size() > 256) {
        *error = "a module has 1 to 256 orders";
        return false;
    }
    for (const PatternSource& p : m.patterns) {
        if (p.rows == 0 || p.rows > 256) {
            *error = "pattern " + std::to_string(p.number) + " has 1 to 256 rows";
            return false;
        }
    }
    ByteWriter chunks;
    ByteWriter init;
    init.FixedText(m.name, 32);
    init.FixedText("", 32);
    init.U8(m.mode_flags);
    init.U8(m.channels);
    init.U8(m.speed);
    init.U8(m.tempo);
    init.U16(m.period_low);
    init.U16(m.period_high);
    init.U8(m.volume);
    // The chunk carries one pan byte per channel. Channels without a setting get 128, and settings
    // beyond the channel count are dropped.
    for (uint32_t c = 0; c < m.channels; ++c) init.U8(c < m.pan.size() ? m.pan[c] : 128);
    Chunk(chunks, "INIT", init.Data());

    ByteWriter orders;
    // Stored as the count less one so that 256 orders fit in a byte as 255. The check for an empty
    // list above keeps this from wrapping.
    orders.U8(static_cast<uint8_t>(m.orders.size() - 1));
    orders.Append(m.orders.data(), m.orders.size());
    Chunk(chunks, "ORDR", orders.Data());

    for (const PatternSource& p : m.patterns) {
        Bytes data = EncodePattern(p);
        ByteWriter patt;
        patt.U8(p.number);
        patt.U32(static_cast<uint32_t>(data.size()));
        patt.Append(data);
        Chunk(chunks, "PATT", patt.Data());
    }
    // The bank is a nested form: its own head is the chunk's.
    if (!m.instruments.empty()) chunks.Append(BuildAiBank(m.instruments));
    *out = Form("AM  ", chunks.Data());
    return true;
}

Bytes BuildMusicFile(const Bytes& module) {
    Bytes packed = ZlibCompress(module);
    ByteWriter w;
    const uint8_t signature[8] = {'M', 'U', 'S', 'E', 0xDE, 0xAD, 0xBE, 0xAF};
    w.Append(signature, 8);
    // The head is the 8-byte signature and four 32-bit fields, 24 bytes in all, so 100 packed
    // bytes give a total of 124. The packed and the unpacked lengths follow.
    w.U32(static_cast<uint32_t>(24 + packed.size()));
    w.U32(0);
    w.U32(static_cast<uint32_t>(packed.size()));
    w.U32(static_cast<uint32_t>(module.size()));
    w.Append(packed);
    return w.Take();
}

// --- The description ------------------------------------------------------------------------

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Base 0 lets a word be decimal, hexadecimal with 0x, or octal with a leading zero, so "010" is 8.
// On failure the output keeps its old value; callers that go on to store it discard the result
// afterwards.
bool Number(const std::string& word, int64_t low, int64_t high, int64_t* out, std::string* error) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an earlier error would
    // otherwise reject a good number.
    errno = 0;
    long long v = strtoll(word.c_str(), &end, 0);
    if (word.empty() || *end || errno || v < low || v > high) {
        *error = "'" + word + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high);
        return false;
    }
    *out = v;
    return true;
}

// C-4, C#4, off: 1..96 or 97.
bool Note(const std::string& word, uint8_t* out, std::string* error) {
    static const char* const names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    std::string w = word;
    for (char& c : w) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    if (w == "OFF") {
        *out = 97;
        return true;
    }
    for (int i = 0; i < 12; ++i) {
        // Twelve notes to the octave, counted from 1 so that 0 can mean no note: C-4 is 4 * 12 + 0
        // + 1 = 49, and B-7 is 7 * 12 + 11 + 1 = 96.
        if (w.size() == 3 && w.compare(0, 2, names[i]) == 0 && w[2] >= '0' && w[2] <= '7') {
            *out = static_cast<uint8_t>((w[2] - '0') * 12 + i + 1);
            return true;
        }
    }
    *error = "'" + word + "' is not a note (C-0 .. B-7 or off)";
    return false;
}

// Reads note/instrument/volume/effect. A field that is missing, empty or "-" leaves its member at
// the default, and a lone "." is an empty cell. "C-4/2/-/A0F" gives note 49, instrument 2, no
// volume, effect 10 and parameter 15.
bool Cell(const std::string& word, uint8_t channel, NoteEntry* e, std::string* error) {
    e->channel = channel;
    if (word == ".") return true;
    std::vector<std::string> fields;
    std::stringstream in(word);
    for (std::string f; std::getline(in, f, '/');) fields.push_back(f);
    if (fields.size() > 4) {
        *error = "'" + word + "' has more than four fields";
        return false;
    }
    // Fills short cells up to four fields, so the checks below can index them all.
    fields.resize(4);
    int64_t v;
    if (!fields[0].empty() && fields[0] != "-" && !Note(fields[0], &e->note, error)) return false;
    if (!fields[1].empty() && fields[1] != "-") {
        if (!Number(fields[1], 0, 255, &v, error)) return false;
        e->instrument = static_cast<int16_t>(v);
    }
    if (!fields[2].empty() && fields[2] != "-") {
        if (!Number(fields[2], 0, 64, &v, error)) return false;
        e->volume = static_cast<int16_t>(v);
    }
    if (!fields[3].empty() && fields[3] != "-") {
        if (fields[3].size() != 3 || !Number("0x" + fields[3], 0, 0xFFF, &v, error)) {
            *error = "'" + fields[3] + "' is not an effect (three hex digits)";
            return false;
        }
        // The first hex digit is the effect and the other two its parameter: C40 splits into 12
        // and 0x40.
        e->effect = static_cast<int16_t>(v >> 8);
        e->param = static_cast<uint8_t>(v);
    }
    return true;
}

// The cycle length is in frames, and a shape that is none of the three named ones comes out as
// noise. A saw with a cycle of 4 runs through phases 0, 0.25, 0.5 and 0.75, which gives -1, -0.5,
// 0 and 0.5 times the amplitude.
std::vector<int16_t> Waveform(const std::string& shape, uint32_t cycle, uint32_t frames, bool bits16) {
    int32_t amplitude = bits16 ? 12000 : 96;
    std::vector<int16_t> v(frames);
    // The fixed seed makes noise of a given length and width the same on every run, so packing the
    // same description does not change the samples.
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < frames; ++i) {
        double phase = cycle ? static_cast<double>(i % cycle) / cycle : 0;
        double x;
        if (shape == "sine") x = std::sin(2 * std::numbers::pi * phase);
        else if (shape == "square") x = phase < 0.5 ? 1 : -1;
        else if (shape == "saw") x = 2 * phase - 1;
        else {
            seed = seed * 1103515245 + 12345;
            // Takes 15 bits from the upper half of the seed and maps 0..32767 to -1 up to just
            // under 1.
            x = static_cast<double>(seed >> 16 & 0x7FFF) / 16384.0 - 1;
        }
        v[i] = static_cast<int16_t>(std::lround(x * amplitude));
    }
    return v;
}

// The source comes first on the line and decides where the options start. The instrument is
// changed only at the very end, after every option has been accepted.
bool SampleLine(const std::vector<std::string>& w, const std::string& folder, InstrumentSource* inst,
                std::string* error) {
    AsSampleSource s;
    size_t i = 1;
    if (w.size() < 2) {
        *error = "sample needs a source";
        return false;
    }
    // Looked up ahead of the option loop because the waveforms are generated at their final width
    // before that loop runs, which then just skips the word.
    bool bits8 = std::find(w.begin(), w.end(), "8bit") != w.end();
    int64_t a = 0, b = 0;
    if (w[1] == "sine" || w[1] == "square" || w[1] == "saw") {
        if (w.size() < 4 || !Number(w[2], 1, 1 << 20, &a, error) || !Number(w[3], 1, 1 << 24, &b, error)) {
            // Only the missing-word case needs a message here; for a bad value Number has already
            // written one.
            if (w.size() < 4) *error = "sample " + w[1] + " needs <cycle frames> <frames>";
            return false;
        }
        s.values = Waveform(w[1], static_cast<uint32_t>(a), static_cast<uint32_t>(b), !bits8);
        s.bits16 = !bits8;
        i = 4;
    } else if (w[1] == "noise") {
        if (w.size() < 3 || !Number(w[2], 1, 1 << 24, &b, error)) {
            if (w.size() < 3) *error = "sample noise needs <frames>";
            return false;
        }
        s.values = Waveform("noise", 0, static_cast<uint32_t>(b), !bits8);
        s.bits16 = !bits8;
        i = 3;
    } else {
        Bytes wav;
        std::string path = (std::filesystem::path(folder) / w[1]).string();
        if (!ReadFileBytes(path, &wav, error) || !ReadWave(wav, &s, error)) {
            *error = w[1] + ": " + *error;
            return false;
        }
        if (bits8 && s.bits16) {
            // Keeps the high byte of each value, so 12800 becomes 50.
            for (int16_t& v : s.values) v = static_cast<int16_t>(v >> 8);
            s.bits16 = false;
        }
        i = 2;
    }
    uint32_t frames = static_cast<uint32_t>(s.stereo ? s.values.size() / 2 : s.values.size());
    int first = 1, last = 96;
    for (; i < w.size(); ++i) {
        const std::string& k = w[i];
        // An option that takes a value but stands last on the line matches none of the branches
        // below and ends up reported as unknown.
        bool more = i + 1 < w.size();
        if (k == "8bit") continue;
        if (k == "pingpong") s.ping_pong = true;
        else if (k == "delta") s.delta = s.word_delta = true;
        else if (k == "unsigned") s.unsigned_data = true;
        else if (k == "loop") {
            s.looped = true;
            s.loop_start = 0;
            s.loop_end = frames;
            // The two numbers are optional, and a digit after "loop" shows that they are there.
            // The end must be greater than the start and may equal the frame count, so it is one
            // past the last looped frame; without numbers the whole sample loops.
            if (i + 2 < w.size() && isdigit(static_cast<unsigned char>(w[i + 1][0]))) {
                if (!Number(w[i + 1], 0, frames, &a, error) || !Number(w[i + 2], a + 1, frames, &b, error))
                    return false;
                s.loop_start = static_cast<uint32_t>(a);
                s.loop_end = static_cast<uint32_t>(b);
                i += 2;
            }
        } else if (more && k == "rate") {
            if (!Number(w[++i], 1, 1 << 20, &a, error)) return false;
            s.rate = static_cast<uint32_t>(a);
        } else if (more && k == "volume") {
            if (!Number(w[++i], 0, 0x7FFF, &a, error)) return false;
            s.default_volume = static_cast<uint16_t>(a);
        } else if (more && k == "relative") {
            if (!Number(w[++i], -96, 96, &a, error)) return false;
            s.relative_note = static_cast<int8_t>(a);
        } else if (more && k == "fine") {
            if (!Number(w[++i], -128, 127, &a, error)) return false;
            s.fine_tune = static_cast<int8_t>(a);
        } else if (more && k == "pan") {
            if (!Number(w[++i], -16384, 16383, &a, error)) return false;
            s.pan = static_cast<int16_t>(a);
        } else if (i + 2 < w.size() && k == "notes") {
            uint8_t lo, hi;
            // A note of "off" parses as 97 and is refused here, because there are slots for 96
            // notes only.
            if (!Note(w[i + 1], &lo, error) || !Note(w[i + 2], &hi, error) || lo > hi || hi > 96) {
                *error = "'" + w[i + 1] + " " + w[i + 2] + "' is not a range of notes";
                return false;
            }
            first = lo;
            last = hi;
            i += 2;
        } else {
            *error = "unknown sample option '" + k + "'";
            return false;
        }
    }
    // Keeps the index of the new sample at 254 or below, so it fits the byte-sized note slots.
    if (inst->samples.size() >= 255) {
        *error = "an instrument has at most 255 samples here";
        return false;
    }
    // Must run before the push, while size() is still the index of the new sample. Later samples
    // take over notes from earlier ones: a second sample with "notes C-4 B-7" puts 1 in slots
    // 48..95 and leaves 0..47 with the first.
    for (int n = first; n <= last; ++n) inst->note_slots[n - 1] = static_cast<uint8_t>(inst->samples.size());
    inst->samples.push_back(std::move(s));
    return true;
}

} // namespace

// Each line starts with a keyword. Sample and envelope lines belong to the latest instrument and
// row lines to the latest pattern, so order matters. Everything is gathered in a local module that
// reaches the caller only on success; that is why some branches store a value before looking at
// ok.
bool ParseMusicDescription(const std::string& text, const std::string& folder, ModuleSource* out,
                           std::string* error) {
    ModuleSource m;
    // Points into a vector that may move its elements when it grows, so it is taken again right
    // after each instrument is added. The pattern pointer works the same way.
    InstrumentSource* inst = nullptr;
    PatternSource* pattern = nullptr;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#') continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        };
        std::string why;
        int64_t a = 0, b = 0;
        const std::string& k = w[0];
        // Here n counts the keyword too, while the message gives the number of values after it.
        auto need = [&](size_t n) {
            if (w.size() >= n) return true;
            why = k + " needs " + std::to_string(n - 1) + " values";
            return false;
        };
        bool ok = true;
        if (k == "name") {
            // The name is cut from the raw line and not from the split words, so the spaces inside
            // it survive.
            size_t at = line.find_first_not_of(" \t", line.find("name") + 4);
            m.name = at == std::string::npos ? "" : line.substr(at);
        } else if (k == "channels") {
            ok = need(2) && Number(w[1], 1, 64, &a, &why);
            m.channels = static_cast<uint8_t>(a);
        } else if (k == "speed") {
            ok = need(2) && Number(w[1], 1, 31, &a, &why);
            m.speed = static_cast<uint8_t>(a);
        } else if (k == "tempo") {
            ok = need(2) && Number(w[1], 32, 255, &a, &why);
            m.tempo = static_cast<uint8_t>(a);
        } else if (k == "volume") {
            ok = need(2) && Number(w[1], 0, 127, &a, &why);
            m.volume = static_cast<uint8_t>(a);
        } else if (k == "flags") {
            ok = need(2) && Number(w[1], 0, 255, &a, &why);
            m.mode_flags = static_cast<uint8_t>(a);
        } else if (k == "periods") {
            // The second number uses the first as its lower limit, so the high period cannot be
            // below the low one.
            ok = need(3) && Number(w[1], 1, 0xFFFF, &a, &why) && Number(w[2], a, 0xFFFF, &b, &why);
            m.period_low = static_cast<uint16_t>(a);
            m.period_high = static_cast<uint16_t>(b);
        } else if (k == "pan") {
            ok = need(3) && Number(w[1], 0, 63, &a, &why) && Number(w[2], 0, 255, &b, &why);
            // Grows the list just far enough and gives the skipped channels 128, the same default
            // BuildAmModule uses.
            if (ok && m.pan.size() <= static_cast<size_t>(a)) m.pan.resize(a + 1, 128);
            if (ok) m.pan[a] = static_cast<uint8_t>(b);
        } else if (k == "order") {
            // Several order lines add up to one list, which is why the limit is checked on the
            // total.
            ok = need(2);
            for (size_t i = 1; ok && i < w.size(); ++i) {
                ok = Number(w[i], 0, 255, &a, &why);
                m.orders.push_back(static_cast<uint8_t>(a));
            }
            if (ok && m.orders.size() > 256) ok = false, why = "at most 256 orders";
        } else if (k == "instrument") {
            ok = need(2) && Number(w[1], 0, 255, &a, &why);
            if (ok) {
                m.instruments.emplace_back();
                inst = &m.instruments.back();
                // One number from 0 to 255 covers both fields: 200 gives bank 1 and program 72.
                inst->bank = static_cast<uint8_t>(a >> 7);
                inst->program = static_cast<uint8_t>(a & 127);
            }
            for (size_t i = 2; ok && i < w.size(); ++i) {
                if (w[i] == "fadeout" && i + 1 < w.size()) {
                    ok = Number(w[++i], 0, 0xFFFF, &a, &why);
                    inst->fade_out = static_cast<uint16_t>(a);
                } else if (w[i] == "sustain" && i + 1 < w.size()) {
                    ok = Number(w[++i], 0, 11, &a, &why);
                    inst->sustain = static_cast<int>(a);
                } else if (w[i] == "loop" && i + 2 < w.size()) {
                    ok = Number(w[i + 1], 0, 11, &a, &why) && Number(w[i + 2], a, 11, &b, &why);
                    inst->loop_start = static_cast<int>(a);
                    inst->loop_end = static_cast<int>(b);
                    i += 2;
                } else {
                    ok = false;
                    why = "unknown instrument option '" + w[i] + "'";
                }
            }
        } else if (k == "envelope") {
            if (!inst) return fail("envelope before any instrument");
            ok = need(2);
            // A second envelope line for the same instrument replaces the first instead of
            // extending it.
            inst->envelope.clear();
            for (size_t i = 1; ok && i < w.size(); ++i) {
                size_t colon = w[i].find(':');
                ok = colon != std::string::npos && Number(w[i].substr(0, colon), 0, 0xFFFF, &a, &why) &&
                     Number(w[i].substr(colon + 1), 0, 64, &b, &why);
                if (colon == std::string::npos) why = "'" + w[i] + "' is not <tick>:<level>";
                inst->envelope.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b)});
            }
            if (ok && inst->envelope.size() > 12) ok = false, why = "at most 12 envelope points";
        } else if (k == "sample") {
            if (!inst) return fail("sample before any instrument");
            ok = SampleLine(w, folder, inst, &why);
        } else if (k == "pattern") {
            ok = need(2) && Number(w[1], 0, 255, &a, &why);
            if (ok) {
                m.patterns.emplace_back();
                pattern = &m.patterns.back();
                pattern->number = static_cast<uint8_t>(a);
            }
            if (ok && w.size() >= 4 && w[2] == "rows") {
                ok = Number(w[3], 1, 256, &b, &why);
                pattern->rows = static_cast<uint16_t>(b);
            } else if (ok && w.size() != 2) {
                ok = false;
                why = "pattern <number> [rows <n>]";
            }
        } else if (k == "row") {
            if (!pattern) return fail("row before any pattern");
            // The row must lie inside the pattern's row count, which the pattern line has already
            // fixed by now.
            ok = need(2) && Number(w[1], 0, pattern->rows - 1, &a, &why);
            // Compared with the channel count known so far, so a channels line has to come before
            // the rows that rely on it. The subtraction cannot wrap, because ok means there are at
            // least two words.
            if (ok && w.size() - 2 > m.channels) ok = false, why = "more cells than channels";
            // Rows may be given in any order or left out; the gaps become rows without cells.
            if (ok && pattern->cells.size() <= static_cast<size_t>(a)) pattern->cells.resize(a + 1);
            for (size_t i = 2; ok && i < w.size(); ++i) {
                NoteEntry e;
                // The position of a cell on the line is its channel, so a "." is needed to skip
                // one. Such empty cells are not kept.
                ok = Cell(w[i], static_cast<uint8_t>(i - 2), &e, &why);
                if (ok && (e.note || e.instrument >= 0 || e.volume >= 0 || e.effect >= 0))
                    pattern->cells[a].push_back(e);
            }
        } else {
            return fail("unknown item '" + k + "'");
        }
        if (!ok) return fail(why);
    }
    // Without any order line the tune gets a single order, pattern 0, which also satisfies the
    // check in BuildAmModule.
    if (m.orders.empty()) m.orders.push_back(0);
    *out = std::move(m);
    return true;
}

// Returns 2 for wrong usage, 1 when reading, parsing, building or writing fails, and 0 on success.
int MusicPackCommand(const Args& args, FILE* out, FILE* err) {
    if (args.size() != 2) {
        fprintf(err, "usage: w7tool music-pack <description> <music.w7b or module.am>\n");
        return 2;
    }
    Bytes source, module;
    ModuleSource description;
    std::string error;
    // WAVE names in the description are looked up from its own folder, so the result does not
    // depend on the current one.
    std::string folder = std::filesystem::path(args[0]).parent_path().string();
    if (!ReadFileBytes(args[0], &source, &error) ||
        !ParseMusicDescription(std::string(source.begin(), source.end()), folder, &description, &error)) {
        fprintf(err, "w7tool music-pack: %s: %s\n", args[0].c_str(), error.c_str());
        return 1;
    }
    std::string ext = std::filesystem::path(args[1]).extension().string();
    // Lower-cased so that the extension is matched whatever its case; other extensions get the
    // bare module.
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    bool wrapped = ext == ".w7b";
    Bytes file;
    // The module is built first, and the short circuit skips the write if that fails. The bytes
    // are assigned to file inside the call so that their size can be reported below.
    if (!BuildAmModule(description, &module, &error) ||
        !WriteFileBytes(args[1], file = wrapped ? BuildMusicFile(module) : module, &error)) {
        fprintf(err, "w7tool music-pack: %s\n", error.c_str());
        return 1;
    }
    fprintf(out, "%s: %s \"%s\", %u channels, %zu orders, %zu patterns, %zu instruments, %zu bytes\n",
            args[1].c_str(), wrapped ? "music" : "module", description.name.c_str(),
            unsigned{description.channels}, description.orders.size(), description.patterns.size(),
            description.instruments.size(), file.size());
    return 0;
}
