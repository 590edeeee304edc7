#pragma once

#include <stdexcept>
#include <string>

namespace gamerunner {

/// A failure of the runner itself, before or around the game: one line saying what
/// failed, on which file, and why.
class RunnerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The bundle file that holds the game logic, below the bundle root.
extern const char* const kGameLogicFile;
/// The bundle folder that holds the shipped effects.
extern const char* const kShaderFolder;

/// Checks the bundle before anything is written: that it is a folder, that its game
/// logic deciphers and opens as a packed archive, and that it holds the effects folder.
/// Throws RunnerError naming the file that is wrong and why.
void checkBundle(const std::string& bundle);

/// Checks that a frame can be written to file: an image kind the writer knows, in a
/// folder that exists and can be written. Throws RunnerError.
void checkCapture(const std::string& file);

/// Makes the app-data folder if it is not there and checks that it can be written.
/// Throws RunnerError.
void prepareAppdata(const std::string& folder);

} // namespace gamerunner
