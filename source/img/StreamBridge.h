#pragma once

#include "img/CodecStream.h"
#include "io/InputStream.h"
#include "io/OutputStream.h"

#include <exception>

namespace img::detail {

/// An input stream as the C codecs see it. The stream's exceptions stop here and are
/// thrown again once the codec has returned.
struct StreamReader {
    io::InputStream* in = nullptr;
    std::exception_ptr error;

    /// Throws the kept exception, if the stream failed.
    void rethrowFailure() const {
        if (error)
            std::rethrow_exception(error);
    }
};

/// An output stream as the C codecs see it; exceptions are kept as for StreamReader.
struct StreamWriter {
    io::OutputStream* out = nullptr;
    std::exception_ptr error;

    void rethrowFailure() const {
        if (error)
            std::rethrow_exception(error);
    }
};

extern "C" {
/// ImgReadFunc over a StreamReader.
long readFromStream(void* reader, unsigned char* data, size_t size) noexcept;
/// ImgWriteFunc over a StreamWriter.
int writeToStream(void* writer, const unsigned char* data, size_t size) noexcept;
}

} // namespace img::detail
