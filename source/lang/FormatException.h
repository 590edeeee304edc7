#pragma once

#include "lang/Exception.h"

namespace lang {

/// A malformed message pattern.
class FormatException : public Exception {
public:
    FormatException() = default;
    explicit FormatException(const Format& msg) : Exception(msg) {}
};

} // namespace lang
