// Results that worker threads leave for the frame step.
#include "host/GameLua.h"
#include "util/JSONObject.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

void GameLua::checkURLCallbacks() {
    std::map<std::string, std::string> responses;
    {
        std::lock_guard<lang::Mutex> hold(m_urlMutex);
        responses.swap(m_urlResponses);
    }
    // The script runs without the mutex, so a new response never waits on it.
    for (const auto& [url, body] : responses)
        call("nativecallback_urlResponse", url, body);
}

std::string GameLua::determineInstalledApps(const std::string& text) {
    const util::JSONObject list(text.c_str());
    m_installedAppsTtl = list.getInt("ttl", m_installedAppsTtl);
    // This platform can open no other game's URL scheme, so no listed game counts as
    // installed.
    return std::string();
}
