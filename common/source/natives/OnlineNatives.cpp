// The script face of the URL fetches and the installed-games check. The downloads run
// on worker threads and leave their results for the frame step under the host's mutex.
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Func2.h"
#include "lang/Functor.h"
#include "natives/HostNative.h"
#include "natives/NativeTables.h"
#include "net/HttpFileInputStream.h"
#include "net/LogText.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace {

// In the order the host registers them.
constexpr HostNative kOnlineNatives[] = {
    typedNative<&GameLua::startURLThread>("native_startURLThread"),
    typedNative<&GameLua::checkInstalledApps>("checkInstalledAppsOnline"),
    typedNative<&GameLua::checkInstalledAppsOffline>("checkInstalledAppsOffline"),
};

/// The body of the URL, whatever the status; throws when the transfer fails.
std::string download(const std::string& url) {
    const lang::Ptr<net::HttpFileInputStream> in = new net::HttpFileInputStream(url);
    std::string body(static_cast<std::size_t>(in->available()), '\0');
    const int got = in->read(body.data(), static_cast<int>(body.size()));
    body.resize(static_cast<std::size_t>(got));
    return body;
}

} // namespace

void registerOnlineNatives(GameLua& host) {
    host.addNatives(kOnlineNatives);
}

void GameLua::startURLThread(const std::string& url) {
    const URLFetch fetch{url, ++m_urlFetchCount};
    std::optional<uint64_t> previous;
    {
        std::lock_guard<lang::Mutex> hold(m_urlMutex);
        const auto found = m_latestURLFetches.find(url);
        if (found != m_latestURLFetches.end())
            previous = found->second;
        m_latestURLFetches[url] = fetch.serial;
    }
    try {
        using Proc = lang::Func2<void, void (GameLua::*)(const URLFetch&), GameLua*, URLFetch>;
        m_workers.start(lang::Functor(new Proc(&GameLua::checkForURLProc, this, fetch)));
    } catch (const lang::Exception&) {
        // No fetch runs: an earlier one of the URL decides again.
        std::lock_guard<lang::Mutex> hold(m_urlMutex);
        if (previous)
            m_latestURLFetches[url] = *previous;
        else
            m_latestURLFetches.erase(url);
    }
}

void GameLua::checkForURLProc(const URLFetch& fetch) {
    std::optional<std::string> body;
    try {
        body = download(fetch.url);
        lang::Debug::printf("<NATIVE> for url [%s] server responsed [%zu bytes]",
                            net::shortenURL(fetch.url).c_str(), body->size());
    } catch (const lang::Exception&) {
        // A failed fetch reaches no script.
    }
    std::lock_guard<lang::Mutex> hold(m_urlMutex);
    const auto latest = m_latestURLFetches.find(fetch.url);
    // A newer fetch of the URL is still running: its answer replaces this one.
    if (latest == m_latestURLFetches.end() || latest->second != fetch.serial)
        return;
    m_latestURLFetches.erase(latest);
    if (body)
        m_urlResponses[fetch.url] = std::move(*body);
}

void GameLua::checkInstalledApps(const std::string& url) {
    m_installedAppsUrl = url;
    try {
        using Proc =
            lang::Func2<void, void (GameLua::*)(const std::string&), GameLua*, std::string>;
        m_workers.start(lang::Functor(new Proc(&GameLua::getPossibleInstalledAppsProc, this, url)));
    } catch (const lang::Exception&) {
        lang::Debug::printf("Failed to create thread for installed games check.\n");
    }
}

void GameLua::getPossibleInstalledAppsProc(const std::string& url) {
    try {
        std::string json = download(url);
        std::lock_guard<lang::Mutex> hold(m_urlMutex);
        m_installedAppsJson = std::move(json);
        m_installedAppsReady.store(true, std::memory_order_release);
    } catch (const lang::Exception&) {
        lang::Debug::printf("Failed to load possible installed apps\n");
    }
}

void GameLua::checkInstalledAppsOffline(const std::string& json) {
    call("setInstalledAppsOffline", determineInstalledApps(json));
}
