#pragma once

#include <functional>
#include <string>

namespace testsupport {

/// The message of the lang::Exception (or subclass) that f throws; "" when none.
std::string messageOf(const std::function<void()>& f);
/// The message of the io::IOException that f throws; other outcomes fail the test.
std::string ioMessageOf(const std::function<void()>& f);

} // namespace testsupport
