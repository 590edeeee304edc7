#pragma once

#include <cstdint>
#include <vector>

// The cipher of the game's data files: AES-256 in CBC mode with an all-zero IV and
// PKCS#7 padding. Nothing here logs, and neither key is ever printed.

/// The bundle key, under which the data files shipped in the bundle are enciphered.
const std::vector<uint8_t>& getStaticKey();
/// The save key, under which the tables saved in the app-data folder are enciphered. It
/// stays the same from one version to the next so that older saves stay readable.
const std::vector<uint8_t>& getVariableKey();

/// Enciphers input into output, whose old contents are discarded. The key is taken as
/// its first 32 bytes, a shorter one padded with zero bytes. True when output holds the
/// ciphertext, which is 16 * (input.size() / 16 + 1) bytes long.
bool encrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
             std::vector<uint8_t>& output);
/// Deciphers input into output as encrypt enciphers. False when the input is not whole
/// 16-byte blocks or its padding is not valid, the usual outcome of a wrong key or of a
/// file that was never enciphered.
bool decrypt(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input,
             std::vector<uint8_t>& output);
