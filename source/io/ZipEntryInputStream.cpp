/*
 * Serves an archive entry's bytes from memory and reports the entry's name as its own.
 */
#include "io/ZipEntryInputStream.h"

namespace io {

ZipEntryInputStream::ZipEntryInputStream(const std::string& name, const std::vector<char>& data)
    : ByteArrayInputStream(data.data(), static_cast<int>(data.size())), m_name(name) {}

std::string ZipEntryInputStream::toString() const {
    return m_name;
}

} // namespace io
