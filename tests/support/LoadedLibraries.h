#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

/// Whether this build links at start the libraries that the program otherwise loads
/// when it first needs them: the AddressSanitizer build does.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLibrariesLoadedAtStart = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLibrariesLoadedAtStart = true;
#else
constexpr bool kLibrariesLoadedAtStart = false;
#endif
#else
constexpr bool kLibrariesLoadedAtStart = false;
#endif

/// Whether this process has mapped a library file whose name starts with name, e.g.
/// "libcurl.so".
inline bool isMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find("/" + name) != std::string::npos;
}

} // namespace testsupport
