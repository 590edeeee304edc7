#pragma once

#include "lang/Format.h"

namespace lang {

/// Root of the exception family: one message and nothing else. Building one from
/// a message logs "Created Throwable( ... )" once; copies log nothing.
class Throwable {
public:
    Throwable() = default;
    explicit Throwable(const Format& msg);
    Throwable(const Throwable&) = default;
    Throwable& operator=(const Throwable&) = default;

    const Format& getMessage() const { return m_msg; }

    /// Writes "EXCEPTION: <message>" to standard output, uncut.
    void showExceptionDialog() const;

private:
    Format m_msg;
};

} // namespace lang
