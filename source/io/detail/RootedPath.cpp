/*
 * Turns a root folder and a name into a path that stays below the root, and opens it there. The
 * text is checked first, and a name that climbs out throws; symbolic links matter only at the
 * open, where failure is -1 with errno. openBeneath lets the kernel keep the lookup inside the
 * root and falls back to openBySegments when that call is unavailable.
 */
#include "io/detail/RootedPath.h"

#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cerrno>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace io::detail {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// The name without the one leading '/' a rooted name may have.
std::string withoutLeadingSlash(const std::string& name) {
    return !name.empty() && name[0] == '/' ? name.substr(1) : name;
}

// Checks name below root and gives its normalised relative form. PathName collapses
// every ".." it can; one left at the start climbs out of the root.
std::string checkedRelative(const std::string& root, const std::string& name) {
    if (name.find('\0') != std::string::npos)
        lang::throwError(IOException(
            lang::Format("File name {0} holds a NUL byte", name.substr(0, name.find('\0')))));
    std::string appended = withoutLeadingSlash(name);
    // The join drops one more separator when there is a root to join to.
    if (!root.empty() && !appended.empty() && isSeparator(appended[0]))
        appended.erase(0, 1);
    const std::string relative = PathName(appended).path();
    // "a/../../b" collapses to "../b" and is refused. ".." needs its own test because it is
    // shorter than "../", while a file called "..a" passes.
    const bool leaves = (!relative.empty() && relative[0] == '/') || relative == ".." ||
                        relative.compare(0, 3, "../") == 0;
    if (leaves)
        lang::throwError(IOException(lang::Format("File name {0} leads outside {1}", name, root)));
    return relative;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            // Destructors run after the return value is set, so closing must not disturb the errno
            // that goes with a returned -1.
            const int err = errno;
            ::close(m_fd);
            errno = err;
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

std::string rootedPath(const std::string& root, const std::string& name) {
    // Joined first, so that a name too long for a path is reported whole.
    std::string path = PathName(root, withoutLeadingSlash(name)).path();
    checkedRelative(root, name);
    return path;
}

std::string relativeName(const std::string& root, const std::string& name) {
    rootedPath(root, name);
    return checkedRelative(root, name);
}

int openBeneath(const std::string& root, const std::string& name, int flags, mode_t mode) {
    std::string relative = relativeName(root, name);
    // openat2 refuses an empty path, so the root itself is opened as ".".
    if (relative.empty())
        relative = ".";
    const Descriptor rootFd(
        ::open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.get() < 0)
        return -1;
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    // openat2 rejects a nonzero mode with EINVAL when no file is to be created, where open ignores
    // it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, rootFd.get(), relative.c_str(), &how, sizeof how);
    // ENOSYS means the kernel lacks the call, and EPERM can come from a sandbox filter. Other
    // errors, such as EXDEV for a link leading out, are final.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
        return static_cast<int>(fd);
    return openBySegments(rootFd.get(), relative, flags, mode);
}

int openBySegments(int dirFd, const std::string& relative, int flags, mode_t mode) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string segment = relative.substr(start, end - start);
        // Dropping the last segment as text is right only because no links are followed:
        // "a/b/../c" becomes a, c. With nothing left to drop, the path climbs out.
        if (segment == "..") {
            if (segments.empty()) {
                errno = EXDEV;
                return -1;
            }
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    if (segments.empty())
        return ::openat(dirFd, ".", flags | O_CLOEXEC, mode);

    int current = dirFd;
    std::vector<std::unique_ptr<Descriptor>> folders;
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        // O_NOFOLLOW covers only the last segment of a path, so each folder is opened by itself,
        // relative to the one before.
        const int next =
            ::openat(current, segments[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return -1;
        folders.push_back(std::make_unique<Descriptor>(next));
        current = next;
    }
    return ::openat(current, segments.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::string shownPath(const std::string& path) {
    // The longest path shown whole has 128 characters, and a shortened one has 4 + 124 = 128 too.
    if (path.size() < 129)
        return path;
    return "... " + path.substr(path.size() - 124);
}

} // namespace io::detail
