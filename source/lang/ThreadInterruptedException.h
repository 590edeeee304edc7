#pragma once

#include "lang/Exception.h"

namespace lang {

/// Caught by the thread entry routine; nothing throws it.
class ThreadInterruptedException : public Exception {
public:
    ThreadInterruptedException() = default;
    explicit ThreadInterruptedException(const Format& msg) : Exception(msg) {}
};

} // namespace lang
