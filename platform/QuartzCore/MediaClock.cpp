#include "platform/QuartzCore/MediaClock.h"

#include "lang/System.h"

#include <utility>

namespace quartzcore {

namespace {
MediaClock::Source& source() {
    static MediaClock::Source s_source;
    return s_source;
}
} // namespace

int64_t MediaClock::currentTimeMicros() {
    return source() ? source()() : lang::System::currentTimeMicros();
}

void MediaClock::setSource(Source source_) {
    source() = std::move(source_);
}

} // namespace quartzcore
