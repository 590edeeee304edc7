#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <string>

namespace pf {

class DeviceInfoImpl;

/// Facts about the device and its operating system.
class DeviceInfo : public lang::Object {
public:
    DeviceInfo();
    ~DeviceInfo() override;

    /// The operating system's version text.
    std::string getOSVersion() const;
    /// The machine's hardware identifier, or an empty string when it cannot be read.
    std::string getModel() const;

private:
    lang::Ptr<DeviceInfoImpl> m_impl;
};

} // namespace pf
