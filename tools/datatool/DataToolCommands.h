#pragma once

#include <ostream>
#include <stdexcept>
#include <string>

namespace datatool {

// The data tool's commands. Each writes its output file whole or not at all, and throws
// ToolError (or an engine exception of the lang::Exception family) when it cannot do its
// work. No command prints a key.

/// A failure of a command: one line saying what failed, on which file, and why.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Packs a Lua text file into a 7z archive made by 7-Zip, with the file as entry 0
/// under its own name, and enciphers the archive with the bundle key. Text that the
/// interpreter does not compile is refused with its error.
void pack(const std::string& luaFile, const std::string& bundleFile);

/// Enciphers a file with the save key, as the game saves its tables.
void encipher(const std::string& textFile, const std::string& savedFile);

/// Deciphers a saved file with the save key.
void decipher(const std::string& savedFile, const std::string& textFile);

/// Writes what a bundle data file (entry 0's name and text) or a saved file (its text)
/// holds, after a Lua comment line that tells which it is.
void print(const std::string& file, std::ostream& out);

} // namespace datatool
