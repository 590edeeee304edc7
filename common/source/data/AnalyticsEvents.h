#pragma once

#include <functional>
#include <map>
#include <string>

/// Where the data-file loaders send their analytics events: an event name and its
/// string parameters. An empty function sends nothing.
using AnalyticsEvents =
    std::function<void(const std::string& event, const std::map<std::string, std::string>& params)>;
