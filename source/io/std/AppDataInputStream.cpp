#include "io/std/AppDataInputStream.h"

#include "io/detail/RootedPath.h"
#include "io/detail/Roots.h"
#include "io/std/FileInputStream.h"

namespace io {

class AppDataInputStream::Impl : public lang::Object {
public:
    explicit Impl(const std::string& name)
        : m_file(detail::rootedPath(detail::appdataPath(), name)) {}

    FileInputStream m_file;
};

AppDataInputStream::AppDataInputStream(const std::string& name)
    : InputStream(lang::Ptr<InputStream>()), m_impl(new Impl(name)) {}

AppDataInputStream::~AppDataInputStream() = default;

int AppDataInputStream::read(void* data, int count) {
    return m_impl->m_file.read(data, count);
}

int AppDataInputStream::skip(int count) {
    return m_impl->m_file.skip(count);
}

bool AppDataInputStream::seek(int offset, SeekMode mode) {
    return m_impl->m_file.seek(offset, mode);
}

int AppDataInputStream::available() const {
    return m_impl->m_file.available();
}

std::string AppDataInputStream::toString() const {
    return m_impl->m_file.toString();
}

} // namespace io
