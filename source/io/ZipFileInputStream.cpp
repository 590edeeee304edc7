/*
 * Opens an archive through one of two readers and serves its entries by index. The constructor
 * opens the source first and then reads the whole list of names, so a constructed object has a
 * complete list. Later calls check the index against that list and pass the same index to the
 * reader, so the order of the names must stay that of the reader's entries.
 */
#include "io/ZipFileInputStream.h"

#include "io/IOException.h"
#include "io/InputStream.h"
#include "io/ZipEntryInputStream.h"
#include "io/ZipFile7Zip.h"
#include "io/ZipFileInfoZip.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <climits>

namespace io {

namespace {

std::unique_ptr<ZipFile> createZipFile(ZipFileInputStream::FileFormat format) {
    if (format == ZipFileInputStream::FILEFORMAT_7ZIP)
        return std::make_unique<ZipFile7Zip>();
    return std::make_unique<ZipFileInfoZip>();
}

} // namespace

ZipFileInputStream::ZipFileInputStream(InputStream& source, FileFormat format)
    : m_zip(createZipFile(format)), m_archiveName(source.toString()) {
    const int opened = m_zip->open(source);
    if (opened != 0)
        lang::throwError(
            lang::Exception(lang::Format("Error opening 7zip file. Error {0}", opened)));
    const int listed = m_zip->readHeader(m_names);
    if (listed != 0) {
        // The entry that failed is the one after the last name read.
        const int entry = static_cast<int>(m_names.size());
        // With three names read, the size is 3 and the message gives entry 3, counted from zero.
        lang::throwError(IOException(
            lang::Format("Error reading the header of entry {0} in archive {1}. Error {2}", entry,
                         m_archiveName, listed)));
    }
}

// Defaulted here because the header only declares ZipFile, and unique_ptr needs the complete type
// to delete it.
ZipFileInputStream::~ZipFileInputStream() = default;

const std::string& ZipFileInputStream::getEntryName(int index) const {
    const int size = static_cast<int>(m_names.size());
    if (index < 0 || index >= size) {
        lang::throwError(lang::Exception(
            lang::Format("Entry index out of bounds! (index: {0}, size: {1})", index, size)));
    }
    return m_names[static_cast<size_t>(index)];
}

lang::Ptr<ZipEntryInputStream> ZipFileInputStream::getEntryStream(int index) {
    // Checks the index before the reader sees it; the name also serves the messages below.
    const std::string& name = getEntryName(index);
    std::vector<char> data;
    const int result = m_zip->extract(index, data);
    if (result != 0) {
        lang::throwError(IOException(lang::Format("Error reading {0} from archive {1}. Error {2}",
                                                  name, m_archiveName, result)));
    }
    // A memory stream holds at most INT_MAX bytes.
    if (data.size() > static_cast<size_t>(INT_MAX)) {
        lang::throwError(IOException(
            lang::Format("Entry {0} of archive {1} is too large to read.", name, m_archiveName)));
    }
    return lang::Ptr<ZipEntryInputStream>(new ZipEntryInputStream(name, data));
}

} // namespace io
