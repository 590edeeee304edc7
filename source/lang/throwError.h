#pragma once

namespace lang {

/// Throws a copy of the exception as its own class. The copy does not log again.
template <class T>
[[noreturn]] void throwError(const T& e) {
    throw T(e);
}

} // namespace lang
