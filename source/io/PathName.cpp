#include "io/PathName.h"

#include "io/IOException.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstring>

namespace io {

namespace {

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

bool isSegment(const char* begin, const char* end, const char* name) {
    const size_t n = std::strlen(name);
    return static_cast<size_t>(end - begin) == n && std::memcmp(begin, name, n) == 0;
}

// Collapses "." and ".." segments of the zero-terminated path in place. Empty
// segments (from "//") are no directories, so ".." passes over them to the segment
// before; at the root of an absolute path ".." is dropped.
void collapseDots(char* path) {
    char* out = path;
    const char* in = path;
    while (*in) {
        const char* segEnd = std::strchr(in, '/');
        if (!segEnd) {
            // A final segment stays whatever it is.
            const size_t n = std::strlen(in);
            std::memmove(out, in, n + 1);
            return;
        }
        if (isSegment(in, segEnd, ".")) {
            in = segEnd + 1;
            continue;
        }
        if (isSegment(in, segEnd, "..")) {
            if (out == path) {
                // A ".." at the very start ends the collapsing.
                std::memmove(out, in, std::strlen(in) + 1);
                return;
            }
            char* back = out - 1; // the '/' that ends the previous segment
            while (back > path && back[-1] == '/')
                --back;
            if (back == path) {
                // Only the root (or empty segments) precedes: keep what is there.
                in = segEnd + 1;
                continue;
            }
            while (back > path && back[-1] != '/')
                --back;
            out = back;
            in = segEnd + 1;
            continue;
        }
        const size_t n = static_cast<size_t>(segEnd - in) + 1;
        std::memmove(out, in, n);
        out += n;
        in = segEnd + 1;
    }
    *out = 0;
}

} // namespace

PathName::PathName() {
    clear();
}

PathName::PathName(const std::string& path) {
    parse(path, nullptr);
}

PathName::PathName(const std::string& dir, const std::string& name) {
    parse(dir, &name);
}

PathName::PathName(const PathName& other) {
    *this = other;
}

PathName& PathName::operator=(const PathName& other) {
    if (this == &other)
        return *this;
    std::memcpy(m_buf, other.m_buf, static_cast<size_t>(other.m_alloc));
    m_alloc = other.m_alloc;
    m_path = m_buf + (other.m_path - other.m_buf);
    m_drv = m_buf + (other.m_drv - other.m_buf);
    m_dir = m_buf + (other.m_dir - other.m_buf);
    m_basename = m_buf + (other.m_basename - other.m_buf);
    m_suffix = m_buf + (other.m_suffix - other.m_buf);
    return *this;
}

void PathName::clear() {
    m_buf[0] = 0;
    m_alloc = 1;
    m_path = m_drv = m_dir = m_basename = m_suffix = m_buf;
}

// The text being parsed, as first text, optional separator and second text. It is
// put together as a string only to name the path in an error.
struct PathName::Joined {
    const std::string& first;
    bool separate;
    const char* tail;
    size_t tailLength;

    [[noreturn]] void throwTooLong() const {
        std::string text = first;
        if (separate)
            text += '/';
        text.append(tail, tailLength);
        lang::throwError(IOException(lang::Format("Path too long: {0}", text)));
    }
};

char* PathName::reserve(size_t bytes, const Joined& joined) {
    if (bytes > static_cast<size_t>(BUFFER_SIZE - m_alloc))
        joined.throwTooLong();
    char* p = m_buf + m_alloc;
    m_alloc += static_cast<int>(bytes);
    return p;
}

const char* PathName::copyPart(const char* begin, const char* end, const Joined& joined) {
    const auto n = static_cast<size_t>(end - begin);
    char* p = reserve(n + 1, joined);
    std::memcpy(p, begin, n);
    p[n] = 0;
    return p;
}

void PathName::parse(const std::string& first, const std::string* second) {
    const char* tail = second ? second->c_str() : "";
    size_t tailLength = second ? second->size() : 0;
    if (!first.empty() && tailLength > 0 && isSeparator(tail[0])) {
        ++tail;
        --tailLength;
    }
    const bool separate = second && !first.empty() && !isSeparator(first[first.size() - 1]);
    const Joined joined{first, separate, tail, tailLength};

    clear();
    // Room for the path, its terminator and a separator, whether one is needed or not.
    char* path = reserve(first.size() + tailLength + 2, joined);
    char* out = path;
    std::memcpy(out, first.data(), first.size());
    out += first.size();
    if (separate)
        *out++ = '/';
    std::memcpy(out, tail, tailLength);
    out[tailLength] = 0;
    for (char* p = path; *p; ++p) {
        if (*p == '\\')
            *p = '/';
    }
    collapseDots(path);
    m_path = path;

    const char* rest = path;
    const char* end = path + std::strlen(path);
    if (const char* colon = std::strchr(rest, ':')) {
        m_drv = copyPart(rest, colon + 1, joined);
        rest = colon + 1;
    }
    if (const char* slash = std::strrchr(rest, '/')) {
        m_dir = copyPart(rest, slash + 1, joined);
        rest = slash + 1;
    }
    if (const char* dot = std::strrchr(rest, '.')) {
        m_basename = copyPart(rest, dot, joined);
        m_suffix = copyPart(dot, end, joined);
    } else if (rest < end) {
        m_basename = copyPart(rest, end, joined);
    }
}

std::string PathName::filename() const {
    return std::string(m_basename) + m_suffix;
}

PathName PathName::parent() const {
    std::string text(m_path);
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return PathName();
    text.resize(slash);
    return PathName(text);
}

} // namespace io
