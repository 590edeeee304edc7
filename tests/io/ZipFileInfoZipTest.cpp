// The zip reader against archives that zip makes at test time.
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
using testing::StartsWith;

constexpr auto kZip = ZipFileInputStream::FILEFORMAT_ZIP;

// Puts four bytes together, lowest first, whatever the byte order of the machine. The cast to
// unsigned char is needed where char is signed: a byte 0x90 would otherwise widen to 0xFFFFFF90
// and overwrite the higher bytes. The caller must make sure that at + 3 is inside the data.
uint32_t le32(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

uint32_t le16(const Bytes& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Where the layout of a zip archive puts things, read from the archive itself.
size_t centralDirectory(const Bytes& zip) {
    // The end record is 22 bytes long if the archive has no comment, and its field at offset 16
    // holds the start of the central directory. In a 200-byte archive that field is at 194. With
    // an archive comment the sum would point to the wrong place.
    return le32(zip, zip.size() - 22 + 16);
}
size_t firstEntryData(const Bytes& zip) {
    // A local header has 30 fixed bytes, followed by the name and the extra field, whose lengths
    // are at 26 and 28. For "a.lua" with a 28-byte extra field the data would start at 63. This
    // holds for an entry whose header is at offset 0.
    return 30 + le16(zip, 26) + le16(zip, 28);
}

Archive packOne(const std::string& name, const Bytes& bytes,
                const std::vector<std::string>& options = {}) {
    return archivetest::packZip({{name, bytes}}, options, {name});
}

class ZipFileInfoZip : public testing::Test {};

TEST_F(ZipFileInfoZip, EntriesComeOutAsPacked) {
    const std::vector<PackedFile> files = {
        {"level1.lua", "world = { name = \"level1\" }\n"},
        {"code.bin", archivetest::codeLikeBytes(70000, 11)},
        {"empty.txt", {}},
        {"scripts/a.lua", "return 1\n"},
    };
    struct Case {
        const char* label;
        std::vector<std::string> options;
    };
    // "-r" makes zip descend into the "scripts" folder. "-0" stores without compressing and "-9"
    // compresses hardest.
    const Case cases[] = {{"deflated", {"-r"}}, {"stored", {"-r", "-0"}}, {"best", {"-r", "-9"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Archive archive = archivetest::packZip(
            files, c.options, {"level1.lua", "code.bin", "empty.txt", "scripts"});
        io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
        ZipFileInputStream zip(source, kZip);
        // Unlike 7z, the zip reader lists folders as entries of their own.
        std::map<std::string, Bytes> expected = archivetest::byName(files);
        // The folder's name ends in a slash and its content is empty.
        expected["scripts/"] = {};
        EXPECT_EQ(archivetest::difference(expected, archivetest::extractAll(zip)), "");
        // Entries keep the order in which the names were given to zip.
        EXPECT_EQ(zip.getEntryName(0), "level1.lua");
    }
}

TEST_F(ZipFileInfoZip, LongNamesAreKeptWhole) {
    // The name is 200 + 1 + 120 + 4 = 325 characters, too long for a 256-byte buffer. Its two
    // components have 200 and 124 characters, within the 255 that common file systems allow for
    // one name.
    const std::string name = std::string(200, 'd') + "/" + std::string(120, 'f') + ".lua";
    const Bytes text = "return 'long'\n";
    const Archive archive = packOne(name, text);
    io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
    ZipFileInputStream zip(source, kZip);
    EXPECT_EQ(zip.getEntryName(0), name);
    EXPECT_EQ(archivetest::bytesOf(*zip.getEntryStream(0)), text);
}

TEST_F(ZipFileInfoZip, IndexOutsideTheListIsRefusedWithItsBounds) {
    const Archive archive = packOne("level1.lua", "x = 1\n");
    io::ByteArrayInputStream source = archivetest::memoryOf(archive.bytes);
    ZipFileInputStream zip(source, kZip);
    // One past the last entry and one before the first.
    for (int index : {1, -1}) {
        const archivetest::Thrown t = thrownBy([&] { zip.getEntryStream(index); });
        EXPECT_FALSE(t.io);
        EXPECT_EQ(t.message,
                  "Entry index out of bounds! (index: " + std::to_string(index) + ", size: 1)");
    }
}

TEST_F(ZipFileInfoZip, DamagedArchiveDoesNotOpen) {
    const Archive archive = packOne("level1.lua", archivetest::codeLikeBytes(5000, 12));
    const Archive sevenZip = archivetest::pack7z({{"a.lua", "x = 1\n"}}, {}, {"a.lua"});
    const size_t size = archive.bytes.size();
    struct Case {
        const char* label;
        Bytes bytes;
    };
    // A zip archive is found through the record at its end. Cutting one byte leaves that record
    // incomplete, cutting 22 removes it exactly, and the first half or foreign data does not have
    // it either.
    const Case cases[] = {
        {"nothing", {}},
        {"random bytes", archivetest::codeLikeBytes(4096, 13)},
        {"a 7z archive", sevenZip.bytes},
        {"first half", Bytes(archive.bytes.begin(), archive.bytes.begin() + size / 2)},
        {"end record cut short", Bytes(archive.bytes.begin(), archive.bytes.end() - 1)},
        {"end record missing", Bytes(archive.bytes.begin(), archive.bytes.end() - 22)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        io::ByteArrayInputStream source = archivetest::memoryOf(c.bytes);
        const archivetest::Thrown t = thrownBy([&] { ZipFileInputStream zip(source, kZip); });
        EXPECT_TRUE(t.thrown);
        EXPECT_FALSE(t.io);
        // The text says 7zip for this format too, and all these inputs give the same number.
        EXPECT_EQ(t.message, "Error opening 7zip file. Error 1");
    }
}

TEST_F(ZipFileInfoZip, DamagedEntryListIsAnError) {
    const std::vector<PackedFile> files = {{"a.lua", "a = 1\n"}, {"b.lua", "b = 2\n"}};
    const Archive archive = archivetest::packZip(files, {}, {"a.lua", "b.lua"});
    const size_t first = centralDirectory(archive.bytes);
    // The second record follows the first: 46 bytes plus its name, extra field and comment.
    const size_t second = first + 46 + le16(archive.bytes, first + 28) +
                          le16(archive.bytes, first + 30) + le16(archive.bytes, first + 32);
    struct Case {
        const char* label;
        size_t at;
        int entry;
    };
    // Damaging the second record as well shows that opening walks the whole list and does not stop
    // at the first entry.
    const Case cases[] = {{"first record", first, 0}, {"second record", second, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row damages its own copy, so the second one still has a good first record.
        Bytes bytes = archive.bytes;
        // Overwrites the first byte of the record's signature. The end record is intact, so the
        // reader gets as far as the list.
        bytes[c.at] = 'X';
        io::ByteArrayInputStream source = archivetest::memoryOf(bytes);
        const archivetest::Thrown t = thrownBy([&] { ZipFileInputStream zip(source, kZip); });
        // Here the io flag is set, unlike for an archive whose end record cannot be found. The
        // message counts entries from 0.
        EXPECT_TRUE(t.io);
        EXPECT_EQ(t.message, "Error reading the header of entry " + std::to_string(c.entry) +
                                 " in archive ByteArrayInputStream. Error -103");
    }
}

TEST_F(ZipFileInfoZip, DamagedEntryFailsEveryRead) {
    const Bytes original = archivetest::codeLikeBytes(20000, 14);
    struct Case {
        const char* label;
        std::vector<std::string> options;
        bool inData;                     // else the entry's local header
        std::vector<std::string> errors; // -105: CRC mismatch, -3: undecodable, -103: bad header
    };
    // Without compression the checksum alone can notice a changed byte. Deflated data may fail to
    // unpack or may unpack to wrong bytes, depending on what zip wrote, so two numbers are
    // accepted. The local header is checked before any data is unpacked.
    const Case cases[] = {
        {"stored data", {"-0"}, true, {"-105"}},
        {"deflated data", {}, true, {"-3", "-105"}},
        {"local header", {}, false, {"-103"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Archive archive = packOne("a.lua", original, c.options);
        // Either 100 bytes into the entry's data or the first byte of its local header. In the
        // second case the flip turns the signature's 'P' (0x50) into '@' (0x40).
        const size_t at = c.inData ? firstEntryData(archive.bytes) + 100 : 0;
        archive.bytes[at] = static_cast<char>(archive.bytes[at] ^ 0x10);
        iotest::TempDir dir;
        iotest::writeFile(dir / "damaged.zip", archive.bytes);
        io::FileInputStream source(dir / "damaged.zip");
        // Opening succeeds in all three rows, because the list of entries at the end of the
        // archive is not touched.
        ZipFileInputStream zip(source, kZip);

        const std::string prefix =
            "Error reading a.lua from archive " + source.toString() + ". Error ";
        // Asking twice makes sure that a failed read leaves nothing behind that a later call would
        // return as good data.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const archivetest::Thrown t = thrownBy([&] { zip.getEntryStream(0); });
            EXPECT_TRUE(t.io) << attempt;
            // Must stop the test on a mismatch, as the text after the prefix is cut out next.
            ASSERT_THAT(t.message, StartsWith(prefix));
            EXPECT_THAT(c.errors, Contains(t.message.substr(prefix.size())));
        }
    }
}

TEST_F(ZipFileInfoZip, FailingSourceIsReportedAfterMinizipReturns) {
    const Bytes text = archivetest::codeLikeBytes(30000, 15);
    const Archive archive = packOne("level1.lua", text);
    io::ByteArrayInputStream bytes = archivetest::memoryOf(archive.bytes);
    archivetest::FailingStream source(bytes);

    source.failing = true;
    // A source that cannot be read gives the same number as data that is no zip archive, so the
    // two cannot be told apart from this message.
    EXPECT_EQ(thrownBy([&] { ZipFileInputStream zip(source, kZip); }).message,
              "Error opening 7zip file. Error 1");

    // Rewinds after the failed attempt, so that the second reader begins at the start of the
    // archive.
    source.seek(0, io::InputStream::SEEK_FROM_START);
    source.failing = false;
    ZipFileInputStream zip(source, kZip);
    // The entry list was read while the source still worked, so the failure falls on the entry's
    // own data and the message can name it.
    source.failing = true;
    const archivetest::Thrown t = thrownBy([&] { zip.getEntryStream(0); });
    EXPECT_TRUE(t.io);
    EXPECT_EQ(t.message, "Error reading level1.lua from archive ByteArrayInputStream. Error -1");

    source.failing = false;
    // No new reader is needed after a failed read: the same one returns the full entry as soon as
    // the source delivers again.
    EXPECT_EQ(archivetest::bytesOf(*zip.getEntryStream(0)), text);
}

} // namespace
