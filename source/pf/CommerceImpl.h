#pragma once

#include "lang/Object.h"

#include <string>
#include <vector>

namespace pf {

/// The store's platform side. There is no store service here, so it only keeps the
/// product identifiers that requests will be made for.
class CommerceImpl : public lang::Object {
public:
    explicit CommerceImpl(std::vector<std::string> productIds);

    const std::vector<std::string>& productIds() const { return m_productIds; }

private:
    std::vector<std::string> m_productIds;
};

} // namespace pf
