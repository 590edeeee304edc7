/*
 * Finds, loads and remembers entry points of optional shared modules. PlatformModule::entry
 * answers from a table under one lock and calls load only for a file and symbol it has no result
 * for. Failures are stored as null too, so each is tried and logged once until setFolderForTesting
 * empties the table.
 */
#include "platform/UIKit/PlatformModule.h"

#include "lang/Debug.h"
#include "lang/LoadedLibrary.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace uikit {

namespace {

struct Modules {
    std::mutex mutex;
    std::string testFolder;
    /// Entry points by module file and symbol; null for one that could not be had.
    std::map<std::string, void*> entries;
};

// Built on first use; C++ makes the initialisation of a local static thread-safe.
Modules& modules() {
    static Modules state;
    return state;
}

// A test folder replaces the usual search entirely. Otherwise the program's folder comes first,
// and is left out when its link cannot be read.
std::vector<std::filesystem::path> searchFolders(const std::string& testFolder) {
    if (!testFolder.empty())
        return {testFolder};
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        folders.push_back(program.parent_path());
    folders.emplace_back(PLATFORM_MODULE_BUILD_DIR);
    return folders;
}

void* load(const std::string& testFolder, const char* fileName, const char* symbol,
           const char* feature) {
    const std::vector<std::filesystem::path> folders = searchFolders(testFolder);
    std::string why = "no " + std::string(fileName) + " in";
    for (const std::filesystem::path& folder : folders)
        why += " " + folder.string();
    for (const std::filesystem::path& folder : folders) {
        // Only absolute paths: a relative one would depend on the working folder.
        const std::filesystem::path path = folder / fileName;
        std::error_code ec;
        if (!path.is_absolute() || !std::filesystem::is_regular_file(path, ec))
            continue;
        lang::LoadedLibrary module(path.c_str());
        // A module is never unloaded, not even one that lacks the entry.
        module.keep();
        void* entry = nullptr;
        if (module.find(symbol, entry))
            return entry;
        // The first file found decides: if it does not give the entry, its reason replaces the
        // not-found text and later folders are not tried.
        why = module.why();
        break;
    }
    lang::Debug::printf("%s are not available: %s\n", feature, why.c_str());
    return nullptr;
}

} // namespace

void* PlatformModule::entry(const char* fileName, const char* symbol, const char* feature) {
    Modules& state = modules();
    std::lock_guard<std::mutex> lock(state.mutex);
    const std::string key = std::string(fileName) + ":" + symbol;
    const auto found = state.entries.find(key);
    if (found != state.entries.end())
        return found->second;
    // Loading happens under the lock, so two threads asking for the same entry do not both load
    // it.
    void* entry = load(state.testFolder, fileName, symbol, feature);
    state.entries.emplace(key, entry);
    return entry;
}

void PlatformModule::setFolderForTesting(const std::string& folder) {
    Modules& state = modules();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.testFolder = folder;
    // Results from the former folder, nulls included, would otherwise hide what the new one holds.
    state.entries.clear();
}

} // namespace uikit
