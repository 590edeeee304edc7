#pragma once

#include "lang/Exception.h"

namespace lang {

/// A failed buffer allocation; carries an empty message.
class OutOfMemoryException : public Exception {
public:
    OutOfMemoryException() = default;
    explicit OutOfMemoryException(const Format& msg) : Exception(msg) {}
};

/// Throws an OutOfMemoryException without logging.
[[noreturn]] void throw_OutOfMemoryException();

} // namespace lang
