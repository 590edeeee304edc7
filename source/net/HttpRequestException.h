#pragma once

#include "lang/Exception.h"

namespace net {

/// A transfer that could not be made or finished. HTTP error statuses are not failures.
class HttpRequestException : public lang::Exception {
public:
    HttpRequestException() = default;
    explicit HttpRequestException(const lang::Format& msg) : lang::Exception(msg) {}
};

} // namespace net
