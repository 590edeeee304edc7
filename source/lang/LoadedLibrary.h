#pragma once

#include <mutex>
#include <string>

namespace lang {

/// A shared library loaded while the program runs, for the libraries only some runs
/// need: they are not mapped, relocated and initialised in the runs that never use them.
class LoadedLibrary {
public:
    /// Loads file, a name the dynamic loader looks up or a path; loaded() tells whether
    /// it did and why() why not.
    explicit LoadedLibrary(const char* file);
    /// Unloads the library unless keep() was called.
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    /// Finds a function by name; false, with why() naming it, when the library has none.
    template <class Function>
    bool find(const char* symbol, Function& function) {
        void* found = address(symbol);
        if (found)
            function = reinterpret_cast<Function>(found);
        return found != nullptr;
    }
    /// Leaves the library loaded for the rest of the run.
    void keep() { m_kept = true; }
    /// What failed, in words: the loader's message, or the file and the missing name.
    const std::string& why() const { return m_why; }

private:
    void* address(const char* symbol);

    std::string m_file;
    void* m_handle;
    bool m_kept = false;
    std::string m_why;
};

/// Loads file and hands it to prepare(library, found), which finds the functions (false
/// when one is missing) and may set the library up. When it succeeds the library stays
/// loaded and functions gets them; else nothing stays loaded and why says what failed.
template <class Functions, class Prepare>
bool loadFunctions(const char* file, Prepare prepare, Functions& functions, std::string& why) {
    LoadedLibrary library(file);
    Functions found;
    if (!prepare(library, found)) {
        why = library.why();
        return false;
    }
    library.keep();
    functions = found;
    return true;
}

/// The functions of a library that the process loads once, when it first needs them: the
/// first call, on whichever thread, loads them with loadFunctions. Returns them, or nullptr
/// when the file cannot be loaded or lacks one; the first call then hands failed the
/// reason. Each call site (each prepare) has a library of its own.
template <class Functions, class Prepare, class Failed>
const Functions* loadOnce(const char* file, Prepare prepare, Failed failed) {
    static Functions functions;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [&] {
        std::string why;
        loaded = loadFunctions(file, prepare, functions, why);
        if (!loaded)
            failed(why);
    });
    return loaded ? &functions : nullptr;
}

} // namespace lang
