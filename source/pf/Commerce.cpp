#include "pf/Commerce.h"

#include "pf/CommerceImpl.h"

#include <utility>

namespace pf {

CommerceImpl::CommerceImpl(std::vector<std::string> productIds)
    : m_productIds(std::move(productIds)) {}

Commerce::Commerce(unsigned count, const char* const* productIds, CommerceListener*) {
    std::vector<std::string> ids;
    ids.reserve(count);
    for (unsigned i = 0; i < count; ++i)
        ids.emplace_back(productIds[i]);
    m_impl = new CommerceImpl(std::move(ids));
}

Commerce::~Commerce() = default;

void Commerce::checkForCallback() {}

} // namespace pf
