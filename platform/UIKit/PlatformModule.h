#pragma once

#include <string>

namespace uikit {

/// The parts of the stand-in layers that bring large libraries with them (the browser
/// engine, the movie codecs) are shared modules built beside the program, loaded the first
/// time they are needed, so runs that never use them never load those libraries.
///
/// A module is looked for in the program's own folder, then in the folder the build put
/// the modules in; only those absolute paths are tried, never one from the environment.
class PlatformModule {
public:
    /// The entry point of the module file, looked up once and kept (a module is never
    /// unloaded); null when the module is missing, does not load or lacks the entry, which
    /// is logged once, saying that the feature is not available.
    static void* entry(const char* fileName, const char* symbol, const char* feature);

    /// Tests: modules are looked for in this absolute folder only; empty restores the
    /// usual search. What was found before is forgotten.
    static void setFolderForTesting(const std::string& folder);
};

} // namespace uikit
