#pragma once

#include "io/DataInput.h"
#include "io/InputStream.h"

#include <string>
#include <vector>

namespace io {

/// Reads big-endian data from another stream, which it does not own. Reads that
/// cannot be satisfied throw io::IOException naming the wrapped stream.
class DataInputStream : public InputStream, public DataInput {
public:
    /// Wraps source; the caller keeps it alive for the reader's lifetime.
    explicit DataInputStream(InputStream& source);

    int read(void* data, int count) override;
    int skip(int count) override;
    bool seek(int offset, SeekMode mode) override;

    void readFully(void* data, int count) override;
    bool readBoolean() override;
    int readByte() override;
    int readChar() override;
    std::string readChars(int count) override;
    double readDouble() override;
    float readFloat() override;
    int readInt() override;
    int readShort() override;
    std::string readUTF() override;
    void readUTF(char* buf, int size) override;

private:
    std::vector<char> m_utf;
};

} // namespace io
