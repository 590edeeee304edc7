#pragma once

#include "io/ZipFile.h"

namespace io {

/// The zip reader, over minizip. Every entry is listed, directories included, and
/// every extraction is checked against the entry's size and CRC.
class ZipFileInfoZip : public ZipFile {
public:
    /// What minizip's file functions work on, handed to them as their opaque pointer.
    struct Position {
        int position = 0;
        int size = 0;
        InputStream* source = nullptr;
        // Set when the source threw or ran short; minizip only sees an error code.
        bool failed = false;
    };

    ZipFileInfoZip() = default;
    ~ZipFileInfoZip() override;

    int open(InputStream& source) override;
    int readHeader(std::vector<std::string>& names) override;
    int extract(int index, std::vector<char>& out) override;

private:
    void* m_handle = nullptr;
    Position m_position;

    int readCurrentEntry(std::vector<char>& out);
    int checked(int result);
};

} // namespace io
