#pragma once

#include "lang/Ptr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace io {
class ByteArrayInputStream;
class InputStream;
class ZipEntryInputStream;
class ZipFileInputStream;
} // namespace io

/// The bytes of a bundle data file, deciphered with the bundle key and opened as a 7z
/// archive.
class BundleArchive {
public:
    /// Throws lang::Exception with an empty message when the bytes do not decipher, and
    /// the archive reader's exceptions when the plaintext is not a 7z archive.
    explicit BundleArchive(const std::vector<uint8_t>& fileBytes);
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;
    ~BundleArchive();

    io::ZipFileInputStream& archive() { return *m_archive; }
    /// Entry 0, the Lua text; throws the archive reader's exceptions, among them the
    /// out-of-bounds error of an archive without entries.
    lang::Ptr<io::ZipEntryInputStream> text();

private:
    // The archive reads from the plaintext stream, so it is declared after it and goes
    // first.
    lang::Ptr<io::ByteArrayInputStream> m_plaintext;
    lang::Ptr<io::ZipFileInputStream> m_archive;
};

/// Receives the Lua text of a bundle data file and the full path of the file.
using BundleTextConsumer = std::function<void(io::InputStream& text, const std::string& path)>;

/// The road of one data file from the bundle: opens the file (a name below the bundle
/// root, already resolved), deciphers it, opens it as a 7z archive and hands entry 0 to
/// consume. Everything is released when this returns, also when consume throws. Every
/// failure, the consumer's included, leaves as an exception of the lang::Exception
/// family.
void readBundleDataFile(const std::string& name, const BundleTextConsumer& consume);
