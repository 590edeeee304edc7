#pragma once

#include <cstdint>
#include <vector>

namespace io {
class InputStream;
} // namespace io

/// The bytes of a data file: as many as the stream reports available, fewer if it
/// ends early. The stream's exceptions pass.
std::vector<uint8_t> readAvailableBytes(io::InputStream& in);
