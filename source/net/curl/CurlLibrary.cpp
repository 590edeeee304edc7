#include "net/curl/CurlLibrary.h"

#include "lang/Debug.h"

#include <dlfcn.h>

#include <mutex>

namespace net::curl {

namespace {

template <class Function>
bool find(void* handle, const char* symbol, Function& function, std::string& why) {
    void* address = dlsym(handle, symbol);
    if (!address) {
        why = std::string("the library has no ") + symbol;
        return false;
    }
    function = reinterpret_cast<Function>(address);
    return true;
}

} // namespace

bool load(const char* file, Functions& functions, std::string& why) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        why = error ? error : std::string("cannot load ") + file;
        return false;
    }
    Functions found;
    if (find(handle, "curl_global_init", found.globalInit, why) &&
        find(handle, "curl_easy_init", found.easyInit, why) &&
        find(handle, "curl_easy_setopt", found.easySetopt, why) &&
        find(handle, "curl_easy_perform", found.easyPerform, why) &&
        find(handle, "curl_easy_getinfo", found.easyGetinfo, why) &&
        find(handle, "curl_easy_strerror", found.easyStrerror, why) &&
        find(handle, "curl_easy_cleanup", found.easyCleanup, why) &&
        find(handle, "curl_slist_free_all", found.slistFreeAll, why)) {
        functions = found;
        return true;
    }
    why = std::string(file) + ": " + why;
    dlclose(handle);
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
