/*
 * Forwards the game's analytics calls to the process-wide AnalyticsClient and ends its session on
 * destruction.
 */
#include "flurry/FlurryImpl.h"

#include "flurry/iOS/AnalyticsClient.h"

namespace flurry {

FlurryImpl::FlurryImpl() {
    // Set before any session of this object, so its sessionStart record carries true.
    AnalyticsClient::setSecureTransportEnabled(true);
}

FlurryImpl::~FlurryImpl() {
    AnalyticsClient::endSession();
}

void FlurryImpl::startSession(const std::string& apiKey) {
    AnalyticsClient::startSession(apiKey);
    AnalyticsClient::setSessionReportsOnCloseEnabled(false);
    AnalyticsClient::setSessionReportsOnPauseEnabled(false);
}

void FlurryImpl::logEvent(const std::string& name,
                          const std::map<std::string, std::string>& params) {
    AnalyticsClient::logEvent(name, params);
}

} // namespace flurry
