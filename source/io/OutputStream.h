#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace io {

/// A sink of bytes. The base operations forward to an owned inner stream; leaf
/// streams pass a null pointer and override all of them.
class OutputStream : public lang::Object {
public:
    explicit OutputStream(lang::Ptr<OutputStream> inner);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    ~OutputStream() override;

    /// Writes count bytes of data; failures are thrown as io::IOException.
    virtual void write(const void* data, int count);
    /// A name for the stream.
    virtual std::string toString() const;

    /// The stream the base operations act on.
    OutputStream* getEmbeddedStream() const;

private:
    lang::Ptr<OutputStream> m_inner;
    OutputStream* m_target;
};

} // namespace io
