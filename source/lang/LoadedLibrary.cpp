/*
 * Opens a shared library, looks up its symbols and closes it on destruction unless it was kept.
 */
#include "lang/LoadedLibrary.h"

#include <dlfcn.h>

namespace lang {

LoadedLibrary::LoadedLibrary(const char* file)
    : m_file(file), m_handle(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
    if (!m_handle) {
        const char* error = dlerror();
        m_why = error ? error : m_file + " does not load";
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (m_handle && !m_kept)
        dlclose(m_handle);
}

void* LoadedLibrary::address(const char* symbol) {
    void* found = m_handle ? dlsym(m_handle, symbol) : nullptr;
    // After a failed load m_why keeps the loader's message.
    if (m_handle && !found)
        m_why = m_file + ": the library has no " + symbol;
    return found;
}

} // namespace lang
