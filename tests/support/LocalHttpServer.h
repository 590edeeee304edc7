#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

/// The test HTTP server (local_http_server.py) in a child process on 127.0.0.1. It
/// stops when this object closes its standard input.
class LocalHttpServer {
public:
    /// Starts the server and waits, at most ten seconds, for its port.
    LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;
    ~LocalHttpServer();

    int port() const { return m_port; }
    /// "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;

    /// A port on 127.0.0.1 that nothing listens on.
    static int unusedPort();

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};

} // namespace testsupport
