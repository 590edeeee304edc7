/*
 * Binds the curl functions at run time from a shared library. Both entry points resolve the same
 * set of names through findAll: load fills the caller's table from a given file, while library
 * goes through loadOnce with the configured name. Only library also runs curl's global set-up.
 */
#include "net/curl/CurlLibrary.h"

#include "lang/Debug.h"
#include "lang/LoadedLibrary.h"

namespace net::curl {

namespace {

// The search stops at the first name that is not found, leaving the later members unset, so the
// table is usable only when this returns true.
bool findAll(lang::LoadedLibrary& library, Functions& found) {
    return library.find("curl_global_init", found.globalInit) &&
           library.find("curl_easy_init", found.easyInit) &&
           library.find("curl_easy_setopt", found.easySetopt) &&
           library.find("curl_easy_perform", found.easyPerform) &&
           library.find("curl_easy_getinfo", found.easyGetinfo) &&
           library.find("curl_easy_strerror", found.easyStrerror) &&
           library.find("curl_easy_cleanup", found.easyCleanup) &&
           library.find("curl_slist_free_all", found.slistFreeAll);
}

} // namespace

bool load(const char* file, Functions& functions, std::string& why) {
    return lang::loadFunctions(file, findAll, functions, why);
}

const Functions* library() {
    return lang::loadOnce<Functions>(
        NET_CURL_LIBRARY,
        [](lang::LoadedLibrary& library, Functions& found) {
            if (!findAll(library, found))
                return false;
            // The library's global set-up is safe on any thread from version 7.84 on; it
            // runs once, with the load.
            found.globalInit(CURL_GLOBAL_DEFAULT);
            return true;
        },
        [](const std::string& why) {
            lang::Debug::printf("HTTP requests are not available: %s\n", why.c_str());
        });
}

} // namespace net::curl
