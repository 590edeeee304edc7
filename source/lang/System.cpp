#include "lang/System.h"

#include <sys/time.h>

namespace lang {

int64_t System::currentTimeMillis() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return toMillis(tv.tv_sec, tv.tv_usec);
}

int64_t System::currentTimeMicros() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return toMicros(tv.tv_sec, tv.tv_usec);
}

} // namespace lang
