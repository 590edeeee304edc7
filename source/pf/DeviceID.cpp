/*
 * Derives a device identifier from a network interface's hardware address and hands out only its
 * SHA-1 from DeviceID. The address is fetched through the replaceable function in systemCalls,
 * then formatted, then hashed.
 */
#include "pf/DeviceID.h"

#include "util/SHA1.h"

#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pf {

namespace {

const char kInterface[] = "en0";
const char kUnavailable[] = "unavailable";

bool readLinkAddress(const char* interfaceName, uint8_t address[6]) {
    if (if_nametoindex(interfaceName) == 0)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    // Zero-filled, and one byte less than the field is copied, so the name stays terminated even
    // when cut.
    ifreq request{};
    std::strncpy(request.ifr_name, interfaceName, IFNAMSIZ - 1);
    const int rc = ioctl(fd, SIOCGIFHWADDR, &request);
    close(fd);
    if (rc != 0)
        return false;
    std::memcpy(address, request.ifr_hwaddr.sa_data, 6);
    return true;
}

} // namespace

DeviceID::Impl::SystemCalls& DeviceID::Impl::systemCalls() {
    // One shared, changeable table: a replacement holds for every DeviceID until it is put back.
    static SystemCalls calls{&readLinkAddress};
    return calls;
}

std::string DeviceID::Impl::formatAddress(const uint8_t address[6]) {
    // Six pairs and five colons make 17 characters, plus the terminator, as in
    // "00:1A:2B:3C:4D:5E".
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address[0], address[1],
                  address[2], address[3], address[4], address[5]);
    return text;
}

std::string DeviceID::Impl::getDeviceID() const {
    uint8_t address[6];
    // All devices without an address share this text, and so the same hash.
    if (!systemCalls().linkAddress(kInterface, address))
        return kUnavailable;
    return formatAddress(address);
}

DeviceID::DeviceID() : m_impl(new Impl) {}

DeviceID::~DeviceID() = default;

std::string DeviceID::getDeviceIDHash() {
    return util::SHA1::hash(m_impl->getDeviceID());
}

} // namespace pf
