#pragma once

#include "lang/Exception.h"

namespace io {

/// Stream and file failures.
class IOException : public lang::Exception {
public:
    IOException() = default;
    explicit IOException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // namespace io
