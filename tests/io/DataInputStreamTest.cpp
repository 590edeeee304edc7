/*
 * Checks the typed reads that DataInputStream layers over another stream: big-endian numbers,
 * length-prefixed text and plain characters. Source pairs a byte stream with a reader over it, and
 * failureOf turns the io::IOException of a damaged read into its message. The later tests cover
 * what callers and subclasses rely on: the wrapped stream's name in errors, readFully as the one
 * way to the bytes, and a position shared with the wrapped stream.
 */
#include "io/DataInputStream.h"

#include "io/ByteArrayInputStream.h"
#include "io/IOException.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// The order of the members matters: bytes is built first because in wraps it, and it must outlive
// in.
struct Source {
    explicit Source(const Bytes& data) : bytes(data.data(), static_cast<int>(data.size())) {}
    io::ByteArrayInputStream bytes;
    io::DataInputStream in{bytes};
};

// Only io::IOException is turned into text; any other exception leaves the function and fails the
// calling test.
std::string failureOf(const Bytes& bytes, const std::function<void(io::DataInputStream&)>& read) {
    Source s(bytes);
    try {
        read(s.in);
    } catch (const io::IOException& e) {
        return e.getMessage().format();
    }
    return "no exception";
}

TEST(DataInputStream, ReadsBigEndianNumbers) {
    struct Case {
        Bytes bytes;
        // Every result is widened to double so that one table serves all types; 32-bit integers
        // and floats convert without loss. The lambdas capture nothing, so a plain function
        // pointer can hold them.
        double (*read)(io::DataInputStream&);
        double expected;
    };
    // The first byte is the highest: 00 00 01 02 is 1 * 256 + 2 = 258. The same byte 0xFF is 255
    // through readByte, which is unsigned, but -1 through readChar, and a boolean is true for any
    // nonzero byte such as 2.
    const Case kCases[] = {
        {{0x00, 0x00, 0x01, 0x02},
         [](io::DataInputStream& in) -> double { return in.readInt(); },
         258},
        {{0xFF, 0xFF, 0xFF, 0xFE},
         [](io::DataInputStream& in) -> double { return in.readInt(); },
         -2},
        {{0x80, 0x00, 0x00, 0x00},
         [](io::DataInputStream& in) -> double { return in.readInt(); },
         -2147483648.0},
        {{0xFF, 0xFE}, [](io::DataInputStream& in) -> double { return in.readShort(); }, -2},
        {{0x7F, 0xFF}, [](io::DataInputStream& in) -> double { return in.readShort(); }, 32767},
        {{0x01, 0x02}, [](io::DataInputStream& in) -> double { return in.readShort(); }, 258},
        {{0xFF}, [](io::DataInputStream& in) -> double { return in.readByte(); }, 255},
        {{0xFF}, [](io::DataInputStream& in) -> double { return in.readChar(); }, -1},
        {{0x7F}, [](io::DataInputStream& in) -> double { return in.readChar(); }, 127},
        {{0x80}, [](io::DataInputStream& in) -> double { return in.readChar(); }, -128},
        {{0x00}, [](io::DataInputStream& in) -> double { return in.readBoolean(); }, 0},
        {{0x02}, [](io::DataInputStream& in) -> double { return in.readBoolean(); }, 1},
        {{0x3F, 0x80, 0x00, 0x00},
         [](io::DataInputStream& in) -> double { return static_cast<double>(in.readFloat()); },
         1.0},
        {{0xC0, 0x49, 0x0F, 0xDB},
         [](io::DataInputStream& in) -> double { return static_cast<double>(in.readFloat()); },
         static_cast<double>(-3.14159274f)},
        {{0x3F, 0xF8, 0, 0, 0, 0, 0, 0},
         [](io::DataInputStream& in) -> double { return in.readDouble(); },
         1.5},
        {{0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18},
         [](io::DataInputStream& in) -> double { return in.readDouble(); },
         -3.141592653589793},
    };
    for (const Case& c : kCases) {
        Source s(c.bytes);
        EXPECT_EQ(c.read(s.in), c.expected) << testing::PrintToString(c.bytes);
        // Nothing may be left over, which proves that each read took exactly the width of its
        // type.
        EXPECT_EQ(s.in.available(), 0) << testing::PrintToString(c.bytes);
    }
    // NaN is unequal even to itself, so it cannot go through the table's comparison.
    Source nan({0x7F, 0xC0, 0x00, 0x00});
    EXPECT_TRUE(std::isnan(nan.in.readFloat()));
}

TEST(DataInputStream, ReadsSuccessiveFieldsInOrder) {
    // Each text starts with a two-byte length: 00 03 announces "abc", four bytes form the integer,
    // 01 is the boolean, and the final 00 00 is an empty text.
    Source s({0x00, 0x03, 'a', 'b', 'c', 0x12, 0x34, 0x56, 0x78, 0x01, 0x00, 0x00});
    EXPECT_EQ(s.in.readUTF(), "abc");
    EXPECT_EQ(s.in.readInt(), 0x12345678);
    EXPECT_TRUE(s.in.readBoolean());
    EXPECT_EQ(s.in.readUTF(), "");
    EXPECT_EQ(s.in.available(), 0);
}

TEST(DataInputStream, ReportsDamagedDataNamingTheStream) {
    struct Case {
        const char* what;
        Bytes bytes;
        // Unlike the table of numbers, this one needs std::function, because some of the lambdas
        // capture buf.
        std::function<void(io::DataInputStream&)> read;
        std::string message;
    };
    const std::string name = "ByteArrayInputStream";
    char buf[5];
    // Text lengths are signed: FF FF is -1 and 80 00 is -32768, both refused as invalid. A buffer
    // also needs room for the closing zero, so 5 characters do not fit in 5 bytes, and a buffer of
    // 0 bytes cannot take even an empty text.
    const Case kCases[] = {
        {"int from 3 bytes",
         {1, 2, 3},
         [](io::DataInputStream& in) { in.readInt(); },
         "Unexpected end of file in " + name + "."},
        {"byte at the end",
         {},
         [](io::DataInputStream& in) { in.readByte(); },
         "Unexpected end of file in " + name + "."},
        {"double from 7 bytes",
         {1, 2, 3, 4, 5, 6, 7},
         [](io::DataInputStream& in) { in.readDouble(); },
         "Unexpected end of file in " + name + "."},
        {"negative text length",
         {0xFF, 0xFF},
         [](io::DataInputStream& in) { in.readUTF(); },
         "Invalid UTF-8 data in " + name + "."},
        {"negative text length into a buffer",
         {0x80, 0x00},
         [&buf](io::DataInputStream& in) { in.readUTF(buf, 5); },
         "Invalid UTF-8 data in " + name + "."},
        {"text longer than its bytes",
         {0x00, 0x04, 'a', 'b'},
         [](io::DataInputStream& in) { in.readUTF(); },
         "Unexpected end of file in " + name + "."},
        {"text as long as the buffer",
         {0x00, 0x05, 'a', 'b', 'c', 'd', 'e'},
         [&buf](io::DataInputStream& in) { in.readUTF(buf, 5); },
         "Too small buffer (5) for UTF-8 data in " + name + "."},
        {"buffer of no bytes",
         {0x00, 0x00},
         [&buf](io::DataInputStream& in) { in.readUTF(buf, 0); },
         "Too small buffer (0) for UTF-8 data in " + name + "."},
        {"chars past the end",
         {'a', 'b'},
         [](io::DataInputStream& in) { in.readChars(3); },
         "Unexpected end of file in " + name + "."},
        {"negative full read",
         {1, 2},
         [&buf](io::DataInputStream& in) { in.readFully(buf, -1); },
         "Unexpected end of file in " + name + "."},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(failureOf(c.bytes, c.read), c.message) << c.what;
}

TEST(DataInputStream, NamesTheWrappedStreamInErrors) {
    Source inner({0x00, 0x01, 0x02});
    io::ByteArrayInputStream named(inner.bytes); // takes the name "ByteArrayInputStream"
    class Named : public io::InputStream {
    public:
        explicit Named(io::InputStream& s) : io::InputStream(s) {}
        std::string toString() const override { return "levels/level1.dat"; }
    } source(named);
    // The reader has no name of its own here: toString() and the error text both give what the
    // wrapped stream returns.
    io::DataInputStream in(source);
    EXPECT_EQ(in.toString(), "levels/level1.dat");
    try {
        // Three bytes are one short of an integer.
        in.readInt();
        FAIL() << "no exception";
    } catch (const io::IOException& e) {
        EXPECT_EQ(e.getMessage().format(), "Unexpected end of file in levels/level1.dat.");
    }
}

TEST(DataInputStream, ReadsTextIntoACallerBuffer) {
    Source s({0x00, 0x04, 'a', 'b', 'c', 'd', 0x7A});
    char buf[5];
    std::memset(buf, 'x', sizeof(buf));
    // Four characters and the closing zero fill the buffer exactly. The next byte read is 0x7A, so
    // the zero was added and not taken from the stream.
    s.in.readUTF(buf, 5);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(s.in.readByte(), 0x7A);

    Source tooLong({0x00, 0x05, 'a', 'b', 'c', 'd', 'e'});
    std::memset(buf, 'x', sizeof(buf));
    // The length has to be compared with the buffer before anything is copied, since the x bytes
    // must survive.
    EXPECT_THROW(tooLong.in.readUTF(buf, 5), io::IOException);
    EXPECT_EQ(std::string(buf, 5), "xxxxx") << "a refused text writes nothing";
}

TEST(DataInputStream, ReadUtfReturnsRawBytes) {
    Source s({0x00, 0x03, 0xC3, 0x00, 0xFF});
    // 0xC3 followed by a zero is not valid UTF-8, yet the bytes come back unchanged. The explicit
    // length 3 keeps the expected string from ending at its embedded zero.
    EXPECT_EQ(s.in.readUTF(), std::string("\xC3\0\xFF", 3));
}

TEST(DataInputStream, ReadCharsStopsEachChunkAtAZeroByte) {
    Source zero({0x41, 0x00, 0x42, 0x43});
    EXPECT_EQ(zero.in.readChars(4), "A");
    // All 4 bytes are used up although only "A" is returned, so the stream stands after the
    // requested count whatever the text holds.
    EXPECT_EQ(zero.in.available(), 0);

    Bytes long300;
    // 300 letters cross the border between two chunks, where none may be lost or repeated.
    for (int i = 0; i < 300; ++i)
        long300.push_back(static_cast<unsigned char>('a' + i % 26));
    Source chunks(long300);
    EXPECT_EQ(chunks.in.readChars(300), std::string(long300.begin(), long300.end()));

    // A zero byte ends only its own chunk of 249 bytes.
    Bytes split(300, 'z');
    split[10] = 0;
    Source second(split);
    // The first chunk gives the 10 letters before its zero and loses the other 238; the second
    // gives the remaining 300 - 249 = 51.
    EXPECT_EQ(second.in.readChars(300), std::string(10, 'z') + std::string(51, 'z'));

    Source none({0x41});
    EXPECT_EQ(none.in.readChars(0), "");
    EXPECT_EQ(none.in.readChars(-4), "");
    EXPECT_EQ(none.in.available(), 1);
}

// A reader whose readFully hands out bytes of its own: every typed read goes through it.
class PatternReader : public io::DataInputStream {
public:
    using io::DataInputStream::DataInputStream;
    // Each call starts again at 1, so the values read reveal how many calls were made and how many
    // bytes each asked for.
    void readFully(void* data, int count) override {
        auto* p = static_cast<unsigned char*>(data);
        for (int i = 0; i < count; ++i)
            p[i] = static_cast<unsigned char>(i + 1);
    }
};

TEST(DataInputStream, TypedReadsGoThroughReadFully) {
    // The stream is empty, so a read that bypassed the override would fail instead of returning
    // the pattern.
    io::ByteArrayInputStream empty;
    PatternReader in(empty);
    EXPECT_EQ(in.readInt(), 0x01020304);
    EXPECT_EQ(in.readShort(), 0x0102);
    EXPECT_EQ(in.readByte(), 1);
    // Two ones, not 1 and 2: each character is fetched by a call of its own for one byte.
    EXPECT_EQ(in.readChars(2), "\x01\x01");
    const std::string text = in.readUTF(); // the length 0x0102 comes from readFully too
    ASSERT_EQ(text.size(), 0x0102u);
    // The text itself comes from a single call, so its bytes count up from 1.
    EXPECT_EQ(text.substr(0, 3), "\x01\x02\x03");
}

TEST(DataInputStream, ForwardsStreamOperationsAndServesAsDataInput) {
    Source s({1, 2, 3, 4, 5, 6});
    io::DataInput& data = s.in;
    EXPECT_EQ(data.skip(2), 2);
    char buf[2];
    EXPECT_EQ(data.read(buf, 2), 2);
    EXPECT_EQ(buf[0], 3);
    EXPECT_TRUE(s.in.seek(0, io::InputStream::SEEK_FROM_START));
    EXPECT_EQ(s.in.available(), 6);
    // The wrapped stream moved back as well: the reader holds no position or buffered bytes of its
    // own that could drift apart from it.
    EXPECT_EQ(s.bytes.available(), 6);
    EXPECT_EQ(data.readShort(), 0x0102);
}

} // namespace
