// Windows-1252 and UTF-8 at the edge of SDL.
#include <gtest/gtest.h>

#include <string>

#include "host/host.h"

namespace {

// Checks both Windows-1252 conversions against each other by sending each byte except the
// terminating zero through UTF-8 and back, then checks some known characters on their own.
TEST(HostText, EveryByteGoesToUtf8AndBack) {
    for (int b = 1; b < 256; ++b) {
        const char text[2] = {static_cast<char>(b), 0};
        const std::string utf8 = HostUtf8FromCp1252(text);
        // Decode the one code point again.
        const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
        uint32_t cp = p[0];
        if (utf8.size() == 2) cp = (p[0] & 0x1F) << 6 | (p[1] & 0x3F);
        // The euro sign, byte 0x80, is E2 82 AC: 2 << 12 | 2 << 6 | 0x2C gives 0x20AC.
        if (utf8.size() == 3) cp = (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
        EXPECT_EQ(HostCp1252FromCodePoint(cp), b) << b;
    }
}

TEST(HostText, KnownCharacters) {
    EXPECT_EQ(HostUtf8FromCp1252("Pell \x80 \xE9\x99"), "Pell \xE2\x82\xAC \xC3\xA9\xE2\x84\xA2");
    EXPECT_EQ(HostUtf8FromCp1252(nullptr), "");
    // Code points without a byte give -1; 0x0100 must not be cut down to its low byte.
    const struct {
        uint32_t code_point;
        int byte;
    } cases[] = {{'A', 'A'}, {0xE9, 0xE9}, {0x20AC, 0x80}, {0x2014, 0x97}, {0x0178, 0x9F},
                 {0x4E2D, -1}, {0x0100, -1}, {0x1F600, -1}};
    for (const auto& c : cases) EXPECT_EQ(HostCp1252FromCodePoint(c.code_point), c.byte) << c.code_point;
}

} // namespace
