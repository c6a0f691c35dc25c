/*
 * Runs the packet dumper in-process on hexadecimal arguments and compares its exit code and
 * printed text with what is expected. NetDump builds the argument list and collects both output
 * streams. The tests then cover stream packets, checksummed datagrams and usage errors, telling
 * code 1 for bad packet data from code 2 for a bad command line.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/net/net_test_bytes.h"
#include "tests/support/run_tool.h"
#include "tools/netdump.h"

namespace {

// The pointers in argv refer to the strings in args, so args must be complete, program name
// included, before they are gathered and must not change until RunNetDump returns.
ToolRun NetDump(std::vector<std::string> args) {
    args.insert(args.begin(), "pell2-netdump");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    int code = RunNetDump(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, DrainToolOutput(out), DrainToolOutput(err)};
}

TEST(NetDump, StreamPackets) {
    ToolRun r = NetDump({"--stream", "02", "19"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "st_SC_SERVERCLOSING\n");

    // The length byte counts itself and the type byte, so 2 is the smallest valid value.
    r = NetDump({"--stream", "01", "0d"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "malformed: length byte below 2\n");

    // Two packets in one argument, then one cut short.
    r = NetDump({"--stream", "08 0d 07 ff 32 31 20 20 06 1b 41 20 68 69", "0b 0e"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "st_SC_DISCONNECT reason=7 client=255 tag=\"21  \"\n"
              "st_CHAT client=1 mode=1 text=\" hi\"\n"
              "malformed: cut short\n");

    r = NetDump({"--stream", "0d0e01031110203040426f6200"});
    EXPECT_EQ(r.out, "st_CS_JOINPLAYERS count=1\n  player=3 character=1 team=1 fur=10203040 name=\"Bob\"\n");
}

TEST(NetDump, Datagrams) {
    // Two checksum bytes go in front of these, so the 10 at index 18 is the action at offset 20.
    // Object numbers are low byte first: 0a 06 prints as 060a.
    std::vector<uint8_t> d = StampedDatagram("07 01 04 00 00 00 02 00 01 03 11 0a 06 16 03 8c 02 09 10 03 0a");
    ToolRun r = NetDump({"--datagram", ToHex(d)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out,
              "dg_SC_ACTIONS seq=1 ack=4 held=0+0 first=2 level=1 actions=2\n"
              "  actOBJECTKILL object=060a\n"
              "  actOBJECTPICKUPGEM object=8c03 player=2 treasure=9\n"
              "  stops at offset 20: action the client stops at\n");

    // One byte from offset 2 on changed by anything but 251, or a checksum byte changed.
    for (size_t at : {0u, 1u, 2u, 5u, 20u}) {
        std::vector<uint8_t> changed = d;
        // Flipping this bit moves the byte by exactly 16, never by 251.
        changed[at] ^= 0x10;
        r = NetDump({"--datagram", ToHex(changed)});
        EXPECT_EQ(r.out, "bad checksum\n") << at;
        EXPECT_EQ(r.code, 1);
    }

    // The stamp is valid, so the dump gets past the checksum and refuses the zero length instead.
    r = NetDump({"--datagram", ToHex(StampedDatagram("0a 00"))});
    EXPECT_EQ(r.out, "malformed: password length outside 1..14\n");
}

TEST(NetDump, Usage) {
    EXPECT_EQ(NetDump({"02", "19"}).code, 2);
    ToolRun r = NetDump({"--stream", "0g"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("not hexadecimal bytes: 0g"), std::string::npos);
    EXPECT_EQ(NetDump({"--stream", "021"}).code, 2);  // half a byte
}

} // namespace
