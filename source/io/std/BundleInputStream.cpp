/*
 * Opens a name below the bundle root in force at construction.
 */
#include "io/std/BundleInputStream.h"

#include "io/detail/Roots.h"

namespace io {

BundleInputStream::BundleInputStream(const std::string& name)
    : FileInputStream(detail::bundlePath(), name) {}

} // namespace io
