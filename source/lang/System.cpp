/*
 * Reads the time from the source set by setSource, or from gettimeofday when there is none.
 */
#include "lang/System.h"

#include <utility>

#include <sys/time.h>

namespace lang {

namespace {

System::Source& source() {
    static System::Source s_source;
    return s_source;
}

} // namespace

int64_t System::currentTimeMillis() {
    if (source()) {
        // For example, 1234567 splits into 1 second and 234567 microseconds, which gives 1234
        // milliseconds.
        const int64_t micros = source()();
        return toMillis(micros / 1000000, micros % 1000000);
    }
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return toMillis(tv.tv_sec, tv.tv_usec);
}

int64_t System::currentTimeMicros() {
    if (source())
        return source()();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return toMicros(tv.tv_sec, tv.tv_usec);
}

void System::setSource(Source source) {
    // The parameter hides the function source, hence the qualified name.
    lang::source() = std::move(source);
}

} // namespace lang
