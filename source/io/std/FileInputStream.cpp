/*
 * Reads one regular file through a stdio stream held by Impl, to which the public methods forward.
 * Both constructors, for a plain path and for a name below a root, get a descriptor and pass it
 * through openRegular, which accepts regular files only. Failure to open throws, so a constructed
 * object has a non-null m_file until its destructor closes it. Reads and seeks share that stream's
 * single position.
 */
#include "io/std/FileInputStream.h"

#include "io/IOException.h"
#include "io/PathName.h"
#include "io/detail/RootedPath.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cerrno>
#include <climits>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

class FileInputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& path) : m_path(PathName(path).path()) {
        // The :: matters: a bare open would name the member function below, which checks the
        // descriptor and throws on -1.
        open(::open(m_path.c_str(), OPEN_FLAGS));
    }

    Impl(const std::string& root, const std::string& name)
        : m_path(detail::rootedPath(root, name)) {
        open(detail::openBeneath(root, name, OPEN_FLAGS));
    }

    ~Impl() override { std::fclose(m_file); }

    int read(void* data, int count) {
        if (count <= 0)
            return 0;
        const size_t got = std::fread(data, 1, static_cast<size_t>(count), m_file);
        // Fewer bytes without the error flag means the end of the file, so a short count, or 0, is
        // returned.
        if (got < static_cast<size_t>(count) && std::ferror(m_file))
            lang::throwError(
                IOException(lang::Format("Failed to read {0} bytes from {1}", count, m_path)));
        return static_cast<int>(got);
    }

    int skip(int count) {
        if (count <= 0)
            return 0;
        if (std::fseek(m_file, count, SEEK_CUR) != 0)
            lang::throwError(
                IOException(lang::Format("Failed to skip {0} bytes from {1}", count, m_path)));
        return count;
    }

    bool seek(int offset, SeekMode mode) {
        // The mode is passed on as a number, so SeekMode has to be numbered like SEEK_SET,
        // SEEK_CUR and SEEK_END.
        return std::fseek(m_file, offset, static_cast<int>(mode)) == 0;
    }

    int available() const {
        // Measures by seeking to the end and back, so the position must be restored before
        // returning. At 30 in a file of 100 bytes it gives 70; at 120 it gives 0.
        const long pos = std::ftell(m_file);
        bool ok = pos >= 0 && std::fseek(m_file, 0, SEEK_END) == 0;
        const long end = ok ? std::ftell(m_file) : -1;
        ok = ok && end >= 0 && std::fseek(m_file, pos, SEEK_SET) == 0;
        if (!ok || std::ferror(m_file))
            lang::throwError(IOException(lang::Format("Failed to seek {0}", m_path)));
        // After a skip past the end nothing is left, and files beyond the int range
        // report what an int holds.
        const long left = end > pos ? end - pos : 0;
        return left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }

    const std::string& path() const { return m_path; }

private:
    // Opening without blocking keeps a named pipe from stalling the open.
    static constexpr int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

    std::string m_path;
    FILE* m_file = nullptr;

    // Takes the descriptor (or -1 with errno set) when it is a regular file.
    void open(int fd) {
        m_file = openRegular(fd);
        if (!m_file) {
            const int err = errno;
            lang::throwError(IOException(
                lang::Format("Failed to open {0} with errno {1}", detail::shownPath(m_path), err)));
        }
    }

    // The descriptor as a stream when it is a regular file; otherwise it is closed and
    // null returned with errno set.
    static FILE* openRegular(int fd) {
        if (fd < 0)
            return nullptr;
        // The opened descriptor is examined, not the path, so the answer holds for the very file
        // that will be read.
        struct stat st {};
        int err = 0;
        if (::fstat(fd, &st) != 0)
            err = errno;
        else if (S_ISDIR(st.st_mode))
            err = EISDIR;
        else if (!S_ISREG(st.st_mode))
            err = EINVAL;
        else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            err = errno;
        FILE* file = err == 0 ? ::fdopen(fd, "rb") : nullptr;
        // Until fdopen succeeds the descriptor has to be closed here; afterwards fclose closes it
        // with the stream.
        if (!file) {
            if (err == 0)
                err = errno;
            ::close(fd);
            // Set after close, which may change errno; the caller reports this value.
            errno = err;
        }
        return file;
    }
};

FileInputStream::FileInputStream(const std::string& path)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(path)) {}

FileInputStream::FileInputStream(const std::string& root, const std::string& name)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(root, name)) {}

FileInputStream::~FileInputStream() = default;

int FileInputStream::read(void* data, int count) {
    return m_impl->read(data, count);
}

int FileInputStream::skip(int count) {
    return m_impl->skip(count);
}

bool FileInputStream::seek(int offset, SeekMode mode) {
    return m_impl->seek(offset, mode);
}

int FileInputStream::available() const {
    return m_impl->available();
}

std::string FileInputStream::toString() const {
    return m_impl->path();
}

} // namespace io
