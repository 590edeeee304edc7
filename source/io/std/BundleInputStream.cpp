#include "io/std/BundleInputStream.h"

#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/FileInputStream.h"

namespace io {

class BundleInputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name)
        : m_file(detail::rootedPath(detail::bundlePath(), name)) {}

    FileInputStream m_file;
};

BundleInputStream::BundleInputStream(const std::string& name)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(name)) {}

BundleInputStream::~BundleInputStream() = default;

int BundleInputStream::read(void* data, int count) {
    return m_impl->m_file.read(data, count);
}

int BundleInputStream::skip(int count) {
    return m_impl->m_file.skip(count);
}

bool BundleInputStream::seek(int offset, SeekMode mode) {
    return m_impl->m_file.seek(offset, mode);
}

int BundleInputStream::available() const {
    return m_impl->m_file.available();
}

std::string BundleInputStream::toString() const {
    return m_impl->m_file.toString();
}

} // namespace io
