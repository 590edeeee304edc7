/*
 * Decodes typed values from an embedded stream, to which plain reads, skips and seeks are passed
 * on. The typed readers go through readFully, so data that ends early throws an IOException
 * instead of giving a partial value.
 */
#include "io/DataInputStream.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace io {

namespace {

// The most bytes that readChars collects before appending them.
constexpr int kCharsChunk = 249;

} // namespace

DataInputStream::DataInputStream(InputStream& source) : InputStream(source) {}

int DataInputStream::read(void* data, int count) {
    return getEmbeddedStream()->read(data, count);
}

int DataInputStream::skip(int count) {
    return getEmbeddedStream()->skip(count);
}

bool DataInputStream::seek(int offset, SeekMode mode) {
    return getEmbeddedStream()->seek(offset, mode);
}

void DataInputStream::readFully(void* data, int count) {
    // One read call has to deliver all the bytes; a smaller count is taken as the end of the file.
    if (read(data, count) != count)
        lang::throwError(IOException(lang::Format("Unexpected end of file in {0}.", toString())));
}

bool DataInputStream::readBoolean() {
    return readByte() != 0;
}

int DataInputStream::readByte() {
    unsigned char b = 0;
    readFully(&b, 1);
    return b;
}

int DataInputStream::readChar() {
    signed char c = 0;
    readFully(&c, 1);
    return c;
}

std::string DataInputStream::readChars(int count) {
    std::string result;
    char chunk[kCharsChunk + 1];
    int used = 0;
    for (int i = 0; i < count; ++i) {
        chunk[used++] = static_cast<char>(readChar());
        // A chunk is flushed when it is full or the last byte has arrived. strlen cuts it at its
        // first zero byte, yet later chunks are still appended.
        if (used == kCharsChunk || i + 1 == count) {
            chunk[used] = 0;
            result.append(chunk, std::strlen(chunk));
            used = 0;
        }
    }
    return result;
}

namespace {

// Reads a big-endian number of type T through the reader's readFully.
template <class T>
T readBigEndian(DataInput& in) {
    unsigned char bytes[sizeof(T)];
    in.readFully(bytes, sizeof(T));
    // The stored bytes 01 02 become 02 01 on a little-endian machine, which reads them as 258.
    if constexpr (std::endian::native == std::endian::little)
        std::reverse(bytes, bytes + sizeof(T));
    T value;
    // Copying the bytes avoids the alignment and aliasing problems of a pointer cast.
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

double DataInputStream::readDouble() {
    return readBigEndian<double>(*this);
}

float DataInputStream::readFloat() {
    return readBigEndian<float>(*this);
}

int DataInputStream::readInt() {
    return readBigEndian<int32_t>(*this);
}

int DataInputStream::readShort() {
    return readBigEndian<int16_t>(*this);
}

std::string DataInputStream::readUTF() {
    const int length = readShort();
    // The length is a signed 16-bit number, so 32767 bytes is the maximum and stored values from
    // 0x8000 up are refused.
    if (length < 0)
        lang::throwError(IOException(lang::Format("Invalid UTF-8 data in {0}.", toString())));
    if (length == 0)
        return std::string();
    // The buffer is a member, so later calls can reuse its memory.
    m_utf.resize(static_cast<size_t>(length) + 1);
    readFully(m_utf.data(), length);
    return std::string(m_utf.data(), static_cast<size_t>(length));
}

void DataInputStream::readUTF(char* buf, int size) {
    const int length = readShort();
    if (length < 0)
        lang::throwError(IOException(lang::Format("Invalid UTF-8 data in {0}.", toString())));
    // Equality is refused too, because the final zero needs a byte: 10 bytes of text require a
    // size of 11.
    if (length >= size)
        lang::throwError(IOException(
            lang::Format("Too small buffer ({0}) for UTF-8 data in {1}.", size, toString())));
    readFully(buf, length);
    buf[length] = 0;
}

} // namespace io
