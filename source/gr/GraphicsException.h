#pragma once

#include "lang/Exception.h"

namespace gr {

/// Rendering failures of the back ends and the texture decoders.
class GraphicsException : public lang::Exception {
public:
    GraphicsException() = default;
    explicit GraphicsException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // namespace gr
