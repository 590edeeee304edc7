#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <memory>
#include <string>
#include <vector>

namespace io {

class InputStream;
class ZipEntryInputStream;
class ZipFile;

/// An archive read from a stream: the names of its entries, and extraction of one
/// entry at a time into memory. Not itself an input stream.
class ZipFileInputStream : public lang::Object {
public:
    /// FILEFORMAT_7ZIP selects the 7z reader; any other value the zip reader.
    enum FileFormat { FILEFORMAT_7ZIP = 0, FILEFORMAT_ZIP = 1 };

    /// Opens the archive in source, which must be at its start and outlive this
    /// object: entries are read from it on demand. Throws lang::Exception when the
    /// bytes do not open as an archive, io::IOException when its entry list is damaged.
    ZipFileInputStream(InputStream& source, FileFormat format);
    ~ZipFileInputStream() override;

    /// The name of entry index, directory parts included; 7z directories are not
    /// entries. Throws lang::Exception when index is out of bounds.
    const std::string& getEntryName(int index) const;

    /// A new stream over the bytes of entry index. Throws lang::Exception when index
    /// is out of bounds and io::IOException, naming the archive and the entry, when
    /// the entry cannot be read whole and intact.
    lang::Ptr<ZipEntryInputStream> getEntryStream(int index);

private:
    std::unique_ptr<ZipFile> m_zip;
    std::vector<std::string> m_names;
    std::string m_archiveName;
};

} // namespace io
