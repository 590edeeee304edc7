#include "io/detail/RootedPath.h"

#include "io/IOException.h"
#include "io/PathName.h"
#include "lang/Format.h"
#include "lang/throwError.h"

namespace io::detail {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Whether a relative path stays at or below its starting folder. Empty and "."
// segments stay where they are; ".." climbs one folder.
bool staysBelow(const std::string& relative) {
    int depth = 0;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = start;
        while (end < relative.size() && !isSeparator(relative[end]))
            ++end;
        const std::string segment = relative.substr(start, end - start);
        if (segment == "..") {
            if (--depth < 0)
                return false;
        } else if (!segment.empty() && segment != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

} // namespace

std::string rootedPath(const std::string& root, const std::string& name) {
    std::string relative = name;
    if (!relative.empty() && relative[0] == '/')
        relative.erase(0, 1);
    // The join drops one more separator when there is a root to join to.
    std::string appended = relative;
    if (!root.empty() && !appended.empty() && isSeparator(appended[0]))
        appended.erase(0, 1);
    const bool absolute = root.empty() && !appended.empty() && isSeparator(appended[0]);
    if (absolute || !staysBelow(appended))
        lang::throwError(IOException(lang::Format("File name {0} leads outside {1}", name, root)));
    return PathName(root, relative).path();
}

std::string shownPath(const std::string& path) {
    if (path.size() < 129)
        return path;
    return "... " + path.substr(path.size() - 124);
}

} // namespace io::detail
