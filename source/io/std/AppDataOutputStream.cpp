/*
 * Writes a save to a temporary file beside the target and puts it in place by a rename. The
 * constructor opens the target's folder and keeps its descriptor; the create, stat, rename and
 * unlink calls go through it, so they act in one folder even if its path changes meanwhile. write
 * only fills the temporary file and remembers failure, and commit must follow to make the save
 * count. A null m_file marks the save as ended and leaves the destructor just the folder to close.
 */
#include "io/std/AppDataOutputStream.h"

#include "io/IOException.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "lang/Debug.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

class AppDataOutputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name)
        : m_path(detail::rootedPath(detail::appdataPath(), name)) {
        const std::string relative = detail::relativeName(detail::appdataPath(), name);
        const size_t slash = relative.rfind('/');
        // "saves/slot.dat" gives folder "saves", leaf "slot.dat" and temporary "slot.dat.tmp";
        // without a slash the folder is the root itself.
        const std::string folder = slash == std::string::npos ? "" : relative.substr(0, slash);
        m_leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
        m_tmpLeaf = m_leaf + ".tmp";
        if (m_leaf.empty() || m_leaf == "." || m_leaf == "..")
            failOpen(EISDIR);

        // Opened for reading rather than with O_PATH, since commit calls fsync on it. A missing
        // folder is an error; it is not created.
        m_folder =
            detail::openBeneath(detail::appdataPath(), folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folder < 0)
            failOpen(errno);
        // A fresh file, never one a link points to; a leftover from an earlier
        // save (or anything planted under its name) is removed first.
        int fd = createTemporary();
        if (fd < 0 && errno == EEXIST && ::unlinkat(m_folder, m_tmpLeaf.c_str(), 0) == 0)
            fd = createTemporary();
        if (fd >= 0 && !(m_file = ::fdopen(fd, "wb")))
            ::close(fd);
        if (!m_file) {
            // The destructor does not run when a constructor throws, so the folder is closed here,
            // after errno is saved.
            const int err = errno;
            ::close(m_folder);
            failOpen(err);
        }
    }

    ~Impl() override {
        if (m_file) {
            lang::Debug::printf(m_failed ? "Save of %s abandoned after a failed write\n"
                                         : "Save of %s abandoned without a commit\n",
                                m_path.c_str());
            discard(true);
        }
        ::close(m_folder);
    }

    void write(const void* data, int count) {
        if (count <= 0)
            return;
        size_t put = 0;
        if (m_file)
            put = std::fwrite(data, 1, static_cast<size_t>(count), m_file);
        if (put < static_cast<size_t>(count)) {
            // Set before throwing, so a caller that catches the exception still cannot commit an
            // incomplete file.
            m_failed = true;
            if (!m_file || std::ferror(m_file))
                lang::throwError(
                    IOException(lang::Format("Failed to write {1} bytes to {0}", m_path, count)));
        }
    }

    void commit() {
        if (!m_file)
            lang::throwError(IOException(lang::Format("Save of {0} already ended", m_path)));
        if (m_failed) {
            discard(true);
            lang::throwError(
                IOException(lang::Format("Save of {0} abandoned after a failed write", m_path)));
        }
        // Read before the rename, while the old file is still there. A link under the name is not
        // followed: it gives no mode, and the rename replaces the link itself.
        struct stat old {};
        const bool replacesFile =
            ::fstatat(m_folder, m_leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(old.st_mode);
        // fflush hands stdio's buffer to the kernel and fsync the kernel's data to the disk; both
        // precede the rename so that the final name does not lead to partly stored contents.
        if (std::fflush(m_file) != 0)
            fail("flush", true);
        if (replacesFile && ::fchmod(::fileno(m_file), old.st_mode & 07777) != 0)
            fail("chmod", true);
        if (::fsync(::fileno(m_file)) != 0)
            fail("fsync", true);
        const int closed = std::fclose(m_file);
        // fclose ends the stream even when it fails, so it must not be closed again.
        m_file = nullptr;
        if (closed != 0)
            fail("close", false);
        if (::renameat(m_folder, m_tmpLeaf.c_str(), m_folder, m_leaf.c_str()) != 0)
            fail("rename", false);
        // The rename itself lasts only once the folder is on disk.
        if (::fsync(m_folder) != 0) {
            // The new file is already in place and the temporary name gone, so there is nothing to
            // discard.
            const int err = errno;
            lang::throwError(IOException(lang::Format(
                "Save of {0} failed: folder sync failed with errno {1}", m_path, err)));
        }
    }

    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_leaf;
    std::string m_tmpLeaf;
    int m_folder = -1;
    FILE* m_file = nullptr;
    bool m_failed = false;

    int createTemporary() const {
        return ::openat(m_folder, m_tmpLeaf.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }

    [[noreturn]] void failOpen(int err) const {
        lang::throwError(IOException(
            lang::Format("Failed to open {0} for writing, with errno {1}", m_path, err)));
    }

    // Ends the save after step failed with errno: the old file stays.
    [[noreturn]] void fail(const char* step, bool close) {
        // Saved first because the calls in discard can change errno.
        const int err = errno;
        discard(close);
        lang::throwError(IOException(
            lang::Format("Save of {0} failed: {1} failed with errno {2}", m_path, step, err)));
    }

    void discard(bool close) {
        if (close && m_file)
            std::fclose(m_file);
        // Keeps the destructor from ending the save a second time.
        m_file = nullptr;
        ::unlinkat(m_folder, m_tmpLeaf.c_str(), 0);
    }
};

AppDataOutputStream::AppDataOutputStream(const std::string& name)
    : OutputStream(lang::Ptr<OutputStream>()), m_impl(new Impl(name)) {}

AppDataOutputStream::~AppDataOutputStream() = default;

void AppDataOutputStream::write(const void* data, int count) {
    m_impl->write(data, count);
}

void AppDataOutputStream::commit() {
    m_impl->commit();
}

std::string AppDataOutputStream::toString() const {
    return m_impl->path();
}

} // namespace io
