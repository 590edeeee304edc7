/*
 * Checks the SHA-1 digest, written as 40 upper-case hex digits, against known vectors, around the
 * block limits, for empty input and for a message whose bit count exceeds 32 bits. The boundary
 * cases pass the same bytes as a string, as pointer and length and as a vector, and the three must
 * agree.
 */
#include "util/SHA1.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <string>
#include <vector>

namespace {

// Neighbouring bytes differ, so reading from a wrong offset changes the digest, which a run of one
// repeated character could hide.
std::string counting(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>(i);
    return s;
}

TEST(SHA1, MatchesPublishedVectors) {
    struct Case {
        std::string data;
        const char* digest;
    };
    const Case kCases[] = {
        {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        // 56 bytes: the padding needs a second block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983E441C3BD26EBAAE4AA1F95129E5E54670F1"},
        {std::string(1000000, 'a'), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F"},
        {[] {
             // 80 times 8 characters are 640 bytes, exactly ten blocks, so the padding fills an
             // eleventh.
             std::string s;
             for (int i = 0; i < 80; ++i)
                 s += "01234567";
             return s;
         }(),
         "DEA356A2CDDD90C7A7ECEDC5EBB563934F460452"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(util::SHA1::hash(c.data), c.digest) << c.data.size() << " bytes";
}

TEST(SHA1, LengthsAroundTheBlockBoundaries) {
    struct Case {
        int length; // of the bytes 0, 1, 2, ...
        const char* digest;
    };
    // Padding takes a marker byte and an 8-byte length: 55 + 1 + 8 = 64 still fits one block,
    // while 56 bytes need a second. 119 and 120 repeat this one block later.
    const Case kCases[] = {
        {55, "8AE2D46729CFE68FF927AF5EEC9C7D1B66D65AC2"},
        {56, "636E2EC698DAC903498E648BD2F3AF641D3C88CB"},
        {63, "6D942DA0C4392B123528F2905C713A3CE28364BD"},
        {64, "C6138D514FFA2135BFCE0ED0B8FAC65669917EC7"},
        {65, "69BD728AD6E13CD76FF19751FDE427B00E395746"},
        {119, "41C89D06001BAB4AB78736B44EFE7CE18CE6AE08"},
        {120, "D3DBD653BD8597B7475321B60A36891278E6A04A"},
    };
    for (const Case& c : kCases) {
        const std::string data = counting(c.length);
        EXPECT_EQ(util::SHA1::hash(data), c.digest) << c.length;
        EXPECT_EQ(util::SHA1::hash(data.data(), c.length), c.digest) << c.length;
        EXPECT_EQ(util::SHA1::hash(std::vector<char>(data.begin(), data.end())), c.digest)
            << c.length;
    }
}

TEST(SHA1, EmptyVectorHashesAsEmptyInput) {
    EXPECT_EQ(util::SHA1::hash(std::vector<char>()), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
    EXPECT_EQ(util::SHA1::hash(nullptr, 0), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
}

// 2^29 bytes are 2^32 bits, just beyond a 32-bit length field.
TEST(SHA1, LengthInBitsBeyond32Bits) {
    const size_t size = size_t{1} << 29;
    // Untouched anonymous pages read as zeros, so the 512 MiB of input need no filling.
    void* zeros = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    EXPECT_EQ(util::SHA1::hash(zeros, static_cast<int>(size)),
              "5B088492C9F4778F409B7AE61477DEC124C99033");
    munmap(zeros, size);
}

} // namespace
