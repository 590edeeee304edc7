#pragma once

#include "io/OutputStream.h"

#include <string>

namespace io {

/// Saves a file named relative to the app-data root atomically: the bytes go to the
/// final path plus ".tmp", created anew in the file's folder, and commit() moves it
/// over the file. The old file stays as it was until then, and whenever a write,
/// the commit's flush, sync or rename fails, or the stream is destroyed without a
/// commit; the temporary file is then removed. Names that would leave the root,
/// through ".." or a symbolic link, are refused.
class AppDataOutputStream : public OutputStream {
public:
    explicit AppDataOutputStream(const std::string& name);
    /// Without a commit, abandons the save: logs it and removes the temporary file.
    ~AppDataOutputStream() override;

    void write(const void* data, int count) override;
    /// Flushes and syncs the temporary file, gives it the mode of the file it replaces,
    /// renames it over that file and syncs the folder. A failure is io::IOException; up
    /// to the rename it leaves the old file as it was. Once only; no writes after it.
    void commit();
    /// The final path.
    std::string toString() const override;

private:
    class Impl;
    lang::Ptr<Impl> m_impl;
};

} // namespace io
