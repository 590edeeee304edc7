#include "net/curl/CurlLibrary.h"

#include "lang/Debug.h"
#include "lang/LoadedLibrary.h"

#include <mutex>

namespace net::curl {

bool load(const char* file, Functions& functions, std::string& why) {
    lang::LoadedLibrary library(file);
    Functions found;
    if (library.find("curl_global_init", found.globalInit) &&
        library.find("curl_easy_init", found.easyInit) &&
        library.find("curl_easy_setopt", found.easySetopt) &&
        library.find("curl_easy_perform", found.easyPerform) &&
        library.find("curl_easy_getinfo", found.easyGetinfo) &&
        library.find("curl_easy_strerror", found.easyStrerror) &&
        library.find("curl_easy_cleanup", found.easyCleanup) &&
        library.find("curl_slist_free_all", found.slistFreeAll)) {
        library.keep();
        functions = found;
        return true;
    }
    why = library.why();
    return false;
}

const Functions* library() {
    static Functions functions;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string why;
        if (!load(NET_CURL_LIBRARY, functions, why)) {
            lang::Debug::printf("HTTP requests are not available: %s\n", why.c_str());
            return;
        }
        // The library's global set-up is safe on any thread from version 7.84 on; the
        // once-flag keeps the client's threads from running it twice.
        functions.globalInit(CURL_GLOBAL_DEFAULT);
        loaded = true;
    });
    return loaded ? &functions : nullptr;
}

} // namespace net::curl
