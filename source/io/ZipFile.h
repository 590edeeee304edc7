#pragma once

#include <string>
#include <vector>

namespace io {

class InputStream;

/// One archive format behind io::ZipFileInputStream. Every operation answers 0 on
/// success or the format library's own error code; none of them throws.
class ZipFile {
public:
    ZipFile() = default;
    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;
    virtual ~ZipFile() = default;

    /// Opens the archive held in source, which must be at its start and outlive this.
    virtual int open(InputStream& source) = 0;
    /// Appends the names of the archive's entries in archive order.
    virtual int readHeader(std::vector<std::string>& names) = 0;
    /// Replaces out with the bytes of the entry at the given list position.
    virtual int extract(int index, std::vector<char>& out) = 0;
};

} // namespace io
