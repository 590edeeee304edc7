// Random bytes through io::DataInputStream: the first byte of each step picks a read,
// the rest of the input is its data. Damaged data may only end in io::IOException.
#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"
#include "io/IOException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every exception logs its creation; keep the fuzzer's own output readable.
    if (!std::freopen("/dev/null", "w", stdout))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    io::ByteArrayInputStream bytes(data, static_cast<int>(size));
    io::DataInputStream in(bytes);
    try {
        // Seeks may move back, so the number of steps is bounded.
        for (size_t step = 0; step <= size && in.available() > 0; ++step) {
            switch (in.readByte() % 12) {
            case 0:
                in.readBoolean();
                break;
            case 1:
                in.readChar();
                break;
            case 2:
                in.readShort();
                break;
            case 3:
                in.readInt();
                break;
            case 4:
                in.readFloat();
                break;
            case 5:
                in.readDouble();
                break;
            case 6:
                in.readUTF();
                break;
            case 7: {
                char buf[16];
                std::memset(buf, 0x55, sizeof(buf));
                const int room = in.readByte() % 17;
                in.readUTF(buf, room);
                if (std::memchr(buf, 0, static_cast<size_t>(room)) == nullptr)
                    std::abort();
                break;
            }
            case 8: {
                const std::string text = in.readChars(in.readShort());
                if (text.find('\0') != std::string::npos)
                    std::abort();
                break;
            }
            case 9: {
                unsigned char buf[64];
                in.readFully(buf, in.readByte() % 65);
                break;
            }
            case 10:
                in.skip(in.readChar());
                break;
            default:
                in.seek(in.readChar(), static_cast<io::InputStream::SeekMode>(in.readByte() % 3));
                break;
            }
            // Only a seek may move backwards, and it stops at the bounds.
            if (in.available() < 0 || in.available() > static_cast<int>(size))
                std::abort();
        }
    } catch (const io::IOException&) {
    }
    return 0;
}
