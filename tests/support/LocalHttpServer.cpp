/*
 * Runs a Python script as a child process and talks to it over two pipes. The child's standard
 * output brings back one line with its port, which url() then puts into addresses. The other pipe
 * is the child's standard input, held open in m_input for the life of the object, and the
 * destructor closes it and waits for the child to exit.
 */
#include "LocalHttpServer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

LocalHttpServer::LocalHttpServer() {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    // The child must not keep a write end of its own input, or it would never see end of file when
    // the parent closes m_input.
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    char python[] = "python3";
    char script[] = HTTP_TEST_SERVER_SCRIPT;
    char* argv[] = {python, script, nullptr};
    const int rc = posix_spawnp(&m_pid, python, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    // With the parent's write end closed, a child that exits early makes read() return 0 instead
    // of leaving the loop to wait.
    close(fromChild[1]);
    m_input = toChild[1];
    if (rc != 0) {
        close(fromChild[0]);
        throw std::runtime_error(std::string("cannot start python3: ") + std::strerror(rc));
    }
    std::string line;
    pollfd waiting{fromChild[0], POLLIN, 0};
    // The port may arrive in pieces, so reading goes on until a newline, end of file, an error or
    // a timeout.
    while (line.find('\n') == std::string::npos && poll(&waiting, 1, 10000) > 0) {
        char buffer[64];
        const ssize_t n = ::read(fromChild[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    // atoi stops at the newline, so "8080\n" gives 8080, while an empty line gives 0 and fails the
    // check below.
    m_port = std::atoi(line.c_str());
    if (m_port <= 0)
        throw std::runtime_error("the test HTTP server did not start");
}

LocalHttpServer::~LocalHttpServer() {
    // Closing comes before waitpid() because end of input is what stops the child; the other order
    // would wait forever.
    if (m_input >= 0)
        close(m_input);
    if (m_pid > 0) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int LocalHttpServer::unusedPort() {
    // A port the system just handed out and that was closed again without listening.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks bind() to pick a free one, which getsockname() then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), size);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace testsupport
