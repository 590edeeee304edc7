#pragma once

#include "io/ByteArrayInputStream.h"

#include <string>
#include <vector>

namespace io {

/// One extracted archive entry: a memory stream over a copy of its bytes, named after
/// the entry.
class ZipEntryInputStream : public ByteArrayInputStream {
public:
    ZipEntryInputStream(const std::string& name, const std::vector<char>& data);

    /// The entry's name within its archive.
    std::string toString() const override;

private:
    std::string m_name;
};

} // namespace io
