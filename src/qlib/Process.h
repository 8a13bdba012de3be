// Running another program and waiting for it (no shell is involved: arguments reach the
// program exactly as given).
#pragma once

#include <string>
#include <vector>

// Returns the program's exit code; -1 when it cannot be started, -2 when it did not exit
// normally.
int RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

// RunAndWait that reports success (exit code 0); on failure traces
// "ExecuteFile failed: %s (FileName: %s, Params: %s)".
bool ExecuteFile(const std::string& program, const std::vector<std::string>& arguments);

// RunAndWait that collects what the program writes to its standard output (its errors are
// discarded).
int RunAndRead(const std::string& program, const std::vector<std::string>& arguments, std::string& output);

// Starts program without waiting; the child is reaped in the background. False when it
// cannot be started.
bool StartDetached(const std::string& program, const std::vector<std::string>& arguments);
