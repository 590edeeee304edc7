/*
 * Keeps an audio session purely in memory: calls change flags and add a line to a log. One session
 * serves the whole process, and each function locks its mutex before touching it. Initialization
 * has to succeed before a category or active state is accepted. The testing functions read that
 * state back, force a failure or deliver an interruption to the stored listener.
 */
#include "platform/AudioSession/AudioSession.h"

#include <mutex>

namespace platform::audiosession {

namespace {

struct Session {
    std::mutex mutex;
    bool initialized = false;
    bool failNextInitialize = false;
    bool active = false;
    Category category = Category::Unset;
    InterruptionListener listener = nullptr;
    void* userData = nullptr;
    std::vector<std::string> calls;
};

Session& session() {
    // Built on the first call; the language makes that safe even when threads race to it.
    static Session s_session;
    return s_session;
}

} // namespace

Status initialize(InterruptionListener listener, void* userData) {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Logged before the checks, so failed and repeated attempts show up too; the setters log only
    // once the session is initialized.
    s.calls.emplace_back("initialize");
    // Tested before the initialized flag, so a forced failure also hits a session already running,
    // and one call uses it up.
    if (s.failNextInitialize) {
        s.failNextInitialize = false;
        return Status::Failed;
    }
    if (s.initialized)
        return Status::AlreadyInitialized;
    s.initialized = true;
    // Reached only by the first success: a repeated call leaves the first listener and its user
    // data in place.
    s.listener = listener;
    s.userData = userData;
    return Status::Success;
}

Status setCategory(Category category) {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.initialized)
        return Status::NotInitialized;
    s.calls.emplace_back(category == Category::AmbientSound ? "category ambient"
                                                            : "category unset");
    s.category = category;
    return Status::Success;
}

Status setActive(bool active) {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.initialized)
        return Status::NotInitialized;
    s.calls.emplace_back(active ? "active 1" : "active 0");
    s.active = active;
    return Status::Success;
}

namespace testing {

void fireInterruption(InterruptionState state) {
    InterruptionListener listener = nullptr;
    void* userData = nullptr;
    {
        Session& s = session();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.initialized)
            return;
        listener = s.listener;
        userData = s.userData;
    }
    // Called without the session's lock, so the listener may call the session.
    if (listener)
        listener(userData, state);
}

void failNextInitialize() {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.failNextInitialize = true;
}

bool isInitialized() {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.initialized;
}

bool isActive() {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.active;
}

Category category() {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.category;
}

std::vector<std::string> calls() {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The copy is made under the lock, so the caller can walk it while other threads add calls.
    return s.calls;
}

void clearCalls() {
    Session& s = session();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
}

} // namespace testing

} // namespace platform::audiosession
