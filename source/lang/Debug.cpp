#include "lang/Debug.h"

#include <cstdarg>
#include <cstdio>

namespace lang {

namespace {
std::FILE* s_output = stdout;

// Standard output is line-buffered from the first log line on, so a line that was
// written is not lost when the process stops abruptly.
void makeLineBuffered() {
    static const bool done = [] {
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
        return true;
    }();
    (void)done;
}
} // namespace

void Debug::setOutput(std::FILE* out) {
    s_output = out;
}

void Debug::printf(const char* fmt, ...) {
    if (!s_output)
        return;
    makeLineBuffered();
    char buf[2000];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    buf[sizeof(buf) - 1] = 0;
    std::fputs(buf, s_output);
}

} // namespace lang
