#pragma once

#include "io/IOException.h"
#include "io/InputStream.h"
#include "lang/Format.h"
#include "lang/throwError.h"

// Decorators over an archive's source stream that watch or break the reads.
namespace archivetest {

/// Counts the read calls that reach the source.
class CountingStream : public io::InputStream {
public:
    explicit CountingStream(io::InputStream& source) : io::InputStream(source) {}

    int read(void* data, int count) override {
        ++reads;
        return io::InputStream::read(data, count);
    }

    int reads = 0;
};

/// Throws io::IOException from every read while failing is set, as a file does when
/// the disk fails.
class FailingStream : public io::InputStream {
public:
    explicit FailingStream(io::InputStream& source) : io::InputStream(source) {}

    int read(void* data, int count) override {
        if (failing)
            lang::throwError(io::IOException(lang::Format("Read failed in {0}", toString())));
        return io::InputStream::read(data, count);
    }

    bool failing = false;
};

} // namespace archivetest
