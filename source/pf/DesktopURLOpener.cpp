/*
 * Opens URLs in the desktop by running external programs, and asks one of them whether a scheme
 * has a handler. Both paths start a child through spawn and reap it through waitFor. open leaves
 * the waiting to a background thread and returns at once, while canOpen blocks its caller until
 * the answer is complete or the time limit passes.
 */
#include "pf/URLOpener.h"

#include "lang/String.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace pf {

namespace {

/// How long the scheme query may take before it is stopped.
constexpr int kQueryMillis = 5000;

/// Starts the program of argv[0], found through PATH, with the arguments as given: no
/// shell sees them. Standard input is /dev/null, standard output goes to output (or
/// /dev/null when it is -1), and the game's other descriptors stay closed. Returns
/// the child's id, or -1.
pid_t spawn(const std::vector<std::string>& args, int output) {
    // The pointers lead into the strings of args, which outlive the call; the list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy made at descriptor 1 stays open in the child, although the pipe itself is
    // close-on-exec.
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Comes after the dup2, because the actions run in order and this one closes the pipe's
    // original descriptor.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    pid_t pid = -1;
    // Failure comes back as an error number in the return value, not as -1.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal only interrupts the wait, so it is tried again. Other errors give -1, which
        // callers must tell apart from a raw wait status.
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

DesktopURLOpener::DesktopURLOpener(std::string openProgram, std::string queryProgram)
    : m_openProgram(std::move(openProgram)), m_queryProgram(std::move(queryProgram)) {}

bool DesktopURLOpener::open(const std::string& url) {
    const pid_t pid = spawn({m_openProgram, url}, -1);
    if (pid < 0)
        return false;
    // Someone must collect the child's exit status or it stays a zombie. The status is ignored, so
    // true means the program started, not that the URL opened.
    std::thread([pid] { waitFor(pid); }).detach();
    return true;
}

bool DesktopURLOpener::canOpen(const std::string& url) {
    const std::string::size_type colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    const std::string scheme = lang::string::tolower(url.substr(0, colon));
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0)
        return false;
    const pid_t pid =
        spawn({m_queryProgram, "query", "default", "x-scheme-handler/" + scheme}, channel[1]);
    // While this process held the write end, the read below would never see the end of the output.
    close(channel[1]);
    if (pid < 0) {
        close(channel[0]);
        return false;
    }

    std::string answer;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kQueryMillis);
    bool ended = false;
    while (!ended) {
        // Worked out anew each round against a fixed deadline, so output that trickles in cannot
        // stretch the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd waiting{channel[0], POLLIN, 0};
        if (left <= 0 || poll(&waiting, 1, static_cast<int>(left)) == 0)
            break;
        char buffer[256];
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ended = true;
        else
            answer.append(buffer, static_cast<size_t>(n));
    }
    close(channel[0]);
    // On a time-out the child may still be running, and without the kill the wait below could
    // block for as long as it runs.
    if (!ended)
        kill(pid, SIGKILL);
    const int status = waitFor(pid);
    if (!ended || status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    // A program that exits with 0 but prints only blanks has named no handler.
    return answer.find_first_not_of(" \t\r\n") != std::string::npos;
}

} // namespace pf
