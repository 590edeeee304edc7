#pragma once

#include <string>

namespace io::detail {

/// The folder below which io::BundleInputStream opens names; "." until set.
std::string bundlePath();
/// The folder below which the app-data streams open names; "." until set.
std::string appdataPath();

/// Set once by the shell at launch, before any file is opened.
void setBundlePath(const std::string& path);
void setAppdataPath(const std::string& path);

} // namespace io::detail
