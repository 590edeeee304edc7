#pragma once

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

} // namespace lang
