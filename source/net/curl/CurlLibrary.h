#pragma once

#include <curl/curl.h>

#include <string>

namespace net::curl {

/// The functions of libcurl's easy interface that the HTTP client calls.
struct Functions {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

/// Loads a library file (a name the dynamic loader looks up, or a path) and finds the
/// functions in it. The library stays loaded. Returns false, with why in words, when the
/// file cannot be loaded or lacks one of them; nothing stays loaded then.
bool load(const char* file, Functions& functions, std::string& why);

/// libcurl, loaded and initialised for the process by the first call, on whichever
/// thread makes it: a run that makes no request maps neither libcurl nor its TLS, LDAP
/// and Kerberos libraries. nullptr when it cannot be loaded; the first call logs why.
const Functions* library();

} // namespace net::curl
