#include <string>

#include <gtest/gtest.h>

#include "tools/sha256.h"

namespace {

TEST(Sha256, KnownDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) {
        Sha256 whole;
        whole.Add(c.text.data(), c.text.size());
        EXPECT_EQ(whole.HexDigest(), c.digest) << c.text;
        // Fed a byte at a time it comes out the same.
        Sha256 bytes;
        for (char ch : c.text) bytes.Add(&ch, 1);
        EXPECT_EQ(bytes.HexDigest(), c.digest) << c.text;
    }
}

} // namespace
