/*
 * Reads the kernel's uname() record for each query and returns its release field as the version
 * and its machine field as the model; a failed call gives an empty string, and the outer class
 * just forwards to its implementation object.
 */
#include "pf/DeviceInfo.h"

#include <sys/utsname.h>

namespace pf {

/// Asks the kernel anew at every call.
class DeviceInfoImpl : public lang::Object {
public:
    std::string getOSVersion() const {
        utsname info{};
        if (uname(&info) != 0)
            return std::string();
        return info.release;
    }

    std::string getModel() const {
        utsname info{};
        if (uname(&info) != 0)
            return std::string();
        return info.machine;
    }
};

DeviceInfo::DeviceInfo() : m_impl(new DeviceInfoImpl) {}

DeviceInfo::~DeviceInfo() = default;

std::string DeviceInfo::getOSVersion() const {
    return m_impl->getOSVersion();
}

std::string DeviceInfo::getModel() const {
    return m_impl->getModel();
}

} // namespace pf
