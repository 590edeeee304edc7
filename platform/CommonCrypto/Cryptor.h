#pragma once

#include <cstddef>
#include <cstdint>

// One-shot symmetric cipher calls in the shape the game's data-file cipher expects of
// the platform: AES in CBC mode with PKCS#7 padding, backed by OpenSSL's libcrypto.
namespace platform::crypto {

enum class Operation { Encrypt, Decrypt };

enum class Status {
    Success,
    ParamError,     // a key of the wrong size, or null buffers
    BufferTooSmall, // the output space cannot hold the result
    DecodeError,    // input not a whole number of blocks, or bad padding
};

constexpr size_t kAesBlockSize = 16;
constexpr size_t kAes256KeySize = 32;

/// Runs AES-256-CBC with PKCS#7 padding over in[0, inLength) into out, which has
/// outAvailable bytes. A null iv means sixteen zero bytes. On success *outMoved is the
/// number of bytes written; otherwise out's contents are of no use.
Status aes256CbcPkcs7(Operation op, const uint8_t* key, size_t keyLength, const uint8_t* iv,
                      const uint8_t* in, size_t inLength, uint8_t* out, size_t outAvailable,
                      size_t* outMoved);

} // namespace platform::crypto
