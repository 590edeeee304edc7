/*
 * Checks the cipher that data files go through, by round trips, by inputs it must refuse and by
 * comparison with the openssl tool. Both encrypt and decrypt take a key and an input, fill an
 * output buffer and return whether they succeeded, so the tests check the result before they look
 * at the buffer. Inputs come from pattern, which makes each run work on the same bytes. The last
 * test swaps files with openssl through a temporary folder, so that a mistake made alike in both
 * directions cannot hide.
 */
#include "data/DataCipher.h"

#include "tests/common/DataFileFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using datatest::Bytes;

// Each byte is seed + 7i cut to 8 bits, so pattern(3, 250) gives 250, 1, 8.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

const Bytes kKeyA = pattern(32, 1);
const Bytes kKeyB = pattern(32, 2);

TEST(DataCipherTest, CiphertextIsTheInputPaddedToWholeBlocks) {
    struct Case {
        size_t plain;
        size_t cipher;
    };
    // Padding adds at least one byte, so 15 bytes fit one block while 16 need a second; 1000 gains
    // 8 to reach 63 blocks.
    const Case kCases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {1000, 1008}};
    for (const Case& c : kCases) {
        const Bytes plain = pattern(c.plain, 9);
        Bytes cipher;
        ASSERT_TRUE(encrypt(kKeyA, plain, cipher)) << c.plain;
        EXPECT_EQ(cipher.size(), c.cipher) << c.plain;
        Bytes back = pattern(3, 0);
        ASSERT_TRUE(decrypt(kKeyA, cipher, back)) << c.plain;
        EXPECT_EQ(back, plain) << c.plain;
    }
}

TEST(DataCipherTest, OutputIsReplacedNotAppended) {
    Bytes cipher = pattern(100, 5);
    ASSERT_TRUE(encrypt(kKeyA, {}, cipher));
    EXPECT_EQ(cipher.size(), 16u);
    Bytes plain = pattern(40, 3);
    ASSERT_TRUE(decrypt(kKeyA, cipher, plain));
    EXPECT_TRUE(plain.empty());
}

TEST(DataCipherTest, SameInputAndKeyGiveTheSameBytes) {
    const Bytes plain = pattern(50, 4);
    Bytes first;
    Bytes second;
    ASSERT_TRUE(encrypt(kKeyA, plain, first));
    ASSERT_TRUE(encrypt(kKeyA, plain, second));
    EXPECT_EQ(first, second);
    Bytes other;
    ASSERT_TRUE(encrypt(kKeyB, plain, other));
    EXPECT_NE(first, other);
}

TEST(DataCipherTest, RefusesInputThatIsNotEnciphered) {
    Bytes cipher;
    ASSERT_TRUE(encrypt(kKeyA, pattern(40, 8), cipher));
    // 40 bytes encipher to 48, so these two are 47 and 49 long and break the block length.
    Bytes truncated(cipher.begin(), cipher.end() - 1);
    Bytes extended = cipher;
    extended.push_back(0);
    // Lua text of exactly two blocks, as a file that was never enciphered holds.
    const Bytes plainText = datatest::bytesOf("x = 1\ny = 2\ntitle = \"abcdefghi\"\n");
    // Whole blocks pass a length check, so only the padding can give this text away.
    ASSERT_EQ(plainText.size(), 32u);

    const struct {
        const char* what;
        Bytes input;
    } kCases[] = {
        {"17 bytes", pattern(17, 1)},  {"empty", {}},
        {"one byte short", truncated}, {"one byte over", extended},
        {"plain Lua text", plainText},
    };
    for (const auto& c : kCases) {
        Bytes out;
        EXPECT_FALSE(decrypt(kKeyA, c.input, out)) << c.what;
    }
}

TEST(DataCipherTest, WrongKeyIsRefused) {
    // With these fixed keys and inputs no wrong-key padding happens to look valid.
    for (size_t n : {0u, 5u, 16u, 31u, 200u}) {
        Bytes cipher;
        ASSERT_TRUE(encrypt(kKeyA, pattern(n, 6), cipher));
        Bytes out;
        EXPECT_FALSE(decrypt(kKeyB, cipher, out)) << n;
    }
}

TEST(DataCipherTest, KeyIsZeroPaddedOrCutToThirtyTwoBytes) {
    const Bytes plain = pattern(33, 2);
    const Bytes shortKey = pattern(20, 11);
    Bytes padded = shortKey;
    // The 20 key bytes gain 12 zeros here; the 40-byte key below is kKeyA plus 8 bytes that must
    // not matter.
    padded.resize(32, 0);
    Bytes longKey = kKeyA;
    longKey.insert(longKey.end(), {1, 2, 3, 4, 5, 6, 7, 8});

    const struct {
        const char* what;
        Bytes given;
        Bytes same;
    } kCases[] = {
        {"20-byte key", shortKey, padded},
        {"40-byte key", longKey, kKeyA},
        {"empty key", {}, Bytes(32, 0)},
    };
    for (const auto& c : kCases) {
        Bytes a;
        Bytes b;
        ASSERT_TRUE(encrypt(c.given, plain, a)) << c.what;
        ASSERT_TRUE(encrypt(c.same, plain, b)) << c.what;
        EXPECT_EQ(a, b) << c.what;
        Bytes back;
        // Opening b with the given key shows that decrypt adjusts key lengths the same way as
        // encrypt.
        ASSERT_TRUE(decrypt(c.given, b, back)) << c.what;
        EXPECT_EQ(back, plain) << c.what;
    }
}

TEST(DataCipherTest, KeysAreTwoDistinctFixedThirtyTwoByteValues) {
    EXPECT_EQ(getStaticKey().size(), 32u);
    EXPECT_EQ(getVariableKey().size(), 32u);
    EXPECT_NE(getStaticKey(), getVariableKey());
    // Equal addresses mean both calls hand out the same object, so a caller may hold a reference,
    // as kKeys does in the openssl test.
    EXPECT_EQ(&getStaticKey(), &getStaticKey());
    EXPECT_EQ(&getVariableKey(), &getVariableKey());
}

class DataCipherOpensslTest : public testing::Test {
protected:
    iotest::TempDir m_dir;
};

TEST_F(DataCipherOpensslTest, AgreesWithOpensslBothWays) {
    const struct {
        const char* what;
        const Bytes& key;
    } kKeys[] = {{"bundle key", getStaticKey()}, {"save key", getVariableKey()}};
    for (const auto& k : kKeys) {
        // The sizes cover nothing, both sides of a block border, a barely started third block and
        // many blocks.
        for (size_t n : {0u, 15u, 16u, 33u, 4096u}) {
            const Bytes plain = pattern(n, 3);
            datatest::writeBytes(m_dir / "plain", plain);
            datatest::opensslCipher(true, k.key, m_dir / "plain", m_dir / "theirs");
            Bytes ours;
            ASSERT_TRUE(encrypt(k.key, plain, ours));
            // Equal bytes need the same cipher mode, starting block and padding, which a round
            // trip alone would not show.
            EXPECT_EQ(ours, datatest::readBytes(m_dir / "theirs")) << k.what << " " << n;

            Bytes back;
            ASSERT_TRUE(decrypt(k.key, datatest::readBytes(m_dir / "theirs"), back));
            EXPECT_EQ(back, plain) << k.what << " " << n;

            datatest::writeBytes(m_dir / "ours", ours);
            datatest::opensslCipher(false, k.key, m_dir / "ours", m_dir / "opened");
            EXPECT_EQ(datatest::readBytes(m_dir / "opened"), plain) << k.what << " " << n;
        }
    }
}

} // namespace
