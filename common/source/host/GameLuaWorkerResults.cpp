// Results that worker threads leave for the frame step.
#include "host/GameLua.h"
#include "lang/Debug.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"
#include "pf/Launcher.h"
#include "util/JSONObject.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace {

// Marked as not returning, so the code after a failed check may rely on the value being there.
[[noreturn]] void malformed() {
    lang::throwError(lang::Exception(lang::Format("Malformed response")));
}

} // namespace

void GameLua::checkURLCallbacks() {
    std::map<std::string, std::string> responses;
    {
        // Swapping with an empty map takes the waiting responses in one short lock and leaves none
        // behind, so each is delivered once.
        std::lock_guard<lang::Mutex> hold(m_urlMutex);
        responses.swap(m_urlResponses);
    }
    // The script runs without the mutex, so a new response never waits on it.
    for (const auto& [url, body] : responses)
        call("nativecallback_urlResponse", url, body);
}

// Reads the entries game_0, game_1 and so on up to gameCount, and returns the names of those whose
// scheme can be opened, joined by commas without spaces. One missing entry, name or scheme spoils
// the whole list: the result is then empty, just as when no game is installed.
std::string GameLua::determineInstalledApps(const std::string& text) {
    try {
        const util::JSONObject list(text.c_str());
        if (list.isNull())
            malformed();
        // Stored before the entries are read, so it keeps the new value even if one of them turns
        // out malformed.
        m_installedAppsTtl = list.getInt("ttl", 0);
        const int count = list.getInt("gameCount", 0);
        const lang::Ptr<pf::Launcher> launcher = new pf::Launcher;
        std::string names;
        for (int i = 0; i < count; ++i) {
            const std::string key = lang::Format("game_{0}", i).format();
            const util::JSONObject game = list.getObject(key.c_str());
            if (game.isNull())
                malformed();
            const char* name = game.getString("name");
            const char* scheme = game.getString("scheme");
            if (!name || !scheme)
                malformed();
            if (launcher->canOpenProgram(std::string(scheme) + "://")) {
                if (!names.empty())
                    names += ",";
                names += name;
            }
        }
        return names;
    } catch (const lang::Exception&) {
        lang::Debug::printf("Failed to parse possible installed games JSON\n");
        return std::string();
    }
}

void GameLua::waitForWorkers() {
    m_workers.joinAll();
}
