/*
 * Encrypts or decrypts a whole buffer in one call through OpenSSL's EVP interface. Arguments,
 * input length and output space are checked before any cipher work, so a call refused by those
 * checks writes nothing to out. The context then goes through init, update and final in that
 * order.
 */
#include "platform/CommonCrypto/Cryptor.h"

#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace platform::crypto {

namespace {
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
} // namespace

Status aes256CbcPkcs7(Operation op, const uint8_t* key, size_t keyLength, const uint8_t* iv,
                      const uint8_t* in, size_t inLength, uint8_t* out, size_t outAvailable,
                      size_t* outMoved) {
    // The upper limit keeps inLength plus one padding block within int, the length type that EVP
    // takes.
    if (!key || keyLength != kAes256KeySize || !outMoved || (!in && inLength > 0) || !out ||
        inLength > static_cast<size_t>(INT_MAX) - kAesBlockSize)
        return Status::ParamError;
    *outMoved = 0;
    const bool encrypt = op == Operation::Encrypt;
    if (!encrypt && inLength % kAesBlockSize != 0)
        return Status::DecodeError;
    // PKCS#7 adds at least one byte, so 15 input bytes encrypt to 16 but 16 encrypt to 32;
    // decryption never yields more than it was given.
    const size_t worst = encrypt ? (inLength / kAesBlockSize + 1) * kAesBlockSize : inLength;
    if (outAvailable < worst)
        return Status::BufferTooSmall;

    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return Status::ParamError;
    static const uint8_t kZeroIv[kAesBlockSize] = {};
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv ? iv : kZeroIv,
                          encrypt ? 1 : 0) != 1)
        return Status::ParamError;

    int produced = 0;
    if (inLength > 0 &&
        EVP_CipherUpdate(ctx.get(), out, &produced, in, static_cast<int>(inLength)) != 1)
        return Status::DecodeError;
    int last = 0;
    // When decrypting, this step checks and strips the padding, so empty input fails here.
    if (EVP_CipherFinal_ex(ctx.get(), out + produced, &last) != 1)
        return Status::DecodeError;
    *outMoved = static_cast<size_t>(produced) + static_cast<size_t>(last);
    return Status::Success;
}

} // namespace platform::crypto
