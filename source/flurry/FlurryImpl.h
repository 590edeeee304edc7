#pragma once

#include <map>
#include <string>

namespace flurry {

/// The platform's side of the wrapper: it drives the analytics client. Creating it
/// switches the client's secure transport on; destroying it ends the client's session.
class FlurryImpl {
public:
    FlurryImpl();
    ~FlurryImpl();
    FlurryImpl(const FlurryImpl&) = delete;
    FlurryImpl& operator=(const FlurryImpl&) = delete;

    void startSession(const std::string& apiKey);
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params);
};

} // namespace flurry
