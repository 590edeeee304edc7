/*
 * Writes a file through one stdio stream held by Impl, to which the public methods forward. The
 * constructor throws when fopen fails, so write and the destructor can rely on a non-null m_file.
 * Bytes go straight to the named file, whose old contents are gone once it is opened.
 */
#include "io/std/FileOutputStream.h"

#include "io/IOException.h"
#include "io/PathName.h"
#include "io/detail/RootedPath.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cerrno>
#include <cstdio>

namespace io {

class FileOutputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& path) : m_path(PathName(path).path()) {
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file) {
            // Saved before the message is built, since building it may change errno.
            const int err = errno;
            lang::throwError(IOException(lang::Format(
                "Failed to open {0} for writing with errno {1}", detail::shownPath(m_path), err)));
        }
    }

    ~Impl() override { std::fclose(m_file); }

    void write(const void* data, int count) {
        if (count <= 0)
            return;
        // stdio buffers, so an error seen here may concern bytes from an earlier call.
        const size_t put = std::fwrite(data, 1, static_cast<size_t>(count), m_file);
        if (put < static_cast<size_t>(count) && std::ferror(m_file))
            lang::throwError(
                IOException(lang::Format("Failed to write {0} bytes to {1}", count, m_path)));
    }

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    FILE* m_file = nullptr;
};

FileOutputStream::FileOutputStream(const std::string& path)
    : OutputStream(lang::Ptr<OutputStream>()), m_impl(new Impl(path)) {}

FileOutputStream::~FileOutputStream() = default;

void FileOutputStream::write(const void* data, int count) {
    m_impl->write(data, count);
}

std::string FileOutputStream::toString() const {
    return m_impl->path();
}

} // namespace io
