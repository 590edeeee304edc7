#pragma once

#include "lang/Throwable.h"

namespace lang {

/// General failures of the engine and the game.
class Exception : public Throwable {
public:
    Exception() = default;
    explicit Exception(const Format& msg) : Throwable(msg) {}
};

} // namespace lang
