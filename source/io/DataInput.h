#pragma once

#include <string>

namespace io {

/// Typed reading of big-endian numbers and length-prefixed texts.
class DataInput {
public:
    /// Skips up to count bytes; returns the number skipped.
    virtual int skip(int count) = 0;
    /// Reads up to count bytes; returns the number read.
    virtual int read(void* data, int count) = 0;
    /// Reads exactly count bytes or throws io::IOException.
    virtual void readFully(void* data, int count) = 0;
    /// One byte; true when it is not 0.
    virtual bool readBoolean() = 0;
    /// One byte, 0 to 255.
    virtual int readByte() = 0;
    /// One byte, -128 to 127.
    virtual int readChar() = 0;
    /// count bytes as text; a zero byte ends the text of its 249-byte chunk.
    virtual std::string readChars(int count) = 0;
    virtual double readDouble() = 0;
    virtual float readFloat() = 0;
    /// Signed 32 bits.
    virtual int readInt() = 0;
    /// Signed 16 bits, widened.
    virtual int readShort() = 0;
    /// A 16-bit length and that many raw bytes.
    virtual std::string readUTF() = 0;
    /// The same stored text into buf of size bytes, zero-terminated.
    virtual void readUTF(char* buf, int size) = 0;

protected:
    ~DataInput() = default;
};

} // namespace io
