/*
 * Checks the bundle, the capture path and the app-data folder, and reports the first problem it
 * meets as a RunnerError thrown by fail(). checkBundle goes from the folder to the game logic
 * file, then to its contents, and looks for the shader folder last. checkCapture and
 * prepareAppdata share checkWritableFolder; of the three checks only prepareAppdata creates
 * anything.
 */
#include "Preflight.h"

#include "data/BundleDataFile.h"
#include "io/FileFormat.h"
#include "io/ZipEntryInputStream.h"
#include "lang/Exception.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace gamerunner {

// The extern declarations in the header give these two constants external linkage; without them a
// const at namespace scope would be private to this file.
const char* const kGameLogicFile = "data_iphone/scripts_common/gamelogic.lua";
const char* const kShaderFolder = "data_iphone/shaders";

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& message) {
    throw RunnerError(message);
}

/// Fails unless path is a folder this process can make files in.
void checkWritableFolder(const std::string& what, const fs::path& path) {
    // The error_code overload keeps the library from throwing its own exception type. A missing
    // path also sets ec, so it is reported here.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec)
        fail(what + " " + path.string() + ": " + ec.message());
    if (!fs::is_directory(status))
        fail(what + " " + path.string() + " is not a folder");
    // Making a file in a folder takes both write and search permission.
    if (access(path.c_str(), W_OK | X_OK) != 0)
        fail(what + " " + path.string() + " cannot be written: " + std::strerror(errno));
}

std::vector<uint8_t> readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read the bundle file " + path.string() + ": " + std::strerror(errno));
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

/// Whether the bytes look like text rather than ciphertext.
bool isPlainText(const std::vector<uint8_t>& bytes) {
    // An empty file is not called plain text, so it goes on to the archive check.
    if (bytes.empty())
        return false;
    // Bytes from 0x80 up pass, so UTF-8 text counts as plain; one control byte such as 0x00
    // settles for ciphertext.
    for (uint8_t b : bytes)
        if (b < 0x20 && b != '\n' && b != '\r' && b != '\t')
            return false;
    return true;
}

} // namespace

void checkBundle(const std::string& bundle) {
    std::error_code ec;
    const fs::file_status status = fs::status(bundle, ec);
    if (ec)
        fail("bundle folder " + bundle + ": " + ec.message());
    if (!fs::is_directory(status))
        fail("bundle " + bundle + " is not a folder");

    const fs::path logic = fs::path(bundle) / kGameLogicFile;
    // For a file that is simply absent exists() leaves ec clear, hence the ENOENT text.
    if (!fs::exists(logic, ec))
        fail("bundle " + bundle + " has no game logic: " + logic.string() + ": " +
             (ec ? ec.message() : std::strerror(ENOENT)));
    const std::vector<uint8_t> bytes = readWholeFile(logic);
    // This has to come before the archive is opened, or unpacked source would be reported as
    // damaged.
    if (isPlainText(bytes))
        fail(logic.string() + " is plain Lua text, not a packed bundle file: " + bundle +
             " looks like the unbuilt source folder; run on the built bundle, or pack each "
             "script with datatool pack");
    try {
        BundleArchive archive(bytes);
        // The text is dropped; the call is made for the exception it may throw.
        archive.text();
    } catch (const lang::Exception& e) {
        const std::string why = e.getMessage().format();
        if (why.empty())
            fail(logic.string() + " does not decipher with the bundle key: it is damaged or "
                                  "was packed with another key");
        fail(logic.string() + " deciphers but does not open as a packed script: " + why);
    }

    const fs::path shaders = fs::path(bundle) / kShaderFolder;
    if (!fs::is_directory(shaders, ec))
        fail("bundle " + bundle + " has no " + kShaderFolder +
             " folder, where a built bundle keeps the shipped effects");
}

void checkCapture(const std::string& file) {
    // Made absolute so that a bare name such as shot.png has a parent folder to check.
    const fs::path path = fs::absolute(file);
    std::error_code ec;
    // ec is ignored because a capture file that does not exist yet is the normal case.
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status))
        fail("--capture " + file + " is a folder");
    const io::FileFormat format = io::guessFileFormat(file);
    if (format != io::FileFormat::PNG && format != io::FileFormat::JPG &&
        format != io::FileFormat::RAW)
        fail("--capture " + file + ": the name must end in .png, .jpg or .raw");
    checkWritableFolder("--capture " + file + ": folder", path.parent_path());
    if (fs::exists(status) && access(path.c_str(), W_OK) != 0)
        fail("--capture " + file + " cannot be written: " + std::strerror(errno));
}

void prepareAppdata(const std::string& folder) {
    std::error_code ec;
    // A folder that already exists is no error here.
    fs::create_directories(folder, ec);
    if (ec)
        fail("cannot make the app-data folder " + folder + ": " + ec.message());
    checkWritableFolder("app-data folder", folder);
}

} // namespace gamerunner
