// Running another program and waiting for it.
#include "qlib/Process.h"

#include "qlib/Trace.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

pid_t Spawn(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

} // namespace

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments)
{
    pid_t pid = Spawn(program, arguments);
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
    std::thread([pid] { WaitForExit(pid); }).detach();
    return true;
}
