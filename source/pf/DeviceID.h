#pragma once

#include "lang/Object.h"
#include "lang/Ptr.h"

#include <cstdint>
#include <string>

namespace pf {

/// Identity of the device the game runs on.
class DeviceID : public lang::Object {
public:
    /// The platform side: reads the device identifier text anew at every call.
    class Impl : public lang::Object {
    public:
        /// Where the link-layer address comes from; tests replace it. Answers whether
        /// the named interface exists and has an address, and fills its six bytes.
        struct SystemCalls {
            bool (*linkAddress)(const char* interfaceName, uint8_t address[6]);
        };
        static SystemCalls& systemCalls();

        /// The link-layer address of the network interface "en0" as six upper-case
        /// hex pairs separated by colons, or "unavailable" when there is none.
        std::string getDeviceID() const;

        /// Six address bytes as the identifier text.
        static std::string formatAddress(const uint8_t address[6]);
    };

    DeviceID();
    ~DeviceID() override;

    /// SHA-1 of the identifier text as 40 upper-case hexadecimal digits.
    std::string getDeviceIDHash();

private:
    lang::Ptr<Impl> m_impl;
};

} // namespace pf
