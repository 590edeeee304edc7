#pragma once

#include <string>
#include <vector>

namespace datatool {

/// The first of the names that is an executable file on PATH, or "" when none is.
std::string findProgram(const std::vector<std::string>& names);

/// Runs a program with these arguments, without a shell, its standard output
/// discarded and its error output passed on. Returns its exit status, or -1 when it
/// could not be started or did not exit normally.
int runProgram(const std::vector<std::string>& args);

} // namespace datatool
