#pragma once

#include <cstddef>
#include <span>

/// Number of natives in the host table.
constexpr std::size_t kHostNativeCount = 217;

/// The host's natives in registration order, which the constructor splits where it
/// publishes the device identity: up to and including "checkMainMenuAd", then the rest.
std::span<const char* const> nativesBeforeDeviceId();
std::span<const char* const> nativesAfterDeviceId();
