/*
 * Reads zip archives through minizip, whose file functions are replaced by callbacks over an
 * InputStream. open must succeed first, as the other operations use its handle. The callbacks
 * share m_position, which tracks the read position and records failures that minizip may not pass
 * on; readHeader and extract clear that record, run, and let checked merge it into their result.
 */
#include "io/ZipFileInfoZip.h"

#include "io/InputStream.h"

#include <unzip.h>

#include <climits>
#include <cstring>

namespace io {

namespace {

constexpr uLong kNameBufferSize = 256;
constexpr unsigned kReadChunk = 4096;

ZipFileInfoZip::Position& positionOf(voidpf opaque) {
    return *static_cast<ZipFileInfoZip::Position*>(opaque);
}

// The functions below run inside minizip: they catch everything the source throws.

voidpf fopen_stream_func(voidpf opaque, const char* /*filename*/, int /*mode*/) {
    // minizip takes a null stream as a failed open, so the source pointer serves as the handle.
    // The other callbacks ignore it and work through opaque.
    return positionOf(opaque).source;
}

uLong fread_stream_func(voidpf opaque, voidpf /*stream*/, void* buf, uLong size) {
    ZipFileInfoZip::Position& pos = positionOf(opaque);
    const int wanted = size > static_cast<uLong>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    int got = 0;
    try {
        got = wanted > 0 ? pos.source->read(buf, wanted) : 0;
    } catch (...) {
        // minizip sees only a read of 0 bytes here, so the flag is what keeps the failure apart
        // from an ordinary end.
        pos.failed = true;
        return 0;
    }
    if (got <= 0)
        return 0;
    pos.position += got;
    return static_cast<uLong>(got);
}

uLong fwrite_stream_func(voidpf /*opaque*/, voidpf /*stream*/, const void* /*buf*/,
                         uLong /*size*/) {
    return static_cast<uLong>(-1);
}

long ftell_stream_func(voidpf opaque, voidpf /*stream*/) {
    return positionOf(opaque).position;
}

long fseek_stream_func(voidpf opaque, voidpf /*stream*/, uLong offset, int origin) {
    ZipFileInfoZip::Position& pos = positionOf(opaque);
    // Holds the absolute start of the move so that the new position can be worked out: at position
    // 100, an offset of 30 from the current position gives 130. The wide type keeps the sum from
    // overflowing before the range test.
    long long base = 0;
    InputStream::SeekMode mode = InputStream::SEEK_FROM_START;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = pos.position;
        mode = InputStream::SEEK_FROM_CURRENT;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = pos.size;
        mode = InputStream::SEEK_FROM_END;
        break;
    default:
        return -1;
    }
    // Offsets come from the archive's own headers; the source takes int offsets only.
    if (offset > static_cast<uLong>(INT_MAX) || base + static_cast<long long>(offset) > INT_MAX)
        return -1;
    try {
        if (!pos.source->seek(static_cast<int>(offset), mode))
            return -1;
    } catch (...) {
        pos.failed = true;
        return -1;
    }
    pos.position = static_cast<int>(base + static_cast<long long>(offset));
    return 0;
}

int fclose_stream_func(voidpf /*opaque*/, voidpf /*stream*/) {
    // The source belongs to the caller, so closing leaves it alone.
    return 0;
}

// minizip asks after every short read of a header field. Answering "no error" would
// make it take the missing bytes as read, so every short read counts as a failure.
int ferror_stream_func(voidpf opaque, voidpf /*stream*/) {
    positionOf(opaque).failed = true;
    return 1;
}

} // namespace

ZipFileInfoZip::~ZipFileInfoZip() {
    if (m_handle)
        unzClose(m_handle);
}

int ZipFileInfoZip::open(InputStream& source) {
    // available counts from the current position, so it equals the archive's size only because the
    // source must be at its start.
    const int available = source.available();
    m_position = Position();
    m_position.size = available > 0 ? available : 0;
    m_position.source = &source;

    zlib_filefunc_def functions;
    functions.zopen_file = fopen_stream_func;
    functions.zread_file = fread_stream_func;
    functions.zwrite_file = fwrite_stream_func;
    functions.ztell_file = ftell_stream_func;
    functions.zseek_file = fseek_stream_func;
    functions.zclose_file = fclose_stream_func;
    functions.zerror_file = ferror_stream_func;
    // minizip copies the function table but keeps this pointer, so m_position must stay at its
    // address while the handle is open.
    functions.opaque = &m_position;

    // The name is ignored by fopen_stream_func.
    m_handle = unzOpen2("stream", &functions);
    return m_handle ? 0 : 1;
}

// Turns a success into UNZ_ERRNO if a callback recorded a failure, while an error from minizip
// keeps its own code. Clearing the flag stops it from spoiling the next operation.
int ZipFileInfoZip::checked(int result) {
    if (result == UNZ_OK && m_position.failed)
        result = UNZ_ERRNO;
    m_position.failed = false;
    return result;
}

int ZipFileInfoZip::readHeader(std::vector<std::string>& names) {
    m_position.failed = false;
    unz_global_info global;
    int result = unzGetGlobalInfo(m_handle, &global);
    // Opening leaves the first entry current, so the loop reads before it steps.
    for (uLong i = 0; result == UNZ_OK && i < global.number_entry; ++i) {
        unz_file_info info;
        std::vector<char> name(kNameBufferSize);
        result = unzGetCurrentFileInfo(m_handle, &info, name.data(), kNameBufferSize, nullptr, 0,
                                       nullptr, 0);
        // Names that do not fit the usual buffer are fetched again whole.
        if (result == UNZ_OK && info.size_filename >= kNameBufferSize) {
            // A 255-byte name fits the 256-byte buffer with its terminator; a 256-byte name does
            // not and gets 257 bytes here.
            name.assign(info.size_filename + 1, 0);
            result = unzGetCurrentFileInfo(m_handle, &info, name.data(), name.size(), nullptr, 0,
                                           nullptr, 0);
        }
        if (result != UNZ_OK)
            break;
        names.emplace_back(name.data(), strnlen(name.data(), info.size_filename));
        result = unzGoToNextFile(m_handle);
        // Stepping past the last entry reports the end of the list, which is expected only there;
        // any earlier it stays an error.
        if (result == UNZ_END_OF_LIST_OF_FILE && i + 1 == global.number_entry)
            result = UNZ_OK;
    }
    return checked(result);
}

int ZipFileInfoZip::extract(int index, std::vector<char>& out) {
    out.clear();
    m_position.failed = false;
    int result = unzGoToFirstFile(m_handle);
    // minizip moves entry by entry, so index 2 takes two steps from the first. An index past the
    // end stops with minizip's end-of-list code.
    for (int i = 0; result == UNZ_OK && i < index; ++i)
        result = unzGoToNextFile(m_handle);
    if (result == UNZ_OK)
        result = readCurrentEntry(out);
    // This comes before the result is tested, so a recorded source failure also discards the bytes
    // gathered so far.
    result = checked(result);
    if (result != UNZ_OK)
        out.clear();
    return result;
}

int ZipFileInfoZip::readCurrentEntry(std::vector<char>& out) {
    unz_file_info info;
    int result = unzGetCurrentFileInfo(m_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return result;
    result = unzOpenCurrentFile(m_handle);
    if (result != UNZ_OK)
        return result;
    // The vector grows with the bytes that arrive, not with what a header claims.
    char chunk[kReadChunk];
    for (;;) {
        const int got = unzReadCurrentFile(m_handle, chunk, kReadChunk);
        // Zero means the end of the entry and equals UNZ_OK, while a negative value is an error
        // code, so either can become the result.
        if (got <= 0) {
            result = got;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    // Closing checks the CRC, once the whole entry has been read.
    const int closed = unzCloseCurrentFile(m_handle);
    if (result != UNZ_OK)
        return result;
    if (closed != UNZ_OK)
        return closed;
    // An entry declared as 5000 bytes arrives as 4096 and 904; if only the first part came, the
    // sizes differ and the archive counts as bad.
    return out.size() == info.uncompressed_size ? UNZ_OK : UNZ_BADZIPFILE;
}

} // namespace io
