#pragma once

#include "lang/Object.h"

#include <map>
#include <string>

namespace flurry {

class FlurryImpl;

/// The usage-analytics session: named events with string parameters.
class Flurry : public lang::Object {
public:
    Flurry();
    Flurry(const Flurry&) = delete;
    Flurry& operator=(const Flurry&) = delete;
    ~Flurry() override;

    /// Starts the session with the application's key.
    void startSession(const std::string& apiKey);
    void endSession();

    void logEvent(const std::string& name);
    void logEvent(const std::string& name, const std::string& key, const std::string& value);
    void logEvent(const std::string& name, const std::map<std::string, std::string>& params);

private:
    FlurryImpl* m_impl;
};

} // namespace flurry
