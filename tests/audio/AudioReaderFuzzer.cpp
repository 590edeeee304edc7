// Feeds arbitrary bytes to the readers and reads what they deliver, also starting over
// from the beginning as looping instances do. Bytes that start like a RIFF file go to
// the WAV reader; all others to the MP3 reader and to the raw reader.
#include "audio/AudioReader.h"
#include "io/ByteArrayInputStream.h"
#include "lang/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void readThrough(const uint8_t* data, size_t size, io::FileFormat format) {
    lang::Ptr<io::InputStream> stream = new io::ByteArrayInputStream(data, static_cast<int>(size));
    try {
        lang::Ptr<audio::AudioReader> reader =
            format == io::FileFormat::UNKNOWN
                ? new audio::AudioReader(stream, audio::AudioConfiguration{2, 16, 44100})
                : new audio::AudioReader(stream, format);
        std::vector<unsigned char> buffer(4096);
        for (int pass = 0; pass < 2; ++pass) {
            int offset = pass * 1000;
            for (int i = 0; i < 256; ++i) {
                const int got = reader->readData(buffer.data(), offset, 4096);
                if (got <= 0)
                    break;
                offset += got;
            }
        }
    } catch (const lang::Exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "RIFF", 4) == 0) {
        readThrough(data, size, io::FileFormat::WAV);
    } else {
        readThrough(data, size, io::FileFormat::MP3);
        readThrough(data, size, io::FileFormat::UNKNOWN);
    }
    return 0;
}
