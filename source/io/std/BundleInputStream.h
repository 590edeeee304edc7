#pragma once

#include "io/std/FileInputStream.h"

#include <string>

namespace io {

/// Reads a file named relative to the bundle root. Names that would leave the root,
/// through ".." or a symbolic link, are refused with io::IOException. toString() gives the full
/// normalised path.
class BundleInputStream : public FileInputStream {
public:
    explicit BundleInputStream(const std::string& name);
};

} // namespace io
