#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace io {

/// A source of bytes. The base operations forward to another stream, so a subclass
/// can decorate a stream and override only what it changes; leaf streams override
/// all of them.
class InputStream : public lang::Object {
public:
    /// Origin of a seek; file streams hand the value to fseek unchanged.
    enum SeekMode : int { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

    /// Decorates a stream held by reference; the caller keeps it alive meanwhile.
    InputStream(InputStream& source);
    /// Takes shared ownership of an inner stream. Leaves pass a null pointer.
    explicit InputStream(lang::Ptr<InputStream> inner);
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;
    ~InputStream() override;

    /// Reads up to count bytes into data; returns the number read, 0 at the end.
    virtual int read(void* data, int count);
    /// Skips up to count bytes; returns the number skipped.
    virtual int skip(int count);
    /// Moves the read position; returns true on success.
    virtual bool seek(int offset, SeekMode mode);
    /// Bytes left from the position to the end; negative when unknown.
    virtual int available() const;
    /// A name for the stream: file path, entry name, URL or class name.
    virtual std::string toString() const;

    /// The stream the base operations act on.
    InputStream* getEmbeddedStream() const;

private:
    lang::Ptr<InputStream> m_inner;
    InputStream* m_target;
};

} // namespace io
