// Running another program and waiting for it.
#include "qlib/Process.h"

#include "qlib/Trace.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Passed to every child, so it inherits this process's environment.
extern char** environ;

namespace {

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments,
            const posix_spawn_file_actions_t* actions = nullptr)
{
    // argv[0] is the program as given; the pointers need to live only through the posix_spawnp
    // call.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawnp searches PATH when program has no slash.
    if (posix_spawnp(&pid, program.c_str(), actions, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    // Retried when a signal interrupts the wait; any other error gives -2.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -2;
    // A child ended by a signal also gives -2.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

} // namespace

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t pid = Spawn(program, arguments);
    return pid < 0 ? -1 : WaitForExit(pid);
}

int RunAndRead(const std::string& program, const std::vector<std::string>& arguments, std::string& output)
{
    output.clear();
    int pipeEnds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the copy made onto its standard output
    // survives the exec.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = Spawn(program, arguments, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must close before reading, or read would never return 0 once the
    // child exits.
    close(pipeEnds[1]);
    if (pid >= 0) {
        char buffer[4096];
        ssize_t got;
        // The pipe is drained before waiting, so a child that writes more than the pipe holds does
        // not block forever.
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) != 0) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            output.append(buffer, size_t(got));
        }
    }
    close(pipeEnds[0]);
    return pid < 0 ? -1 : WaitForExit(pid);
}

bool ExecuteFile(const std::string& program, const std::vector<std::string>& arguments)
{
    int exitCode = RunAndWait(program, arguments);
    if (exitCode == 0)
        return true;
    std::string params;
    for (const auto& argument : arguments)
        params += (params.empty() ? "" : " ") + argument;
    // An abnormal end (-2) is reported as "exit code -2".
    std::string reason = exitCode == -1 ? "cannot start" : "exit code " + std::to_string(exitCode);
    TraceFormat("ExecuteFile failed: %s (FileName: %s, Params: %s)", reason.c_str(), program.c_str(),
                params.c_str());
    return false;
}

bool StartDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t pid = Spawn(program, arguments);
    if (pid < 0)
        return false;
    // A detached thread waits for the child so that it does not linger as a zombie.
    std::thread([pid] { WaitForExit(pid); }).detach();
    return true;
}
