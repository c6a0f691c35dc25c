// Byte strings for the network tests, written as hexadecimal text.
#pragma once
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "net/net_wire.h"

// Pairs up hex digits and passes over everything else, so "0a 06", "0a06" and "0 a06" give the
// same two bytes. An odd digit at the end is dropped: "07 1" gives only 07.
inline std::vector<uint8_t> Hex(const std::string& text) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (char c : text) {
        // The cast matters where char is signed, as isxdigit is undefined for negative values.
        if (!std::isxdigit(static_cast<unsigned char>(c))) continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return bytes;
}

inline std::string ToHex(const uint8_t* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (i) s += ' ';
        s += kDigits[p[i] >> 4];
        s += kDigits[p[i] & 15];
    }
    return s;
}
inline std::string ToHex(const std::vector<uint8_t>& v) { return ToHex(v.data(), v.size()); }

// A datagram from its type byte on, with its checksum in front.
inline std::vector<uint8_t> StampedDatagram(const std::string& from_type) {
    // The two zero bytes hold the checksum's place until the stamp below fills them in.
    std::vector<uint8_t> d = Hex("00 00 " + from_type);
    StampDatagramChecksum(d.data(), static_cast<int32_t>(d.size()));
    return d;
}

// The length stops at the first zero byte, which is not counted.
inline NetBytes View(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(std::char_traits<char>::length(text))};
}
