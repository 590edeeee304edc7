/*
 * Finds a program by name and runs it as a child process. findProgram yields a path, and
 * runProgram needs such a path as args[0], because posix_spawn does not search PATH itself. The
 * caller blocks until the child has ended.
 */
#include "ProgramRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace datatool {

std::string findProgram(const std::vector<std::string>& names) {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/bin:/bin";
    for (const std::string& name : names) {
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find(':', start);
            if (end == std::string::npos)
                end = path.size();
            // An empty PATH entry means the current directory, so "/usr/bin::/bin" tries "./name"
            // between the two folders.
            const std::string dir = end > start ? path.substr(start, end - start) : ".";
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return "";
}

int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The argument array must end with a null pointer. The other entries point into args, which
    // outlives the call.
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR waits again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace datatool
