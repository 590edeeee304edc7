#pragma once

#include "util/BaseN.h"

#include <string>

namespace util {

/// Bytes as upper-case hexadecimal text.
class Base16 {
public:
    /// Two characters per byte, the high nibble first.
    static std::string encode(const std::string& bytes);

private:
    static const BaseN<1, 2> sm_impl;
};

} // namespace util
