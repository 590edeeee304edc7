/*
 * Turns an enciphered bundle file into a readable Lua text stream: the bytes are read whole,
 * deciphered, wrapped in a memory stream and opened as an archive whose first entry goes to the
 * consumer.
 */
#include "data/BundleDataFile.h"

#include "data/DataCipher.h"
#include "data/DataFileBytes.h"
#include "io/ByteArrayInputStream.h"
#include "io/ZipEntryInputStream.h"
#include "io/ZipFileInputStream.h"
#include "io/std/BundleInputStream.h"
#include "lang/Exception.h"
#include "lang/throwError.h"

BundleArchive::BundleArchive(const std::vector<uint8_t>& fileBytes) {
    std::vector<uint8_t> plaintext;
    if (!decrypt(getStaticKey(), fileBytes, plaintext))
        lang::throwError(lang::Exception());
    m_plaintext =
        new io::ByteArrayInputStream(plaintext.data(), static_cast<int>(plaintext.size()));
    m_archive = new io::ZipFileInputStream(*m_plaintext, io::ZipFileInputStream::FILEFORMAT_7ZIP);
}

// Defined here because the header only forward-declares the stream types that the pointers
// release.
BundleArchive::~BundleArchive() = default;

lang::Ptr<io::ZipEntryInputStream> BundleArchive::text() {
    return m_archive->getEntryStream(0);
}

void readBundleDataFile(const std::string& name, const BundleTextConsumer& consume) {
    io::BundleInputStream file(name);
    BundleArchive bundle(readAvailableBytes(file));
    lang::Ptr<io::ZipEntryInputStream> text = bundle.text();
    // The consumer gets the path the stream reports, not the name passed in.
    consume(*text, file.toString());
}
