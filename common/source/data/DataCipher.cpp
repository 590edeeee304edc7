/*
 * Enciphers and deciphers whole buffers in memory and supplies the two keys used for that. Both
 * directions share one routine that differs only in the operation passed on, so key fitting,
 * buffer sizing and failure handling are the same for each.
 */
#include "data/DataCipher.h"

#include "DataCipherKeys.h"
#include "platform/CommonCrypto/Cryptor.h"

#include <algorithm>
#include <array>

namespace {

using platform::crypto::kAes256KeySize;
using platform::crypto::kAesBlockSize;

bool runCipher(platform::crypto::Operation op, const std::vector<uint8_t>& key,
               const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
    // A zero-filled array makes a short key padded and a long one cut at 32 bytes.
    std::array<uint8_t, kAes256KeySize> keyBytes{};
    std::copy_n(key.begin(), std::min(key.size(), keyBytes.size()), keyBytes.begin());

    // Padding adds at most one block: 20 input bytes become 32, within the 36 reserved. Input and
    // output must be different vectors, since this overwrites output before input is read.
    output.assign(input.size() + kAesBlockSize, 0);
    size_t moved = 0;
    const auto status = platform::crypto::aes256CbcPkcs7(op, keyBytes.data(), keyBytes.size(),
                                                         nullptr, input.data(), input.size(),
                                                         output.data(), output.size(), &moved);
    if (status != platform::crypto::Status::Success)
        return false;
    // Cuts the spare room off; on failure this is not reached and output holds nothing usable.
    output.resize(moved);
    return true;
}

} // namespace

const std::vector<uint8_t>& getStaticKey() {
    struct KeyHolder {
        std::vector<uint8_t> key;
        KeyHolder() { cipher_keys::fillBundleKey(key); }
    };
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const KeyHolder holder;
    return holder.key;
}

const std::vector<uint8_t>& getVariableKey() {
    struct KeyHolder {
        std::vector<uint8_t> key;
        KeyHolder() { cipher_keys::fillSaveKey(key); }
    };
    static const KeyHolder holder;
    return holder.key;
}

bool encrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
             std::vector<uint8_t>& output) {
    return runCipher(platform::crypto::Operation::Encrypt, key, input, output);
}

bool decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
             std::vector<uint8_t>& output) {
    return runCipher(platform::crypto::Operation::Decrypt, key, input, output);
}
