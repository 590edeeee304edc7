/*
 * Encodes values as big-endian bytes in memory, and loads and decodes the input such data comes
 * from. The number writers check the range before they push a byte, high byte first, and the
 * string writer is built on the 16-bit one, so a value that is refused leaves the buffer as it
 * was. readFile and codePoints share no state with the buffer; they return a complete result or
 * throw Error.
 */
#include "ResBuilder.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace resbuilder {

void Bytes::s8(int v, const std::string& what) {
    if (v < -128 || v > 127)
        throw Error(what + " is " + std::to_string(v) + ", outside -128..127");
    data.push_back(static_cast<uint8_t>(v));
}

void Bytes::s16(int v, const std::string& what) {
    // Both the signed and the unsigned range pass, so -1 and 65535 are both stored as FF FF and
    // the reader has to know which is meant.
    if (v < -32768 || v > 65535)
        throw Error(what + " is " + std::to_string(v) + ", outside a 16-bit field");
    data.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    data.push_back(static_cast<uint8_t>(v & 0xFF));
}

void Bytes::s32(int64_t v, const std::string& what) {
    if (v < INT32_MIN || v > INT32_MAX)
        throw Error(what + " is " + std::to_string(v) + ", outside a 32-bit field");
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(static_cast<uint8_t>((u >> shift) & 0xFF));
}

void Bytes::str(const std::string& s, const std::string& what) {
    // s16 would accept up to 65535, but Reader::str takes the length as signed, so anything above
    // 32767 would come back negative.
    if (s.size() > 32767)
        throw Error(what + " is " + std::to_string(s.size()) + " bytes long, at most 32767 fit");
    s16(static_cast<int>(s.size()), what);
    data.insert(data.end(), s.begin(), s.end());
}

void Bytes::tag(const char* fourLetters) {
    // Copies exactly four bytes without looking for a terminator, so the argument must hold at
    // least four.
    data.insert(data.end(), fourLetters, fourLetters + 4);
}

void Bytes::append(const Bytes& other) {
    data.insert(data.end(), other.data.begin(), other.data.end());
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f)
        throw Error("cannot read " + path + ": no such file or not readable");
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), f.get())) > 0)
        bytes.insert(bytes.end(), block, block + got);
    // fread returns 0 both at the end and on failure; only ferror tells them apart.
    if (std::ferror(f.get()))
        throw Error("cannot read " + path + ": a read error");
    return bytes;
}

std::vector<uint32_t> codePoints(const std::string& text) {
    std::vector<uint32_t> codes;
    for (size_t i = 0; i < text.size();) {
        const uint8_t b = static_cast<uint8_t>(text[i]);
        const int extra = b < 0x80         ? 0
                          : (b >> 5) == 6  ? 1
                          : (b >> 4) == 14 ? 2
                          : (b >> 3) == 30 ? 3
                                           : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size())
            throw Error("the characters are not UTF-8 text");
        // The mask keeps the lead byte's payload bits. For C3 A9, extra is 1, so C3 & 1F gives 3,
        // and 3 << 6 | 29 gives E9.
        uint32_t c = extra == 0 ? b : b & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(text[i + static_cast<size_t>(k)]);
            if ((next >> 6) != 2)
                throw Error("the characters are not UTF-8 text");
            c = c << 6 | (next & 0x3F);
        }
        codes.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return codes;
}

} // namespace resbuilder
