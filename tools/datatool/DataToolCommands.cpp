/*
 * Carries out the tool's commands: packing Lua text into an enciphered 7z bundle, converting saved
 * text to and from its enciphered form, and printing either kind. Files are read whole into
 * memory, and results go to disk through a temporary file that is renamed into place. Bundles use
 * the static key and saved files the variable key, so print tries both to learn which kind it was
 * given. Problems detected here are thrown as ToolError.
 */
#include "DataToolCommands.h"

#include "Program.h"
#include "data/BundleDataFile.h"
#include "data/DataCipher.h"
#include "io/ZipEntryInputStream.h"
#include "io/ZipFileInputStream.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lua/LuaState.h"

#include <lauxlib.h>
#include <lua.h>

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace datatool {

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void fail(const char* pattern, const std::string& name) {
    throw ToolError(lang::Format(pattern, name).format());
}

/// Fails unless the interpreter compiles the text, as the game will when it loads it.
void checkCompiles(const std::string& luaFile, const Bytes& text) {
    // Precompiled chunks start with this byte, and luaL_loadbuffer takes them as well as text, so
    // loading alone would not turn them away.
    if (!text.empty() && text[0] == LUA_SIGNATURE[0])
        fail("{0} is a compiled Lua chunk; the game loads only Lua text", luaFile);
    lua::LuaState lua;
    lua_State* L = lua.getImpl();
    // A leading "@" tells Lua that the chunk name is a file name, so its messages begin with the
    // file and line.
    const std::string chunk = "@" + luaFile;
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(text.data()), text.size(),
                        chunk.c_str()) != 0) {
        const char* error = lua_tostring(L, -1);
        throw ToolError(luaFile + " does not compile: " + (error ? error : "unknown error"));
    }
    // Loading leaves the compiled function on the stack; it is dropped without being called, so
    // the script never runs here.
    lua_pop(L, 1);
}

Bytes readFile(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        fail("{0} is not a readable file", path);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        fail("Unable to read {0}", path);
    return bytes;
}

/// Writes the file beside its final name first, so that a failure leaves any old file
/// as it was.
void writeFile(const std::string& path, const Bytes& bytes) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Flushing brings a write error, such as a full disk, to light while the stream can still
        // be tested; the destructor would drop it.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            fail("Unable to write {0}", path);
        }
    }
    std::error_code ec;
    // The block above has closed the stream by now, so the name passes to a completely written
    // file.
    fs::rename(temporary, path, ec);
    if (ec) {
        fs::remove(temporary, ec);
        fail("Unable to write {0}", path);
    }
}

/// A folder of its own for 7-Zip's archive, removed with its contents afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "datatool_XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, which afterwards holds
        // the real folder name.
        if (!mkdtemp(pattern.data()))
            fail("Unable to make a temporary folder in {0}", fs::temp_directory_path().string());
        m_path = pattern;
    }
    ~ScratchFolder() {
        // Errors in removal are put in ec and ignored, since an exception leaving a destructor
        // would end the program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other object still uses
    // it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

void writeText(std::ostream& out, const std::vector<char>& text) {
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!text.empty() && text.back() != '\n')
        out << '\n';
}

std::vector<char> streamText(io::InputStream& in) {
    // available() sets the size of the buffer and the count from read() then trims it; a zero or
    // negative value from either gives an empty text.
    std::vector<char> text(static_cast<size_t>(in.available() > 0 ? in.available() : 0));
    const int n = text.empty() ? 0 : in.read(text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    return text;
}

} // namespace

void pack(const std::string& luaFile, const std::string& bundleFile) {
    // Checked before anything is written, so a script that does not compile leaves an existing
    // bundle as it was.
    checkCompiles(luaFile, readFile(luaFile));
    const std::string sevenZip = program::sevenZip();
    if (sevenZip.empty())
        fail("7-Zip ({0} or 7zz) is not installed", "7z");

    // Must live until the archive has been read back below; its destructor also clears up when a
    // later step throws.
    ScratchFolder scratch;
    const std::string archive = (scratch.path() / "bundle.7z").string();
    // An absolute path makes 7-Zip store the file under its own name alone; "--" and
    // -spd keep a name from being read as a switch, a list file or a wildcard.
    const std::string source = fs::absolute(luaFile).string();
    program::Options options;
    options.error = program::Options::kInherit;
    if (program::run({sevenZip, "a", "-t7z", "-bd", "-spd", "--", archive, source}, options) != 0)
        fail("7-Zip could not pack {0}", luaFile);

    Bytes ciphertext;
    if (!encrypt(getStaticKey(), readFile(archive), ciphertext))
        fail("Unable to encipher {0}", luaFile);
    writeFile(bundleFile, ciphertext);
}

void encipher(const std::string& textFile, const std::string& savedFile) {
    Bytes ciphertext;
    if (!encrypt(getVariableKey(), readFile(textFile), ciphertext))
        fail("Unable to encipher {0}", textFile);
    writeFile(savedFile, ciphertext);
}

void decipher(const std::string& savedFile, const std::string& textFile) {
    Bytes plaintext;
    if (!decrypt(getVariableKey(), readFile(savedFile), plaintext))
        fail("{0} does not decipher with the save key", savedFile);
    writeFile(textFile, plaintext);
}

void print(const std::string& file, std::ostream& out) {
    const Bytes bytes = readFile(file);
    Bytes plaintext;
    // The result is kept rather than acted on at once: it decides below whether a failed attempt
    // as a bundle can fall back to this plaintext.
    const bool saved = decrypt(getVariableKey(), bytes, plaintext);
    // This call just tests the key. BundleArchive is given the enciphered bytes, so the output is
    // not needed.
    Bytes unused;
    if (decrypt(getStaticKey(), bytes, unused)) {
        // A saved file can, rarely, also pass the bundle key's padding check; it is then
        // told apart by not being an archive.
        try {
            BundleArchive bundle(bytes);
            lang::Ptr<io::ZipEntryInputStream> text = bundle.text();
            out << "-- bundle data file, entry 0: " << text->toString() << '\n';
            writeText(out, streamText(*text));
            return;
        } catch (const lang::Exception&) {
            // With no saved text to fall back on, the archive's own error goes to the caller.
            if (!saved)
                throw;
        }
    }
    if (!saved)
        fail("{0} is neither a bundle data file nor a saved file", file);
    out << "-- saved file\n";
    writeText(out, std::vector<char>(plaintext.begin(), plaintext.end()));
}

} // namespace datatool
