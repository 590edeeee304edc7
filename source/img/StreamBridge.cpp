/*
 * Lets C codecs read and write through the C++ streams by way of callbacks. An exception must not
 * unwind through C frames, so it is stored in the bridge object and the codec sees -1.
 */
#include "img/StreamBridge.h"

#include <algorithm>
#include <climits>

namespace img::detail {

extern "C" long readFromStream(void* user, unsigned char* data, size_t size) noexcept {
    auto* reader = static_cast<StreamReader*>(user);
    // After a failure the stream is left alone, so the first exception is the one that is kept.
    if (reader->error)
        return -1;
    try {
        const int count = static_cast<int>(std::min<size_t>(size, INT_MAX));
        const int n = reader->in->read(data, count);
        return n > 0 ? n : 0;
    } catch (...) {
        reader->error = std::current_exception();
        return -1;
    }
}

extern "C" int writeToStream(void* user, const unsigned char* data, size_t size) noexcept {
    auto* writer = static_cast<StreamWriter*>(user);
    if (writer->error)
        return -1;
    try {
        // The stream takes an int count, so larger blocks go out in several pieces.
        while (size > 0) {
            const int count = static_cast<int>(std::min<size_t>(size, INT_MAX));
            writer->out->write(data, count);
            data += count;
            size -= static_cast<size_t>(count);
        }
        return 0;
    } catch (...) {
        writer->error = std::current_exception();
        return -1;
    }
}

} // namespace img::detail
