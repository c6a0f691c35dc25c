// Building blocks of the format writers: little-endian fields, zlib, files and text.
#include "tools/writer.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>

// Shifting, not copying memory, fixes the byte order on any machine; U32 builds on this, so
// 0x12345678 is stored as 78 56 34 12.
void ByteWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}

void ByteWriter::Append(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

// "abc" in width 5 becomes those three bytes and two NULs; text of width bytes or more fills the
// field with no NUL at the end.
void ByteWriter::FixedText(const std::string& text, size_t width) {
    size_t n = text.size() < width ? text.size() : width;
    Append(text.data(), n);
    bytes_.insert(bytes_.end(), width - n, 0);
}

// Overwrites four bytes already written, for a field whose value is known only later; at() throws
// std::out_of_range if they do not exist yet.
void ByteWriter::PatchU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

Bytes ZlibCompress(const void* data, size_t size) {
    // The worst-case size, so that the output fits; compress replaces it with the real length, to
    // which the buffer is then cut.
    uLongf packed_size = compressBound(size);
    Bytes packed(packed_size);
    compress(packed.data(), &packed_size, static_cast<const Bytef*>(data), size);
    packed.resize(packed_size);
    return packed;
}

uint32_t Crc32(const void* data, size_t size) {
    return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

// When the file cannot be opened, out keeps its old contents.
bool ReadFileBytes(const std::string& path, Bytes* out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open '" + path + "'";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read '" + path + "'";
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const Bytes& bytes, std::string* error) {
    std::ofstream outf(path, std::ios::binary | std::ios::trunc);
    outf.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes buffered bytes, so the single check after it also catches a failed open,
    // write or flush.
    outf.close();
    if (!outf) {
        *error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

// --- Windows-1252 ----------------------------------------------------------------------------

namespace {

// The characters of bytes 0x80-0x9F; 0 where the byte has none.
constexpr uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// U+20AC is table entry 0 and gives 0x80. The codes U+0080 to U+009F themselves give -1, as the
// table holds none of them.
int ToWindows1252(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<int>(code);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] && kHighControls[i] == code) return 0x80 + i;
    return -1;
}

// Three bytes are the longest form here, enough for its caller's largest code, U+FFFD.
void AppendUtf8(std::string* out, uint32_t code) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

} // namespace

// On failure out holds the characters converted before the bad one.
bool Utf8ToWindows1252(const std::string& utf8, std::string* out, std::string* error) {
    out->clear();
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        uint32_t code = s[i];
        int extra = code < 0x80 ? 0 : (code & 0xE0) == 0xC0 ? 1 : (code & 0xF0) == 0xE0 ? 2 : (code & 0xF8) == 0xF0 ? 3 : -1;
        // i + extra is the sequence's last byte, so a sequence cut off by the end of the text
        // fails before it is read.
        if (extra < 0 || i + extra >= n) {
            *error = "bad UTF-8 at byte " + std::to_string(i);
            return false;
        }
        // Drops the length bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and the loop makes
        // (3 << 6) | 0x29 = 0xE9.
        if (extra > 0) code &= 0x3F >> extra;
        for (int k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                *error = "bad UTF-8 at byte " + std::to_string(i);
                return false;
            }
            code = (code << 6) | (s[i + k] & 0x3F);
        }
        int byte = ToWindows1252(code);
        if (byte < 0) {
            char text[96];
            snprintf(text, sizeof text, "U+%04X at byte %zu has no Windows-1252 form", code, i);
            *error = text;
            return false;
        }
        out->push_back(static_cast<char>(byte));
        i += 1 + extra;
    }
    return true;
}

std::string Windows1252ToUtf8(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        uint32_t code = c;
        // A byte without a character, such as 0x81, becomes U+FFFD, which Utf8ToWindows1252
        // refuses, so such text does not convert back.
        if (c >= 0x80 && c < 0xA0) code = kHighControls[c - 0x80] ? kHighControls[c - 0x80] : 0xFFFD;
        AppendUtf8(&out, code);
    }
    return out;
}
