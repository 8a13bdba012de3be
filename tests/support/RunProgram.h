// Runs one of the built programs (found in QORVA_BIN_DIR) or a shell command and captures
// what it printed.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ProgramResult {
    int ExitCode = -1;
    std::string Output;  // standard output
    std::string Errors;  // standard error
};

// Everything left to read from stream.
inline std::string ReadStream(FILE* stream)
{
    std::string text;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), stream)) > 0)
        text.append(buffer.data(), got);
    return text;
}

// The standard output of a shell command; empty when it could not be started.
inline std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        output = ReadStream(pipe);
        pclose(pipe);
    }
    return output;
}

inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// program is a name inside the build's bin folder ("qorva") or a full path.
inline ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& environment = "")
{
    char errorsPath[] = "/tmp/qorva-stderr-XXXXXX";
    int fd = mkstemp(errorsPath);
    if (fd >= 0)
        close(fd);
    std::string path = program.front() == '/' ? program : std::string(QORVA_BIN_DIR) + "/" + program;
    std::string command = environment + " " + ShellQuote(path);
    for (const auto& argument : arguments)
        command += " " + ShellQuote(argument);
    command += " 2>" + std::string(errorsPath);
    ProgramResult result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        result.Output = ReadStream(pipe);
        int status = pclose(pipe);
        result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (FILE* errors = fopen(errorsPath, "r")) {
        result.Errors = ReadStream(errors);
        fclose(errors);
    }
    remove(errorsPath);
    return result;
}
