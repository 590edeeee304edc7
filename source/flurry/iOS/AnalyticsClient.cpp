/*
 * Turns sessions and events into JSON lines: record starts a line with its type and time, the
 * caller adds fields, and append writes it to the session's file. The calls share one ClientState,
 * whose running flag gates events and whose descriptor lives from startSession to endSession. A
 * session whose file cannot be opened still runs, counts events and feeds the observer, while
 * append writes nothing.
 */
#include "flurry/iOS/AnalyticsClient.h"

#include "io/IOException.h"
#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "lang/Debug.h"
#include "lang/System.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace flurry {

namespace {

struct ClientState {
    bool secureTransport = false;
    bool reportsOnClose = true;
    bool reportsOnPause = true;
    bool running = false;
    int64_t sessionStart = 0;
    int eventCount = 0;
    /// The events file of the running session; -1 when it could not be opened.
    int fd = -1;
    AnalyticsClient::Observer observer;
};

// Built on first use, so a call made while other statics are still being initialised finds it
// ready.
ClientState& state() {
    static ClientState s_state;
    return s_state;
}

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

Json record(const char* type) {
    Json line(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddStringToObject(line.get(), "type", type);
    cJSON_AddNumberToObject(line.get(), "time",
                            static_cast<double>(lang::System::currentTimeMillis()));
    return line;
}

/// Appends the record as one line with a single write, so that a line is never split.
void append(const Json& line) {
    const int fd = state().fd;
    // With no file the record is dropped without a message, since openEventsFile has already
    // logged the failure.
    if (fd < 0)
        return;
    char* text = cJSON_PrintUnformatted(line.get());
    if (!text)
        return;
    // The copy lets cJSON's buffer be freed at once, so the returns below need not release it.
    std::string out(text);
    cJSON_free(text);
    out.push_back('\n');
    const char* data = out.data();
    size_t left = out.size();
    // write may take less than it was given: if 60 of 100 bytes go out, data moves on by 60 and
    // the remaining 40 are tried next. An interrupted call is repeated unchanged.
    while (left > 0) {
        const ssize_t wrote = ::write(fd, data, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            lang::Debug::printf("Analytics: writing %s failed: %s\n", AnalyticsClient::kEventsFile,
                                std::strerror(errno));
            return;
        }
        data += wrote;
        left -= static_cast<size_t>(wrote);
    }
}

int openEventsFile() {
    int fd = -1;
    try {
        fd = io::detail::openBeneath(io::detail::appdataPath(), AnalyticsClient::kEventsFile,
                                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    } catch (const io::IOException&) {
        // The exception need not leave a meaningful errno, so one is set for the message below.
        errno = EINVAL;
    }
    if (fd < 0)
        lang::Debug::printf("Analytics: cannot record events in %s: %s\n",
                            AnalyticsClient::kEventsFile, std::strerror(errno));
    return fd;
}

} // namespace

void AnalyticsClient::setSecureTransportEnabled(bool enabled) {
    state().secureTransport = enabled;
}

void AnalyticsClient::startSession(const std::string&) {
    // Runs first because the closing record needs the old start time and count, and because the
    // old descriptor would be lost once fd is overwritten.
    endSession();
    ClientState& s = state();
    s.running = true;
    s.sessionStart = lang::System::currentTimeMillis();
    s.eventCount = 0;
    s.fd = openEventsFile();
    const Json line = record("sessionStart");
    cJSON_AddBoolToObject(line.get(), "secureTransport", s.secureTransport);
    append(line);
}

void AnalyticsClient::setSessionReportsOnCloseEnabled(bool enabled) {
    state().reportsOnClose = enabled;
}

void AnalyticsClient::setSessionReportsOnPauseEnabled(bool enabled) {
    state().reportsOnPause = enabled;
}

void AnalyticsClient::logEvent(const std::string& name, const Params& params) {
    ClientState& s = state();
    if (!s.running)
        return;
    ++s.eventCount;
    const Json line = record("event");
    cJSON_AddStringToObject(line.get(), "name", name.c_str());
    cJSON* values = cJSON_AddObjectToObject(line.get(), "params");
    for (const auto& [key, value] : params)
        cJSON_AddStringToObject(values, key.c_str(), value.c_str());
    append(line);
    // The observer runs after the write, and also when the session has no file.
    if (s.observer) {
        // The observer may replace itself.
        const Observer observer = s.observer;
        observer(name, params);
    }
}

void AnalyticsClient::endSession() {
    ClientState& s = state();
    if (!s.running)
        return;
    const Json line = record("sessionEnd");
    // In milliseconds: a session of 2.5 seconds gives 2500.
    cJSON_AddNumberToObject(
        line.get(), "duration",
        static_cast<double>(lang::System::currentTimeMillis() - s.sessionStart));
    cJSON_AddNumberToObject(line.get(), "events", s.eventCount);
    // Written at the end because the setters may be called after startSession; the values in force
    // now are the ones recorded.
    cJSON_AddBoolToObject(line.get(), "reportsOnClose", s.reportsOnClose);
    cJSON_AddBoolToObject(line.get(), "reportsOnPause", s.reportsOnPause);
    append(line);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.running = false;
}

bool AnalyticsClient::sessionRunning() {
    return state().running;
}

bool AnalyticsClient::secureTransportEnabled() {
    return state().secureTransport;
}

bool AnalyticsClient::sessionReportsOnCloseEnabled() {
    return state().reportsOnClose;
}

bool AnalyticsClient::sessionReportsOnPauseEnabled() {
    return state().reportsOnPause;
}

void AnalyticsClient::setObserver(Observer observer) {
    state().observer = std::move(observer);
}

} // namespace flurry
