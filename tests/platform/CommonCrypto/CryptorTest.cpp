// Our cipher layer against the openssl command-line tool, run as an independent peer.
#include "platform/CommonCrypto/Cryptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using platform::crypto::aes256CbcPkcs7;
using platform::crypto::Operation;
using platform::crypto::Status;
using Bytes = std::vector<uint8_t>;

// A fixed pattern of 3, 10, 17 and so on up to 220, which fits a byte. A fixed key lets both
// implementations use the same one and keeps the wrong-key case below repeatable.
const Bytes kKey = [] {
    Bytes k(32);
    for (size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<uint8_t>(i * 7 + 3);
    return k;
}();

// Writes two digits for each byte, so 3 becomes "03". The openssl command takes its key in this
// form, and the buffer has room for the two digits and the terminator.
std::string hex(const Bytes& b) {
    std::string s;
    char buf[3];
    for (uint8_t v : b) {
        std::snprintf(buf, sizeof(buf), "%02x", v);
        s += buf;
    }
    return s;
}

// PKCS#7 padding adds 1 to 16 bytes, so the output buffer gets one block more than the input. It
// is cut to the length written only on success; after a failure it keeps its full size.
Status run(Operation op, const Bytes& key, const Bytes& in, Bytes& out) {
    out.assign(in.size() + 16, 0);
    size_t moved = 0;
    // The null stands for a zero IV, which the comparison with openssl depends on.
    const Status s = aes256CbcPkcs7(op, key.data(), key.size(), nullptr, in.data(), in.size(),
                                    out.data(), out.size(), &moved);
    if (s == Status::Success)
        out.resize(moved);
    return s;
}

Bytes readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// Pipes a file through `openssl enc` with our key and a zero IV.
Bytes openssl(bool encrypt, const Bytes& in) {
    const std::string dir = testing::TempDir();
    // Named by process, so test programs of other builds running at once never share the files.
    const std::string stem = dir + "/crypt_" + std::to_string(getpid());
    const std::string inPath = stem + "_in.bin", outPath = stem + "_out.bin";
    // The temporary stream closes at the end of the statement, so all bytes are in the file before
    // the command reads it.
    std::ofstream(inPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(in.data()), static_cast<std::streamsize>(in.size()));
    const std::string cmd = std::string("openssl enc -aes-256-cbc ") + (encrypt ? "-e" : "-d") +
                            " -K " + hex(kKey) + " -iv 00000000000000000000000000000000 -in " +
                            inPath + " -out " + outPath;
    // A failed command is recorded without stopping, so both files are still removed.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    Bytes out = readFile(outPath);
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    return out;
}

TEST(Cryptor, AgreesWithOpensslBothWays) {
    // Lengths around the block size of 16. A full block still gains a whole block of padding: 15
    // gives 16, 16 gives 32, and 1000 gives 1008.
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        Bytes plain(n);
        for (size_t i = 0; i < n; ++i)
            plain[i] = static_cast<uint8_t>(i * 31 + 5);
        Bytes ours;
        ASSERT_EQ(run(Operation::Encrypt, kKey, plain, ours), Status::Success);
        EXPECT_EQ(ours.size(), (n / 16 + 1) * 16) << n;
        EXPECT_EQ(ours, openssl(true, plain)) << n;
        Bytes back;
        // Decrypts what openssl produced and not our own output, so an error shared by both of our
        // directions cannot hide.
        ASSERT_EQ(run(Operation::Decrypt, kKey, openssl(true, plain), back), Status::Success);
        EXPECT_EQ(back, plain) << n;
    }
}

TEST(Cryptor, RefusesBadInput) {
    Bytes out;
    // 17 bytes is not a whole number of blocks.
    EXPECT_EQ(run(Operation::Decrypt, kKey, Bytes(17, 1), out), Status::DecodeError);
    Bytes cipher;
    ASSERT_EQ(run(Operation::Encrypt, kKey, Bytes(40, 9), cipher), Status::Success);
    Bytes otherKey = kKey;
    otherKey[0] ^= 0x55;
    // A wrong key nearly always breaks the padding; this input and key pair does.
    EXPECT_EQ(run(Operation::Decrypt, otherKey, cipher, out), Status::DecodeError);
    // The key has 20 bytes where the cipher takes 32, so the parameters are refused.
    EXPECT_EQ(run(Operation::Encrypt, Bytes(20, 1), Bytes(4, 0), out), Status::ParamError);

    // Calls the cipher directly because run provides enough room. The 16 input bytes need 32 with
    // padding, and only 16 are offered.
    size_t moved = 0;
    uint8_t small[16];
    const Bytes in(16, 0);
    EXPECT_EQ(aes256CbcPkcs7(Operation::Encrypt, kKey.data(), kKey.size(), nullptr, in.data(),
                             in.size(), small, sizeof(small), &moved),
              Status::BufferTooSmall);
}

} // namespace
