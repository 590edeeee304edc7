/*
 * Keeps the two root folders in function-local statics, built on first use, so they are ready even
 * during static initialisation. The getters return copies.
 */
#include "io/detail/Roots.h"

namespace io::detail {

namespace {

std::string& bundleRoot() {
    static std::string s_root = ".";
    return s_root;
}

std::string& appdataRoot() {
    static std::string s_root = ".";
    return s_root;
}

} // namespace

std::string bundlePath() {
    return bundleRoot();
}

std::string appdataPath() {
    return appdataRoot();
}

void setBundlePath(const std::string& path) {
    bundleRoot() = path;
}

void setAppdataPath(const std::string& path) {
    appdataRoot() = path;
}

} // namespace io::detail
