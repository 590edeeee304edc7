#pragma once

#include "util/BaseN.h"

#include <string>

namespace util {

/// Text in the URL-safe Base64 alphabet, where '-' and '_' stand for 62 and 63.
class Base64 {
public:
    /// The decoded bytes. Padding is optional and line feeds, carriage returns and
    /// spaces are skipped; any other character outside the alphabet throws
    /// lang::Exception.
    static std::string decode(const std::string& text);

private:
    static const BaseN<3, 4> sm_impl;
};

} // namespace util
