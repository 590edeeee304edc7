/*
 * Reads a stream into memory in a loop, since one read may deliver fewer bytes than asked, and
 * trims the buffer to what arrived.
 */
#include "data/DataFileBytes.h"

#include "io/InputStream.h"

std::vector<uint8_t> readAvailableBytes(io::InputStream& in) {
    const int available = in.available();
    std::vector<uint8_t> bytes(available > 0 ? static_cast<size_t>(available) : 0);
    size_t got = 0;
    while (got < bytes.size()) {
        const int n = in.read(bytes.data() + got, static_cast<int>(bytes.size() - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}
