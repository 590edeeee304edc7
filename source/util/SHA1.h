#pragma once

#include <string>
#include <vector>

namespace util {

/// SHA-1 digests as 40 upper-case hexadecimal digits.
class SHA1 {
public:
    static std::string hash(const void* data, int length);
    static std::string hash(const std::string& data);
    static std::string hash(const std::vector<char>& data);
};

} // namespace util
