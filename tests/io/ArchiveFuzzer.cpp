// Feeds arbitrary bytes to both archive readers. Damaged input may raise the readers'
// exceptions and nothing else: no crash, leak or other exception.
#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"
#include "io/ZipEntryInputStream.h"
#include "io/ZipFileInputStream.h"
#include "lang/Exception.h"

extern "C" {
#include <7zCrc.h>
}

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Opens the bytes as an archive and reads every entry.
void readArchive(const uint8_t* data, size_t size, io::ZipFileInputStream::FileFormat format) {
    io::ByteArrayInputStream source(data, static_cast<int>(size));
    try {
        io::ZipFileInputStream zip(source, format);
        // Ends with the bounds error after the last entry.
        for (int i = 0;; ++i) {
            zip.getEntryName(i);
            try {
                lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(i);
                entry->available();
            } catch (const io::IOException&) {
            }
        }
    } catch (const lang::Exception&) {
    }
}

uint64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

void putLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 7z archive's header is guarded by CRCs that random changes almost never keep
// valid. Making them match again lets the changes reach the header parser.
std::vector<uint8_t> withValid7zCrcs(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    const uint64_t offset = le64(&bytes[12]);
    const uint64_t length = le64(&bytes[20]);
    if (offset <= size - 32 && length <= size - 32 - offset)
        putLe32(&bytes[28], CrcCalc(&bytes[32 + offset], static_cast<size_t>(length)));
    putLe32(&bytes[8], CrcCalc(&bytes[12], 20));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    CrcGenerateTable();
    // Every exception logs a line on standard output; the fuzzer reports on standard error.
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(INT_MAX))
        return 0;
    readArchive(data, size, io::ZipFileInputStream::FILEFORMAT_7ZIP);
    readArchive(data, size, io::ZipFileInputStream::FILEFORMAT_ZIP);
    if (size >= 32 && data[0] == '7' && data[1] == 'z') {
        const std::vector<uint8_t> fixed = withValid7zCrcs(data, size);
        readArchive(fixed.data(), fixed.size(), io::ZipFileInputStream::FILEFORMAT_7ZIP);
    }
    return 0;
}
