/*
 * Checks an in-memory input stream: how it is filled from a byte array, from another stream or
 * with zeros, and how its position moves. Reads, skips and seeks are expected to stop at the
 * buffer's ends instead of failing. UnsizedSource stands in for a stream of unknown length and
 * logs its reads, which shows how the constructor finds the end of such a source.
 */
#include "io/ByteArrayInputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <string>

namespace {

using io::ByteArrayInputStream;
using io::InputStream;

// A source of known length that does not tell its size, delivering in small reads.
class UnsizedSource : public InputStream {
public:
    // The null pointer means that no stream is wrapped; the bytes are made up in read().
    explicit UnsizedSource(int size) : InputStream(lang::Ptr<InputStream>()), m_left(size) {}
    int read(void* data, int count) override {
        const int n = std::min(count, m_left);
        std::memset(data, 'u', static_cast<size_t>(n));
        m_left -= n;
        // Calls that deliver nothing are logged too, so a test can see whether the end was found
        // by a short read or by an empty one.
        reads.push_back(n);
        return n;
    }
    int available() const override { return -1; }
    std::string toString() const override { return "unsized"; }

    std::vector<int> reads;

private:
    int m_left;
};

TEST(ByteArrayInputStream, EmptyStream) {
    ByteArrayInputStream in;
    char c = 0;
    EXPECT_EQ(in.data(), nullptr);
    EXPECT_EQ(in.available(), 0);
    EXPECT_EQ(in.read(&c, 1), 0);
    EXPECT_EQ(in.skip(1), 0);
    EXPECT_EQ(in.toString(), "ByteArrayInputStream");
}

TEST(ByteArrayInputStream, CopiesItsBytesOrMakesZeros) {
    char source[] = "abc";
    ByteArrayInputStream copy(source, 3);
    // Changing the array after construction shows that the stream does not refer to the caller's
    // memory.
    source[0] = 'X';
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), 3), "abc");

    ByteArrayInputStream zeros(nullptr, 5);
    ASSERT_EQ(zeros.available(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(zeros.data()), 5), std::string(5, '\0'));
}

TEST(ByteArrayInputStream, ReadSkipAndSeekStayInsideTheBuffer) {
    struct Case {
        const char* what;
        int start;
        // The mode counts only for a seek; the other two operations ignore it.
        int op; // 0 read, 1 skip, 2 seek
        int amount;
        InputStream::SeekMode mode;
        int result;
        int position;
    };
    // Seeks are clamped and still report success: 5 - 9 = -4 ends at position 0, and 20 ends at
    // 10. A negative read or skip returns 0 and leaves the position alone.
    const Case kCases[] = {
        {"read within", 2, 0, 3, InputStream::SEEK_FROM_START, 3, 5},
        {"read past the end", 8, 0, 5, InputStream::SEEK_FROM_START, 2, 10},
        {"read at the end", 10, 0, 5, InputStream::SEEK_FROM_START, 0, 10},
        {"negative read", 4, 0, -3, InputStream::SEEK_FROM_START, 0, 4},
        {"skip past the end", 8, 1, 5, InputStream::SEEK_FROM_START, 2, 10},
        {"negative skip", 4, 1, -3, InputStream::SEEK_FROM_START, 0, 4},
        {"seek from the end", 0, 2, -3, InputStream::SEEK_FROM_END, 1, 7},
        {"seek past the end", 0, 2, 20, InputStream::SEEK_FROM_START, 1, 10},
        {"seek before the start", 5, 2, -9, InputStream::SEEK_FROM_CURRENT, 1, 0},
        {"seek from the current position", 5, 2, 2, InputStream::SEEK_FROM_CURRENT, 1, 7},
    };
    const char data[] = "0123456789";
    for (const Case& c : kCases) {
        ByteArrayInputStream in(data, 10);
        in.seek(c.start, InputStream::SEEK_FROM_START);
        char buf[16] = {};
        int result = 0;
        if (c.op == 0)
            result = in.read(buf, c.amount);
        else if (c.op == 1)
            result = in.skip(c.amount);
        else
            result = in.seek(c.amount, c.mode) ? 1 : 0;
        EXPECT_EQ(result, c.result) << c.what;
        // The stream has no call for its position, so it is worked out from the 10 bytes less
        // those still available.
        EXPECT_EQ(10 - in.available(), c.position) << c.what;
        if (c.op == 0 && c.result > 0) {
            EXPECT_EQ(std::string(buf, static_cast<size_t>(c.result)),
                      std::string(data + c.start, static_cast<size_t>(c.result)))
                << c.what;
        }
    }
}

TEST(ByteArrayInputStream, ReadsASizedSourceAndTakesItsName) {
    ByteArrayInputStream source("payload", 7);
    source.skip(3);
    ByteArrayInputStream copy(source);
    EXPECT_EQ(copy.toString(), "ByteArrayInputStream");
    // Only what the source had left is taken: 7 - 3 = 4 bytes.
    EXPECT_EQ(copy.available(), 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.data()), 4), "load");
}

TEST(ByteArrayInputStream, ReadsAnUnsizedSourceInSteps) {
    UnsizedSource source(2500);
    ByteArrayInputStream copy(source);
    EXPECT_EQ(copy.available(), 2500);
    // The third read returns 452, less than the 1024 asked for, and that ends the loop without
    // another call.
    EXPECT_EQ(source.reads, (std::vector<int>{1024, 1024, 452}));
    EXPECT_EQ(copy.toString(), "unsized");

    UnsizedSource exact(2048);
    ByteArrayInputStream whole(exact);
    EXPECT_EQ(whole.available(), 2048);
    // Here the length is a multiple of 1024, so both reads are full and only an empty third one
    // reveals the end.
    EXPECT_EQ(exact.reads, (std::vector<int>{1024, 1024, 0}));
}

TEST(ByteArrayInputStream, ResetKeepsTheName) {
    UnsizedSource source(3);
    ByteArrayInputStream in(source);
    in.skip(2);
    in.reset("new", 3);
    EXPECT_EQ(in.toString(), "unsized");
    // All 3 new bytes are available, so the earlier skip of 2 no longer counts.
    EXPECT_EQ(in.available(), 3);
    EXPECT_EQ(in.data()[0], 'n');
    in.reset(nullptr, 2);
    EXPECT_EQ(in.available(), 2);
    EXPECT_EQ(in.data()[1], 0);
}

} // namespace
