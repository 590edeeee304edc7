#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace flurry {

/// The usage-analytics client of this platform, one per process as the package on the
/// device is. It runs one session at a time and records the session's start, each event
/// with its parameters and the session's end as JSON lines appended to kEventsFile in
/// the app-data folder. The application key opens the session and is never recorded.
/// Called on the main thread only.
class AnalyticsClient {
public:
    using Params = std::map<std::string, std::string>;
    /// Sees every event the client records, as it records it.
    using Observer = std::function<void(const std::string& name, const Params& params)>;

    /// The file, below the app-data folder, that the records are appended to.
    static constexpr const char* kEventsFile = "analytics.jsonl";

    static void setSecureTransportEnabled(bool enabled);
    /// Starts a session with the application's key, ending a running one first.
    static void startSession(const std::string& apiKey);
    static void setSessionReportsOnCloseEnabled(bool enabled);
    static void setSessionReportsOnPauseEnabled(bool enabled);
    /// Records the event in the running session; outside a session it is dropped.
    static void logEvent(const std::string& name, const Params& params);
    /// Records the end of the running session, if any, and closes its file.
    static void endSession();

    static bool sessionRunning();
    static bool secureTransportEnabled();
    static bool sessionReportsOnCloseEnabled();
    static bool sessionReportsOnPauseEnabled();

    /// Test seam: every recorded event also goes to the observer. An empty function
    /// removes it.
    static void setObserver(Observer observer);
};

} // namespace flurry
