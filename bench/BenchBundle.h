#pragma once

// The benchmarks' bundles: a temporary folder with a bundle and an app-data folder, and
// the bundle's Lua files packed as the game ships them (7-Zip, then the bundle cipher).

#include "Program.h"
#include "data/DataCipher.h"
#include "lang/Assert.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

/// A folder below the temporary folder holding "bundle" and "documents", removed with
/// everything in it at the end.
class BundleFolder {
public:
    explicit BundleFolder(const std::string& prefix) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / (prefix + "_XXXXXX")).string();
        LANG_ASSERT(mkdtemp(pattern.data()));
        m_dir = pattern;
        fs::create_directories(bundle());
        fs::create_directories(documents());
    }
    ~BundleFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    BundleFolder(const BundleFolder&) = delete;
    BundleFolder& operator=(const BundleFolder&) = delete;

    std::filesystem::path root() const { return m_dir; }
    std::filesystem::path bundle() const { return m_dir / "bundle"; }
    std::filesystem::path documents() const { return m_dir / "documents"; }

    /// Packs the text as the bundle file at the path below the bundle folder: a 7-Zip
    /// archive of the one file, enciphered with the bundle key.
    void pack(const std::string& bundlePath, const std::string& text) const {
        namespace fs = std::filesystem;
        const fs::path target = bundle() / bundlePath;
        fs::create_directories(target.parent_path());
        const fs::path work = m_dir / "packing";
        fs::create_directories(work);
        const fs::path source = work / target.filename();
        std::ofstream(source) << text;
        const std::string archive = (work / "file.7z").string();
        fs::remove(archive);
        const std::string sevenZip = program::sevenZip();
        LANG_ASSERT(!sevenZip.empty());
        LANG_ASSERT(program::run({sevenZip, "a", "-t7z", "-bd", "-spd", "--", archive,
                                  source.string()}) == 0);
        std::ifstream in(archive, std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        std::vector<uint8_t> cipher;
        LANG_ASSERT(encrypt(getStaticKey(), bytes, cipher));
        std::ofstream(target, std::ios::binary)
            .write(reinterpret_cast<const char*>(cipher.data()),
                   static_cast<std::streamsize>(cipher.size()));
    }

private:
    std::filesystem::path m_dir;
};

} // namespace bench
