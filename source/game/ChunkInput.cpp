/*
 * Loads a chunk file into memory and hands out its numbers, strings and record counts, with
 * lengths and counts checked against the bytes that remain. m_data reads through m_bytes, so both
 * share one position: a read through the first lowers what available() reports and what skip() may
 * pass. A reader begins with readHeader and then goes through the chunks. Failed checks throw
 * io::IOException, and resourceImagePath screens the image names found in such files the same way.
 */
#include "game/ChunkInput.h"

#include "io/IOException.h"
#include "io/PathName.h"
#include "io/std/BundleInputStream.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace game {

namespace {

// The bundle file whole; FileInputStream knows how much is left.
std::vector<unsigned char> readBundleFile(const std::string& path) {
    io::BundleInputStream in(path);
    std::vector<unsigned char> bytes;
    unsigned char block[16384];
    for (;;) {
        const int got = in.read(block, static_cast<int>(sizeof(block)));
        if (got <= 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

// Whether any segment of the name is "..".
bool climbs(const std::string& name) {
    // The name "a/../b" splits into "a", ".." and "b" and is caught; "a..b" and "..." are single
    // segments of other lengths and pass.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

ChunkInput::ChunkInput(const std::string& path) : m_name(path) {
    const std::vector<unsigned char> bytes = readBundleFile(path);
    m_bytes.reset(bytes.data(), static_cast<int>(bytes.size()));
}

ChunkInput::ChunkInput(io::InputStream& stream) : m_bytes(stream), m_name(stream.toString()) {}

bool ChunkInput::readHeader(LengthCheck check) {
    if (m_data.readInt() != MAGIC) {
        m_bytes.seek(0, io::InputStream::SEEK_FROM_START);
        return false;
    }
    // A length of -1 shows the difference: unsigned it is 4294967295 and fails, signed it is less
    // than left and passes. A positive length shorter than the remainder passes in both modes.
    const int32_t length = m_data.readInt();
    const int32_t left = m_bytes.available();
    const bool tooLong = check == LENGTH_UNSIGNED
                             ? static_cast<uint32_t>(length) > static_cast<uint32_t>(left)
                             : length > left;
    if (tooLong)
        malformed();
    return true;
}

ChunkInput::Chunk ChunkInput::readChunk() {
    Chunk chunk;
    chunk.tag = m_data.readInt();
    chunk.size = m_data.readInt();
    return chunk;
}

void ChunkInput::skip(int count) {
    if (count < 0 || count > m_bytes.available())
        malformed();
    m_bytes.skip(count);
}

// A size below used becomes -1, which skip reports as malformed; comparing before subtracting also
// keeps a hugely negative size from overflowing. Size 10 with 2 used skips 8.
void ChunkInput::skipRest(const Chunk& chunk, int used) {
    skip(chunk.size < used ? -1 : chunk.size - used);
}

std::string ChunkInput::readString() {
    const int length = m_data.readShort();
    if (length < 0)
        lang::throwError(
            io::IOException(lang::Format("Invalid UTF-8 data in {0}.", m_data.toString())));
    if (length > m_bytes.available())
        endOfFile();
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0)
        m_data.readFully(text.data(), length);
    return text;
}

int ChunkInput::readCount(int recordBytes) {
    return checkRecords(m_data.readShort(), recordBytes);
}

int ChunkInput::readByteCount(int recordBytes) {
    return checkRecords(m_data.readChar(), recordBytes);
}

int ChunkInput::checkRecords(int count, int recordBytes) {
    if (count <= 0)
        return 0;
    // The product is taken in 64 bits because two ints can overflow 32. At 6 bytes a record, 10
    // records need 60 bytes, so 59 left ends in endOfFile.
    if (static_cast<int64_t>(count) * recordBytes > m_bytes.available())
        endOfFile();
    return count;
}

void ChunkInput::malformed() const {
    lang::throwError(io::IOException(lang::Format("Malformed VX3D file: {0}", m_name)));
}

void ChunkInput::endOfFile() const {
    lang::throwError(
        io::IOException(lang::Format("Unexpected end of file in {0}.", m_data.toString())));
}

std::string resourceImagePath(const std::string& chunkPath, const std::string& imageName) {
    if (imageName.find('\0') != std::string::npos)
        lang::throwError(
            io::IOException(lang::Format("Image name in {0} holds a zero byte", chunkPath)));
    if (climbs(imageName))
        lang::throwError(io::IOException(lang::Format(
            "Image name \"{0}\" in {1} leads outside the file's folder", imageName, chunkPath)));
    const size_t cut = chunkPath.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string() : chunkPath.substr(0, cut);
    // The 1 is the separator, counted even for an empty folder. With a 7-character folder, a name
    // of 247 bytes makes 255 and passes; 248 throws.
    if (folder.size() + 1 + imageName.size() > static_cast<size_t>(MAX_IMAGE_PATH))
        lang::throwError(io::IOException(
            lang::Format("Image name in {0} is too long ({1} bytes, at most {2} with the folder)",
                         chunkPath, static_cast<int>(imageName.size()), MAX_IMAGE_PATH)));
    return io::PathName(folder, imageName).path();
}

} // namespace game
