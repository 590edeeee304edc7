#pragma once

#include "io/OutputStream.h"

#include <string>

namespace io {

/// Saves a file named relative to the app-data root atomically: the bytes go to the
/// final path plus ".tmp", which replaces the file when the stream is destroyed.
/// The old file stays as it was when a write failed, when the stream is destroyed
/// while an exception unwinds, or when flushing, syncing or renaming fails; the
/// temporary file is then removed. Names that would leave the root are refused.
class AppDataOutputStream : public OutputStream {
public:
    explicit AppDataOutputStream(const std::string& name);
    ~AppDataOutputStream() override;

    void write(const void* data, int count) override;
    /// The final path.
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
