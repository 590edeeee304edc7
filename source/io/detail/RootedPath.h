#pragma once

#include <string>

#include <sys/types.h>

namespace io::detail {

/// The full path of a name below root, joined as io::PathName joins them after one
/// leading '/' of the name is dropped. A name whose path would leave the root, through
/// ".." or as an absolute path, throws io::IOException naming it, as does a name
/// holding a NUL byte.
std::string rootedPath(const std::string& root, const std::string& name);

/// The name as rootedPath accepts it, normalised and relative to the root ("" for the
/// root itself). Throws as rootedPath does.
std::string relativeName(const std::string& root, const std::string& name);

/// Opens name (checked as rootedPath checks it) beneath root with open(2) flags and
/// mode, resolving every segment inside the root: a symbolic link that leads out of it
/// is not followed. Returns the descriptor, or -1 with errno set.
int openBeneath(const std::string& root, const std::string& name, int flags, mode_t mode = 0);

/// The fallback of openBeneath where the kernel cannot resolve beneath a folder: opens
/// the normalised relative path below the folder dirFd one segment at a time, following
/// no symbolic link at all. Returns the descriptor, or -1 with errno set.
int openBySegments(int dirFd, const std::string& relative, int flags, mode_t mode);

/// A path as open errors show it: whole when shorter than 129 characters, otherwise
/// "... " and its last 124 characters.
std::string shownPath(const std::string& path);

} // namespace io::detail
