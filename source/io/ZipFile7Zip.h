#pragma once

#include "io/ZipFile.h"

extern "C" {
#include <7z.h>
}

#include <cstddef>
#include <vector>

namespace io {

/// The 7z reader, over the LZMA SDK's decoder (LZMA, LZMA2, BCJ, BCJ2 and ARM).
/// Directories are not listed. The decoded solid block stays cached between
/// extractions, so the entries of one block decode once.
class ZipFile7Zip : public ZipFile {
public:
    ZipFile7Zip();
    ~ZipFile7Zip() override;

    int open(InputStream& source) override;
    int readHeader(std::vector<std::string>& names) override;
    int extract(int index, std::vector<char>& out) override;

private:
    // What the SDK's stream functions receive: the SDK's table first, then us.
    struct SourceAdapter {
        ISeekInStream functions;
        ZipFile7Zip* owner;
    };

    InputStream* m_source = nullptr;
    UInt64 m_position = 0;
    Int64 m_size = 0;
    // Set when the source threw, whatever the SDK made of the read error it got.
    bool m_sourceFailed = false;

    SourceAdapter m_adapter;
    CLookToRead m_lookAhead;
    CSzArEx m_db;
    ISzAlloc m_allocMain;
    ISzAlloc m_allocTemp;

    std::vector<UInt16> m_nameBuffer;

    UInt32 m_blockIndex = 0xFFFFFFFF;
    Byte* m_outBuffer = nullptr;
    size_t m_outBufferSize = 0;

    std::vector<UInt32> m_fileIndices;

    void dropCache();

    friend SRes Read_File(void* p, void* buf, size_t* size);
    friend SRes Seek_File(void* p, Int64* pos, ESzSeek origin);
};

/// The SDK's read function over the source stream: reads up to *size bytes.
SRes Read_File(void* p, void* buf, size_t* size);
/// The SDK's seek function over the source stream.
SRes Seek_File(void* p, Int64* pos, ESzSeek origin);

} // namespace io
