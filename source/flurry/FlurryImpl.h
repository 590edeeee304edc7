#pragma once

#include <map>
#include <string>

namespace flurry {

/// The analytics client's side. No analytics service exists on this platform, so
/// sessions and events go nowhere.
class FlurryImpl {
public:
    void startSession(const std::string& apiKey);
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params);
};

} // namespace flurry
