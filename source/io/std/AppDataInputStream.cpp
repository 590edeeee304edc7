/*
 * Opens a name below the app-data root in force at construction.
 */
#include "io/std/AppDataInputStream.h"

#include "io/detail/Roots.h"

namespace io {

AppDataInputStream::AppDataInputStream(const std::string& name)
    : FileInputStream(detail::appdataPath(), name) {}

} // namespace io
