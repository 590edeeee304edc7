#include "io/std/AppDataOutputStream.h"

#include "io/IOException.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cerrno>
#include <cstdio>
#include <exception>

#include <unistd.h>

namespace io {

class AppDataOutputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name)
        : m_path(detail::rootedPath(detail::appdataPath(), name)), m_tmpPath(m_path + ".tmp"),
          m_uncaught(std::uncaught_exceptions()) {
        m_file = std::fopen(m_tmpPath.c_str(), "wb");
        if (!m_file) {
            const int err = errno;
            lang::throwError(IOException(
                lang::Format("Failed to open {0} for writing, with errno {1}", m_path, err)));
        }
    }

    // Commits the save, unless it is incomplete or something on the way fails; then
    // the temporary file goes and the saved file keeps its old contents.
    ~Impl() override {
        const char* path = m_path.c_str();
        if (m_failed) {
            lang::Debug::printf("Save of %s abandoned after a failed write\n", path);
            discard(true);
        } else if (std::uncaught_exceptions() > m_uncaught) {
            lang::Debug::printf("Save of %s abandoned while an exception unwinds\n", path);
            discard(true);
        } else if (std::fflush(m_file) != 0) {
            lang::Debug::printf("Save of %s failed: flush failed with errno %d\n", path, errno);
            discard(true);
        } else if (::fsync(::fileno(m_file)) != 0) {
            lang::Debug::printf("Save of %s failed: fsync failed with errno %d\n", path, errno);
            discard(true);
        } else if (std::fclose(m_file) != 0) {
            lang::Debug::printf("Save of %s failed: close failed with errno %d\n", path, errno);
            discard(false);
        } else if (std::rename(m_tmpPath.c_str(), path) != 0) {
            lang::Debug::printf("Save of %s failed: rename failed with errno %d\n", path, errno);
            discard(false);
        }
    }

    void write(const void* data, int count) {
        if (count <= 0)
            return;
        const size_t put = std::fwrite(data, 1, static_cast<size_t>(count), m_file);
        if (put < static_cast<size_t>(count)) {
            m_failed = true;
            if (std::ferror(m_file))
                lang::throwError(
                    IOException(lang::Format("Failed to write {1} bytes to {0}", m_path, count)));
        }
    }

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_tmpPath;
    FILE* m_file = nullptr;
    int m_uncaught;
    bool m_failed = false;

    void discard(bool close) {
        if (close)
            std::fclose(m_file);
        std::remove(m_tmpPath.c_str());
    }
};

AppDataOutputStream::AppDataOutputStream(const std::string& name)
    : OutputStream(lang::Ptr<OutputStream>()), m_impl(new Impl(name)) {}

AppDataOutputStream::~AppDataOutputStream() = default;

void AppDataOutputStream::write(const void* data, int count) {
    m_impl->write(data, count);
}

std::string AppDataOutputStream::toString() const {
    return m_impl->path();
}

} // namespace io
