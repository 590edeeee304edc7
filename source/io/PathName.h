#pragma once

#include <cstddef>
#include <string>

namespace io {

/// A file path held in one fixed buffer: normalised ('\' becomes '/', "." and ".."
/// segments collapsed) and split into drive, directory, base name and suffix.
/// A path too long for the buffer throws io::IOException naming it.
class PathName {
public:
    static constexpr int BUFFER_SIZE = 500;

    PathName();
    explicit PathName(const std::string& path);
    /// Joins a directory and a name, putting a '/' between them where needed.
    PathName(const std::string& dir, const std::string& name);
    PathName(const PathName& other);
    PathName& operator=(const PathName& other);

    /// The whole normalised path.
    const char* path() const { return m_path; }
    /// Up to and including the first ':', or empty.
    const char* drive() const { return m_drv; }
    /// After the drive, up to and including the last '/'.
    const char* directory() const { return m_dir; }
    /// The file name without its suffix.
    const char* basename() const { return m_basename; }
    /// From the last '.' of the file name to its end, dot included.
    const char* suffix() const { return m_suffix; }

    /// Base name followed by suffix.
    std::string filename() const;
    /// The containing directory; empty when the path has no '/'.
    PathName parent() const;

private:
    char m_buf[BUFFER_SIZE];
    int m_alloc;
    const char* m_path;
    const char* m_drv;
    const char* m_dir;
    const char* m_basename;
    const char* m_suffix;

    struct Joined;

    void parse(const std::string& first, const std::string* second);
    void clear();
    char* reserve(size_t bytes, const Joined& joined);
    const char* copyPart(const char* begin, const char* end, const Joined& joined);
};

} // namespace io
