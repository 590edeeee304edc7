#pragma once

#include <string>

namespace io::detail {

/// The full path of a name below root, joined as io::PathName joins them after one
/// leading '/' of the name is dropped. A name whose path would leave the root, through
/// ".." or as an absolute path, throws io::IOException naming it.
std::string rootedPath(const std::string& root, const std::string& name);

/// A path as open errors show it: whole when shorter than 129 characters, otherwise
/// "... " and its last 124 characters.
std::string shownPath(const std::string& path);

} // namespace io::detail
