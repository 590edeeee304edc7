#pragma once

#include "lang/Debug.h"

#include <cstdio>

namespace bench {

/// The engine's log goes nowhere while it lasts.
class QuietLog {
public:
    QuietLog() : m_null(std::fopen("/dev/null", "w")) { lang::Debug::setOutput(m_null); }
    ~QuietLog() {
        lang::Debug::setOutput(stdout);
        std::fclose(m_null);
    }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    std::FILE* m_null;
};

} // namespace bench
