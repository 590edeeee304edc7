/*
 * Finds programs on the search path and runs them as child processes, waiting until they end. run
 * prepares the arguments, environment and redirections, then returns the exit status, or -1 if the
 * child could not be started or waited for or did not exit normally. capture wraps run and
 * collects the output in a temporary file, which, unlike a pipe, cannot fill up and block the
 * child while the parent waits.
 */
#include "Program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace program {

// Names are tried in order of preference: the first name in any directory wins over the second in
// an earlier one. The result is empty if none is found.
std::string find(const std::vector<std::string>& names) {
    const char* env = std::getenv("PATH");
    const std::string path = env ? env : "/usr/bin:/bin";
    for (const std::string& name : names) {
        // The <= lets a trailing colon count as an empty entry, meaning the current directory: for
        // "/bin:" the last pass starts at 5, the string's length.
        for (size_t start = 0; start <= path.size();) {
            size_t end = path.find(':', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string dir = end > start ? path.substr(start, end - start) : ".";
            const std::string candidate = dir + "/" + name;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
    return "";
}

std::string sevenZip() {
    return find({"7z", "7zz"});
}

namespace {

std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env(extra);
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // The '=' is part of the comparison, so an extra PATHX=1 does not displace an inherited
        // PATH.
        for (const std::string& x : extra)
            replaced = replaced || x.compare(0, name.size() + 1, name + "=") == 0;
        if (!replaced)
            env.push_back(entry);
    }
    return env;
}

void redirect(posix_spawn_file_actions_t& actions, int fd, const std::string& target) {
    if (target == Options::kInherit)
        return;
    // Copies whatever stdout is at that moment, so run must add the stdout redirection before the
    // stderr one.
    if (target == Options::kSameAsOutput)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, fd);
    else
        posix_spawn_file_actions_addopen(&actions, fd, target.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
}

} // namespace

int run(const std::vector<std::string>& args, const Options& options) {
    if (args.empty())
        return -1;
    // argv and envp point into these copies, which must stay unchanged until the spawn call is
    // done.
    std::vector<std::string> argStore(args);
    std::vector<std::string> envStore = environmentWith(options.environment);
    std::vector<char*> argv;
    std::vector<char*> envp;
    for (std::string& a : argStore)
        argv.push_back(a.data());
    for (std::string& e : envStore)
        envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added, so a relative output path is resolved inside
    // this directory.
    if (!options.directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.directory.c_str());
    redirect(actions, STDOUT_FILENO, options.output);
    redirect(actions, STDERR_FILENO, options.error);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so EINTR only means trying
    // again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Captured capture(const std::vector<std::string>& args, const Options& options) {
    char name[] = "/tmp/program-output-XXXXXX";
    // mkstemp writes the unique name into the array and creates the file. The descriptor is not
    // needed, as run opens the file by name.
    const int fd = mkstemp(name);
    if (fd < 0)
        return {};
    close(fd);
    Options o = options;
    o.output = name;
    o.error = Options::kSameAsOutput;
    Captured result;
    result.status = run(args, o);
    if (FILE* in = std::fopen(name, "rb")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            result.output.append(buffer, got);
        std::fclose(in);
    }
    std::remove(name);
    return result;
}

} // namespace program
