/*
 * Reads 7z archives by letting the LZMA SDK pull bytes from an InputStream through two C
 * callbacks. open connects the callbacks to the source and parses the archive database, readHeader
 * builds the map from list positions to database indices, and extract looks entries up in that
 * map, so the calls must come in this order. An exception in the source becomes an SDK error code
 * and is also remembered in m_sourceFailed.
 */
#include "io/ZipFile7Zip.h"

#include "io/InputStream.h"
#include "lang/String.h"

extern "C" {
#include <7zAlloc.h>
#include <7zCrc.h>
}

#include <climits>
#include <new>
#include <string>

namespace io {

namespace {

// Stands for "no block decoded yet" and equals the initial m_blockIndex in the header.
constexpr UInt32 kNoBlock = 0xFFFFFFFF;

// The SDK allocates what a header claims. Nothing the reader can hand out exceeds
// INT_MAX bytes, so larger claims are refused as the SDK's own out-of-memory case.
void* allocMain(void* p, size_t size) {
    return size > static_cast<size_t>(INT_MAX) ? nullptr : SzAlloc(p, size);
}

void* allocTemp(void* p, size_t size) {
    return size > static_cast<size_t>(INT_MAX) ? nullptr : SzAllocTemp(p, size);
}

} // namespace

// p addresses the SDK's function table, which is the adapter's first member, so it converts back
// to the whole SourceAdapter and leads to its owner.
SRes Read_File(void* p, void* buf, size_t* size) {
    ZipFile7Zip& zip = *static_cast<ZipFile7Zip::SourceAdapter*>(p)->owner;
    // The SDK accepts a read shorter than it asked for, so an oversized request is simply cut to
    // the int range.
    const int wanted = *size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(*size);
    *size = 0;
    try {
        const int got = wanted > 0 ? zip.m_source->read(buf, wanted) : 0;
        if (got > 0) {
            *size = static_cast<size_t>(got);
            zip.m_position += static_cast<UInt64>(got);
        }
    } catch (...) {
        // Nothing may unwind through the SDK; the failure goes back as its read error.
        zip.m_sourceFailed = true;
        return SZ_ERROR_READ;
    }
    return SZ_OK;
}

SRes Seek_File(void* p, Int64* pos, ESzSeek origin) {
    ZipFile7Zip& zip = *static_cast<ZipFile7Zip::SourceAdapter*>(p)->owner;
    Int64 base = 0;
    InputStream::SeekMode mode = InputStream::SEEK_FROM_START;
    switch (origin) {
    case SZ_SEEK_SET:
        break;
    case SZ_SEEK_CUR:
        // InputStream cannot tell its position, so the count kept by both callbacks supplies it.
        base = static_cast<Int64>(zip.m_position);
        mode = InputStream::SEEK_FROM_CURRENT;
        break;
    case SZ_SEEK_END:
        base = zip.m_size;
        mode = InputStream::SEEK_FROM_END;
        break;
    default:
        return SZ_ERROR_READ;
    }
    // Damaged headers ask for any offset; the source takes int offsets only.
    const Int64 offset = *pos;
    // With a size of 1000, an offset of -32 from the end lands at 968 and passes; -1001 would land
    // at -1 and is refused before the source moves.
    if (offset < INT_MIN || offset > INT_MAX || base + offset < 0 || base + offset > INT_MAX)
        return SZ_ERROR_READ;
    try {
        if (!zip.m_source->seek(static_cast<int>(offset), mode))
            return SZ_ERROR_READ;
    } catch (...) {
        zip.m_sourceFailed = true;
        return SZ_ERROR_READ;
    }
    // Updated only after the seek succeeded, so a refused seek leaves the count unchanged. The SDK
    // gets the absolute position back through pos.
    zip.m_position = static_cast<UInt64>(base + offset);
    *pos = base + offset;
    return SZ_OK;
}

ZipFile7Zip::ZipFile7Zip() {
    m_allocMain.Alloc = allocMain;
    m_allocMain.Free = SzFree;
    m_allocTemp.Alloc = allocTemp;
    m_allocTemp.Free = SzFreeTemp;
    m_adapter.functions.Read = Read_File;
    m_adapter.functions.Seek = Seek_File;
    m_adapter.owner = this;
    // Leaves the database empty, so the destructor can free it even when open was not called.
    SzArEx_Init(&m_db);
}

ZipFile7Zip::~ZipFile7Zip() {
    dropCache();
    SzArEx_Free(&m_db, &m_allocMain);
}

int ZipFile7Zip::open(InputStream& source) {
    m_source = &source;
    m_position = 0;
    // A source that cannot tell its size counts as empty, so it fails to open cleanly.
    const int available = source.available();
    m_size = available > 0 ? available : 0;

    LookToRead_CreateVTable(&m_lookAhead, False);
    m_lookAhead.realStream = &m_adapter.functions;
    // Empties the look-ahead buffer, so no bytes buffered earlier are taken for the source's.
    LookToRead_Init(&m_lookAhead);

    // The SDK checks CRCs against this table, so it must exist before the first open; the static
    // initialiser builds it once.
    static const bool crcTableReady = (CrcGenerateTable(), true);
    (void)crcTableReady;
    m_sourceFailed = false;
    SRes result = SzArEx_Open(&m_db, &m_lookAhead.s, &m_allocMain, &m_allocTemp);
    // The SDK may report success despite a failed read, so the flag overrides it.
    if (result == SZ_OK && m_sourceFailed)
        result = SZ_ERROR_READ;
    return result;
}

int ZipFile7Zip::readHeader(std::vector<std::string>& names) {
    // A damaged header may declare files without giving their names.
    if (m_db.db.NumFiles > 0 && m_db.FileNameOffsets == nullptr)
        return SZ_ERROR_ARCHIVE;
    for (UInt32 i = 0; i < m_db.db.NumFiles; ++i) {
        // Skipping directories makes list positions differ from database indices. If file 0 is a
        // directory and file 1 is not, position 0 maps to index 1 in m_fileIndices.
        if (m_db.db.Files[i].IsDir)
            continue;
        // A null destination only asks for the length, counted in UTF-16 units with the
        // terminator.
        const size_t length = SzArEx_GetFileNameUtf16(&m_db, i, nullptr);
        if (m_nameBuffer.size() < length) {
            try {
                m_nameBuffer.assign(length, 0);
            } catch (const std::bad_alloc&) {
                return SZ_ERROR_MEM;
            }
        }
        const size_t written = SzArEx_GetFileNameUtf16(&m_db, i, m_nameBuffer.data());
        std::u16string name;
        for (size_t k = 0; k < written && m_nameBuffer[k] != 0; ++k)
            name.push_back(static_cast<char16_t>(m_nameBuffer[k]));
        names.push_back(lang::string::toUTF8string(name));
        m_fileIndices.push_back(i);
    }
    return SZ_OK;
}

int ZipFile7Zip::extract(int index, std::vector<char>& out) {
    out.clear();
    if (index < 0 || static_cast<size_t>(index) >= m_fileIndices.size())
        return SZ_ERROR_PARAM;
    size_t offset = 0;
    size_t size = 0;
    m_sourceFailed = false;
    // The SDK reuses m_outBuffer when the entry lies in the block m_blockIndex names; offset and
    // size then locate the entry inside that buffer.
    SRes result =
        SzArEx_Extract(&m_db, &m_lookAhead.s, m_fileIndices[index], &m_blockIndex, &m_outBuffer,
                       &m_outBufferSize, &offset, &size, &m_allocMain, &m_allocTemp);
    if (result == SZ_OK && m_sourceFailed)
        result = SZ_ERROR_READ;
    if (result != SZ_OK) {
        // A block that failed to decode must not serve the next extraction.
        dropCache();
        return result;
    }
    if (size > 0)
        out.assign(m_outBuffer + offset, m_outBuffer + offset + size);
    return SZ_OK;
}

// Buffer and index are reset together, since an index left behind would claim a block that is
// gone.
void ZipFile7Zip::dropCache() {
    IAlloc_Free(&m_allocMain, m_outBuffer);
    m_outBuffer = nullptr;
    m_outBufferSize = 0;
    m_blockIndex = kNoBlock;
}

} // namespace io
