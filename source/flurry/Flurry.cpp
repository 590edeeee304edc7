/*
 * Forwards session and event calls to a FlurryImpl that each object owns; the shorter logEvent
 * forms end up in the one taking a map.
 */
#include "flurry/Flurry.h"

#include "flurry/FlurryImpl.h"

namespace flurry {

Flurry::Flurry() : m_impl(new FlurryImpl) {}

Flurry::~Flurry() {
    delete m_impl;
}

void Flurry::startSession(const std::string& apiKey) {
    m_impl->startSession(apiKey);
}

// Has no effect; m_impl lives on until the destructor.
void Flurry::endSession() {}

void Flurry::logEvent(const std::string& name) {
    logEvent(name, {});
}

void Flurry::logEvent(const std::string& name, const std::string& key, const std::string& value) {
    logEvent(name, std::map<std::string, std::string>{{key, value}});
}

void Flurry::logEvent(const std::string& name, const std::map<std::string, std::string>& params) {
    m_impl->logEvent(name, params);
}

} // namespace flurry
