#pragma once

#include "io/ByteArrayInputStream.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

/// A byte-array stream with a name of its own, for files built or damaged in the tests.
class NamedByteStream : public io::ByteArrayInputStream {
public:
    NamedByteStream(const std::vector<uint8_t>& bytes, std::string name)
        : io::ByteArrayInputStream(bytes.data(), static_cast<int>(bytes.size())),
          m_name(std::move(name)) {}
    std::string toString() const override { return m_name; }

private:
    std::string m_name;
};

} // namespace testsupport
