/*
 * Checks that a stream built around another one passes calls through to it, and who owns the inner
 * stream. A decorator built from a reference leaves the reference count alone, while one built
 * from a lang::Ptr shares ownership. The last test covers the same forwarding for output streams.
 */
#include "io/InputStream.h"

#include "io/ByteArrayInputStream.h"
#include "io/ByteArrayOutputStream.h"
#include "io/OutputStream.h"

#include <gtest/gtest.h>

namespace {

// A decorator that changes only the name and forwards the rest.
class NamedStream : public io::InputStream {
public:
    explicit NamedStream(io::InputStream& source) : io::InputStream(source) {}
    explicit NamedStream(lang::Ptr<io::InputStream> inner) : io::InputStream(inner) {}
    std::string toString() const override { return "named"; }
};

class CountingOutput : public io::OutputStream {
public:
    explicit CountingOutput(lang::Ptr<io::OutputStream> inner) : io::OutputStream(inner) {}
};

TEST(InputStream, DecoratorOverAReferenceForwardsEveryOperation) {
    io::ByteArrayInputStream bytes("abcdefghij", 10);
    NamedStream in(bytes);
    EXPECT_EQ(in.getEmbeddedStream(), &bytes);
    char buf[3] = {};
    EXPECT_EQ(in.read(buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(in.skip(2), 2);
    // Of 10 bytes, 3 were read and 2 skipped, which leaves 5. Seeking to -1 from the end then
    // leaves 1, and asking the inner stream shows that its own position moved.
    EXPECT_EQ(in.available(), 5);
    EXPECT_TRUE(in.seek(-1, io::InputStream::SEEK_FROM_END));
    EXPECT_EQ(bytes.available(), 1);
    EXPECT_EQ(in.toString(), "named");
    EXPECT_EQ(bytes.referenceCount(), 0) << "a referenced stream is not owned";
}

TEST(InputStream, DecoratorOverAnOwnedStreamKeepsItAlive) {
    lang::Ptr<io::InputStream> inner = new io::ByteArrayInputStream("xyz", 3);
    lang::Ptr<io::InputStream> outer = new NamedStream(inner);
    // The two references are the local pointer and the decorator's, so the reset below leaves the
    // decorator as sole owner.
    EXPECT_EQ(inner->referenceCount(), 2);
    EXPECT_EQ(outer->getEmbeddedStream(), inner.ptr());
    inner.reset();
    char buf[4] = {};
    // Asking for 4 bytes yields the 3 there are. The untouched fourth byte of the zeroed buffer
    // ends the string for the comparison below.
    EXPECT_EQ(outer->read(buf, 4), 3);
    EXPECT_STREQ(buf, "xyz");
    EXPECT_EQ(outer->available(), 0);
}

TEST(InputStream, LeafHasNoEmbeddedStream) {
    io::ByteArrayInputStream leaf;
    EXPECT_EQ(leaf.getEmbeddedStream(), nullptr);
}

TEST(InputStream, ForwardingWithoutATargetIsAProgrammingError) {
    // The braces keep this from being parsed as a function declaration.
    NamedStream orphan{lang::Ptr<io::InputStream>()};
    char c = 0;
    EXPECT_DEATH(orphan.read(&c, 1), "target");
}

TEST(OutputStream, ForwardsToItsInnerStream) {
    lang::Ptr<io::ByteArrayOutputStream> sink = new io::ByteArrayOutputStream(0);
    CountingOutput out(sink);
    out.write("hello", 5);
    EXPECT_EQ(out.toString(), "ByteArrayOutputStream");
    EXPECT_EQ(std::string(sink->data().begin(), sink->data().end()), "hello");
    EXPECT_EQ(out.getEmbeddedStream(), sink.ptr());
}

} // namespace
