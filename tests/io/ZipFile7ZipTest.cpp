// The 7z reader against archives that 7-Zip makes at test time.
#include "ArchiveExpectations.h"
#include "ArchiveSourceStreams.h"
#include "ArchiveTools.h"

#include "io/ByteArrayInputStream.h"
#include "io/std/FileInputStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using archivetest::Archive;
using archivetest::Bytes;
using archivetest::PackedFile;
using archivetest::thrownBy;
using io::ZipFileInputStream;
using testing::Contains;
using testing::HasSubstr;
using testing::StartsWith;

constexpr auto k7z = ZipFileInputStream::FILEFORMAT_7ZIP;

// Built once and shared by the tests that pack it. The set mixes text, larger binary data, an
// empty file and a non-ASCII name in a subfolder.
const std::vector<PackedFile>& sampleFiles() {
    static const std::vector<PackedFile> files = {
        {"level1.lua", "world = { name = \"level1\" }\nprint(world.name)\n"},
        {"code.bin", archivetest::codeLikeBytes(70000, 1)},
        {"big.bin", archivetest::codeLikeBytes(300000, 2)},
        {"empty.txt", {}},
        {"scripts/niveau_\xC3\xA9t\xC3\xA9.lua", "return 'summer'\n"},
    };
    return files;
}

// Passes the folder "scripts" instead of the file inside it, so the archive also gets an item for
// the folder itself.
Archive packSamples(const std::vector<std::string>& switches) {
    return archivetest::pack7z(sampleFiles(), switches,
                               {"level1.lua", "code.bin", "big.bin", "empty.txt", "scripts"});
}

Archive packOne(const std::string& name, const Bytes& bytes,
                const std::vector<std::string>& switches = {}) {
    return archivetest::pack7z({{name, bytes}}, switches, {name});
}

class ZipFile7Zip : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without 7-Zip
        // reports a failure and not a skip.
        ASSERT_NE(archivetest::sevenZip(), "") << "7-Zip (7z or 7zz) not on PATH";
    }
};

struct MethodCase {
    const char* label;
    std::vector<std::string> switches;
    const char* listedMethod; // as 7-Zip lists the archive's method
};

TEST_F(ZipFile7Zip, EntriesComeOutAsPacked) {
    // Coder 0 splits its input into several streams. The bindings send its first output to coder
    // 1, the second to coder 2 and the third to coder 3, so the reader has to merge separately
    // packed LZMA streams.
    const std::vector<std::string> bcj2OverLzma = {"-m0=BCJ2", "-m1=LZMA", "-m2=LZMA", "-m3=LZMA",
                                                   "-mb0:1",   "-mb0s1:2", "-mb0s2:3"};
    // The first six rows vary the coder or filter. The last two vary the layout: "-ms=off" gives
    // up solid packing, and "-mhc=off" leaves the archive header uncompressed.
    const MethodCase cases[] = {
        {"LZMA", {"-m0=LZMA"}, "LZMA:"},
        {"LZMA2", {"-m0=LZMA2"}, "LZMA2:"},
        {"BCJ", {"-mf=BCJ"}, "BCJ"},
        {"ARM", {"-mf=ARM"}, "ARM"},
        {"BCJ2", {"-mf=BCJ2"}, "BCJ2"},
        {"BCJ2 over LZMA streams", bcj2OverLzma, "BCJ2"},
        {"one block per file", {"-ms=off"}, "LZMA2:"},
        {"plain header", {"-mhc=off"}, "LZMA2:"},
    };
    for (const MethodCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Archive archive = packSamples(c.switches);
        // Proves that 7-Zip really used the requested method, since otherwise a row could pass
        // without reaching its decoder. The colon matters: "LZMA:" does not match "LZMA2:".
        EXPECT_THAT(archive.listing, HasSubstr(c.listedMethod));
        io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
        ZipFileInputStream zip(source, k7z);
        // Matching sets give an empty text, so comparing with "" makes a failure print what
        // differs. The folder item from packSamples is not in the expected set and must not come
        // out.
        EXPECT_EQ(archivetest::difference(archivetest::byName(sampleFiles()),
                                          archivetest::extractAll(zip)),
                  "");
    }
}

TEST_F(ZipFile7Zip, OneEntryArchiveNamesItsEntryAndStream) {
    const Bytes text = "print('level one')\n";
    const Archive archive = packOne("level1.lua", text);
    io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
    ZipFileInputStream zip(source, k7z);
    EXPECT_EQ(zip.getEntryName(0), "level1.lua");
    // Held in a pointer because the stream is used twice below.
    lang::Ptr<io::ZipEntryInputStream> entry = zip.getEntryStream(0);
    EXPECT_EQ(entry->toString(), "level1.lua");
    EXPECT_EQ(archivetest::bytesOf(*entry), text);
}

TEST_F(ZipFile7Zip, IndexOutsideTheListIsRefusedWithItsBounds) {
    const Archive archive = packOne("level1.lua", "x = 1\n");
    io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
    ZipFileInputStream zip(source, k7z);
    struct Case {
        int index;
        const char* message;
    };
    // With one entry the valid index is 0, so these are the nearest values on either side.
    const Case cases[] = {
        {1, "Entry index out of bounds! (index: 1, size: 1)"},
        {-1, "Entry index out of bounds! (index: -1, size: 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Both accessors must refuse with the same text.
        for (const archivetest::Thrown& t : {thrownBy([&] { zip.getEntryName(c.index); }),
                                             thrownBy([&] { zip.getEntryStream(c.index); })}) {
            EXPECT_TRUE(t.thrown);
            // The io flag is false here but true for damaged entry data, which keeps a bad index
            // apart from a failed read.
            EXPECT_FALSE(t.io);
            EXPECT_EQ(t.message, c.message);
        }
    }
}

TEST_F(ZipFile7Zip, DirectoriesAreNotEntries) {
    const Bytes script = "return { a = 1 }\n";
    const Archive archive = archivetest::pack7z({{"scripts/a.lua", script}}, {}, {"scripts"});
    // 7-Zip stores the folder as an item of its own, ahead of the file.
    const size_t folder = archive.listing.find("Path = scripts\n");
    ASSERT_NE(folder, std::string::npos);
    EXPECT_LT(folder, archive.listing.find("Path = scripts/a.lua\n"));
    io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
    ZipFileInputStream zip(source, k7z);
    // The archive holds two items, with the folder first, yet the file is entry 0. Entry indices
    // therefore count files and are not the archive's own item numbers.
    EXPECT_EQ(archivetest::entryCount(zip), 1);
    EXPECT_EQ(zip.getEntryName(0), "scripts/a.lua");
    EXPECT_EQ(archivetest::bytesOf(*zip.getEntryStream(0)), script);
}

TEST_F(ZipFile7Zip, EmptyArchiveHasNoEntries) {
    iotest::TempDir dir;
    iotest::writeFile(dir / "level1.lua", "x = 1\n");
    const std::string archive = dir / "empty.7z";
    const std::string tool = archivetest::sevenZip();
    // Adding a file and then deleting it leaves an archive that is well formed but has no items.
    ASSERT_EQ(archivetest::run({tool, "a", "-bd", archive, "level1.lua"}, dir.path()).status, 0);
    ASSERT_EQ(archivetest::run({tool, "d", "-bd", archive, "level1.lua"}, dir.path()).status, 0);
    const Bytes bytes = iotest::readFile(archive);

    io::ByteArrayInputStream source = archivetest::memoryOf(bytes);
    ZipFileInputStream zip(source, k7z);
    // Opening succeeds, and index 0 is already out of range because the size is 0.
    EXPECT_EQ(thrownBy([&] { zip.getEntryName(0); }).message,
              "Entry index out of bounds! (index: 0, size: 0)");
    EXPECT_EQ(thrownBy([&] { zip.getEntryStream(0); }).message,
              "Entry index out of bounds! (index: 0, size: 0)");
}

TEST_F(ZipFile7Zip, SolidBlockDecodesOnceForItsEntries) {
    const std::vector<PackedFile> files = {{"a.lua", archivetest::codeLikeBytes(50000, 3)},
                                           {"b.lua", archivetest::codeLikeBytes(50000, 4)}};
    const Archive archive = archivetest::pack7z(files, {"-ms=on"}, {"a.lua", "b.lua"});
    // The read count below means something only if both files share one block. With two blocks,
    // b.lua would need a decode of its own.
    EXPECT_THAT(archive.listing, HasSubstr("Blocks = 1"));
    io::ByteArrayInputStream bytes = archivetest::memoryOf(archive.bytes);
    archivetest::CountingStream source(bytes);
    ZipFileInputStream zip(source, k7z);

    // The returned stream is dropped on purpose: this call makes the reader decode the block.
    zip.getEntryStream(0);
    const int readsForTheBlock = source.reads;
    EXPECT_EQ(archivetest::difference(archivetest::byName(files), archivetest::extractAll(zip)),
              "");
    // Both entries were extracted in between without one more read of the source, so the reader
    // must have kept the decoded block.
    EXPECT_EQ(source.reads, readsForTheBlock);
}

TEST_F(ZipFile7Zip, BytesThatAreNotAnArchiveDoNotOpen) {
    const Archive zipArchive = archivetest::packZip({{"a.lua", "x = 1\n"}}, {}, {"a.lua"});
    struct Case {
        const char* label;
        Bytes bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"random bytes", archivetest::codeLikeBytes(4096, 5)},
        {"Lua text", "print('not packed')\n"},
        {"a zip archive", zipArchive.bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        io::ByteArrayInputStream source = archivetest::memoryOf(c.bytes);
        const archivetest::Thrown t = thrownBy([&] { ZipFileInputStream zip(source, k7z); });
        EXPECT_TRUE(t.thrown);
        // Input that is no archive fails without the io flag, even when it is empty. Compare the
        // failing reads of entries below, which set it.
        EXPECT_FALSE(t.io);
        EXPECT_EQ(t.message, "Error opening 7zip file. Error 17");
    }
}

TEST_F(ZipFile7Zip, TruncatedArchiveDoesNotOpen) {
    const Archive archive = packSamples({});
    const int size = static_cast<int>(archive.bytes.size());
    struct Case {
        const char* label;
        int keep;
        int error; // 17: not an archive, 6: ends before its header
    };
    // The start header takes 32 bytes, so 31 cannot be recognised as an archive at all. From 32
    // bytes on the start is accepted, but the main header it points to lies at the end of the
    // archive. Losing just the last byte is therefore enough for error 6.
    const Case cases[] = {
        {"signature only", 6, 17},          {"start header short by a byte", 31, 17},
        {"start header only", 32, 6},       {"half", size / 2, 6},
        {"last byte missing", size - 1, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Passing a shorter length presents a prefix of the archive without changing its bytes.
        io::ByteArrayInputStream source(archive.bytes.data(), c.keep);
        EXPECT_EQ(thrownBy([&] { ZipFileInputStream zip(source, k7z); }).message,
                  "Error opening 7zip file. Error " + std::to_string(c.error));
    }
}

TEST_F(ZipFile7Zip, FlippedByteInEntryDataFailsEveryRead) {
    struct Case {
        const char* label;
        std::vector<std::string> switches;
        std::vector<std::string> errors; // 3: CRC mismatch, 1: undecodable data
    };
    // Stored data has no structure to break, so the checksum is what notices the change. A
    // compressed stream may stop the decoder or may decode to wrong bytes that the checksum
    // catches. Which one happens depends on the bytes 7-Zip produces, so either number is
    // accepted.
    const Case cases[] = {
        {"stored", {"-m0=Copy"}, {"3"}},
        {"LZMA", {"-m0=LZMA"}, {"1", "3"}},
        {"LZMA2", {"-m0=LZMA2"}, {"1", "3"}},
        {"BCJ2", {"-mf=BCJ2"}, {"1", "3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Flipping one bit at offset 100 hits the packed data 68 bytes in. A fresh archive per row
        // keeps damage from carrying over.
        Archive archive = packOne("a.lua", archivetest::codeLikeBytes(20000, 6), c.switches);
        // The packed data starts right after the 32-byte start header.
        archive.bytes[100] = static_cast<char>(archive.bytes[100] ^ 0x10);
        iotest::TempDir dir;
        iotest::writeFile(dir / "damaged.7z", archive.bytes);
        io::FileInputStream source(dir / "damaged.7z");
        // This still succeeds, because the header at the end is untouched. The damage shows when
        // the entry is decoded.
        ZipFileInputStream zip(source, k7z);

        const std::string prefix =
            "Error reading a.lua from archive " + source.toString() + ". Error ";
        // The second attempt checks that a failed decode is not remembered as a good block and
        // handed out later.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const archivetest::Thrown t = thrownBy([&] { zip.getEntryStream(0); });
            EXPECT_TRUE(t.io) << attempt;
            // Fatal, because the substr below throws if the message is shorter than the prefix.
            ASSERT_THAT(t.message, StartsWith(prefix));
            EXPECT_THAT(c.errors, Contains(t.message.substr(prefix.size())));
        }
    }
}

TEST_F(ZipFile7Zip, FailingSourceIsReportedAfterTheDecoderReturns) {
    const Bytes text = archivetest::codeLikeBytes(30000, 8);
    const Archive archive = packOne("level1.lua", text);
    io::ByteArrayInputStream bytes = archivetest::memoryOf(archive.bytes);
    archivetest::FailingStream source(bytes);

    // Fails from the first read on, so the reader cannot even open the archive.
    source.failing = true;
    EXPECT_EQ(thrownBy([&] { ZipFileInputStream zip(source, k7z); }).message,
              "Error opening 7zip file. Error 8");

    // The failed open may have moved the position, and the next reader has to start at the
    // beginning.
    source.seek(0, io::InputStream::SEEK_FROM_START);
    source.failing = false;
    ZipFileInputStream zip(source, k7z);
    // Switched on after a good open, so the entry list is known and the message can name the
    // entry.
    source.failing = true;
    const archivetest::Thrown t = thrownBy([&] { zip.getEntryStream(0); });
    EXPECT_TRUE(t.io);
    EXPECT_EQ(t.message, "Error reading level1.lua from archive ByteArrayInputStream. Error 8");

    source.failing = false;
    // The same reader recovers once its source works again, so the earlier error must not stick to
    // it.
    EXPECT_EQ(archivetest::bytesOf(*zip.getEntryStream(0)), text);
}

} // namespace
