#pragma once

#include "io/ByteArrayInputStream.h"
#include "io/DataInputStream.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace game {

/// A resource chunk file held in memory and read big-endian, with the checks that
/// every reader of sheets, composite sets, fonts and texts applies: the container
/// header, chunk skips bounded by the data, and counts and string lengths checked
/// against the bytes that remain before anything is made from them.
class ChunkInput {
public:
    /// "VX3D" as one big-endian number.
    static constexpr int32_t MAGIC = 0x56583344;

    static constexpr int32_t TAG_SPRT = 0x53505254;
    static constexpr int32_t TAG_COMP = 0x434F4D50;
    static constexpr int32_t TAG_FONT = 0x464F4E54;
    static constexpr int32_t TAG_TEXT = 0x54455854;
    static constexpr int32_t TAG_LDAT = 0x4C444154;
    static constexpr int32_t TAG_LIDS = 0x4C494453;
    static constexpr int32_t TAG_TXGP = 0x54584750;

    /// How the header's length is compared with the bytes after it.
    enum LengthCheck { LENGTH_UNSIGNED, LENGTH_SIGNED };

    struct Chunk {
        int32_t tag = 0;
        int32_t size = 0;
    };

    /// Reads the bundle file at path whole; messages name the file by path.
    explicit ChunkInput(const std::string& path);
    /// Reads what is left of stream; messages name it by its description.
    explicit ChunkInput(io::InputStream& stream);
    ChunkInput(const ChunkInput&) = delete;
    ChunkInput& operator=(const ChunkInput&) = delete;

    /// The path or stream description that messages name.
    const std::string& name() const { return m_name; }

    /// True after a valid header; false when the file does not begin with the magic,
    /// in which case reading starts over at byte 0 for the older headerless layout.
    bool readHeader(LengthCheck check);

    /// Reads a sheet or font file: the headerless layout once, or the body of every
    /// chunk of tag and version 1; read() reads one body.
    template <class Read>
    void readRecordSets(int32_t tag, Read read) {
        if (!readHeader(LENGTH_UNSIGNED))
            read();
        else
            walk(tag, 1, 1, [&](int) { read(); });
    }

    /// Whether any byte remains.
    bool more() const { return m_bytes.available() > 0; }
    int available() const { return m_bytes.available(); }
    /// A chunk's tag and size.
    Chunk readChunk();
    /// Skips count bytes; a negative count or one past the end is a malformed file.
    void skip(int count);
    /// Skips the rest of a chunk of which used bytes were read, by its size.
    void skipRest(const Chunk& chunk, int used);

    /// The top-level walk from the current position to the end of the data: chunks
    /// of other tags are skipped by their size, and so are chunks of this tag whose
    /// s16 version lies outside [minVersion, maxVersion]; for the others read(version)
    /// reads the body, and the next chunk begins where it stopped. A read that returns
    /// false ends the walk.
    template <class Read>
    void walk(int32_t tag, int minVersion, int maxVersion, Read read) {
        while (more()) {
            const Chunk chunk = readChunk();
            if (chunk.tag != tag) {
                skip(chunk.size);
                continue;
            }
            const int version = readShort();
            if (version < minVersion || version > maxVersion) {
                skipRest(chunk, 2);
                continue;
            }
            if constexpr (std::is_void_v<decltype(read(version))>)
                read(version);
            else if (!read(version))
                return;
        }
    }

    int readByte() { return m_data.readByte(); }
    int readChar() { return m_data.readChar(); }
    int readShort() { return m_data.readShort(); }
    int readInt() { return m_data.readInt(); }
    /// An s16 byte count and that many bytes, taken as they are.
    std::string readString();
    /// An s16 count of records of at least recordBytes bytes each; a negative count
    /// gives 0, and a count whose records cannot fit in the remaining data ends the
    /// file the way reading them would.
    int readCount(int recordBytes);
    /// The same for an s8 count.
    int readByteCount(int recordBytes);
    /// A count that came from elsewhere, checked the same way.
    int checkRecords(int count, int recordBytes);

    /// Throws io::IOException "Malformed VX3D file: {0}" naming the file.
    [[noreturn]] void malformed() const;
    /// Throws the stream's own end-of-file report.
    [[noreturn]] void endOfFile() const;

private:
    io::ByteArrayInputStream m_bytes;
    io::DataInputStream m_data{m_bytes};
    std::string m_name;
};

/// Longest image path, folder included, that a chunk file may name.
constexpr int MAX_IMAGE_PATH = 255;

/// The bundle path of an image named in the chunk file at chunkPath: the chunk file's
/// folder joined with the name. Names that climb out of that folder ("..") or hold a
/// zero byte, and paths longer than MAX_IMAGE_PATH, throw io::IOException naming
/// the chunk file.
std::string resourceImagePath(const std::string& chunkPath, const std::string& imageName);

} // namespace game
